#pragma once
// The dialogs that edit one pick-list value: its display name and pictures,
// and by kind a sort name, web address, device id, a loaner's e-mail and
// address, a person's photo address or a character's real name. Each dialog
// class adds its controls to its parent's and reads and writes its own part
// of the value. A name that another value of the same list already has is
// refused; merging values is the list manager's job.
#include "ui/edit/EditItemCallback.h"

#include <QDialog>
#include <QSize>
#include <atomic>
#include <memory>

class QImage;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QFormLayout;
class TDataField;
class TDataRefList;
class TLookupItem;
class TLookupList;
class TfmLookupItemBase;
enum class TItemFormClass;

// The result of a dialog opened in manage mode.
enum TLookupReturn { luOk, luCancel, luManage };

// A dialog class as the class operations take it: makes the dialog with its
// owner as pop-up parent (each class's CreateInstance).
using TLookupItemFormClass = std::unique_ptr<TfmLookupItemBase> (*)(QWidget* owner);

// The dialog class that the global data module names for a pick-list field
// (the plain base dialog without a module).
TLookupItemFormClass LookupItemFormClassOf(TItemFormClass kind);
TLookupItemFormClass LookupItemFormClassForField(TDataField* field);


class TfmLookupItemBase : public QDialog {
    Q_OBJECT
public:
    explicit TfmLookupItemBase(QWidget* owner);
    ~TfmLookupItemBase() override;

    static std::unique_ptr<TfmLookupItemBase> CreateInstance(QWidget* owner);

    // Edits the value; true when the dialog closed with OK.
    static bool OpenForm(TLookupItemFormClass formClass, QWidget* owner, TLookupItem* item, TLookupList* list,
                         const QString& caption, bool isAdding);
    // As OpenForm for a new value, with the "Manage %s List" link shown.
    static TLookupReturn OpenFormManageMode(TLookupItemFormClass formClass, QWidget* owner, TLookupItem* item,
                                            TLookupList* list, const QString& caption);
    // The values come from the callback (gaStart first, then Next/Previous).
    static bool OpenFormCallbackMode(TLookupItemFormClass formClass, QWidget* owner,
                                     const TGetEditItemCallback& callback, TLookupList* list,
                                     const QString& caption);

    QTabWidget* pcMain = nullptr;
    QWidget* tsGeneral = nullptr;
    QWidget* tsImages = nullptr;
    QFormLayout* flGeneral = nullptr;
    QLineEdit* edName = nullptr;
    QLabel* laWarning = nullptr;
    QLineEdit* edImage = nullptr;
    QLabel* imIconImage = nullptr;
    QPushButton* btBrowseImage = nullptr;
    QPushButton* btClearImage = nullptr;
    QLineEdit* edTemplateImage = nullptr;
    QLabel* imTemplateImage = nullptr;
    QPushButton* btBrowseTemplateImage = nullptr;
    QPushButton* btClearTemplateImage = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;
    QPushButton* btNext = nullptr;
    QPushButton* btPrevious = nullptr;
    QLabel* laManageLookupList = nullptr;

    void btOKClick();
    void btCancelClick();
    void btNextClick();
    void btPreviousClick();
    void laManageLookupListClick();

    TLookupItem* Item() const { return mItem; }
    bool IsAdding() const { return mIsAdding; }

protected:
    // Reads the value into the controls; each class shows its own part, then
    // its parent's.
    virtual void ShowItem(TLookupItem* item);
    // Writes the controls into the value; the parent's part first.
    virtual void UpdateItem(TLookupItem* item);
    // Another value of the list that the copy would duplicate (by name).
    virtual TLookupItem* FindDuplicateItem(TLookupItem* copy);

    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;

    void ShowCurrentItem();
    void UpdateButtons();
    // A new value of the entry's class holding the controls' values.
    std::unique_ptr<TLookupItem> CopyFromControls();
    // A row of the General page.
    void AddGeneralRow(const QString& label, QWidget* control);
    // Opens a web address of an edit box (never anything else).
    void OpenAddressOf(QLineEdit* edit);

    bool mIsAdding = false;
    TLookupList* mList = nullptr;
    TLookupItem* mItem = nullptr;
    TGetEditItemCallback mGetItemCallback;
    bool mNextAllowed = false;
    bool mPreviousAllowed = false;
    bool mOpenManageScreen = false;
    bool mManageMode = false;
    std::unique_ptr<TDataRefList> mUpdateList;

private:
    // OK, Next and Previous: check for duplicates, tell the collection of the
    // change and write the value. False when the name was refused.
    bool CommitItem(bool byEquivalence);
    void Navigate(TGetAction action);
    void RunLookupItemUpdates();

protected:
    // Lets the user pick a picture file for the edit and shows it.
    void BrowsePicture(QLineEdit* edit, QLabel* view);
    // Shows the picture file in the view; a missing or unreadable file clears it.
    static void LoadPicture(const QString& path, QLabel* view);
};

// Adds a sort name with a button that generates it from the display name.
class TfmSortLookupItem : public TfmLookupItemBase {
    Q_OBJECT
public:
    explicit TfmSortLookupItem(QWidget* owner);
    static std::unique_ptr<TfmLookupItemBase> CreateInstance(QWidget* owner);

    QLineEdit* edSortName = nullptr;
    QPushButton* btGenerateSortName = nullptr;
    void btGenerateSortNameClick();

protected:
    void ShowItem(TLookupItem* item) override;
    void UpdateItem(TLookupItem* item) override;
};

// Adds a web address with its "Go" button.
class TfmURLLookupItem : public TfmSortLookupItem {
    Q_OBJECT
public:
    explicit TfmURLLookupItem(QWidget* owner);
    static std::unique_ptr<TfmLookupItemBase> CreateInstance(QWidget* owner);

    QLineEdit* edURL = nullptr;
    QPushButton* btURL = nullptr;

protected:
    void ShowItem(TLookupItem* item) override;
    void UpdateItem(TLookupItem* item) override;
};

class TfmPersonLookupItem : public TfmURLLookupItem {
    Q_OBJECT
public:
    explicit TfmPersonLookupItem(QWidget* owner);
    static std::unique_ptr<TfmLookupItemBase> CreateInstance(QWidget* owner);
};

// A character: the name edit holds its name, the display name is generated.
class TfmCharacterLookupItem : public TfmPersonLookupItem {
    Q_OBJECT
public:
    explicit TfmCharacterLookupItem(QWidget* owner);
    static std::unique_ptr<TfmLookupItemBase> CreateInstance(QWidget* owner);

    QLineEdit* edRealName = nullptr;

protected:
    void ShowItem(TLookupItem* item) override;
    void UpdateItem(TLookupItem* item) override;
};

class TfmLoanerLookupItem : public TfmPersonLookupItem {
    Q_OBJECT
public:
    explicit TfmLoanerLookupItem(QWidget* owner);
    static std::unique_ptr<TfmLookupItemBase> CreateInstance(QWidget* owner);

    QLineEdit* edEmail = nullptr;
    QPlainTextEdit* mmAddress = nullptr;

protected:
    void ShowItem(TLookupItem* item) override;
    void UpdateItem(TLookupItem* item) override;
};

// A person with a photo address; the photo, from a web address or a file,
// is read on a worker and shown upright by its camera orientation.
class TfmImagePersonLookupItem : public TfmPersonLookupItem {
    Q_OBJECT
public:
    explicit TfmImagePersonLookupItem(QWidget* owner);
    ~TfmImagePersonLookupItem() override;
    static std::unique_ptr<TfmLookupItemBase> CreateInstance(QWidget* owner);

    QLineEdit* edImageURL = nullptr;
    QPushButton* btImageURL = nullptr;
    QWidget* pnURLImage = nullptr;
    QLabel* imURLImage = nullptr;
    // Empties the photo and starts reading the one the address names; the
    // window stays responsive meanwhile.
    void ShowURLImage();
    // A photo is being read.
    bool PhotoLoading() const { return mPhotoLoading; }
    // The address of the full-size photo on the maker's image host.
    static QString FullSizePhotoAddress(const QString& address);
    // The view's size for a photo in the panel: the longer side at most the
    // panel's, the other by the photo's ratio.
    static QSize FittedPhotoSize(QSize photo, QSize panel);

protected:
    void ShowItem(TLookupItem* item) override;
    void UpdateItem(TLookupItem* item) override;
    // Text or an address dropped on the photo becomes the photo address.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowPhoto(int generation, const QImage& photo, const QString& error);

    // A photo that arrives for an older address is dropped.
    int mPhotoGeneration = 0;
    bool mPhotoLoading = false;
    // Tells the reading under way to stop; it outlives the window.
    std::shared_ptr<std::atomic<bool>> mPhotoStop;
};

class TfmStorageDeviceLookupItem : public TfmSortLookupItem {
    Q_OBJECT
public:
    explicit TfmStorageDeviceLookupItem(QWidget* owner);
    static std::unique_ptr<TfmLookupItemBase> CreateInstance(QWidget* owner);

    QLineEdit* edDeviceID = nullptr;

protected:
    void ShowItem(TLookupItem* item) override;
    void UpdateItem(TLookupItem* item) override;
};
