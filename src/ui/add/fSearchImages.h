#pragma once
// The cover-image search window: the item's keywords as check boxes and as
// editable search text, the found pictures as thumbnails, the chosen one
// large with a crop selection, and a local copy of the picture taken (crop
// applied) with its address. Searching and previews keep the window
// working: the Search button stops them.
#include "model/ImageSearchParams.h"
#include "online/cImageSearch.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMovie;
class QPushButton;
class QSplitter;
class QTimer;
class TProcess;
class TTesselMatch;

// The preview with a selection of our own: the picture fitted into the
// widget, a rectangle dragged with the mouse (in picture pixels), and a
// crop to it.
class TCropImageView : public QWidget {
    Q_OBJECT
public:
    explicit TCropImageView(QWidget* parent = nullptr);

    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return mPicture; }
    void SetMovie(QMovie* movie);
    bool HasSelection() const { return !mSelection.isEmpty(); }
    // In picture pixels.
    QRect Selection() const { return mSelection; }
    void SetSelection(const QRect& selection);
    void ClearSelection();
    // Crops the picture to the selection; the selection goes.
    void CropToSelection();

signals:
    void SelectionChanging();
    void SelectionChanged();
    void DoubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QRect PictureArea() const;
    QPoint ToPicture(const QPoint& point) const;

    QImage mPicture;
    QPointer<QMovie> mMovie;
    QRect mSelection;
    QPoint mDragStart;
    bool mDragging = false;
};

class TfmSearchImages : public QDialog {
    Q_OBJECT
public:
    explicit TfmSearchImages(QWidget* owner);
    ~TfmSearchImages() override;

    // Shows the window modally; pictureUrl and the result path (empty when
    // no picture was taken) come back. False only for an aborted window.
    static bool OpenForm(QWidget* owner, const TKeywordList* keywords, const TImageParamList* params,
                         const TImageParamList* notificationParams, bool notify, const QString& caption,
                         double thumbAspectRatio, bool showSearchPanel, const QString& provider,
                         QString& picturePath, QString& pictureUrl);
    static std::unique_ptr<TfmSearchImages> CreateInstance(QWidget* owner);

    // The opener's lists (not owned) and the options of the run.
    void SetInputs(const TKeywordList* keywords, const TImageParamList* params,
                   const TImageParamList* notificationParams, bool notify, double thumbAspectRatio,
                   bool showSearchPanel, const QString& provider);

    virtual void RunSearch();
    virtual void ShowThumbnails();

    // --- Event handlers ---
    void btSearchClick();
    void btOkClick();
    void btCropClick();
    void tnSearchImagesClick();
    void OnClickCheck(int index);
    void tiFullImageTimer();
    void cmdCheckConnectionClick();
    void cmdSettingsClick();
    void cmdHelpClick();
    void cmdCloseClick();
    // Reads the keyword text into the search's keywords.
    void ReadKeywordText();

    // --- State the tests and openers read ---
    QLineEdit* KeywordEdit() const { return edKeywords; }
    QPushButton* SearchButton() const { return btSearch; }
    QPushButton* OkButton() const { return btOk; }
    QPushButton* CropButton() const { return btCrop; }
    QListWidget* ThumbnailView() const { return tnSearchImages; }
    TCropImageView* Preview() const { return ivPreviewFull; }
    const std::vector<QCheckBox*>& CheckBoxes() const { return mChecks; }
    QWidget* SearchTop() const { return pnSearchTop; }
    QString StatusText() const;
    bool StatusIsError() const { return mStatusError; }
    bool Busy() const { return mBusy; }
    bool PreviewError() const { return mErrorPreview; }
    TImageSearch& ImageSearch() { return *mImageSearch; }
    QRect CropRect() const { return mCropRect; }
    const QString& SelectedImagePath() const { return mSelectedImagePath; }
    const QString& SelectedImageUrl() const { return mSelectedImageUrl; }
    QTimer* FullImageTimer() const { return tiFullImage; }
    QSize ThumbBoxSize() const { return mThumbBox; }
    // Running and finished thumbnail workers.
    int ThumbWorkerCount() const { return int(mThreadCleanUp.size()); }

    // The full-size picture's time-out (10 s; tests shorten it).
    static void SetFullImageTimeOut(int milliseconds);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void FormCreate();
    void FormShow();
    void SaveState();
    void BuildCheckBoxes();
    void UpdateButtons();
    void SetStatus(const QString& text, bool error = false, int code = 0);
    void StatusCallback(const QString& text, bool error, int code);
    void StopThreads();
    void LoadThumb(int index);
    void ThumbLoaded(TImageMatch* match, int index);
    void ShowPreview(TImageMatch* match);
    TImageMatch* SelectedMatch() const;
    QString JoinedKeywordValues() const;

    std::unique_ptr<TImageSearch> mImageSearch;
    QString mSelectedImagePath;
    QString mSelectedImageUrl;
    const TKeywordList* mKeywords = nullptr;
    const TImageParamList* mParams = nullptr;
    const TImageParamList* mNotificationParams = nullptr;
    std::vector<QCheckBox*> mChecks;
    bool mBusy = false;
    bool mError = false;
    bool mErrorPreview = false;
    bool mUserEdited = false;
    bool mIgnoreEvents = false;
    bool mAborted = false;
    bool mTimedOut = false;
    bool mStatusError = false;
    bool mShown = false;
    double mThumbAspectRatio = 1.4;
    bool mNotifyServer = false;
    bool mShowSearchPanel = true;
    QString mProvider;
    QString mEditText;
    QRect mCropRect;
    QSize mThumbBox{120, 120};
    std::vector<std::unique_ptr<TThumbLoadThread>> mThreadCleanUp;
    TProcess* mRunningProcess = nullptr;
    TImageMatch* mPreviewMatch = nullptr;

    QWidget* pnSearchTop = nullptr;
    QLineEdit* edKeywords = nullptr;
    QPushButton* btSearch = nullptr;
    QWidget* pnSearchChecks = nullptr;
    QListWidget* tnSearchImages = nullptr;
    QLabel* pnStatus = nullptr;
    QSplitter* mSplitter = nullptr;
    QWidget* pnPreview = nullptr;
    TCropImageView* ivPreviewFull = nullptr;
    QPushButton* btCrop = nullptr;
    QPushButton* btOk = nullptr;
    QLabel* laCropHint = nullptr;
    QLabel* laProvider = nullptr;
    QAction* cmdCheckConnection = nullptr;
    QAction* cmdSettings = nullptr;
    QAction* cmdHelp = nullptr;
    QAction* cmdClose = nullptr;
    QTimer* tiFullImage = nullptr;
    QMovie* mLoadingMovie = nullptr;
};

// --- For the openers ---

// The edit screens' way to the window (installed at start): sets the item
// edit screens' image-search service.
void InstallImageSearchWindow();

// The add screen's cover search for one online match: its keywords, search
// and notification parameters, the caption of strFindCoverTitle, aspect
// 1.4, the notification on. The picture's path, empty when none was taken;
// pictureUrl gets its address.
QString SearchCoverForMatch(QWidget* owner, const TTesselMatch& match, QString& pictureUrl);
