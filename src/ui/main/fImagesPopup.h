#pragma once
// The images popup: the pictures of one item as a slide show with a strip of
// 50 x 50 thumbnails on the left, in a sizeable tool window that follows the
// picture's size, fits the picture (stretched or not) into itself, and
// remembers its placement and its modes. Hidden on close, filled again by
// each InitAndShow.
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QStatusBar;
class TImageView;

// One shown file; its size is read from the file the first time it is asked.
class TListImage {
public:
    explicit TListImage(const QString& filePath) : mFilePath(filePath) {}
    const QString& FilePath() const { return mFilePath; }
    int Width();
    int Height();

private:
    void ReadSize();
    QString mFilePath;
    int mWidth = 0;
    int mHeight = 0;
    bool mSizeRead = false;
};

// The slide show: the picture and the thumbnail strip.
class TSlideShow : public QWidget {
    Q_OBJECT
public:
    explicit TSlideShow(QWidget* parent = nullptr);
    static constexpr int kThumbSize = 50;

    void Clear();
    // Adds an item loaded from the file; a load error leaves it empty and
    // gives the error's text.
    bool AddItem(const QString& filePath, QString& errorText);
    int Count() const { return int(mImages.size()); }
    int ItemIndex() const { return mIndex; }
    void SetItemIndex(int index);
    void SetStretch(bool stretch);
    void SetBackground(const QImage& background);
    int ThumbnailHeight() const { return kThumbSize; }
    // The strip's width with its margins.
    int StripWidth() const;

    TImageView* View() const { return mView; }
    QListWidget* Strip() const { return mStrip; }

signals:
    void ThumbClicked(int index);

private:
    TImageView* mView = nullptr;
    QListWidget* mStrip = nullptr;
    std::vector<QImage> mImages;
    int mIndex = -1;
};

class TfmImagesPopup : public QWidget {
    Q_OBJECT
public:
    explicit TfmImagesPopup(QWidget* owner = nullptr);
    ~TfmImagesPopup() override;

    // Shows the picture files of the list that exist and are pictures, the
    // selected one first shown (added at the end when it is not listed).
    void InitAndShow(const QString& caption, const QStringList& fileNames, const QString& selectedFileName);

    // The files shown, in order, and the index shown first (-1 none).
    QStringList ImagePaths() const;
    int SelectedIndex() const { return mSelectedIdx; }
    bool SizePictureToWindow() const { return mSizePictureToWindow; }
    bool NoStretch() const { return mNoStretch; }

    void FormCreate();
    void FormDestroy();
    void FormShow();
    void FormClose();
    void FormResize();
    void slTemplateImagesKeyUp();
    void slTemplateImagesThumbClick(int index);
    void pmmiWinToPicClick();
    void pmmiPicToWinClick();
    void pmmiPicToWinNoStretchClick();
    void pmmiSizeWindowToPicClick();

    TSlideShow* slTemplateImages = nullptr;
    QStatusBar* sbMain = nullptr;
    QLabel* pnStatus = nullptr;
    QMenu* pmImage = nullptr;
    QAction* pmmiWinToPic = nullptr;
    QAction* pmmiPicToWin = nullptr;
    QAction* pmmiPicToWinNoStretch = nullptr;
    QAction* pmmiSizeWindowToPic = nullptr;

    static bool IsPopupImageFile(const QString& fileName);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The error messages (tests answer in their place).
    virtual void ShowError(const QString& text);

private:
    void UpdateStatus();
    void ApplyModes();

    std::vector<std::unique_ptr<TListImage>> mImageList;
    bool mSizePictureToWindow = false;
    bool mNoStretch = false;
    int mSelectedIdx = -1;
};
