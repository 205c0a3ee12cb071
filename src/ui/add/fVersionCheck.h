#pragma once
// The program-update window: whether a newer version exists, the running
// and the latest version, the what's-new page, and on request the installer
// downloaded under a progress window, its signature checked, and started.
#include "online/cProgramUpdate.h"
#include "services/fProcess.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class TFileDownload;

// The installer's download as a progress process.
class TDownloadProcess : public TProcess {
public:
    explicit TDownloadProcess(QObject* ownerForm);

    // Downloads into memory; the bytes are kept once, in Data().
    void Download(const QString& address);
    QByteArray& Data() { return mData; }
    bool DownloadError() const { return mDownloadError; }
    bool DownloadDone() const { return mDownloadDone; }

    void OnDownloadProgress(TFileDownload* sender, int direction, qint64 bytes, int percent, const QString& text);

private:
    bool mDownloadDone = false;
    bool mDownloadError = false;
    QByteArray mData;
};

class TfmVersionCheck : public QDialog {
    Q_OBJECT
public:
    // The modal result when the installer was started: the caller saves
    // and ends the program.
    static constexpr int kInstallerStarted = 3;

    explicit TfmVersionCheck(QWidget* owner);
    ~TfmVersionCheck() override;

    // 3 when the installer was started, else 2.
    static int OpenForm(QWidget* owner, const QString& latestVersion, const QString& latestBuild,
                        TVersionStatus status);

    void btUpdateClick();
    void btHelpClick();
    void WhatsNewClick();

    // --- State the tests read ---
    TVersionStatus VersionStatus() const { return mVersionStatus; }
    QLabel* StatusLabel() const { return laVersionStatus; }
    QLabel* ThisVersionLabel() const { return laThisVersion; }
    QLabel* LatestVersionLabel() const { return laLatestVersion; }
    QLabel* LatestCaptionLabel() const { return laLatestCaption; }
    QPushButton* UpdateButton() const { return btUpdate; }
    const QString& DownloadAddress() const { return mDownloadUrl; }
    // The download running now (nil otherwise), so it can be cancelled.
    TDownloadProcess* RunningDownload() const { return mRunningDownload; }
    // The pause before the installer starts (500 ms; tests shorten it).
    static void SetStartDelay(int milliseconds);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormShow();
    void ShowStatus();

    QString mLatestVersion;
    QString mLatestBuild;
    QString mDownloadUrl;
    TVersionStatus mVersionStatus = viNotAvailable;
    bool mShown = false;
    TDownloadProcess* mRunningDownload = nullptr;

    QLabel* laVersionStatus = nullptr;
    QLabel* laCurrentVersion = nullptr;
    QLabel* laThisVersion = nullptr;
    QLabel* laLatestCaption = nullptr;
    QLabel* laLatestVersion = nullptr;
    QLabel* laWhatsNew = nullptr;
    QPushButton* btUpdate = nullptr;
    QPushButton* btHelp = nullptr;
    QPushButton* btOK = nullptr;
};
