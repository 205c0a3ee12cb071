#pragma once
// The main window's filter on the application: it sees every event of the
// graphical thread before the receiver does and hands it to the window.
#include <QObject>

class TfmMainBase;

class TApplicationEvents : public QObject {
public:
    explicit TApplicationEvents(TfmMainBase& form);
    ~TApplicationEvents() override;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    TfmMainBase& mForm;
};
