#pragma once
// Suspend and resume of the computer, from logind's PrepareForSleep signal
// on the system bus; off (registration fails) where there is no bus.
#include <QObject>
#include <functional>

class TSuspendResumeNotification : public QObject {
    Q_OBJECT
public:
    // True before the computer sleeps, false once it woke up.
    using THandler = std::function<void(bool suspending)>;

    TSuspendResumeNotification() = default;
    ~TSuspendResumeNotification() override;

    bool Register(THandler handler);
    void Unregister();
    bool IsRegistered() const { return mRegistered; }

public slots:
    void PrepareForSleep(bool start);

private:
    THandler mHandler;
    bool mRegistered = false;
};
