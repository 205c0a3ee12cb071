/*
 * Carries a long operation's progress to its window or to callbacks. InitProcess resets the state,
 * shows the window and disables the owner; the update calls then feed bars and texts, and
 * ExitProcess gives the owner back. With mUseProgressForm on, updates also let pending events run,
 * which is how a cancel request gets in during the work. Cancelling only raises flags, so the
 * operation itself has to check Stopped() and leave.
 */
#include "services/fProcess.h"

#include "services/DateUtils.h"
#include "services/DpiUtils.h"
#include "services/FormatSettings.h"
#include "services/dLocalisation.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

namespace {
TProcessWindowFactory& Factory()
{
    static TProcessWindowFactory factory;
    return factory;
}

std::unique_ptr<TProcessWindow> CreateProcessWindow(QObject* owner, TProcess& process)
{
    // An empty factory and one that returns null both end in the windowless form, so mForm can be
    // used without a null test.
    if (Factory())
        if (auto window = Factory()(owner, process))
            return window;
    return std::make_unique<TProcessWindowless>();
}
} // namespace

TLangTable& ProcessFormLanguageTable()
{
    static const TLangDesignText kTexts[] = {
        {"IDS_0", "Start: "},
        {"IDS_1", "End  : "},
    };
    static TLangTable table;
    // The static initialiser runs once, so the texts are added and the table registered on the
    // first call only.
    static const bool registered = [] {
        AddDesignTexts(table, kTexts);
        table.Register(QStringLiteral("fmProcess"), &dmLocalisation().siLangDisp);
        return true;
    }();
    (void)registered;
    return table;
}

void SetProcessWindowFactory(TProcessWindowFactory factory)
{
    Factory() = std::move(factory);
}

// --- TProcessWindowless ---

void TProcessWindowless::SetBarPosition(int percentage)
{
    mBar = percentage;
    ++mBarChanges;
}

bool TProcessWindowless::SetSubBarPosition(int percentage)
{
    // The same range a progress bar of 100 parts accepts.
    if (percentage < 0 || percentage > 100)
        return false;
    mSubBar = percentage;
    return true;
}

void TProcessWindowless::Grow(int width, int height)
{
    mWidth += width;
    mHeight += height;
}

void TProcessWindowless::ProcessMessages()
{
    ++mProcessCount;
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// --- TProcess ---

TProcess::TProcess(QObject* ownerForm)
    : mOwner(ownerForm)
    , mForm(CreateProcessWindow(ownerForm, *this))
{
    mForm->Grow(DPIExtra(35), DPIExtra(45));
}

TProcess::~TProcess()
{
    // A process freed while running still gives the owner back.
    if (mRunning && mUseProgressForm) {
        // Done directly because ExitProcess is virtual, and a derived override can no longer be
        // reached from this destructor.
        mForm->SetOwnerEnabled(true);
        mForm->HideWindow();
    }
}

QString TProcess::NowText() const
{
    const TFormatSettings& fs = AppFormatSettings();
    return FormatDateTimeWith(fs.shortDateFormat + QLatin1Char(' ') + fs.longTimeFormat, NowDateTime(), fs);
}

void TProcess::InitProcess()
{
    mCurrent = 0;
    mCancelled = false;
    mAborted = false;
    mCancelling = false;
    mRunning = true;
    if (mUseProgressForm) {
        mForm->ShowWindow();
        mForm->SetOwnerEnabled(false);
    }
    // The list is not cleared, so a second run of the same object adds its lines after those of
    // the first.
    mMsgList.append(ProcessFormLanguageTable().GetText(QStringLiteral("IDS_0")) + NowText());
}

void TProcess::ExitProcess()
{
    mCurrent = 0;
    mMsgList.append(ProcessFormLanguageTable().GetText(QStringLiteral("IDS_1")) + NowText());
    // InitProcess tests the same switch, so it must not change during a run: turned off midway,
    // the owner would stay disabled here.
    if (mUseProgressForm) {
        mForm->SetOwnerEnabled(true);
        mForm->HideWindow();
    }
    // Cleared last, so that if a step above throws, the destructor still sees a running process
    // and enables the owner.
    mRunning = false;
}

void TProcess::CancelProcess()
{
    mCancelled = true;
    mCancelling = true;
}

void TProcess::UpdateProgressBar(int step)
{
    mCurrent = step;
    if (mMaxValue != 0) {
        // A step beyond the maximum starts the bar again; the maximum itself shows 100.
        if (step != mMaxValue)
            mCurrent = step % mMaxValue;
        // The product is taken in 64 bits, as 30,000,000 * 100 overflows an int. With a maximum of
        // 200, step 50 gives 25 and step 200 gives 100; step 250 wraps to 50 and gives 25 again.
        const int percentage = static_cast<int>(static_cast<qint64>(mCurrent) * 100 / mMaxValue);
        if (mUseProgressForm) {
            if (mForm->BarPosition() != percentage)
                mForm->SetBarPosition(percentage);
        } else if (OnProgressChange) {
            OnProgressChange(this, percentage);
        }
    }
    // Outside the maximum test, so cancelling also works while no maximum is set.
    if (mUseProgressForm)
        mForm->ProcessMessages();
}

void TProcess::UpdateProgressBarSub(int step)
{
    mCurrentSub = step;
    if (mMaxValueSub == 0)
        return;
    const int percentage = static_cast<int>(static_cast<qint64>(step) * 100 / mMaxValueSub);
    // This bar does not wrap: step 150 of 100 gives 150, which the window refuses, so it is set to
    // 100. The callback below still gets 150.
    if (mForm->SubBarPosition() != percentage && !mForm->SetSubBarPosition(percentage))
        mForm->SetSubBarPosition(100);
    if (mUseProgressForm)
        mForm->ProcessMessages();
    else if (OnProgressChangeSub)
        OnProgressChangeSub(this, percentage);
}

void TProcess::SetMessage(const QString& text)
{
    if (mUseProgressForm) {
        mForm->SetMessage(text);
        mForm->ProcessMessages();
    } else if (OnMessageChange) {
        OnMessageChange(this, text);
    }
}

void TProcess::SetMessageSub(const QString& text)
{
    if (mUseProgressForm) {
        mForm->SetMessageSub(text);
        mForm->ProcessMessages();
    } else if (OnMessageChangeSub) {
        OnMessageChangeSub(this, text);
    }
}

void TProcess::SetCaption(const QString& text)
{
    mForm->SetCaption(text);
}

void TProcess::HideCancelButton()
{
    mForm->HideCancelButton();
}

void TProcess::SetSubBarVisible(bool visible)
{
    mForm->SetSubBarVisible(visible);
    mForm->SetSubMessageVisible(visible);
}

void TProcess::EscapePressed()
{
    // CancelProcess is virtual, so a derived class's own cancel steps run for the key too.
    if (mCancelOnEscape)
        CancelProcess();
}

bool TProcess::SaveMessageList(const QString& fileName) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&file);
    for (const QString& line : mMsgList)
        out << line << '\n';
    // Pushes the buffered text into the file first, so that a failed write shows in the error test
    // below.
    out.flush();
    return file.error() == QFile::NoError;
}
