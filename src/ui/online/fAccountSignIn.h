#pragma once
// The account dialog: user name and password of the online services and a
// Sign In button that asks the account service. The values entered go into
// the store only when the sign-in succeeds; a failed sign-in and Cancel
// leave what the store held before the dialog.
#include "online/cAccountCredentials.h"
#include "services/BackgroundRequest.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

class TfmAccountSignIn : public QDialog {
    Q_OBJECT
public:
    TfmAccountSignIn(QWidget* owner, TOnlineAccountCredentials& account);
    ~TfmAccountSignIn() override;

    // Modal over the owner; true when the account is signed in when it closes.
    static bool OpenForm(QWidget* owner, TOnlineAccountCredentials& account);

    QLineEdit* edUser = nullptr;
    QLineEdit* edPassword = nullptr;
    QLabel* laStatus = nullptr;
    QPushButton* btSignIn = nullptr;
    QPushButton* btCancel = nullptr;

    // Asks the service without waiting for it; the answer comes back later.
    void btSignInClick();
    bool SignInRunning() const;
    bool SignedIn() const { return mSignedIn; }
    // Cancel, Escape and the close box.
    void reject() override;

protected:
    // The keyboard starts in the first box still to fill.
    void showEvent(QShowEvent* event) override;

private:
    void SignInAnswered(const QString& user, const QString& pass,
                        const TOnlineAccountCredentials::TSignInAnswer& answer);
    void SetAsking(bool asking);

    TOnlineAccountCredentials& mAccount;
    QString mOldUser;
    QString mOldPass;
    bool mSignedIn = false;
    TBackgroundRequest mSignIn;
};

// The window layer's parts of the online client: the account dialog behind
// the store's sign-in dialog and the link message of the server's errors.
void InstallOnlineDialogs();
