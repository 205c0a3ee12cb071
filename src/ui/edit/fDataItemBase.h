#pragma once
// The modal screen in which one collection item is added or edited, or
// several items are edited at once through one representative item. It is
// never shown itself: every item screen derives from it, supplies its
// controls and overrides the virtual operations below. The base owns what
// all of them share: the three entry modes, opening and closing, the
// old-copy comparison that decides whether anything changed, stepping to the
// next and previous item through the caller's callback, the status bar, the
// saved placement, the Alt+F10 hot key, the barcode callbacks, the keyboard
// shortcuts and the tracking of the focused control.
//
// A screen never writes a stored item behind its caller's back: it edits
// the item it is given (the caller hands out a working copy where it must be
// able to drop the edit) and a Cancel never writes the controls into it.
#include "ui/edit/EditItemCallback.h"
#include "model/cData.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TCreditList;
class TDataListBase;
class TDataRefList;
class TLookupListInfo;
class QLabel;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTimer;
class QWidget;
class TAppHotKey;
class TDataCheckFieldList;
class TLookupItem;
class TLookupList;
class TTypedURLItem;
struct TImageParam;
struct TKeyword;
struct TLookupListEntry;
class TfmDataItemBase;
class QMenu;
class QPoint;
struct TCoverView;
enum TCoverDropAction : int;
class TEditCheck;
class QCheckBox;
class QScrollArea;
class TUserDefinedControl;
class TUserDefinedField;
class QIcon;

// The mode of an item screen.
enum TItemEntryMode : int { emAdd = 0, emEdit = 1, emBatchEdit = 2 };

// A screen class as the class-level operations take it: makes the screen
// with its owner as pop-up parent (each screen's CreateInstance).
using TDataItemFormClass = std::function<std::unique_ptr<TfmDataItemBase>(QWidget* owner)>;

// The texts of the form's own language table that callers also show.
namespace DataItemFormTexts {
QString CancelQuestion();   // IDS_0
QString EditItemCaption();  // IDS_2
QString AddItemCaption();   // IDS_3
QString BatchEditCaption(); // IDS_4
QString LastModified();     // IDS_23
} // namespace DataItemFormTexts

// Next and Previous of the item screens wear the desktop's go-next and
// go-previous pictures (Qt's own arrows where the desktop theme has none).
QIcon StepIcon(bool next);

// Windows of later parts that the item screens open, installed by the
// program; without one the call does nothing (and answers false or empty).
struct TDataItemFormServices {
    // The own dialog of an existing pick-list value; true when it was
    // changed. Without one the value's dialog class opens.
    std::function<bool(QWidget* owner, TLookupItem* item, int fieldID, bool displayNames)> EditLookupItem;
    // The list manager of a field's pick list (-1: no list of its own).
    // Without one the list manager window opens.
    std::function<void(QWidget* owner, int fieldID)> ManageList;
    // The online image search: the chosen picture's path, empty for none.
    std::function<QString(QWidget* owner, const QString& caption, const std::vector<TKeyword>& keywords,
                          const std::vector<TImageParam>& notificationParams,
                          const std::vector<TImageParam>& searchParams, double aspectRatio)>
        SearchImages;
    // Removes an item from the open collection as the Remove command does
    // (cloud delete list, loan history, the lists that show it) and frees
    // it. Without one it is only taken from the collection's lists and freed.
    std::function<void(TDataItem* item)> RemoveFromCollection;
};
TDataItemFormServices& DataItemFormServices();

class TfmDataItemBase : public QDialog {
    Q_OBJECT
public:
    ~TfmDataItemBase() override;

    // --- Class-level operations ---
    // Shows a screen of the class for one item without navigation. True
    // exactly when it closed with OK; clearIDs receives the fields batch
    // edit cleared (empty otherwise).
    static bool OpenForm(const TDataItemFormClass& formClass, QWidget* owner, TDataItem* item,
                         TItemEntryMode entryMode, TDataCheckFieldList* checkFields, TIDSet& clearIDs);
    // Shows a screen of the class that asks the callback for every item
    // (gaStart first); the caller learns of OK, Cancel, Next and Previous
    // only through the callback. Always true.
    static bool OpenFormCallbackMode(const TDataItemFormClass& formClass, QWidget* owner, TItemEntryMode entryMode,
                                     TGetEditItemCallback callback);
    // The class of a screen type that has a static CreateInstance(owner).
    template <typename Form>
    static TDataItemFormClass FormClass()
    {
        return [](QWidget* owner) -> std::unique_ptr<TfmDataItemBase> { return Form::CreateInstance(owner); };
    }

    // --- Pick-list combos (class-level) ---
    // A combo's entries hold their pick-list values in this role; the
    // command entry that opens the list manager holds none.
    static constexpr int kLookupItemRole = Qt::UserRole;
    // Fills the combo with the entries (text and value each).
    static void FillTcxCombo(QComboBox* combo, const std::vector<TLookupListEntry>& entries);
    // The value for the combo's text: its entry's value, else the list's
    // value of that name, else for a non-empty text a new value added to the
    // list and the combo; nil for an empty text.
    static TLookupItem* getLookupItemFromTcxCombo(QComboBox* combo, TLookupList* list);
    // Shows the value (nil empties the combo).
    static void setTcxComboFromLookupItem(QComboBox* combo, TLookupItem* item);
    // The value of the entry whose text equals the combo's text; nil when none.
    static TLookupItem* findLookupItemInTcxCombo(QComboBox* combo);
    // Opens the own dialog of the combo's value; true when it was changed.
    static bool editLookupItemFromTcxCombo(QWidget* owner, QComboBox* combo, int fieldID, bool displayNames);
    // F2 opens the value's dialog (the key is then taken: 0).
    static void KeyDownInTcxComboWithCommand(QWidget* owner, int& key, QComboBox* combo, int fieldID);
    // The command entry opens the field's list manager and gives the combo
    // back its value.
    static void CloseUpInTcxComboWithCommand(QWidget* owner, QComboBox* combo, int fieldID);

    // The online image search for the edited item: its keywords and
    // parameters go to the search window; the chosen path, empty for none.
    virtual QString SearchImagesOnline(const QString& caption, bool notify);

    // Shows this screen modally for the item; the modal result (1 OK,
    // 2 Cancel). clearIDs receives mClearIDs.
    int ShowForm(TDataItem* item, TItemEntryMode entryMode, bool nextAllowed, bool previousAllowed,
                 TDataCheckFieldList* checkFields, TIDSet& clearIDs);

    // --- State the derived screens and the callers read ---
    bool IsBatchEdit() const { return mEntryMode == emBatchEdit; }
    TItemEntryMode EntryMode() const { return mEntryMode; }
    TDataItem* Item() const { return mItem; }
    TDataItem* OldItem() const { return mOldItem.get(); }
    const TIDSet& ClearIDs() const { return mClearIDs; }
    bool NextAllowed() const { return mNextAllowed; }
    bool PreviousAllowed() const { return mPreviousAllowed; }
    bool ShortCutsEnabled() const { return mShortCutsEnabled; }
    bool IgnoreEvents() const { return mIgnoreEvents; }
    bool HotkeyRegistered() const { return mHotkeyRegistered; }
    QWidget* ActiveControl() const { return mActiveControl; }
    const QString& ActiveControlName() const { return mActiveControlName; }
    QWidget* ActivePage() const { return mActivePage; }

    // --- Controls ---
    QWidget* pnRight = nullptr;
    QStatusBar* sbMain = nullptr;
    QLabel* pnStatus = nullptr;
    QLabel* pnEditStatus = nullptr;
    QPushButton* btPrevious = nullptr;
    QPushButton* btNext = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;
    QWidget* pnEdit = nullptr;
    QTabWidget* pcMain = nullptr;
    QWidget* tsMain = nullptr;
    QWidget* tsUserDefined = nullptr;
    QWidget* pnUserDefined = nullptr;
    QWidget* pnGeneralDetails = nullptr;
    QTimer* tiScanner = nullptr;

    // --- Event handlers ---
    void btOkClick();
    void btCancelClick();
    void btNextClick();
    void btPreviousClick();
    // A termination signal (log-out, shut-down) ends the screen without a
    // question: changes are kept as OK keeps them, an unchanged item leaves
    // as Cancel does. Also while the cancel question is up.
    void EndUnattended();
    // Alt+N / Alt+P: true when the key was taken (also with the button off).
    bool HandleNavigationShortCut(int key);
    // The hot key (Alt+F10) while the screen is shown.
    void HotKeyPressed();
    // A barcode from a scanner, trimmed; BarcodeReceived when not empty.
    void ScannerBarcodeReceived(const QString& barcode);
    bool WedgeScanning() const { return mWedgeScanning; }
    // Enter ended a wedge scan: the facade decodes it (an error is shown),
    // without a facade the typed text is the barcode.
    void EndWedgeScan();

    // Writes the controls into the item (the base: focus tracking, the
    // user-defined values and, for the item itself, the clear set made
    // afresh with batch edit's two steps; the screens call the base first
    // and then write their fields).
    virtual void UpdateItem(TDataItem* item, bool updateFromShallowCopies);

    // --- Batch edit checks and field labels ---
    // Gives the label its caption (the given text, else the field's label)
    // and, in batch edit, puts a check box in its place that enables the
    // editor; lookup combos get their "+" button. Top and left are -1 for
    // the label's own position.
    void InitFieldLabel(QWidget* label, QWidget* editor, int fieldID, const QString& caption, int top, int left);
    virtual bool IsControlEmpty(TEditCheck* check);
    virtual void EmptyControl(TEditCheck* check);
    // After a check box was clicked; nothing in the base.
    virtual void EditCheckClicked(QCheckBox* /*box*/) {}
    TEditCheck* FindEditCheckByFieldID(int fieldID) const;
    TEditCheck* FindEditCheckByControl(const QObject* control) const;
    void SetEditCheckEnabled(int fieldID, bool enabled);
    void EnableEditCheck(int fieldID) { SetEditCheckEnabled(fieldID, true); }
    void DisableEditCheck(int fieldID) { SetEditCheckEnabled(fieldID, false); }
    // Puts the "+" button beside the combo (20 pixels taken from its width).
    static void SetComboAddButton(QComboBox* combo, int fieldID, const QIcon& icon, bool enabled);
    void OnEditCheckClick(QCheckBox* box);
    void OnEditCheckControlChange(QObject* sender);
    void OnEditClickCheckChange(QObject* sender);
    void OnComboAddButtonClick(QWidget* button);
    void FreeEditChecks();
    // The two batch steps of writing the item: unticked editors emptied;
    // the clear set made afresh from the ticked, empty editors.
    void EmptyUncheckedControls();
    void FillClearIDs();
    void UpdateEditCheckColors();
    const std::vector<std::unique_ptr<TEditCheck>>& EditChecks() const { return mEditCheckList; }
    // An editor's own plain change signal, for its edit check.
    Q_SLOT void EditCheckSignal();

    // --- User-defined fields ---
    QScrollArea* sbUserFields = nullptr;
    void ShowUserDefinedFields();
    void UpdateUserDefinedValues(TDataItem* item);
    void CreateUserDefinedControl(TUserDefinedControl& control, int top, int left, int& bottom);
    void ShowUserDefinedValue(TUserDefinedControl& control);
    void InitUserDefinedFieldLabels();
    void LayoutUserDefinedControls();
    int GetUserDefinedControlsBottom() const;
    TUserDefinedControl* FindUserDefinedControl(int fieldID) const;
    void FreeUserDefinedControls();
    const std::vector<std::unique_ptr<TUserDefinedControl>>& UserDefinedControls() const
    {
        return mUserDefinedControls;
    }
    void tsUserDefinedShow();
    void FormResize();
    // True when the wheel scrolled the user-defined page.
    bool FormMouseWheel(const QPoint& globalPos, int delta);
    void UserDefinedComboKeyDown(QComboBox* combo, int& key);
    void UserDefinedComboCloseUp(QComboBox* combo);
    void UserDefinedCheckBoxListMouseMove(QWidget* list, const QPoint& pos);
    // The field id in an editor's name ("control_<id>"); -1 when none.
    static int FieldIDFromControlName(const QString& name);
    // --- Pick-list editors (class-level; fLookupEdit.cpp) ---
    // Opens the own dialog of a new value for the field's combo; OK selects
    // it, Cancel drops it, the manage link drops it and opens the manager.
    static void addLookupItemFromTcxCombo(QWidget* owner, QComboBox* combo, int fieldID);
    // The "+" beside a combo: its field id (property "Tag") names the combo
    // on the owner's form.
    static void OnComboAddButtonClick(QWidget* owner, QWidget* button);
    // Puts the caret after the text with nothing selected.
    static void PreventTcxComboResizingBug(QComboBox* combo);
    // Collection objects (not pick-list values) in a combo.
    static TDataItem* getDatabaseItemFromTcxCombo(QComboBox* combo, TDataListBase* list);
    static void setDatabaseItemFromTcxCombo(QComboBox* combo, TDataItem* item);
    // The dialog of a value held in a list of names (a cell's recent
    // values): the resulting sort name, or the text when nothing was saved;
    // item receives the final value (nil after a cancelled add).
    static QString editLookupItemFromStringList(QWidget* owner, const QString& text, QStringList* strings,
                                                int fieldID, TLookupItem*& item, bool showDisplayNames);
    // The combo whose field id is the one given, depth first.
    static QComboBox* findComboForFieldID(QObject* component, int fieldID);
    // The pick-list button: the manager of the last focused pick list.
    void btLookupListClick();
    // Opens the list manager over the list info with the value of the id
    // selected (-1: none); true when it changed anything.
    // fieldID names the field for the manager's hook (-1: the list's first).
    static bool OpenListManager(QWidget* owner, TLookupListInfo* listInfo, int preselectedID, int fieldID = -1);

    // Check lists: QListWidget rows carry their value in kLookupItemRole and
    // may be grayed (partially checked: left alone in batch edit).
    static void getLookupItemRefListFromTcxCheckList(QListWidget* checkList, TDataRefList* refList, int roleID,
                                                     bool sort);
    static void getDataCheckFieldListFromTcxCheckList(QListWidget* checkList, TDataCheckFieldList* checkFields,
                                                      int fieldID);
    static void setTcxCheckListFromLookupItemRefList(QListWidget* checkList, const TDataRefList* refList, int roleID);
    static void setMixedStateTcxCheckListFromLookupItemRefList(QListWidget* checkList, const TDataRefList* refList,
                                                               int roleID);
    static void manageLookupListFromTcxChecklist(QWidget* owner, QListWidget* checkList, int fieldID);
    static void addNewItemToChecklistFromTcxEdit(QListWidget* checkList, QLineEdit* edit, TLookupList* list);
    static void addNewItemToChecklistFromName(QListWidget* checkList, const QString& name, TLookupList* list);
    static void addNewItemToChecklist(QListWidget* checkList, TLookupItem* item);
    // Fills a check list with every value of the list (sort names).
    static void FillTcxCheckList(QListWidget* checkList, TLookupList* list);
    // The long-item tip of a check list (mouse moves); hidden after 2 s.
    static void TcxCheckListBoxToolTip(QListWidget* checkList, const QPoint& pos);
    // Memos: one display name per line.
    static void setTcxMemoFromFromLookupItemRefList(QPlainTextEdit* memo, const TDataRefList* refList);
    static void getLookupItemRefListFromTcxMemo(QPlainTextEdit* memo, TDataRefList* refList, int fieldID);

    // Lookup trees: QTreeWidget rows carrying a value in kLookupItemRole of
    // column 0; credit trees own a credit per row (TCreditTreeRow).
    static void setTreeFromLookupItemRefList(QTreeWidget* tree, const TDataRefList* refList);
    static void getLookupItemRefListFromTree(QTreeWidget* tree, TDataRefList* refList, TLookupList* list);
    static void DoAddItemToLookupTree(QTreeWidget* tree);
    static void DoDeleteItemFromLookupTree(QTreeWidget* tree);
    static void DoDeleteItemFromTree(QTreeWidget* tree);
    static QTreeWidgetItem* DoAddItemToTree(QTreeWidget* tree);
    // Insert and Delete when no cell is edited; true when the key was taken.
    static bool DoLookupTreeKeyDown(QTreeWidget* tree, int& key, Qt::KeyboardModifiers shift, bool release);
    static void MoveSelectedRowUp(QTreeWidget* tree);
    static void MoveSelectedRowDown(QTreeWidget* tree);
    static void clearTree(QTreeWidget* tree);
    static void LookupTreeMRUClick(QWidget* owner, QTreeWidget* tree, QStringList* recent, int fieldID,
                                   bool showDisplayNames);
    // Credit trees: role and name.
    static void InitCreditTree(QTreeWidget* tree);
    static void InitCastTree(QTreeWidget* tree);
    static void InitRoleMenu(QMenu* menu, int creditGroup, const std::function<void(int roleID)>& onClick);
    static void setTreeFromCreditList(QTreeWidget* tree, TCreditList* credits);
    static QTreeWidgetItem* DoAddItemToCreditTree(QTreeWidget* tree, int roleID);
    static void CreditTreeEdited(QTreeWidget* tree, int column);
    static void FillCreditsMRU(QTreeWidget* tree, QStringList* recent);
    static void CreditTreeMRUClick(QWidget* owner, QTreeWidget* tree, QStringList* recent);
    static bool DoCreditTreeKeyDown(QTreeWidget* tree, QMenu* menu, int& key, Qt::KeyboardModifiers shift,
                                    bool release);
    static void getCreditListFromTree(QTreeWidget* tree, TCreditList* credits);
    static void PersonLookupTreeMRUClick(QWidget* owner, QTreeWidget* tree, QStringList* recent, int fieldID,
                                         bool showDisplayNames);
    // The collection-status combo: six statuses in a fixed order.
    static void InitCollectionStatusLookup(QComboBox* combo);
    static TCollectionStatus GetCollectionStatusFromLookup(QComboBox* combo);
    static void SetCollectionStatusFromLookup(QComboBox* combo, TCollectionStatus status);

protected:
    // The screens make the base with their owner as pop-up parent and call
    // FormCreate at the end of their constructor (so that the virtual
    // DefaultActiveControl reaches them).
    explicit TfmDataItemBase(QWidget* owner);
    void FormCreate();

    // --- Virtual operations, in the order the screens override them ---
    virtual void HandleClearKey() {}
    // Shows the item in the controls (the base: status bar, interface).
    virtual void ShowItem(TDataItem* item);
    virtual int GetListType() const { return kListTypeMain; }
    virtual void LoadSettings();
    virtual void SaveSettings();
    virtual void InitFieldLabels() {}
    virtual void InitLookupCombos() {}
    virtual void InitBatchEditMode() {}
    virtual void UpdateFormCaption();
    // The status pane: the text when given, else the item's last-modified line.
    virtual void UpdateStatusBar(const QString& text, bool alert);
    virtual void UpdateInterface() {}
    // Every partial-date frame of the screen sets its picker to its date.
    virtual void ResetPartialDates();
    virtual void DisableForm();
    virtual void EnableForm();
    virtual void DisableShortCuts() { mShortCutsEnabled = false; }
    virtual void EnableShortCuts() { mShortCutsEnabled = true; }
    virtual void FreeTempData() {}
    // Next or Previous hands the shown item back to the caller, who keeps
    // it: work the screen left pending on it is settled now.
    virtual void SettleBeforeStep() {}
    virtual void BarcodeReceived(const QString& /*barcode*/) {}
    // What the image search is told besides the item's own keywords and parameters.
    virtual void AddImageSearchKeywords(std::vector<TKeyword>& /*list*/) {}
    virtual void AddImageSearchNotificationParams(std::vector<TImageParam>& /*list*/) {}
    virtual void AddImageSearchParams(std::vector<TImageParam>& /*list*/) {}
    // A new link owned by the edited item (the book screens add it to their lists).
    virtual std::unique_ptr<TTypedURLItem> CreateURLItem();
    // The control that gets the focus for a new item.
    virtual QWidget* DefaultActiveControl() = 0;
    // The screen's pick-list button; none in the base.
    virtual QPushButton* GetPickListButton() { return nullptr; }
    // The help topic of F1; none in the base.
    virtual QString HelpKeyword() const { return QString(); }
    // F6: the screens capitalise their title; nothing in the base.
    virtual void CapitalizeTitle() {}
    // The Yes/No question before dropping changes (IDS_0); true on Yes.
    virtual bool ConfirmCancel();

    // --- Shared steps ---
    // Takes a new old copy, shows the item, restores the page and the
    // focused control (edit mode) or focuses the default control.
    void ShowCurrentItem();
    // Marks the item modified: cover sizes reset when the cover changed, the
    // filtered item list refilled, the item stamped and reported.
    void MarkItemModified();
    // The item written into a scratch copy differs from the old copy.
    bool ControlsDiffer();
    // Remembers the control as the one to focus again (composite editors
    // by their outer control).
    void TrackActiveControl(QWidget* control);
    // The user-defined field editor of that name ("control_<id>"); nil when none.
    virtual QWidget* FindUserDefinedControl(const QString& name) const;

    void reject() override;
    void done(int result) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    TDataItem* mItem = nullptr;
    std::unique_ptr<TDataItem> mOldItem;
    TItemEntryMode mEntryMode = emEdit;
    TIDSet mClearIDs;
    bool mNextAllowed = false;
    bool mPreviousAllowed = false;
    bool mShortCutsEnabled = true;
    QPointer<QWidget> mActiveControl;
    QPointer<QWidget> mPrevActiveControl;
    QString mActiveControlName;
    QPointer<QWidget> mActivePage;
    bool mIgnoreEvents = false;
    bool mHotkeyRegistered = false;
    TDataCheckFieldList* mCheckFieldList = nullptr;
    TGetEditItemCallback mGetItemCallback;

    // --- Batch edit checks and user-defined fields ---
    // Called for a combo's "+" button: a new value for the field's list.
    virtual void ComboAddButtonClicked(QComboBox* combo, int fieldID);
    void HookEditCheckEvents(TEditCheck& check);
    // The editor follows its check box (a date frame's parts, a rating's
    // bars, a combo's "+" button).
    void SetEditorEnabled(TEditCheck& check, bool enabled);
    // The colours of one check's editor by its state.
    void UpdateEditCheckColor(TEditCheck& check);
    std::vector<std::unique_ptr<TEditCheck>> mEditCheckList;
    std::vector<std::unique_ptr<TUserDefinedControl>> mUserDefinedControls;

private:
    void CreateControls();
    void FormShow();
    void FormClose();
    // The close query: false keeps the screen open.
    bool FormCloseQuery();
    void CallBack(TGetAction action);
    void Navigate(TGetAction action);
    bool CanFocusInside(QWidget* control, QWidget* page) const;
    void FocusChanged(QWidget* old, QWidget* now);

    std::unique_ptr<TAppHotKey> mHotKey;
    // The application's focus signal; cut before the screen's parts go.
    QMetaObject::Connection mFocusConnection;
    bool mShown = false;
    bool mClosed = false;
    // Alt+F10 started a keyboard-wedge scan: typed characters are collected
    // until Enter.
    bool mWedgeScanning = false;
    QString mWedgeBuffer;

public:
    // --- Covers of the item screens (fDataItemImages.cpp) ---
    // The screens own the controls and the cover path; these operations
    // show, choose, scan, drop and edit the file behind them.
    // Shows the file (a WebP file through a new JPEG copy, which then
    // becomes the path); missing and unreadable files leave the view empty.
    void UpdatePics(const TCoverView& view, TDataItem* item, const QString& postfix, QString& filePath);
    // The picture dialog; true when a file was chosen and shown.
    bool BrowseCoverFileTcx2(const TCoverView& view, TDataItem* item, const QString& postfix, QString& filePath);
    // Scans a front cover into the image folder; false (with a message) on failure.
    bool AcquireImage(const TCoverView& view, TDataItem* item, const QString& postfix, QString& filePath);
    void ShowAcquirePlaceHolder(const TCoverView& view);
    // Opens the file in the image editor of the settings.
    void EditImage(const QString& coverFile);
    // The local file to use for dropped text: a file name, or an image
    // address downloaded into the temporary folder (the text when that fails).
    static QString HandleCoverDrop(const QString& dropText);
    static void SetDroppedFileRef(const QString& path);
    static QString DroppedFileRef();
    // With a path: remembers it and pops the menu up at the panel's point.
    void DropImageFile(QWidget* panel, const QString& filePath, QMenu* popupMenu, const QPoint& point);
    // The pending dropped file becomes the cover; false when none is pending.
    bool LinkDroppedFileTcx(const TCoverView& view, TDataItem* item, const QString& postfix, QString& filePath);
    // The pending dropped file is copied into the image folder and the copy
    // becomes the cover; a failed copy changes nothing and keeps it pending.
    bool CopyDroppedFileTcx(const TCoverView& view, TDataItem* item, const QString& postfix, QString& filePath);
    static TCoverDropAction GetCoverDropOption();
    static void SetPicOpenFilterIndex(int index);
    static int GetPicOpenFilterIndex();
    static QString FileDialogFilterStringForImages();
    static QString FileDialogFilterStringForVideo();
    // The picture dialog's own filter (with WebP).
    static QString PictureDialogFilter();
    // Uploads the file as the item's front cover; true on success.
    virtual bool UploadFrontCover(const QString& file);
    // On OK: a front cover the person gave the item as their own goes up.
    void UploadNewFrontCover();
    // What the image search is told besides the item's own lists, for callers.
    void CollectImageSearchLists(std::vector<TKeyword>& keywords, std::vector<TImageParam>& notificationParams,
                                 std::vector<TImageParam>& searchParams);
    // While a window of its own takes scans, the screen gives up Alt+F10
    // and takes it back afterwards (true when that succeeded).
    void ReleaseHotKey();
    bool RegisterHotKeyAgain();
    // Moves a picture the online search downloaded into the image folder
    // under the item's name; the new path, empty when the copy failed. The
    // downloaded file is deleted either way.
    QString StoreFoundImage(const QString& downloaded, TDataItem* item, const QString& postfix);
};
