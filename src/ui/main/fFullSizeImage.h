#pragma once
// The full-size image window: one picture (a file, or a web address that is
// downloaded first) in a sizeable tool window that either follows the
// picture's size or fits the picture into itself. It is hidden on close,
// not freed, and remembers its placement and its mode.
#include <QPointer>
#include <QString>
#include <QDialog>
#include <atomic>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QThread;
class TImageView;

class TfmFullSizeImage : public QDialog {
    Q_OBJECT
public:
    explicit TfmFullSizeImage(QWidget* owner = nullptr);
    ~TfmFullSizeImage() override;

    // Shows the file or address in a window of its own, modal, captioned
    // as given (empty: "Image"), and frees it when closed.
    static void OpenModal(QWidget* owner, const QString& fileOrAddress, const QString& caption);
    // Escape closes as the close box does (placement and mode are kept).
    void reject() override { close(); }

    const QString& Filename() const { return mFilename; }
    // Stores the name and shows it: a file at once, an address once downloaded.
    void SetFilename(const QString& fileName);
    bool SizePictureToWindow() const { return mSizePictureToWindow; }
    // A download still running (an address was given).
    bool Downloading() const;

    void FormCreate();
    void FormShow();
    void FormClose();
    void FormHide();
    void FormResize();
    void acResizeWindowToPictureExecute();
    void acCloseExecute();
    void pmmiWinToPicClick();
    void pmmiPicToWinClick();

    TImageView* ivFullSize = nullptr;
    QStatusBar* sbMain = nullptr;
    QLabel* pnStatus = nullptr;
    QMenu* pmImage = nullptr;
    QAction* pmmiWinToPic = nullptr;
    QAction* pmmiPicToWin = nullptr;
    QAction* acResizeWindowToPicture = nullptr;
    QAction* acClose = nullptr;

signals:
    // The picture of an address arrived (or failed); for callers that wait.
    void DownloadFinished(bool ok);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The message of a file that cannot be shown (tests answer in its place).
    virtual void ShowMissingFileMessage(const QString& fileName);

private:
    void ShowFile();
    void StartDownload(const QString& address);
    void StopDownload();
    void DownloadDone(const QString& address, const QByteArray& data);
    void UpdateStatus();

    QString mFilename;
    bool mSizePictureToWindow = false;
    std::unique_ptr<QThread> mDownload;
    std::shared_ptr<std::atomic<bool>> mStop;
};
