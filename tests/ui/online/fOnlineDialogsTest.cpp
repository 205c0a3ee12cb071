// The proxy and account dialogs, driven by keyboard as a user would, and
// the server-error message whose link opens the account dialog.
#include "global/dGlobal.h"
#include "online/cAccountCredentials.h"
#include "storage/dBookBase.h"
#include "online/cKVXXML.h"
#include "services/ServiceAddresses.h"
#include "services/cProxySettings.h"
#include "support/FakeOnlineServices.h"
#include "support/GlobalPrefsScope.h"
#include "support/EventWait.h"
#include "support/ModalDialogs.h"
#include "support/QStringPrinter.h"
#include "ui/common/cClickableImage.h"
#include "ui/common/fURLMessage.h"
#include "ui/online/fAccountSignIn.h"
#include "ui/online/fProxySettings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QElapsedTimer>

using namespace ik::test;

namespace {

// Both suites build on this fixture. The dialog tests share one order: the steps a user would take
// are handed to WhenModal first, then OpenForm is called, which returns only once the dialog has
// closed, and the stored results are checked last. Arming the steps after OpenForm would be too
// late.
class OnlineDialogsTest : public ::testing::Test {
protected:
    GlobalPrefsScope prefs;
};

// Keys as the keyboard gives them.
void Key(QWidget* widget, int key, const QString& text = QString())
{
    // sendEvent delivers before it returns, so a focus change or a closed dialog is already in
    // effect for the caller's next line. A key the box itself does not use, such as Return or
    // Escape, travels on to the dialog. The release goes to the same widget, which therefore has
    // to outlive the press.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

void TypeInto(QWidget* widget, const QString& text)
{
    // Qt's key codes for Latin letters are those of the capitals, while the text carries the real
    // case: "p" is sent as Qt::Key_P with the text "p". The box inserts the text, not the key.
    for (const QChar c : text)
        Key(widget, c.toUpper().unicode(), QString(c));
}

// The sign-in runs on a worker; its answer is in once the button is back.
bool Answered(TfmAccountSignIn* form)
{
    // A sign-in that succeeds closes the dialog, so a hidden form ends the wait too. Call this
    // only after the sign-in was started: before that the button is still enabled and the wait
    // would end at once.
    return WaitFor([form] { return form->btSignIn->isEnabled() || !form->isVisible(); });
}

// The control that has the keyboard in the dialog.
QWidget* Focused(QWidget* form)
{
    // This is the form's own record of its focused child. Unlike QApplication::focusWidget() it
    // does not need the window to be the active one.
    return form->focusWidget();
}

// One settings object serves both rounds: OK has to fill it, and Cancel has to leave it as the
// first round did.
TEST_F(OnlineDialogsTest, ProxyDialogCopiesTheBoxesOnOkOnly)
{
    TProxySettings settings;
    WhenModal<TfmProxySettings>([](TfmProxySettings* form) {
        // No proxy set: four empty boxes, the port box included.
        EXPECT_TRUE(form->edProxyServer->text().isEmpty());
        EXPECT_TRUE(form->edProxyPort->text().isEmpty());
        EXPECT_EQ(form->edProxyPassword->echoMode(), QLineEdit::Password);
        TypeInto(form->edProxyServer, QStringLiteral(" proxy.example "));
        // From here on the boxes are reached by Tab alone, so the checks after OpenForm also prove
        // the tab order: a wrong order would put "me" or "secret" into another setting.
        Key(form->edProxyServer, Qt::Key_Tab);
        TypeInto(Focused(form), QStringLiteral("81x"));
        Key(Focused(form), Qt::Key_Tab);
        TypeInto(Focused(form), QStringLiteral("me"));
        Key(Focused(form), Qt::Key_Tab);
        TypeInto(Focused(form), QStringLiteral("secret"));
        Key(Focused(form), Qt::Key_Return);
    });
    EXPECT_EQ(TfmProxySettings::OpenForm(nullptr, settings), QDialog::Accepted);
    // Unchecked and untrimmed, as typed.
    EXPECT_EQ(settings.mServer, QStringLiteral(" proxy.example "));
    EXPECT_EQ(settings.mPort, QStringLiteral("81x"));
    EXPECT_EQ(settings.mUserID, QStringLiteral("me"));
    EXPECT_EQ(settings.mPassword, QStringLiteral("secret"));

    // The second round opens on the values just stored. The server box is emptied before Escape,
    // so a dialog that wrote its boxes back on every close would lose the server name.
    WhenModal<TfmProxySettings>([](TfmProxySettings* form) {
        EXPECT_EQ(form->edProxyServer->text(), QStringLiteral(" proxy.example "));
        form->edProxyServer->clear();
        Key(form->edProxyServer, Qt::Key_Escape);
    });
    EXPECT_EQ(TfmProxySettings::OpenForm(nullptr, settings), QDialog::Rejected);
    EXPECT_EQ(settings.mServer, QStringLiteral(" proxy.example "));
}

// Adds an account service on this machine that knows one user, "reader" with the password "right".
// Each test gets its own account object, which starts without a signed-in user.
class AccountDialogTest : public OnlineDialogsTest {
protected:
    void SetUp() override
    {
        // The service has to run first, because the addresses are built from what Start returns.
        ASSERT_TRUE(SetAllServiceBasesToLoopback(fake.Start()));
        fake.SetAccount(QStringLiteral("reader"), QStringLiteral("right"));
    }
    void TearDown() override
    {
        fake.Stop();
        ResetServiceBases();
        // Both setters are static, so a dialog or message installed by one test would otherwise
        // still be in place for the next.
        TOnlineAccountCredentials::SetSignInDialog(nullptr);
        TKVXXML::SetLinkMessage(nullptr);
    }
    FakeOnlineServices fake;
    TOnlineAccountCredentials account;
};

// Goes through a refusal and a success in the same dialog, without the mouse.
TEST_F(AccountDialogTest, SignInWithTheKeyboard)
{
    WhenModal<TfmAccountSignIn>([](TfmAccountSignIn* form) {
        EXPECT_EQ(Focused(form), form->edUser);
        TypeInto(Focused(form), QStringLiteral("reader"));
        Key(Focused(form), Qt::Key_Tab);
        TypeInto(Focused(form), QStringLiteral("wrong"));
        Key(Focused(form), Qt::Key_Return);
        ASSERT_TRUE(Answered(form));
        // Refused: the dialog stays with the reason, never the password.
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(form->laStatus->text().isEmpty());
        EXPECT_FALSE(form->laStatus->text().contains(QStringLiteral("wrong")));
        EXPECT_EQ(Focused(form), form->edPassword);
        // Typed without clearing the box first. The refused password must therefore be gone or
        // selected by now, or "wrongright" would be sent and refused as well.
        TypeInto(form->edPassword, QStringLiteral("right"));
        // No wait is needed here: OpenForm returns only when the accepted answer has closed the
        // dialog.
        Key(form->edPassword, Qt::Key_Return);
    });
    EXPECT_TRUE(TfmAccountSignIn::OpenForm(nullptr, account));
    EXPECT_EQ(account.GetUser(), QStringLiteral("reader"));
    EXPECT_EQ(account.GetPass(), QStringLiteral("right"));
    EXPECT_EQ(account.LastSignedInUser(), QStringLiteral("reader"));
}

TEST_F(AccountDialogTest, CancelPutsTheOldValuesBack)
{
    account.SetUser(QStringLiteral("old"));
    account.SetPass(QStringLiteral("oldpass"));
    WhenModal<TfmAccountSignIn>([](TfmAccountSignIn* form) {
        form->edUser->setText(QStringLiteral("reader"));
        form->edPassword->setText(QStringLiteral("wrong"));
        form->btSignIn->click();
        // Waiting for the refusal makes Escape cancel after a finished attempt; the test below
        // covers cancelling one that still runs.
        ASSERT_TRUE(Answered(form));
        Key(form->edPassword, Qt::Key_Escape);
    });
    EXPECT_FALSE(TfmAccountSignIn::OpenForm(nullptr, account));
    EXPECT_EQ(account.GetUser(), QStringLiteral("old"));
    EXPECT_EQ(account.GetPass(), QStringLiteral("oldpass"));
}

// A slow service never holds the dialog: Cancel while the sign-in runs
// closes it at once, and the late answer signs nobody in.
TEST_F(AccountDialogTest, CancelWhileTheServiceIsSlowClosesAtOnce)
{
    account.SetUser(QStringLiteral("old"));
    account.SetPass(QStringLiteral("oldpass"));
    fake.Fault("/signin.php", QStringLiteral("signin"), TFaultRule{TFault::Slow, 0, QString(), 6000});
    WhenModal<TfmAccountSignIn>([](TfmAccountSignIn* form) {
        form->edUser->setText(QStringLiteral("reader"));
        // These are the valid credentials, so a late answer that was still applied would show up
        // as a changed user in the checks below.
        form->edPassword->setText(QStringLiteral("right"));
        Key(form->edPassword, Qt::Key_Return);
        EXPECT_TRUE(form->SignInRunning());
        EXPECT_FALSE(form->btSignIn->isEnabled());
        // Return came back at once; the dialog takes the click meanwhile.
        form->btCancel->click();
    });
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(TfmAccountSignIn::OpenForm(nullptr, account));
    // The delay given to the service, 6000, is larger than this bound, so a dialog that waited for
    // the answer before closing would fail here.
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(account.GetUser(), QStringLiteral("old"));
    EXPECT_EQ(account.GetPass(), QStringLiteral("oldpass"));
    EXPECT_TRUE(account.LastSignedInUser().isEmpty());
}

// A refused sign-in leaves the credentials in force at once, also while the
// dialog stays open, and for the next request after it closed.
TEST_F(AccountDialogTest, AFailedSignInKeepsTheCredentialsInForce)
{
    account.SetUser(QStringLiteral("reader"));
    account.SetPass(QStringLiteral("right"));
    QString passDuring;
    // The password is read while the dialog is still open. Read only after OpenForm, it could not
    // tell an account that was never touched from one restored on closing.
    WhenModal<TfmAccountSignIn>([this, &passDuring](TfmAccountSignIn* form) {
        form->edPassword->setText(QStringLiteral("typo"));
        Key(form->edPassword, Qt::Key_Return);
        ASSERT_TRUE(Answered(form));
        EXPECT_TRUE(form->isVisible());
        passDuring = account.GetPass();
        form->close();
    });
    EXPECT_FALSE(TfmAccountSignIn::OpenForm(nullptr, account));
    EXPECT_EQ(passDuring, QStringLiteral("right"));
    EXPECT_EQ(account.GetPass(), QStringLiteral("right"));
    // A real request with the kept credentials: it succeeds only if "typo" replaced nothing.
    EXPECT_TRUE(account.SignIn());
}

TEST_F(AccountDialogTest, LoginFailedMessageLinkOpensTheAccountDialog)
{
    TdmBookBase book;
    TdmGlobal module(nullptr);
    module.SetAccountStore(&account);
    InstallOnlineDialogs();
    bool dialogShown = false;
    QString caption;
    WhenModal<TfmURLMessage>([&dialogShown, &caption](TfmURLMessage* message) {
        caption = message->mCaption;
        // The account dialog opens from inside the message's click, so its steps must be armed
        // before the signal is emitted.
        WhenModal<TfmAccountSignIn>([&dialogShown](TfmAccountSignIn* form) {
            dialogShown = true;
            form->reject();
        });
        emit message->laURL->clicked();
    });
    TKVXXML::TesselErrorMessage(nullptr, QStringLiteral("m"), 104);
    EXPECT_EQ(caption, QStringLiteral("Sign in failed"));
    EXPECT_TRUE(dialogShown);
    // The steps close only the account dialog themselves; this checks that the message behind it
    // is gone too.
    EXPECT_FALSE(QApplication::activeModalWidget());
}

} // namespace
