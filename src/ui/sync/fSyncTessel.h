#pragma once
// The dialog of the older whole-list sync with the online collection
// service: it signs the account in, shows who is signed in, and runs one
// whole sync per button, upload or download, each with a fresh process:
// fetch and compare, the change report, the confirmed changes, saving the
// collection, then the covers. A product subclass gives the process and
// the reports.
#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class TTesselExportProcess;

class TfmSyncTessel : public QDialog {
    Q_OBJECT
public:
    explicit TfmSyncTessel(QWidget* owner);
    ~TfmSyncTessel() override;

    virtual std::unique_ptr<TTesselExportProcess> CreateTesselExportProcess() = 0;
    virtual bool ShowReport(TTesselExportProcess* process, bool up, bool& changed) = 0;
    virtual bool ShowUploadReport(TTesselExportProcess* process) = 0;
    // Runs before a download that adds comics is applied.
    virtual void ShowUpdatePrefsForm() {}

    // One whole sync in the direction.
    void Sync(bool up);
    // Called once just before a download changes the collection (it may
    // remove comics): the owner lets go of what it shows of them.
    std::function<void()> BeforeCollectionChanges;
    void RefreshAccountState();
    bool SignedIn() const { return mSignedIn; }

    QLabel* laRevisionMsg = nullptr;
    QLabel* laTesselURL = nullptr;
    QLabel* laSignIn = nullptr;
    QLabel* laUserName = nullptr;
    QLabel* laChange = nullptr;
    QPushButton* btSignIn = nullptr;
    QPushButton* btToTessel = nullptr;
    QPushButton* btFromTessel = nullptr;
    QPushButton* btHelp = nullptr;
    QPushButton* btClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void SignInAccount();
    void btSignInClick();
    void laRevisionMsgClick();
    virtual void laTesselURLClick() {}
    // After the sign-in that follows showing the dialog.
    virtual void SignInShown() {}

private:
    bool mSignedIn = false;
    bool mShown = false;
};
