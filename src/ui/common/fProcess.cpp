/*
 * Gives a running TProcess its progress window. InstallProcessWindow registers a factory that
 * wraps a TfmProcess in a TProcessFormWindow, through which the process sets captions, messages
 * and bars. Control flows back through the Cancel button and the Escape key, which call the
 * process. The work can run in the same thread as the window, so ProcessMessages has to be called
 * for clicks and keys to arrive.
 */
#include "ui/common/fProcess.h"

#include "services/fProcess.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

TfmProcess::TfmProcess(QWidget* owner, TProcess* process)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , mProcess(process)
    , mOwnerForm(owner)
    , mTranslator(ProcessFormLanguageTable())
{
    setObjectName(QStringLiteral("fmProcess"));
    setWindowTitle(QStringLiteral("Process"));
    setModal(false);

    laMessage = new QLabel(QStringLiteral("Working..."), this);
    laMessage->setObjectName(QStringLiteral("laMessage"));
    pbProcess = new QProgressBar(this);
    pbProcess->setObjectName(QStringLiteral("pbProcess"));
    laMessageSub = new QLabel(QStringLiteral("Working some more..."), this);
    laMessageSub->setObjectName(QStringLiteral("laMessageSub"));
    laMessageSub->hide();
    pbProcessSub = new QProgressBar(this);
    pbProcessSub->setObjectName(QStringLiteral("pbProcessSub"));
    pbProcessSub->hide();
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    // Push buttons in a QDialog are auto-default, so without this Enter could press Cancel and
    // stop the process.
    btCancel->setAutoDefault(false);
    connect(btCancel, &QPushButton::clicked, this, &TfmProcess::btCancelClick);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(laMessage);
    layout->addWidget(pbProcess);
    layout->addWidget(laMessageSub);
    layout->addWidget(pbProcessSub);
    layout->addWidget(btCancel, 0, Qt::AlignHCenter);
    FormCreate();
    mTranslator.Attach(this);
}

void TfmProcess::FormCreate()
{
    for (QProgressBar* bar : {pbProcess, pbProcessSub}) {
        // SetSubBarPosition checks its values against this range.
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
    }
    setFixedSize(400, 140);
    // Showing the window must not take the focus from where the user works.
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void TfmProcess::btCancelClick()
{
    if (mProcess)
        mProcess->CancelProcess();
}

// QDialog would answer Escape with reject() and close the window while the work goes on. The key
// is passed to the process instead and goes no further.
void TfmProcess::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (mProcess)
            mProcess->EscapePressed();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfmProcess::showEvent(QShowEvent* event)
{
    // Centred on the owner form and kept above it.
    if (mOwnerForm) {
        QWidget* ownerWindow = mOwnerForm->window();
        // For an owner at (100, 100) sized 800 x 600 the centre is (499, 399); taking off this
        // window's own centre (199, 69) puts it at (300, 330).
        move(ownerWindow->geometry().center() - rect().center());
        // Native windows may not exist yet, hence the test of both handles. The transient parent
        // keeps this window above its owner without Qt parenthood.
        if (windowHandle() && ownerWindow->windowHandle())
            windowHandle()->setTransientParent(ownerWindow->windowHandle());
    }
    QDialog::showEvent(event);
}

namespace {
// The window behind the process's interface. The owner form may free the
// window first (Qt parent ownership), hence the guarded pointer.
class TProcessFormWindow final : public TProcessWindow {
public:
    TProcessFormWindow(QWidget* owner, TProcess& process)
        : mOwner(owner), mForm(new TfmProcess(owner, &process))
    {
    }
    ~TProcessFormWindow() override
    {
        // Released through the event loop, like a form freed by its own message.
        if (mForm) {
            // Hidden at once, freed later: the destructor may be running inside a click of this
            // window's own button, which must outlive its signal.
            mForm->hide();
            mForm->deleteLater();
        }
    }

    void ShowWindow() override
    {
        if (mForm) {
            mForm->show();
            mForm->raise();
        }
    }
    void HideWindow() override
    {
        if (mForm)
            mForm->hide();
    }
    bool WindowVisible() const override { return mForm && mForm->isVisible(); }
    void SetOwnerEnabled(bool enabled) override
    {
        if (mOwner)
            mOwner->setEnabled(enabled);
    }
    void SetCaption(const QString& text) override
    {
        if (mForm)
            mForm->setWindowTitle(text);
    }
    void SetMessage(const QString& text) override
    {
        if (mForm)
            mForm->laMessage->setText(text);
    }
    void SetMessageSub(const QString& text) override
    {
        if (mForm)
            mForm->laMessageSub->setText(text);
    }
    int BarPosition() const override { return mForm ? mForm->pbProcess->value() : 0; }
    void SetBarPosition(int percentage) override
    {
        if (mForm)
            mForm->pbProcess->setValue(percentage);
    }
    int SubBarPosition() const override { return mForm ? mForm->pbProcessSub->value() : 0; }
    // False means a value outside the bar's range, and the bar then stays as it was: 101 is
    // refused, 100 is set. With the window gone there is nothing to check, and the answer is true.
    bool SetSubBarPosition(int percentage) override
    {
        if (!mForm)
            return true;
        if (percentage < mForm->pbProcessSub->minimum() || percentage > mForm->pbProcessSub->maximum())
            return false;
        mForm->pbProcessSub->setValue(percentage);
        return true;
    }
    // Asks for the bar's own hidden flag. isVisible() would also be false whenever the whole
    // window is hidden, although the bar is switched on.
    bool SubBarVisible() const override { return mForm && !mForm->pbProcessSub->isHidden(); }
    void SetSubBarVisible(bool visible) override
    {
        if (mForm)
            mForm->pbProcessSub->setVisible(visible);
    }
    bool SubMessageVisible() const override { return mForm && !mForm->laMessageSub->isHidden(); }
    void SetSubMessageVisible(bool visible) override
    {
        if (mForm)
            mForm->laMessageSub->setVisible(visible);
    }
    bool ShowPercentage() const override { return mForm && mForm->pbProcess->isTextVisible(); }
    void SetShowPercentage(bool value) override
    {
        if (mForm)
            mForm->pbProcess->setTextVisible(value);
    }
    bool SubShowPercentage() const override { return mForm && mForm->pbProcessSub->isTextVisible(); }
    void SetSubShowPercentage(bool value) override
    {
        if (mForm)
            mForm->pbProcessSub->setTextVisible(value);
    }
    void HideCancelButton() override
    {
        if (mForm)
            mForm->btCancel->hide();
    }
    // The arguments are added to the present size: Grow(0, 40) turns 400 x 140 into 400 x 180. The
    // fixed size itself has to be changed, as a plain resize would be held to it.
    void Grow(int width, int height) override
    {
        if (mForm)
            mForm->setFixedSize(mForm->width() + width, mForm->height() + height);
    }
    // Event handlers run inside this call, so Cancel or Escape can reach the process before it
    // returns.
    void ProcessMessages() override { QCoreApplication::processEvents(); }

private:
    QPointer<QWidget> mOwner;
    QPointer<TfmProcess> mForm;
};
} // namespace

void InstallProcessWindow()
{
    SetProcessWindowFactory([](QObject* owner, TProcess& process) -> std::unique_ptr<TProcessWindow> {
        // An owner that is null or no widget becomes a null pointer, and the window is then
        // neither centred nor tied to another. The caller owns the result, and the process must
        // outlive it, since the form keeps a plain pointer to it.
        return std::make_unique<TProcessFormWindow>(qobject_cast<QWidget*>(owner), process);
    });
}
