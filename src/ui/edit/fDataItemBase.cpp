/*
 * Runs the life of a modal item editor: it builds the common frame, shows an item, tracks the
 * focused field, and writes the controls back on OK, Next or Previous. Derived screens fill in the
 * hooks for their own fields. ShowForm edits one given item, while OpenFormCallbackMode lets a
 * callback supply the current item and hear of start, steps, OK and cancel. ShowCurrentItem copies
 * the item into mOldItem before filling the controls, and later comparisons with that copy decide
 * whether anything changed. Closing goes through done(), which runs the clean-up once.
 */
#include "ui/edit/fDataItemBase.h"

#include "services/ScannerFacade.h"
#include "ui/common/DialogUtils.h"
#include "ui/edit/fDataItemImages.h"

#include "ui/edit/cBatchEditChecks.h"
#include "ui/edit/fUserDefinedFields.h"

#include "global/dGlobalBase.h"
#include "model/cDataFields.h"
#include "model/cMetaInfo.h"
#include "model/ImageSearchParams.h"
#include "model/cLookupItems.h"
#include "model/cLookupLists.h"
#include "model/cRootItem.h"
#include "model/cURLItem.h"
#include "platform/input/AppInput.h"
#include "services/DateUtils.h"
#include "services/FormatSettings.h"
#include "services/LocalisedTexts.h"
#include "services/MessageDialogs.h"
#include "services/cLangTable.h"
#include "services/dLocalisation.h"
#include "services/cVellorPrefs.h"
#include "ui/common/cAppFonts.h"
#include "ui/common/cAppSkins.h"
#include "ui/common/cFormPlacement.h"

#include <algorithm>

#include <QFileInfo>
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyle>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kHotKeyID = 124;

// A shared text, or the English default while the language file has none.
QString SharedOr(QStringView key, const QString& fallback)
{
    // A result equal to the key counts as missing too, so a raw key such as "strOK" never shows up
    // on a button.
    const QString text = SharedText(key);
    return text.isEmpty() || text == key ? fallback : text;
}

} // namespace

namespace {

// The item screens' own table ("fmDataItemBase"), shared by every screen.
const TLangTable& FormTexts()
{
    static const TLangDesignText kTexts[] = {
        {"IDS_0", "Are you sure you want to cancel changes made to this item?"},
        {"IDS_2", "Edit Item"},
        {"IDS_3", "Add Item"},
        {"IDS_4", "Edit Multiple Items"},
        {"IDS_5", "Edit"},
        {"IDS_6", "Add"},
        {"IDS_8", "Role"},
        {"IDS_9", "Name"},
        {"IDS_23", "Last Modified: "},
        {"kEdit", "Edit"},
        {"kAdd", "Add"},
    };
    static TLangTable table;
    // The variable exists for its initialiser, which fills and registers the table once, on the
    // first call. It must stay below the table it fills.
    static const bool registered = [] {
        AddDesignTexts(table, kTexts);
        table.Register(QStringLiteral("fmDataItemBase"), &dmLocalisation().siLangDisp);
        return true;
    }();
    (void)registered;
    return table;
}

} // namespace

namespace DataItemFormTexts {
QString CancelQuestion() { return FormTexts().GetText(QStringLiteral("IDS_0")); }
QString EditItemCaption() { return FormTexts().GetText(QStringLiteral("IDS_2")); }
QString AddItemCaption() { return FormTexts().GetText(QStringLiteral("IDS_3")); }
QString BatchEditCaption() { return FormTexts().GetText(QStringLiteral("IDS_4")); }
QString LastModified() { return FormTexts().GetText(QStringLiteral("IDS_23")); }
} // namespace DataItemFormTexts

QIcon StepIcon(bool next)
{
    const QStyle::StandardPixmap fallback = next ? QStyle::SP_ArrowForward : QStyle::SP_ArrowBack;
    return QIcon::fromTheme(next ? QStringLiteral("go-next") : QStringLiteral("go-previous"),
                            QApplication::style()->standardIcon(fallback));
}

// One mutable set of services for the whole program, created on first use. SearchImagesOnline
// reads its search function from here at each call.
TDataItemFormServices& DataItemFormServices()
{
    static TDataItemFormServices services;
    return services;
}

// --- Class-level operations ---

bool TfmDataItemBase::OpenForm(const TDataItemFormClass& formClass, QWidget* owner, TDataItem* item,
                               TItemEntryMode entryMode, TDataCheckFieldList* checkFields, TIDSet& clearIDs)
{
    // Emptied before the early returns, so a caller that gets false because no form was made does
    // not see ids from an earlier call.
    clearIDs = TIDSet();
    if (!formClass)
        return false;
    std::unique_ptr<TfmDataItemBase> form = formClass(owner);
    if (!form)
        return false;
    // Both step flags are false, as there is no callback to supply a neighbour. An edit confirmed
    // with OK but without changes ends as mrCancel, so this returns false for it as well.
    return form->ShowForm(item, entryMode, false, false, checkFields, clearIDs) == mrOk;
}

bool TfmDataItemBase::OpenFormCallbackMode(const TDataItemFormClass& formClass, QWidget* owner,
                                           TItemEntryMode entryMode, TGetEditItemCallback callback)
{
    // The result stays true even when no form could be made, so it does not tell whether anything
    // was edited; the outcome reaches the caller through the callback.
    if (!formClass)
        return true;
    std::unique_ptr<TfmDataItemBase> form = formClass(owner);
    if (!form)
        return true;
    form->mGetItemCallback = std::move(callback);
    form->mEntryMode = entryMode;
    form->mClearIDs = TIDSet();
    // Must come before exec(): this path sets no item itself, and the first showing reads mItem
    // and the two step flags that the callback is handed here.
    form->CallBack(gaStart);
    form->exec();
    return true;
}

int TfmDataItemBase::ShowForm(TDataItem* item, TItemEntryMode entryMode, bool nextAllowed, bool previousAllowed,
                              TDataCheckFieldList* checkFields, TIDSet& clearIDs)
{
    // Without a callback, CallBack does nothing and Navigate only writes the item back without
    // moving on.
    mGetItemCallback = nullptr;
    mItem = item;
    mEntryMode = entryMode;
    mNextAllowed = nextAllowed;
    mPreviousAllowed = previousAllowed;
    mCheckFieldList = checkFields;
    mClearIDs = TIDSet();
    const int result = exec();
    // Read after exec(), because the set is filled by UpdateItem while the dialog is open.
    clearIDs = mClearIDs;
    return result;
}

// --- Creating ---

TfmDataItemBase::TfmDataItemBase(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("fmDataItemBase"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);
    resize(616, 391);
    CreateControls();
}

TfmDataItemBase::~TfmDataItemBase()
{
    // Destroying: the old copy, the hot key and the focus tracking go.
    disconnect(mFocusConnection);
    if (mHotKey)
        mHotKey->Unregister();
    // The filter sits on the whole application. A scan that never got its closing Enter leaves it
    // installed until this point.
    if (mWedgeScanning)
        qApp->removeEventFilter(this);
    mOldItem.reset();
    // The checks act on the user-defined editors: they go first.
    FreeEditChecks();
    FreeUserDefinedControls();
}

// Builds the frame shared by the item screens: tabs on top, the details panel under them, and a
// fixed strip with the buttons and status bar. The pages get no parent at creation because addTab
// takes them over. tsMain is left empty here.
void TfmDataItemBase::CreateControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnEdit = new QWidget(this);
    pnEdit->setObjectName(QStringLiteral("pnEdit"));
    auto* editLayout = new QVBoxLayout(pnEdit);
    editLayout->setContentsMargins(4, 4, 4, 0);
    pcMain = new QTabWidget(pnEdit);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    tsMain = new QWidget;
    tsMain->setObjectName(QStringLiteral("tsMain"));
    pcMain->addTab(tsMain, QStringLiteral("Main"));
    tsUserDefined = new QWidget;
    tsUserDefined->setObjectName(QStringLiteral("tsUserDefined"));
    auto* userLayout = new QVBoxLayout(tsUserDefined);
    userLayout->setContentsMargins(0, 0, 0, 0);
    // The user-defined editors are placed by hand on a panel that scrolls.
    sbUserFields = new QScrollArea(tsUserDefined);
    sbUserFields->setObjectName(QStringLiteral("sbUserFields"));
    sbUserFields->setWidgetResizable(true);
    sbUserFields->setFrameShape(QFrame::NoFrame);
    pnUserDefined = new QWidget;
    pnUserDefined->setObjectName(QStringLiteral("pnUserDefined"));
    sbUserFields->setWidget(pnUserDefined);
    userLayout->addWidget(sbUserFields);
    pcMain->addTab(tsUserDefined, QStringLiteral("User Defined"));
    editLayout->addWidget(pcMain, 1);
    pnGeneralDetails = new QWidget(pnEdit);
    pnGeneralDetails->setObjectName(QStringLiteral("pnGeneralDetails"));
    pnGeneralDetails->setMinimumHeight(19);
    editLayout->addWidget(pnGeneralDetails);
    layout->addWidget(pnEdit, 1);

    pnRight = new QWidget(this);
    pnRight->setObjectName(QStringLiteral("pnRight"));
    // The height is shared out by the margins below: 2 on top, 25 for the buttons and 2 of spacing
    // leave 29 for the status bar.
    pnRight->setFixedHeight(58);
    auto* rightLayout = new QVBoxLayout(pnRight);
    rightLayout->setContentsMargins(4, 2, 4, 0);
    rightLayout->setSpacing(2);
    auto* buttons = new QHBoxLayout;
    btPrevious = new QPushButton(StepIcon(false), QString(), pnRight);
    btPrevious->setObjectName(QStringLiteral("btPrevious"));
    btPrevious->setFixedSize(28, 25);
    // In a dialog a focused auto-default button takes over Enter. Switching that off here, and on
    // Next and Cancel, keeps Enter on OK.
    btPrevious->setAutoDefault(false);
    btNext = new QPushButton(StepIcon(true), QString(), pnRight);
    btNext->setObjectName(QStringLiteral("btNext"));
    btNext->setFixedSize(28, 25);
    btNext->setAutoDefault(false);
    btOK = new QPushButton(QStringLiteral("OK"), pnRight);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setFixedSize(120, 25);
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Cancel"), pnRight);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setFixedSize(120, 25);
    btCancel->setAutoDefault(false);
    buttons->addWidget(btPrevious);
    buttons->addWidget(btNext);
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    rightLayout->addLayout(buttons);
    sbMain = new QStatusBar(pnRight);
    sbMain->setObjectName(QStringLiteral("sbMain"));
    sbMain->setSizeGripEnabled(false);
    pnStatus = new QLabel(sbMain);
    pnStatus->setObjectName(QStringLiteral("pnStatus"));
    pnEditStatus = new QLabel(sbMain);
    pnEditStatus->setObjectName(QStringLiteral("pnEditStatus"));
    pnEditStatus->setFixedWidth(352);
    sbMain->addWidget(pnStatus, 1);
    sbMain->addPermanentWidget(pnEditStatus);
    rightLayout->addWidget(sbMain);
    layout->addWidget(pnRight);

    // Only prepared here. EndWedgeScan starts it when the scanner facade is connected, and
    // FormClose stops it.
    tiScanner = new QTimer(this);
    tiScanner->setObjectName(QStringLiteral("tiScanner"));
    tiScanner->setInterval(1000);

    connect(btOK, &QPushButton::clicked, this, &TfmDataItemBase::btOkClick);
    connect(btCancel, &QPushButton::clicked, this, &TfmDataItemBase::btCancelClick);
    connect(btNext, &QPushButton::clicked, this, &TfmDataItemBase::btNextClick);
    connect(btPrevious, &QPushButton::clicked, this, &TfmDataItemBase::btPreviousClick);

    // Keys of every item screen: Alt+N / Alt+P step, F1 help, F6 capitalise.
    // Window shortcuts: they act only while this screen is the active window.
    const auto shortcut = [this](QKeyCombination keys, std::function<void()> action) {
        auto* key = new QShortcut(QKeySequence(keys), this);
        key->setContext(Qt::WindowShortcut);
        connect(key, &QShortcut::activated, this, std::move(action));
    };
    shortcut(Qt::ALT | Qt::Key_N, [this] { HandleNavigationShortCut(Qt::Key_N); });
    shortcut(Qt::ALT | Qt::Key_P, [this] { HandleNavigationShortCut(Qt::Key_P); });
    shortcut(QKeyCombination(Qt::Key_F1), [this] {
        if (const QString topic = HelpKeyword(); !topic.isEmpty() && dmGlobal)
            dmGlobal->ShowHelpTopic(topic, QString());
    });
    shortcut(QKeyCombination(Qt::Key_F6), [this] { CapitalizeTitle(); });

    // The connection is kept so the destructor can cut it first; otherwise a focus change while
    // the child controls are being torn down would still reach this half-destroyed screen.
    mFocusConnection = connect(qApp, &QApplication::focusChanged, this, &TfmDataItemBase::FocusChanged);
}

void TfmDataItemBase::FormCreate()
{
    // This step calls virtual hooks such as DefaultActiveControl and InitLookupCombos. It cannot
    // be part of the base constructor, where a derived class's overrides are not yet in effect.
    TAppFonts::SetFonts(this);
    mIgnoreEvents = true;
    mShortCutsEnabled = true;
    mActivePage = tsMain;
    mActiveControl = DefaultActiveControl();
    if (mActiveControl)
        mActiveControlName = mActiveControl->objectName();
    mPrevActiveControl = nullptr;
    mIgnoreEvents = false;
    InitLookupCombos();
    // The user-defined fields cannot be added to a read-only collection.
    TRootItem* root = CurrentRoot();
    // A missing root counts as writable, so the user-defined tab stays visible then.
    const bool readOnly = root && root->ModeReadOnly();
    pcMain->setTabVisible(pcMain->indexOf(tsUserDefined), !readOnly);
}

// --- Showing ---

void TfmDataItemBase::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Show events can come again, for instance after the window was hidden. The flag keeps
    // FormShow from loading the item afresh over what the user typed, and it is set first so that
    // a nested show event cannot start it twice.
    if (!mShown) {
        mShown = true;
        FormShow();
    }
}

void TfmDataItemBase::FormShow()
{
    btOK->setText(SharedOr(u"strOK", QStringLiteral("OK")));
    btCancel->setText(SharedOr(u"strCancel", QStringLiteral("Cancel")));
    btNext->setToolTip(SharedOr(u"strHintNext", QStringLiteral("Next (Alt+N)")));
    btPrevious->setToolTip(SharedOr(u"strHintPrevious", QStringLiteral("Previous (Alt+P)")));
    if (QPushButton* pickList = GetPickListButton())
        pickList->setText(SharedOr(u"strLookupListManage", QStringLiteral("Manage Pick List")));
    InitFieldLabels();

    mHotKey = std::make_unique<TAppHotKey>();
    mHotkeyRegistered =
        mHotKey->Register(this, kHotKeyID, QKeySequence(Qt::ALT | Qt::Key_F10), [this](int) { HotKeyPressed(); });

    mIgnoreEvents = true;
    LoadSettings();
    // Stepping belongs to editing only. Hidden buttons also switch off Alt+N and Alt+P when adding
    // or batch editing, because HandleNavigationShortCut checks visibility.
    btPrevious->setVisible(mEntryMode == emEdit);
    btNext->setVisible(mEntryMode == emEdit);
    ShowCurrentItem();
    // Runs after the values are on screen, so the batch set-up works on filled controls.
    if (IsBatchEdit())
        InitBatchEditMode();
    mIgnoreEvents = false;
    QString title = Prefs ? Prefs->UserDefinedTitle() : QString();
    if (title.isEmpty())
        title = QStringLiteral("User Defined");
    // A single ampersand in a tab text marks a shortcut letter. Doubling it makes the title "R&D"
    // show as typed.
    pcMain->setTabText(pcMain->indexOf(tsUserDefined), title.replace(QLatin1Char('&'), QStringLiteral("&&")));
}

void TfmDataItemBase::ShowCurrentItem()
{
    mIgnoreEvents = true;
    // Blocks stepping, OK and editing while the controls still hold a mixture of the previous item
    // and the new one.
    for (QWidget* control : {static_cast<QWidget*>(btPrevious), static_cast<QWidget*>(btNext),
                             static_cast<QWidget*>(btOK), static_cast<QWidget*>(pcMain)})
        control->setEnabled(false);
    mOldItem.reset();
    // The baseline for the later comparisons, taken before ShowItem can touch anything. Without an
    // item it stays null, and the comparisons are skipped.
    if (mItem)
        mOldItem = mItem->Copy(mItem->Owner(), mItem->Paarent(), true, true);
    ShowItem(mItem);
    UpdateFormCaption();
    UpdateInterface();
    // Enabled before the focus is set below, since a disabled widget cannot take the focus.
    pcMain->setEnabled(true);

    if (mEntryMode == emEdit) {
        // Returns to the page and field used last, so stepping through items keeps the user in the
        // same field. When that field cannot take the focus, the tab widget gets it.
        if (mActivePage && pcMain->indexOf(mActivePage) >= 0)
            pcMain->setCurrentWidget(mActivePage);
        QWidget* page = pcMain->currentWidget();
        // A user-defined field editor is made anew for each item: find it by name.
        if (mActiveControlName.contains(QStringLiteral("control_")))
            mActiveControl = FindUserDefinedControl(mActiveControlName);
        if (mActiveControl && CanFocusInside(mActiveControl, page))
            mActiveControl->setFocus(Qt::OtherFocusReason);
        else
            pcMain->setFocus(Qt::OtherFocusReason);
    } else {
        // Adding and batch editing start on the main page. The tab widget takes the focus first
        // and keeps it when the default control is missing or cannot be focused.
        pcMain->setCurrentWidget(tsMain);
        pcMain->setFocus(Qt::OtherFocusReason);
        if (QWidget* control = DefaultActiveControl(); control && CanFocusInside(control, tsMain))
            control->setFocus(Qt::OtherFocusReason);
    }
    btPrevious->setEnabled(mPreviousAllowed);
    btNext->setEnabled(mNextAllowed);
    btOK->setEnabled(true);
    mIgnoreEvents = false;
}

bool TfmDataItemBase::CanFocusInside(QWidget* control, QWidget* page) const
{
    // Visibility is tested relative to the dialog, so a page behind another tab fails, while one
    // on the current tab passes even before the dialog itself is on screen.
    if (!control || !page || !page->isEnabled() || !page->isVisibleTo(this))
        return false;
    if (qobject_cast<QRadioButton*>(control))
        return false;
    return control->isEnabled() && control->isVisibleTo(page) && page->isAncestorOf(control);
}

QWidget* TfmDataItemBase::FindUserDefinedControl(const QString& name) const
{
    // Gives null when the new item has no editor of that name. ShowCurrentItem then puts the focus
    // on the tab widget.
    return pnUserDefined ? pnUserDefined->findChild<QWidget*>(name) : nullptr;
}

void TfmDataItemBase::ShowItem(TDataItem* /*item*/)
{
    ShowUserDefinedFields();
    UpdateStatusBar(QString(), false);
    UpdateInterface();
}

void TfmDataItemBase::UpdateFormCaption()
{
    switch (mEntryMode) {
    case emAdd:
        setWindowTitle(DataItemFormTexts::AddItemCaption());
        break;
    case emEdit:
        setWindowTitle(DataItemFormTexts::EditItemCaption());
        break;
    case emBatchEdit:
        setWindowTitle(DataItemFormTexts::BatchEditCaption());
        break;
    }
}

void TfmDataItemBase::UpdateStatusBar(const QString& text, bool alert)
{
    // The colour is set on each call, so an ordinary message after an alert turns the red off
    // again. An empty text means the item's last modification time, or a blank label when there is
    // no item.
    QPalette palette = pnStatus->palette();
    palette.setColor(QPalette::WindowText, alert ? QColor(Qt::red) : TAppSkins::GetTextColor());
    pnStatus->setPalette(palette);
    if (!text.isEmpty()) {
        pnStatus->setText(text);
    } else if (mItem) {
        const TFormatSettings& settings = AppFormatSettings();
        pnStatus->setText(DataItemFormTexts::LastModified()
                          + FormatDateTimeWith(settings.shortDateFormat + QLatin1Char(' ') + settings.longTimeFormat,
                                               mItem->LastModified(), settings));
    } else {
        pnStatus->clear();
    }
}

void TfmDataItemBase::DisableForm()
{
    // Cancel is left out on purpose of this list's effect: it stays usable while the form is
    // disabled.
    for (QWidget* control : {static_cast<QWidget*>(btPrevious), static_cast<QWidget*>(btNext),
                             static_cast<QWidget*>(btOK), static_cast<QWidget*>(pcMain)})
        control->setEnabled(false);
}

void TfmDataItemBase::EnableForm()
{
    pcMain->setEnabled(true);
    btOK->setEnabled(true);
    // The step buttons go back to what the caller allowed, not simply to enabled: on the last item
    // Next stays off.
    btPrevious->setEnabled(mPreviousAllowed);
    btNext->setEnabled(mNextAllowed);
}

std::unique_ptr<TTypedURLItem> TfmDataItemBase::CreateURLItem()
{
    // The caller owns the result. Without an item it is built with a null item and a null link
    // list.
    return std::make_unique<TTypedURLItem>(mItem, mItem ? mItem->GetLinks() : nullptr);
}

void TfmDataItemBase::LoadSettings()
{
    if (Prefs)
        TFormPlacement::RestorePlacement(this, Prefs->RegistryRoot());
}

void TfmDataItemBase::SaveSettings()
{
    if (Prefs)
        TFormPlacement::SavePlacement(this, Prefs->RegistryRoot());
}

// --- Focus tracking ---

void TfmDataItemBase::FocusChanged(QWidget* /*old*/, QWidget* now)
{
    // The signal covers the whole application, so widgets of other windows are sorted out here.
    // The new widget is null when the program loses the focus, and the remembered field then
    // stays.
    if (now && isAncestorOf(now))
        TrackActiveControl(now);
}

void TfmDataItemBase::TrackActiveControl(QWidget* control)
{
    // While mIgnoreEvents is set, focus moves come from the program filling the screen, and they
    // must not replace the field the user was in.
    if (!control || control == mActiveControl || mIgnoreEvents)
        return;
    // Buttons are passed over, so clicking Next or the pick-list button does not make that button
    // the remembered field.
    if (qobject_cast<QPushButton*>(control) || qobject_cast<QToolButton*>(control) || control == this)
        return;
    if (pcMain && pcMain->indexOf(control) >= 0)
        return;
    QWidget* parent = control->parentWidget();
    // The inner edit of a composite editor stands for the editor.
    if (parent
        && (qobject_cast<QAbstractSpinBox*>(parent) || qobject_cast<QComboBox*>(parent)
            || qobject_cast<QTextEdit*>(parent) || qobject_cast<QPlainTextEdit*>(parent)
            || qobject_cast<QListWidget*>(parent)))
        mActiveControl = parent;
    else if (!control->objectName().isEmpty())
        mActiveControl = control;
    // User-defined editors are rebuilt for each item, so the pointer does not last across a step;
    // the name lets ShowCurrentItem find the successor.
    if (mActiveControl)
        mActiveControlName = mActiveControl->objectName();

    if (QPushButton* pickList = GetPickListButton()) {
        // A lookup control keeps the id of the field it edits in its "Tag".
        bool ok = false;
        // A control without the property yields an invalid value, which leaves ok false, so no
        // field is looked up.
        const int fieldID = control->property("Tag").toInt(&ok);
        TRootItem* root = mItem ? mItem->MyRoot() : CurrentRoot();
        TDataField* field = ok && root && root->MetaInfo() ? root->MetaInfo()->FieldList().getField(fieldID) : nullptr;
        // Only a non-dynamic lookup field gives the button a list of its own: for a field named
        // Series the caption becomes "Manage Series". Other controls bring back the general
        // caption and clear mPrevActiveControl.
        if (field && field->IsLookupKind() && !field->IsDynamic()) {
            mPrevActiveControl = control;
            pickList->setText(SharedOr(u"strManageList", QStringLiteral("Manage %s"))
                                  .replace(QStringLiteral("%s"), field->PlainName()));
        } else if (control != pickList) {
            mPrevActiveControl = nullptr;
            pickList->setText(SharedOr(u"strLookupListManage", QStringLiteral("Manage Pick List")));
        }
    }
    if (pcMain)
        mActivePage = pcMain->currentWidget();
}

// --- Writing back, OK, Cancel, Next and Previous ---

void TfmDataItemBase::UpdateItem(TDataItem* item, bool /*updateFromShallowCopies*/)
{
    // Focus moves that came while events were ignored were not recorded, so the focused editor is
    // picked up once more before writing.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        TrackActiveControl(focused);
    // The write into the item itself (not a scratch copy for a comparison)
    // makes the clear set afresh from what the screen shows now.
    if (item && item == mItem) {
        // Rebuilt from empty at each write, so ids from an earlier write or from the previous item
        // do not pile up. A scratch copy skips this block and leaves the set as it was.
        mClearIDs = TIDSet();
        EmptyUncheckedControls();
        FillClearIDs();
    }
    UpdateUserDefinedValues(item);
}

void TfmDataItemBase::CallBack(TGetAction action)
{
    if (mGetItemCallback)
        mGetItemCallback(action, mItem, mNextAllowed, mPreviousAllowed);
}

void TfmDataItemBase::MarkItemModified()
{
    if (!mItem)
        return;
    if (mOldItem) {
        // The stored scaled size belongs to the old picture, so it is zeroed when the file name
        // changes. Front and back are handled apart, so a new back cover leaves the front's size
        // alone.
        if (mItem->GetFrontImageFile() != mOldItem->GetFrontImageFile())
            mItem->SetScaledFrontCoverSize(0);
        if (mItem->GetBackImageFile() != mOldItem->GetBackImageFile())
            mItem->SetScaledBackCoverSize(0);
    }
    // Only items of the main list lead to a new filtering; for an item of another list type this
    // is skipped, and it is just marked as modified.
    if (TRootItem* root = mItem->MyRoot(); root && mItem->GetListType() == kListTypeMain)
        root->FilterDatabase(root->ActiveCollection());
    mItem->Modify();
}

void TfmDataItemBase::btOkClick()
{
    UpdateItem(mItem, true);
    // An edit that changed nothing ends as a cancel: the callback hears gaCancel and the item is
    // not marked as modified. Adding and batch editing skip this test and go through as OK.
    if (mEntryMode == emEdit && mItem && mOldItem && mItem->IsEqual(mOldItem.get())) {
        CallBack(gaCancel);
        done(mrCancel);
        return;
    }
    MarkItemModified();
    UploadNewFrontCover();
    CallBack(gaOK);
    done(mrOk);
}

void TfmDataItemBase::UploadNewFrontCover()
{
    // A new cover of the user's own goes to the cloud at once, when an
    // account is stored; the next sync sends it otherwise.
    if (!mItem || !mOldItem || !mItem->ShouldUploadUserFrontCover())
        return;
    const QString file = mItem->FrontImageFile();
    // Comparing with the old copy keeps an unchanged cover from being sent again at each OK, and a
    // name whose file is gone is left out.
    if (file.isEmpty() || file == mOldItem->FrontImageFile() || !QFileInfo::exists(file))
        return;
    TAccountCredentials* store = dmGlobal ? dmGlobal->AccountStore() : nullptr;
    if (!store || store->GetUser().isEmpty() || store->GetPass().isEmpty())
        return;
    UploadFrontCover(file);
}

void TfmDataItemBase::btCancelClick()
{
    reject();
}

void TfmDataItemBase::btNextClick()
{
    Navigate(gaNext);
}

void TfmDataItemBase::btPreviousClick()
{
    Navigate(gaPrevious);
}

void TfmDataItemBase::Navigate(TGetAction action)
{
    // Stepping saves without asking. A later Cancel therefore concerns only the item then on
    // screen, and items already stepped past keep their changes.
    UpdateItem(mItem, true);
    if (mEntryMode == emEdit && mItem && mOldItem && !mItem->IsEqual(mOldItem.get()))
        MarkItemModified();
    if (mGetItemCallback) {
        SettleBeforeStep();
        if (mItem)
            mItem->SetChecked(false);
        // The callback replaces mItem and the step flags, so whatever concerns the old item must
        // happen above. ShowCurrentItem then fills the controls and takes a fresh baseline copy.
        CallBack(action);
        FreeTempData();
        ShowCurrentItem();
        ResetPartialDates();
    }
    UpdateInterface();
}

bool TfmDataItemBase::HandleNavigationShortCut(int key)
{
    if (!mShortCutsEnabled)
        return false;
    QPushButton* button = key == Qt::Key_N ? btNext : key == Qt::Key_P ? btPrevious : nullptr;
    if (!button)
        return false;
    // A disabled or hidden button is left alone, yet the key still counts as handled: Alt+N on the
    // last item returns true and does nothing.
    if (button->isEnabled() && button->isVisible())
        button->click();
    return true;
}

bool TfmDataItemBase::ControlsDiffer()
{
    if (!mItem || !mOldItem)
        return false;
    // The controls go into a scratch copy: a cancelled screen never writes
    // into the item it was given.
    std::unique_ptr<TDataItem> scratch = mItem->Copy(mItem->Owner(), mItem->Paarent(), true, true);
    // As the scratch copy is not mItem, UpdateItem leaves mClearIDs untouched and only carries the
    // control values over for the comparison.
    UpdateItem(scratch.get(), true);
    return !scratch->IsEqual(mOldItem.get());
}

bool TfmDataItemBase::ConfirmCancel()
{
    return AskYesNo(DataItemFormTexts::CancelQuestion()) == mrYes;
}

bool TfmDataItemBase::FormCloseQuery()
{
    if (!mItem)
        return true;
    // The preference is tested first, so the copying and comparing in ControlsDiffer are done only
    // when a question could follow. With the preference off, changes are dropped without asking.
    if (Prefs && Prefs->ConfirmItemCancel() && ControlsDiffer()) {
        const bool yes = ConfirmCancel();
        // A termination signal while the question was up has ended the
        // screen already, keeping the changes.
        if (mClosed || !yes)
            return false;
    }
    CallBack(gaCancel);
    return true;
}

// Ends the screen without putting a question here: changes are kept through the OK handler, and an
// unchanged item is simply cancelled.
void TfmDataItemBase::EndUnattended()
{
    if (mClosed)
        return;
    if (mItem && ControlsDiffer()) {
        // Whatever OK does on this screen, also while the form is disabled.
        emit btOK->clicked();
        // OK normally closes the screen through done(), which sets mClosed. If a handler declined
        // and left it open, the cancel below closes it anyway.
        if (mClosed)
            return;
    }
    if (mItem)
        CallBack(gaCancel);
    // Calls done() directly instead of reject(), since reject() could ask for confirmation with
    // nobody there to answer.
    done(mrCancel);
}

void TfmDataItemBase::reject()
{
    // Escape, the Cancel button and closing the window all end here.
    if (FormCloseQuery())
        done(mrCancel);
}

void TfmDataItemBase::done(int result)
{
    // Set before the clean-up, so FormClose runs once even if done() is entered again. OK, Cancel,
    // Escape and EndUnattended all pass through here.
    if (!mClosed) {
        mClosed = true;
        FormClose();
    }
    // Comes after FormClose, so the window placement is saved while the window is still open.
    QDialog::done(result);
}

void TfmDataItemBase::FormClose()
{
    tiScanner->stop();
    SaveSettings();
    FreeTempData();
}

// --- Scanners ---

void TfmDataItemBase::HotKeyPressed()
{
    // Pressing the key in another window, or again during a scan, does nothing; a second start
    // would throw away the characters collected so far.
    if (!isActiveWindow() || mWedgeScanning)
        return;
    // A keyboard-wedge scanner types the code and ends it with Enter; the
    // program's scanner facade decodes it (the CueCat's encoding included).
    mWedgeScanning = true;
    mWedgeBuffer.clear();
    if (TScannerFacade* scanner = GlobalScannerFacade()) {
        scanner->SetScanning(this, true);
        if (!scanner->Connected())
            scanner->ActivateCueCat();
    }
    // Installed on the application so the scanned keys are caught before the focused editor gets
    // them. EndWedgeScan takes it off again.
    qApp->installEventFilter(this);
}

void TfmDataItemBase::EndWedgeScan()
{
    // Scanning is ended before the code is delivered, so a dialog opened by the receiver gets its
    // key presses as usual.
    mWedgeScanning = false;
    qApp->removeEventFilter(this);
    TScannerFacade* scanner = GlobalScannerFacade();
    // With no facade, the plain text gathered in mWedgeBuffer is the code. It is copied and
    // cleared before delivery, so a new scan begins empty.
    if (!scanner) {
        const QString code = mWedgeBuffer;
        mWedgeBuffer.clear();
        ScannerBarcodeReceived(code);
        return;
    }
    scanner->SetScanning(this, false);
    QString error;
    if (!scanner->GoCat(error)) {
            ShowErrorMessage(error);
        return;
    }
    if (!scanner->Connected()) {
        // Copied before the facade's list is cleared. Only the first code is used, even when
        // several have gathered.
        const QStringList barcodes = scanner->Barcodes();
        scanner->Barcodes().clear();
        if (!barcodes.isEmpty())
            ScannerBarcodeReceived(barcodes.first());
    } else {
        // A connected facade delivers at the screen's next poll.
        tiScanner->start();
    }
}

void TfmDataItemBase::ScannerBarcodeReceived(const QString& barcode)
{
    // Surrounding blanks are cut. A code with nothing else in it is dropped without a beep.
    const QString code = barcode.trimmed();
    if (code.isEmpty())
        return;
    BarcodeReceived(code);
    if (Prefs && Prefs->BarcodeSound())
        QApplication::beep();
}

bool TfmDataItemBase::eventFilter(QObject* watched, QEvent* event)
{
    if (mWedgeScanning && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter is swallowed; passed on, it would press the default OK button and close the
        // screen.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            EndWedgeScan();
            return true;
        }
        // Keys that produce no text, such as Shift alone, are not part of the code and go on to
        // the normal handling.
        if (!key->text().isEmpty()) {
                    // The facade takes one byte per key, the low byte of the first character: "5"
                    // arrives as 0x35. Without a scanning facade, the key's text is added to the
                    // local buffer instead.
                    if (TScannerFacade* scanner = GlobalScannerFacade(); scanner && scanner->IsScanning(this))
                scanner->AddCatPoop(char(key->text().at(0).unicode() & 0xFF));
            else
                mWedgeBuffer += key->text();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --- Pick-list combos ---

namespace {

TLookupItem* EntryItem(const QComboBox* combo, int index)
{
    // Entries carry the item's address as an integer. An index below zero, or an entry stored
    // without an object, comes out as null.
    return index < 0 ? nullptr
                     : reinterpret_cast<TLookupItem*>(
                           combo->itemData(index, TfmDataItemBase::kLookupItemRole).value<quintptr>());
}

int EntryIndexOfText(const QComboBox* combo, const QString& text)
{
    // A fixed-string match ignores case by default. The added flag makes it exact, so "saga" does
    // not find "Saga" and the result is -1.
    return combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
}

} // namespace

void TfmDataItemBase::FillTcxCombo(QComboBox* combo, const std::vector<TLookupListEntry>& entries)
{
    combo->clear();
    // addItem stores its value under Qt::UserRole, so kLookupItemRole has to be that role for
    // EntryItem to find it. The combo holds bare addresses and owns nothing: the items must
    // outlive their entries.
    for (const TLookupListEntry& entry : entries)
        combo->addItem(entry.text, QVariant::fromValue(reinterpret_cast<quintptr>(entry.object)));
}

TLookupItem* TfmDataItemBase::findLookupItemInTcxCombo(QComboBox* combo)
{
    // Only looks and never adds. The text is compared as typed, without trimming, and an entry
    // without an object also gives null.
    return combo ? EntryItem(combo, EntryIndexOfText(combo, combo->currentText())) : nullptr;
}

// Turns the typed text into an item, trying the combo's entries first, then the list, and at last
// having the list add it. Blank text gives null, so nothing is created for it.
TLookupItem* TfmDataItemBase::getLookupItemFromTcxCombo(QComboBox* combo, TLookupList* list)
{
    if (!combo)
        return nullptr;
    const QString text = combo->currentText().trimmed();
    if (text.isEmpty())
        return nullptr;
    if (TLookupItem* item = EntryItem(combo, EntryIndexOfText(combo, text)))
        return item;
    if (!list)
        return nullptr;
    if (TLookupItem* item = list->FindLookupItemByName(text))
        return item;
    TLookupItem* added = list->GetLookupItemByName(text);
    // An empty combo is left empty, so a single new entry does not pose as the whole list.
    if (added && combo->count() > 0) {
        // The new entry takes the value's place in the list (after a command entry).
        const int offset = EntryItem(combo, 0) ? 0 : 1;
        // List position 3 becomes row 4 behind a command entry and stays 3 without one. Clamping
        // keeps the row valid when the combo is shorter than the list, or when the position is -1.
        const int position = std::clamp(list->FindIndexByID(added->Id()) + offset, 0, combo->count());
        combo->insertItem(position, added->SortName(), QVariant::fromValue(reinterpret_cast<quintptr>(added)));
        combo->setCurrentIndex(position);
    }
    return added;
}

void TfmDataItemBase::setTcxComboFromLookupItem(QComboBox* combo, TLookupItem* item)
{
    if (!combo)
        return;
    if (!item) {
        combo->setCurrentIndex(-1);
        if (combo->isEditable())
            combo->clearEditText();
        return;
    }
    // The address is tried first, because two items can share one text. The name helps when the
    // combo holds no entry for this very object. If both fail, an editable combo shows the name as
    // free text, and a fixed one keeps its selection.
    int index = combo->findData(QVariant::fromValue(reinterpret_cast<quintptr>(item)), kLookupItemRole);
    if (index < 0)
        index = EntryIndexOfText(combo, item->SortName());
    if (index >= 0)
        combo->setCurrentIndex(index);
    else if (combo->isEditable())
        combo->setEditText(item->SortName());
}

void TfmDataItemBase::KeyDownInTcxComboWithCommand(QWidget* owner, int& key, QComboBox* combo, int fieldID)
{
    if (key != Qt::Key_F2)
        return;
    editLookupItemFromTcxCombo(owner, combo, fieldID, false);
    // The key is passed by reference, and zero tells the caller that F2 has been dealt with. Other
    // keys come back unchanged.
    key = 0;
}

// --- Image search ---

QString TfmDataItemBase::SearchImagesOnline(const QString& caption, bool notify)
{
    const auto& window = EditImageServices().SearchImages;
    const auto& search = DataItemFormServices().SearchImages;
    // An empty result stands for no item or no search service at all. When both services are set,
    // the window is used; the plain search is the fallback and receives no notify flag.
    if (!mItem || (!window && !search))
        return QString();
    std::vector<TKeyword> keywords;
    std::vector<TImageParam> notificationParams;
    std::vector<TImageParam> searchParams;
    CollectImageSearchLists(keywords, notificationParams, searchParams);
    if (!window)
        return search(this, caption, keywords, notificationParams, searchParams, 1.4);
    TImageSearchRequest request;
    request.caption = caption;
    // The request points to the three local vectors, so these pointers are valid only until this
    // method returns.
    request.keywords = &keywords;
    request.searchParams = &searchParams;
    request.notificationParams = &notificationParams;
    request.notify = notify;
    request.aspectRatio = 1.4;
    request.showKeywordArea = true;
    request.poweredBy = QStringLiteral("Powered by Bing");
    return window(this, request);
}
