#pragma once
// The cloud sync dialog: as soon as it shows it asks the cloud for its state
// and shows the changes waiting on each side; "Sync Changes" runs the
// exchange, "Clear KVX Cloud" empties the cloud copy, and a check box
// switches automatic syncing. TfmComicCloudSync is the comic form; the
// first-sync dialog (fCloudSyncUserChoice.h) offers the one-time move of an
// older collection.
#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TCloudSync;
class TAccountCredentials;
class TTesselExportProcess;

class TfmCloudSyncProcess : public QDialog {
    Q_OBJECT
public:
    explicit TfmCloudSyncProcess(QWidget* owner);
    ~TfmCloudSyncProcess() override;

    // Makes the product's dialog, shows it modally, frees it.
    static bool OpenForm(QWidget* owner);
    // The product's dialog (the comic one unless a test installs another).
    using TInstanceFactory = std::function<TfmCloudSyncProcess*(QWidget* owner)>;
    static void SetInstanceFactory(TInstanceFactory factory);
    static TfmCloudSyncProcess* CreateInstance(QWidget* owner);

    // The account the dialog signs in with (the program's unless set).
    static void SetAccountStore(TAccountCredentials* store);

    QLabel* laMessage = nullptr;
    QLabel* laMessageSub = nullptr;
    QProgressBar* pbProcess = nullptr;
    QProgressBar* pbProcessSub = nullptr;
    QPlainTextEdit* mmChanges = nullptr;
    QPushButton* btHelp = nullptr;
    QPushButton* btClearCloud = nullptr;
    QLineEdit* edNrChangesUp = nullptr;
    QLineEdit* edNrRemovalsUp = nullptr;
    QLineEdit* edNrChangesDown = nullptr;
    QLineEdit* edNrRemovalsDown = nullptr;
    QCheckBox* cbAutoSync = nullptr;
    QPushButton* btCancel = nullptr;
    QPushButton* btSyncChanges = nullptr;
    QLabel* laTesselURL = nullptr;
    QLabel* laSignIn = nullptr;

    TCloudSync* Process() const { return mCloudSyncProcess.get(); }

    // --- Handlers ---
    void StartCloudSync();
    void CheckCloudState();
    void btSyncChangesClick();
    void btClearCloudClick();
    void btCancelClick();
    void btHelpClick();
    void cbAutoSyncClick();
    void laTesselURLClick();
    void RefreshSignInState();
    void UpdateChanges(int localUp, int localDeletesUp, int cloudDown, int cloudDeletesDown);
    void UpdateSyncButton(int total);
    static void SetProgressBar(QProgressBar* bar, int position, int maximum);
    void AddChangeMessage(const QString& text);
    // The one-time move of a collection of the older service (upload or
    // download), after which the collection counts as in step with the cloud.
    virtual void SyncWithOlderProtocol(bool upload);

    // The older sync's process and reports for the move.
    virtual std::unique_ptr<TTesselExportProcess> CreateTesselExportProcess() = 0;
    virtual bool ShowReport(TTesselExportProcess* process, bool upload, bool& changed) = 0;
    virtual bool ShowUploadReport(TTesselExportProcess* process) = 0;
    // Before a download that adds comics: the download rules (comic form).
    virtual void ShowUpdatePrefsForm(QWidget*) {}

protected:
    virtual std::unique_ptr<TCloudSync> CreateSyncProcess() = 0;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool event(QEvent* event) override;
    // Builds the process and wires its events (from the constructor of the
    // product's form, whose CreateSyncProcess is then in force).
    void InitProcess();
    bool SignedIn() const;
    QString UserName() const;

    std::unique_ptr<TCloudSync> mCloudSyncProcess;
    bool mRunning = false;
    bool mShown = false;
};

class TfmComicCloudSync : public TfmCloudSyncProcess {
    Q_OBJECT
public:
    explicit TfmComicCloudSync(QWidget* owner);

    std::unique_ptr<TTesselExportProcess> CreateTesselExportProcess() override;
    bool ShowReport(TTesselExportProcess* process, bool upload, bool& changed) override;
    bool ShowUploadReport(TTesselExportProcess* process) override;
    void ShowUpdatePrefsForm(QWidget* owner) override;

protected:
    std::unique_ptr<TCloudSync> CreateSyncProcess() override;
};
