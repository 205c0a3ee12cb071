#pragma once
// The first-sync dialog: a collection from before the cloud protocol meets a
// cloud that already holds comics; the person picks one last sync with the
// older online-collection service, up or down, after which the collection
// counts as in step with the cloud.
#include <QDialog>

class QLabel;
class QPushButton;

class TfmCloudSyncUserChoice : public QDialog {
    Q_OBJECT
public:
    explicit TfmCloudSyncUserChoice(QWidget* owner);

    // Modal over the owner; choice: -1 none, 0 upload, 1 download. True when
    // a direction was picked.
    static bool OpenForm(QWidget* owner, int& choice);

    QLabel* laInfoText = nullptr;
    QLabel* laSignIn = nullptr;
    QLabel* laUserName = nullptr;
    QLabel* laChange = nullptr;
    QLabel* laTesselURL = nullptr;
    QLabel* laRevisionMsg = nullptr;
    QPushButton* btSignIn = nullptr;
    QPushButton* btToTessel = nullptr;
    QPushButton* btFromTessel = nullptr;
    QPushButton* btHelp = nullptr;
    QPushButton* btClose = nullptr;
    int mChoice = -1;

    void RefreshSignInState();
    void btSignInClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    bool mSignedIn = false;
    bool mShown = false;
};
