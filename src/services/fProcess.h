#pragma once
// The base of every long operation on the graphical thread that shows
// progress and can be cancelled. The process drives a progress window
// through TProcessWindow: the real window (ui/common) when the window layer
// has installed its factory, otherwise a windowless form that keeps the same
// state, for tests and background work.
#include "services/cLangTable.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TProcess;

// What a process needs of its progress window.
class TProcessWindow {
public:
    virtual ~TProcessWindow() = default;

    // Shows the window without making it modal / hides it.
    virtual void ShowWindow() = 0;
    virtual void HideWindow() = 0;
    virtual bool WindowVisible() const = 0;
    // Enables or disables the window that started the operation.
    virtual void SetOwnerEnabled(bool enabled) = 0;

    virtual void SetCaption(const QString& text) = 0;
    virtual void SetMessage(const QString& text) = 0;
    virtual void SetMessageSub(const QString& text) = 0;
    virtual int BarPosition() const = 0;
    virtual void SetBarPosition(int percentage) = 0;
    virtual int SubBarPosition() const = 0;
    // False when the bar refuses the value (outside 0..100).
    virtual bool SetSubBarPosition(int percentage) = 0;
    virtual bool SubBarVisible() const = 0;
    virtual void SetSubBarVisible(bool visible) = 0;
    virtual bool SubMessageVisible() const = 0;
    virtual void SetSubMessageVisible(bool visible) = 0;
    virtual bool ShowPercentage() const = 0;
    virtual void SetShowPercentage(bool value) = 0;
    virtual bool SubShowPercentage() const = 0;
    virtual void SetSubShowPercentage(bool value) = 0;
    virtual void HideCancelButton() = 0;
    // Enlarges the window by these pixels.
    virtual void Grow(int width, int height) = 0;
    // Lets paint, the Cancel button and the Escape key work during the operation.
    virtual void ProcessMessages() = 0;
};

// The progress window's table ("fmProcess"): the strings "IDS_0" and "IDS_1"
// that start and end the message list, and the window's control texts.
TLangTable& ProcessFormLanguageTable();

using TProcessWindowFactory = std::function<std::unique_ptr<TProcessWindow>(QObject* owner, TProcess& process)>;
// The window layer installs its progress window here; an empty factory
// restores the windowless form.
void SetProcessWindowFactory(TProcessWindowFactory factory);

// The form without a window: keeps what a window would show, counts message
// processing, and processes the event loop's pending events when one exists.
class TProcessWindowless final : public TProcessWindow {
public:
    void ShowWindow() override { mVisible = true; }
    void HideWindow() override { mVisible = false; }
    bool WindowVisible() const override { return mVisible; }
    void SetOwnerEnabled(bool enabled) override { mOwnerEnabled = enabled; }
    bool OwnerEnabled() const { return mOwnerEnabled; }

    void SetCaption(const QString& text) override { mCaption = text; }
    void SetMessage(const QString& text) override { mMessage = text; }
    void SetMessageSub(const QString& text) override { mMessageSub = text; }
    int BarPosition() const override { return mBar; }
    void SetBarPosition(int percentage) override;
    int SubBarPosition() const override { return mSubBar; }
    bool SetSubBarPosition(int percentage) override;
    bool SubBarVisible() const override { return mSubBarVisible; }
    void SetSubBarVisible(bool visible) override { mSubBarVisible = visible; }
    bool SubMessageVisible() const override { return mSubMessageVisible; }
    void SetSubMessageVisible(bool visible) override { mSubMessageVisible = visible; }
    bool ShowPercentage() const override { return mShowPercentage; }
    void SetShowPercentage(bool value) override { mShowPercentage = value; }
    bool SubShowPercentage() const override { return mSubShowPercentage; }
    void SetSubShowPercentage(bool value) override { mSubShowPercentage = value; }
    void HideCancelButton() override { mCancelVisible = false; }
    void Grow(int width, int height) override;
    void ProcessMessages() override;

    const QString& Caption() const { return mCaption; }
    const QString& Message() const { return mMessage; }
    const QString& MessageSub() const { return mMessageSub; }
    bool CancelVisible() const { return mCancelVisible; }
    int BarChanges() const { return mBarChanges; }
    int MessageProcessingCount() const { return mProcessCount; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

private:
    bool mVisible = false;
    bool mOwnerEnabled = true;
    QString mCaption = QStringLiteral("Process");
    QString mMessage = QStringLiteral("Working...");
    QString mMessageSub = QStringLiteral("Working some more...");
    int mBar = 0;
    int mSubBar = 0;
    int mBarChanges = 0;
    bool mSubBarVisible = false;
    bool mSubMessageVisible = false;
    bool mShowPercentage = false;
    bool mSubShowPercentage = false;
    bool mCancelVisible = true;
    int mWidth = 400;
    int mHeight = 140;
    int mProcessCount = 0;
};

class TProcess {
public:
    using TProgressChangedEvent = std::function<void(TProcess* sender, int progress)>;
    using TMessageChangedEvent = std::function<void(TProcess* sender, const QString& message)>;

    explicit TProcess(QObject* ownerForm);
    virtual ~TProcess();
    TProcess(const TProcess&) = delete;
    TProcess& operator=(const TProcess&) = delete;

    virtual void CancelProcess();
    virtual void InitProcess();
    virtual void ExitProcess();
    void AbortProcess() { mAborted = true; }

    void UpdateProgressBar(int step);
    void StepProgress() { UpdateProgressBar(mCurrent + 1); }
    void UpdateProgressBarSub(int step);
    void SetMessage(const QString& text);
    void SetMessageSub(const QString& text);
    void SetCaption(const QString& text);
    void HideCancelButton();
    // One entry per line; false when the file cannot be written.
    bool SaveMessageList(const QString& fileName) const;

    bool Cancelled() const { return mCancelled; }
    bool Cancelling() const { return mCancelling; }
    bool Aborted() const { return mAborted; }
    bool Stopped() const { return mCancelled || mAborted; }
    // Between InitProcess and ExitProcess.
    bool Running() const { return mRunning; }
    bool Idle() const { return mIdle; }
    void SetIdle(bool value) { mIdle = value; }

    QObject* Owner() const { return mOwner.data(); }
    QObject* OwnerForm() const { return Owner(); }
    const QStringList& MsgList() const { return mMsgList; }
    QStringList& MsgList() { return mMsgList; }

    bool UseProgressForm() const { return mUseProgressForm; }
    void SetUseProgressForm(bool value) { mUseProgressForm = value; }
    bool CancelOnEscape() const { return mCancelOnEscape; }
    void SetCancelOnEscape(bool value) { mCancelOnEscape = value; }
    int MaxValue() const { return mMaxValue; }
    void SetMaxValue(int value) { mMaxValue = value; }
    int MaxValueSub() const { return mMaxValueSub; }
    void SetMaxValueSub(int value) { mMaxValueSub = value; }
    int Current() const { return mCurrent; }
    void SetCurrent(int value) { mCurrent = value; }
    int CurrentSub() const { return mCurrentSub; }
    void SetCurrentSub(int value) { mCurrentSub = value; }

    bool SubBarVisible() const { return mForm->SubBarVisible(); }
    // Also shows or hides the second message line.
    void SetSubBarVisible(bool visible);
    bool SubMessageVisible() const { return mForm->SubMessageVisible(); }
    void SetSubMessageVisible(bool visible) { mForm->SetSubMessageVisible(visible); }
    bool ShowPercentage() const { return mForm->ShowPercentage(); }
    void SetShowPercentage(bool value) { mForm->SetShowPercentage(value); }
    bool SubShowPercentage() const { return mForm->SubShowPercentage(); }
    void SetSubShowPercentage(bool value) { mForm->SetSubShowPercentage(value); }

    // The Escape key in the progress window.
    void EscapePressed();
    TProcessWindow& ProgressForm() const { return *mForm; }

    TProgressChangedEvent OnProgressChange;
    TProgressChangedEvent OnProgressChangeSub;
    TMessageChangedEvent OnMessageChange;
    TMessageChangedEvent OnMessageChangeSub;

private:
    QString NowText() const;

    bool mCancelled = false;
    bool mIdle = true;
    bool mAborted = false;
    QPointer<QObject> mOwner;
    QStringList mMsgList;
    bool mUseProgressForm = true;
    bool mCancelOnEscape = false;
    int mMaxValue = 0;
    int mMaxValueSub = 0;
    int mCurrent = 0;
    int mCurrentSub = 0;
    std::unique_ptr<TProcessWindow> mForm;
    bool mCancelling = false;
    bool mRunning = false;
};

// Runs a process from construction to the end of the scope: InitProcess
// now, ExitProcess when the scope is left, also by an exception, so the
// owner window is always enabled again and the progress window closed.
class TProcessRun {
public:
    explicit TProcessRun(TProcess& process) : mProcess(process) { mProcess.InitProcess(); }
    ~TProcessRun()
    {
        if (!mProcess.Running())
            return;
        try {
            mProcess.ExitProcess();
        } catch (...) {
            // A failing clean-up must not end the program while another
            // error is on its way out; the base step below still runs.
            mProcess.TProcess::ExitProcess();
        }
    }
    TProcessRun(const TProcessRun&) = delete;
    TProcessRun& operator=(const TProcessRun&) = delete;

private:
    TProcess& mProcess;
};
