#pragma once
// What the item screens share about images: the controls that show one
// cover, the scanner layer, and the windows and programs the image commands
// reach (each replaceable, so that tests and later windows can stand in).
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QLineEdit;
class QWidget;
struct TFileDialogData;
struct TImageCheckResult;
struct TImageParam;
struct TKeyword;

// The controls through which a screen shows one cover: the picture, the
// file-name edit, the size panel ("w x h" or an error) and the cover panel
// that carries the drop hint while there is no picture.
// The cover commands of every screen that shows a cover, with their menus:
// the cover's own (copy, edit, clear, scanner settings) and the one a drop
// opens (link or copy the dropped file). Owned by the screen.
struct TCoverCommands {
    QAction* copy;
    QAction* edit;
    QAction* clear;
    QAction* scannerSettings;
    QAction* linkDrop;
    QAction* copyDrop;
    QMenu* menu;
    QMenu* dropMenu;
};
TCoverCommands MakeCoverCommands(QWidget* owner);

struct TCoverView {
    QLabel* image = nullptr;
    QLineEdit* fileEdit = nullptr;
    QLabel* sizePanel = nullptr;
    QLabel* coverPanel = nullptr;
};

// One image scanner, opened by the name the settings give it (on the
// graphical thread). A scan runs on a worker thread; the graphical thread
// shows its progress and may cancel it meanwhile.
class TImageScanner {
public:
    virtual ~TImageScanner() = default;
    // Takes one picture; false with an error text on failure or cancel.
    virtual bool Acquire(QImage& image, QString& errorText) = 0;
    // Stops a running Acquire; called from the graphical thread.
    virtual void Cancel() {}
    // Percent of the scan done; -1 while unknown.
    virtual int Progress() const { return -1; }
};

// Everything the online image search window is given.
struct TImageSearchRequest {
    QString caption;
    std::vector<TKeyword>* keywords = nullptr;
    std::vector<TImageParam>* searchParams = nullptr;
    std::vector<TImageParam>* notificationParams = nullptr;
    bool notify = false;
    double aspectRatio = 1.4;
    // Whether the window shows the keyword area.
    bool showKeywordArea = true;
    QString poweredBy;
};

struct TEditImageServices {
    // The file dialog (default: the program's own).
    std::function<bool(TFileDialogData& dialog, QWidget* owner)> FileDialog;
    // Error and information boxes (default: the program's own).
    std::function<void(const QString& text)> ErrorMessage;
    std::function<void(const QString& text)> InfoMessage;
    // Opens the scanner of that name; nil when there is none.
    std::function<std::unique_ptr<TImageScanner>(const QString& source)> OpenScanner;
    // Starts a program with an argument list in a working folder, never
    // through a shell (default: a detached process).
    std::function<bool(const QString& program, const QStringList& arguments, const QString& folder)> StartProgram;
    // The options dialog on one of its pages.
    std::function<void(QWidget* owner, const QString& page)> OpenOptions;
    // The online image search window: the chosen picture's path, empty for none.
    std::function<QString(QWidget* owner, const TImageSearchRequest& request)> SearchImages;
};
TEditImageServices& EditImageServices();

// The texts of the image commands, from the language table with English
// defaults.
namespace EditImageTexts {
QString Scanning();
QString CancelScan();
QString ImageLoadError();
QString ImageFileNotFound();
QString ImageErrorScanning();
QString ImageVerifyScanner();
QString ImageEditingNotFound();
QString CoverUploadSuccess();
// A picked or dropped file that is no readable picture (one %s: the file).
QString NotAnImage();
QString PictureTooLarge();
QString PictureDamaged();
QString DropHint();
} // namespace EditImageTexts

// Why a picture the user chose or dropped is refused, naming the file; empty
// for one that passed the check.
QString PictureCheckError(const TImageCheckResult& check, const QString& fileName);
// Checks the file off the graphical thread (CheckImageFile): true when it may
// become a cover; otherwise the reason goes to the error handler and false.
bool AcceptCoverPictureFile(const QString& fileName);

// The picture of a file as the screens show it (content decides the format);
// null for a missing, unreadable, oversized or damaged file.
QImage LoadCoverPicture(const QString& fileName);
// The picture scaled to the height limit (width in proportion, rounded) when
// it is higher; otherwise unchanged.
QImage ScaleDownToHeight(const QImage& picture, int limit);
// Saves as a progressive JPEG of quality 100, creating the folder; false on failure.
bool SaveCoverJpeg(const QImage& picture, const QString& fileName);
