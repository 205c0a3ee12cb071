// The dialogs that edit one pick-list value.
#include "ui/edit/fLookupItemBase.h"

#include "global/dGlobalBase.h"
#include "model/cDataFields.h"
#include "model/cLookupLists.h"
#include "model/cLookupRefLists.h"
#include "model/cMetaInfo.h"
#include "model/cPersonLookups.h"
#include "model/cRootItem.h"
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "services/ImageUtils.h"
#include "platform/http/HttpClient.h"
#include "ui/edit/fDataItemBase.h"
#include "services/MessageDialogs.h"
#include "services/cVellorPrefs.h"
#include "storage/cBookLookups.h"
#include "ui/common/cFormPlacement.h"
#include "ui/edit/fSeriesLookupItem.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <QThreadPool>
#include <QApplication>
#include <algorithm>
#include <cmath>
#include <QDropEvent>
#include <QMimeData>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Both showEvent and done treat an empty key as "do not touch the saved placement", so the dialogs
// also work when no preferences object exists.
QString PlacementKey()
{
    return Prefs ? Prefs->RegistryRoot() : QString();
}

QString FormText(const char* english)
{
    return QString::fromUtf8(english);
}

// A line edit with a "Go" button that opens its web address.
QWidget* WithButton(QWidget* parent, QLineEdit* edit, QPushButton* button)
{
    // The layout moves both controls into the box, which belongs to the parent given. Because the
    // form row then holds the box and not the edit, QFormLayout::labelForField finds the label
    // through the box only, not through the edit.
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(edit, 1);
    row->addWidget(button);
    return box;
}

} // namespace

// Turns the enum value into a factory pointer. The switch has no default branch, so a compiler
// that checks enum switches can point out a kind added later; TfmLookupItemBase and values outside
// the enum both end at the plain dialog below.
TLookupItemFormClass LookupItemFormClassOf(TItemFormClass kind)
{
    switch (kind) {
    case TItemFormClass::TfmSortLookupItem: return &TfmSortLookupItem::CreateInstance;
    case TItemFormClass::TfmURLLookupItem: return &TfmURLLookupItem::CreateInstance;
    case TItemFormClass::TfmPersonLookupItem: return &TfmPersonLookupItem::CreateInstance;
    case TItemFormClass::TfmImagePersonLookupItem: return &TfmImagePersonLookupItem::CreateInstance;
    case TItemFormClass::TfmLoanerLookupItem: return &TfmLoanerLookupItem::CreateInstance;
    case TItemFormClass::TfmStorageDeviceLookupItem: return &TfmStorageDeviceLookupItem::CreateInstance;
    case TItemFormClass::TfmSeriesLookupItemComic: return &TfmSeriesLookupItemComic::CreateInstance;
    case TItemFormClass::TfmCharacterLookupItem: return &TfmCharacterLookupItem::CreateInstance;
    case TItemFormClass::TfmLookupItemBase: break;
    }
    return &TfmLookupItemBase::CreateInstance;
}

// Chooses the dialog for a field, asking the global module first and falling back to a chain of
// casts. A null field or one that is no lookup field gets the plain dialog, because dynamic_cast
// then yields null; the result is therefore never a null pointer on these early paths.
TLookupItemFormClass LookupItemFormClassForField(TDataField* field)
{
    auto* lookup = dynamic_cast<TLookupDataField*>(field);
    if (!lookup)
        return &TfmLookupItemBase::CreateInstance;
    if (dmGlobal)
        return LookupItemFormClassOf(dmGlobal->getLookupItemFormClass(lookup));
    // Without the program's module (tests, tools) the field's kind decides.
    if (dynamic_cast<TSeriesLookupDataField*>(lookup))
        return &TfmSeriesLookupItem::CreateInstance;
    // The first matching cast wins from here down. A field class that derives from another one in
    // this chain must be tested before its base, or the base's dialog would be chosen and the
    // extra fields would not be shown.
    if (dynamic_cast<TAlmanexCharacterLookupDataField*>(lookup))
        return &TfmCharacterLookupItem::CreateInstance;
    if (dynamic_cast<TImagePersonLookupDataField*>(lookup) || dynamic_cast<TImageCreditDataField*>(lookup))
        return &TfmImagePersonLookupItem::CreateInstance;
    if (dynamic_cast<TLoanerLookupDataField*>(lookup))
        return &TfmLoanerLookupItem::CreateInstance;
    if (dynamic_cast<TPersonLookupDataField*>(lookup))
        return &TfmPersonLookupItem::CreateInstance;
    if (dynamic_cast<TURLLookupDataField*>(lookup))
        return &TfmURLLookupItem::CreateInstance;
    if (dynamic_cast<TStorageDeviceDataField*>(lookup))
        return &TfmStorageDeviceLookupItem::CreateInstance;
    if (dynamic_cast<TSortLookupDataField*>(lookup))
        return &TfmSortLookupItem::CreateInstance;
    return &TfmLookupItemBase::CreateInstance;
}

// ----- TfmLookupItemBase -----

TfmLookupItemBase::TfmLookupItemBase(QWidget* owner)
    : QDialog(owner), mUpdateList(std::make_unique<TDataRefList>(nullptr, nullptr))
{
    // Builds the controls shared by every dialog. No item is known yet: the static open functions
    // set mItem and mList after construction, so anything that depends on them waits for
    // showEvent. Subclasses add their own rows to flGeneral afterwards, which places them below
    // the display name.
    setObjectName(QStringLiteral("fmLookupItemBase"));
    setWindowTitle(FormText("Lookup Item"));
    auto* layout = new QVBoxLayout(this);
    pcMain = new QTabWidget(this);
    layout->addWidget(pcMain);

    tsGeneral = new QWidget(pcMain);
    auto* general = new QVBoxLayout(tsGeneral);
    flGeneral = new QFormLayout;
    general->addLayout(flGeneral);
    edName = new QLineEdit(tsGeneral);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMaxLength(255);
    AddGeneralRow(FormText("&Display Name"), edName);
    laWarning = new QLabel(tsGeneral);
    laWarning->setObjectName(QStringLiteral("laWarning"));
    laWarning->setWordWrap(true);
    laWarning->setStyleSheet(QStringLiteral("color: red"));
    general->addWidget(laWarning);
    general->addStretch();
    pcMain->addTab(tsGeneral, FormText("General"));

    tsImages = new QWidget(pcMain);
    auto* images = new QFormLayout(tsImages);
    // The four pointers are taken by reference so that one lambda can create the widgets and store
    // them in the members. It has to run for both pictures before the connects further down, which
    // use those members.
    const auto pictureRow = [this, images](const QString& label, QLineEdit*& edit, QLabel*& view,
                                           QPushButton*& browse, QPushButton*& clear) {
        edit = new QLineEdit(tsImages);
        // The path can be changed only through Browse and Clear, and both also refresh the
        // preview, so text and picture stay in step.
        edit->setReadOnly(true);
        browse = new QPushButton(FormText("Browse..."), tsImages);
        clear = new QPushButton(FormText("Clear"), tsImages);
        auto* box = new QWidget(tsImages);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(edit, 1);
        row->addWidget(browse);
        row->addWidget(clear);
        images->addRow(label, box);
        view = new QLabel(tsImages);
        view->setFrameShape(QFrame::Box);
        view->setFixedSize(64, 64);
        images->addRow(QString(), view);
    };
    pictureRow(FormText("Image (will be scaled to 16x16)"), edImage, imIconImage, btBrowseImage, btClearImage);
    pictureRow(FormText("Template Image"), edTemplateImage, imTemplateImage, btBrowseTemplateImage,
               btClearTemplateImage);
    edImage->setObjectName(QStringLiteral("edImage"));
    edTemplateImage->setObjectName(QStringLiteral("edTemplateImage"));
    pcMain->addTab(tsImages, FormText("Images"));

    laManageLookupList = new QLabel(this);
    laManageLookupList->setObjectName(QStringLiteral("laManageLookupList"));
    laManageLookupList->setTextFormat(Qt::RichText);
    laManageLookupList->hide();
    connect(laManageLookupList, &QLabel::linkActivated, this, [this] { laManageLookupListClick(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(laManageLookupList);
    buttons->addStretch();
    btPrevious = new QPushButton(StepIcon(false), QString(), this);
    btPrevious->setObjectName(QStringLiteral("btPrevious"));
    btNext = new QPushButton(StepIcon(true), QString(), this);
    btNext->setObjectName(QStringLiteral("btNext"));
    btOK = new QPushButton(this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    for (QPushButton* button : {btPrevious, btNext, btOK, btCancel})
        buttons->addWidget(button);
    layout->addLayout(buttons);

    connect(btOK, &QPushButton::clicked, this, [this] { btOKClick(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { btCancelClick(); });
    connect(btNext, &QPushButton::clicked, this, [this] { btNextClick(); });
    connect(btPrevious, &QPushButton::clicked, this, [this] { btPreviousClick(); });
    // Connected after all buttons exist, since UpdateButtons touches OK, Next and Previous. The
    // signal also fires when ShowItem fills the field, so the buttons follow the name of each
    // newly shown item.
    connect(edName, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(btBrowseImage, &QPushButton::clicked, this, [this] { BrowsePicture(edImage, imIconImage); });
    connect(btBrowseTemplateImage, &QPushButton::clicked, this,
            [this] { BrowsePicture(edTemplateImage, imTemplateImage); });
    connect(btClearImage, &QPushButton::clicked, this, [this] {
        edImage->clear();
        LoadPicture(QString(), imIconImage);
    });
    connect(btClearTemplateImage, &QPushButton::clicked, this, [this] {
        edTemplateImage->clear();
        LoadPicture(QString(), imTemplateImage);
    });
}

TfmLookupItemBase::~TfmLookupItemBase() = default;

// Each subclass has its own static function of this name and signature, so that a plain function
// pointer can stand for a dialog class. The owner becomes the Qt parent, but the returned
// unique_ptr deletes the dialog first, which also takes it off the parent's child list.
std::unique_ptr<TfmLookupItemBase> TfmLookupItemBase::CreateInstance(QWidget* owner)
{
    return std::make_unique<TfmLookupItemBase>(owner);
}

// Runs the dialog modally on one item and returns true only when it was accepted. Item and list
// are borrowed and must outlive the call. The item is written in CommitItem alone, so a cancelled
// dialog leaves it as it was. A null formClass means the plain dialog.
bool TfmLookupItemBase::OpenForm(TLookupItemFormClass formClass, QWidget* owner, TLookupItem* item,
                                 TLookupList* list, const QString& caption, bool isAdding)
{
    std::unique_ptr<TfmLookupItemBase> form = (formClass ? formClass : &CreateInstance)(owner);
    form->mItem = item;
    form->mList = list;
    form->mIsAdding = isAdding;
    form->mManageMode = false;
    form->setWindowTitle(caption);
    return form->exec() == QDialog::Accepted;
}

// Like OpenForm, but with the link to the list's management screen. Setting mIsAdding here
// suppresses the shared-item warning, as showEvent hides it for added items.
TLookupReturn TfmLookupItemBase::OpenFormManageMode(TLookupItemFormClass formClass, QWidget* owner,
                                                    TLookupItem* item, TLookupList* list, const QString& caption)
{
    std::unique_ptr<TfmLookupItemBase> form = (formClass ? formClass : &CreateInstance)(owner);
    form->mItem = item;
    form->mList = list;
    form->mIsAdding = true;
    form->mManageMode = true;
    form->setWindowTitle(caption);
    const bool ok = form->exec() == QDialog::Accepted;
    // Tested before the dialog result, because the link closes the dialog through reject and would
    // otherwise be reported as an ordinary cancel.
    if (form->mOpenManageScreen)
        return luManage;
    return ok ? luOk : luCancel;
}

// Lets the caller supply the items one after the other. The callback delivers the first item and
// the two navigation flags before the dialog is shown, and is asked again on Next, Previous, OK
// and Cancel. The return value is true however the dialog ended; the outcome reaches the caller
// through gaOK or gaCancel.
bool TfmLookupItemBase::OpenFormCallbackMode(TLookupItemFormClass formClass, QWidget* owner,
                                             const TGetEditItemCallback& callback, TLookupList* list,
                                             const QString& caption)
{
    std::unique_ptr<TfmLookupItemBase> form = (formClass ? formClass : &CreateInstance)(owner);
    form->mList = list;
    form->setWindowTitle(caption);
    form->mGetItemCallback = callback;
    TDataItem* first = nullptr;
    if (callback)
        callback(gaStart, first, form->mNextAllowed, form->mPreviousAllowed);
    // A missing item, or one that is no lookup item, leaves mItem null. The dialog then opens with
    // empty fields, and CommitItem has nothing to write.
    form->mItem = AsLookupItem(first);
    form->mManageMode = false;
    form->exec();
    return true;
}

void TfmLookupItemBase::AddGeneralRow(const QString& label, QWidget* control)
{
    flGeneral->addRow(label, control);
}

// Completes the setup that needs the mode, item and list set by the open functions. Button texts
// are fetched here and not in the constructor, so they are read each time the dialog is shown.
void TfmLookupItemBase::showEvent(QShowEvent* event)
{
    if (!PlacementKey().isEmpty())
        TFormPlacement::RestorePlacement(this, PlacementKey());
    btOK->setText(LangText(QStringLiteral("strOK"), QStringLiteral("OK")));
    btCancel->setText(LangText(QStringLiteral("strCancel"), QStringLiteral("Cancel")));
    btNext->setToolTip(LangText(QStringLiteral("strHintNext"), QStringLiteral("Next (Alt+N)")));
    btPrevious->setToolTip(LangText(QStringLiteral("strHintPrevious"), QStringLiteral("Previous (Alt+P)")));
    // The presence of a callback is what marks browsing mode. The buttons are hidden otherwise,
    // and keyPressEvent relies on that visibility to ignore Alt+N and Alt+P.
    const bool browsing = static_cast<bool>(mGetItemCallback);
    btNext->setVisible(browsing);
    btPrevious->setVisible(browsing);
    if (mManageMode) {
        TRootItem* root = mList ? mList->GetMyRoot() : nullptr;
        // Every link of the chain from list to root to metadata may be absent; the link text then
        // simply carries an empty list name.
        TLookupListInfo* info =
            root && root->MetaInfo() ? root->MetaInfo()->LookupListInfoList().getListInfoFromList(mList) : nullptr;
        const QString text = FormatMessageTemplate(
            LangText(QStringLiteral("strManageList"), QStringLiteral("Manage %s List")),
            {info ? info->Label_() : QString()});
        // The label is rich text, so the list name is escaped. A name containing an ampersand or
        // an angle bracket would otherwise be read as markup.
        laManageLookupList->setText(QStringLiteral("<a href=\"manage\">%1</a>").arg(text.toHtmlEscaped()));
        laManageLookupList->show();
    }
    if (mIsAdding) {
        laWarning->hide();
    } else {
        // The root is needed only for the plural in the warning. It comes from the item when there
        // is one, else from the list, and without a root the plural is left empty.
        TRootItem* root = mItem ? mItem->GetMyRoot() : (mList ? mList->GetMyRoot() : nullptr);
        const QString plural = root ? root->GetMainItemPlural().toLower() : QString();
        laWarning->setText(FormatMessageTemplate(
            LangText(QStringLiteral("strEditingPickListItemWarning"),
                     QStringLiteral("You are now editing the name of a \"pick list item\". Any changes you make "
                                    "here will affect other %s using this same pick list item.")),
            {plural}));
        laWarning->show();
    }
    ShowCurrentItem();
    pcMain->setCurrentWidget(tsGeneral);
    edName->setFocus();
    UpdateButtons();
    QDialog::showEvent(event);
}

// QDialog's accept and reject both end here, so saving the placement in this one place covers OK,
// Cancel and the manage link alike.
void TfmLookupItemBase::done(int result)
{
    if (!PlacementKey().isEmpty())
        TFormPlacement::SavePlacement(this, PlacementKey());
    QDialog::done(result);
}

// The modifiers must be exactly Alt, so Alt+Shift+N is passed on. Visibility and enabled state are
// checked because a shortcut handled by hand would otherwise work when its button could not be
// clicked.
void TfmLookupItemBase::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() == Qt::AltModifier && event->key() == Qt::Key_N && btNext->isVisible()
        && btNext->isEnabled()) {
        btNextClick();
        return;
    }
    if (event->modifiers() == Qt::AltModifier && event->key() == Qt::Key_P && btPrevious->isVisible()
        && btPrevious->isEnabled()) {
        btPreviousClick();
        return;
    }
    // Escape is taken over from QDialog, which would call reject directly. Going through
    // btCancelClick makes sure that a callback is told gaCancel first.
    if (event->key() == Qt::Key_Escape) {
        btCancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Fills the controls through the virtual ShowItem and then loads the previews from the path
// fields, which is why the pictures come second. Without an item the fields keep their contents.
void TfmLookupItemBase::ShowCurrentItem()
{
    if (mItem)
        ShowItem(mItem);
    LoadPicture(edImage->text(), imIconImage);
    LoadPicture(edTemplateImage->text(), imTemplateImage);
    UpdateButtons();
}

// A name of blanks only counts as empty, since UpdateItem would trim it to nothing. Next and
// Previous need a name too, because moving on commits the current item first.
void TfmLookupItemBase::UpdateButtons()
{
    const bool named = !edName->text().trimmed().isEmpty();
    btOK->setEnabled(named);
    btNext->setEnabled(named && mNextAllowed);
    btPrevious->setEnabled(named && mPreviousAllowed);
}

// Overrides usually fill their own fields and then call the base version. This version sets the
// picture paths but does not load the pictures; the caller does that afterwards.
void TfmLookupItemBase::ShowItem(TLookupItem* item)
{
    edName->setText(item->DisplayName());
    edImage->setText(item->ImagePath());
    edTemplateImage->setText(item->TemplateImagePath());
}

// Writes the controls into whichever item is passed: the scratch copy during checking, and mItem
// once the checks are passed. Overrides call the base version first and then add their own fields,
// and must not assume that the argument is mItem.
void TfmLookupItemBase::UpdateItem(TLookupItem* item)
{
    item->SetDisplayName(edName->text().trimmed());
    item->SetImagePath(edImage->text());
    item->SetTemplateImagePath(edTemplateImage->text());
}

// The copy's display name is used and not the text of the edit, because a subclass may derive the
// display name from several fields, as the character dialog does.
TLookupItem* TfmLookupItemBase::FindDuplicateItem(TLookupItem* copy)
{
    return mList ? mList->FindLookupItemByName(copy->DisplayName()) : nullptr;
}

// Builds a detached item of the same class holding what the controls say now, so that a change can
// be compared and checked before the real item is touched. Since UpdateItem is virtual, the copy
// includes the subclass's fields; data without a control is not carried over.
std::unique_ptr<TLookupItem> TfmLookupItemBase::CopyFromControls()
{
    if (!mItem)
        return nullptr;
    std::unique_ptr<TDataItem> made = mItem->CreateNew(nullptr, nullptr);
    // For a moment both pointers name the same object. If the cast fails, copy is null and made
    // still frees the item; if it succeeds, made gives up ownership before UpdateItem runs, so the
    // object has exactly one owner from then on.
    std::unique_ptr<TLookupItem> copy(AsLookupItem(made.get()));
    if (!copy)
        return nullptr;
    made.release();
    UpdateItem(copy.get());
    return copy;
}

// Checks the edit on a copy, tells the root what will change, then writes the real item. False
// means a duplicate was found and the dialog must stay open; true also covers the case of no item.
// OK checks for duplicates by name, while Next and Previous use the list's FindEquivalent.
bool TfmLookupItemBase::CommitItem(bool byEquivalence)
{
    std::unique_ptr<TLookupItem> copy = CopyFromControls();
    if (!copy)
        return true;
    TLookupItem* duplicate = nullptr;
    if (mList)
        duplicate = byEquivalence ? AsLookupItem(mList->FindEquivalent(copy.get())) : FindDuplicateItem(copy.get());
    // Finding the item itself is no conflict. If "Ann" is saved with only its picture changed, the
    // search returns mItem and the commit goes on; if "Ann" is renamed to "Bob" and another "Bob"
    // exists, it stops here with nothing written.
    if (duplicate && duplicate != mItem) {
        ShowInfoMessage(FormatMessageTemplate(QStringLiteral("%s is already in the list."),
                                              {copy->GetDisplayString()}));
        // The name may be on a tab that is not in front, so the tab is switched before the field
        // gets the focus.
        pcMain->setCurrentWidget(tsGeneral);
        edName->setFocus();
        return false;
    }
    TRootItem* root = mItem->GetMyRoot();
    if (root && mList) {
        // Both comparisons need the old values still in mItem and the new ones in the copy. They
        // therefore have to come before UpdateItem(mItem), after which no difference would be left
        // to find.
        if (!copy->IsEquivalent(mItem, 0))
            root->LookupItemModified(mList, mItem);
        if (mItem->DiffCustom(copy.get())) {
            root->LookupItemCustom(mList, mItem, mUpdateList.get(), true);
            RunLookupItemUpdates();
        }
    }
    // The same virtual method that filled the copy now fills the real item, so what was checked is
    // what gets stored. SetImages follows because the picture paths must be in place first.
    UpdateItem(mItem);
    mItem->SetImages();
    return true;
}

// Emptying the list after each commit keeps the entries of one item from being carried into the
// commit of the next while browsing.
void TfmLookupItemBase::RunLookupItemUpdates()
{
    // This program has no update process for changed online persons; the
    // collected comics keep their custom marks for the next online update.
    mUpdateList->Clear();
}

// The order is commit, tell the callback, close. A refused commit returns before the callback
// hears anything, so gaOK means that the item has already been written.
void TfmLookupItemBase::btOKClick()
{
    if (!CommitItem(false))
        return;
    if (mGetItemCallback) {
        TDataItem* none = mItem;
        mGetItemCallback(gaOK, none, mNextAllowed, mPreviousAllowed);
    }
    accept();
}

// Nothing is undone here: the current edits were never written to the item. Items already passed
// with Next or Previous were committed at that moment and stay changed.
void TfmLookupItemBase::btCancelClick()
{
    if (mGetItemCallback) {
        TDataItem* none = mItem;
        mGetItemCallback(gaCancel, none, mNextAllowed, mPreviousAllowed);
    }
    reject();
}

// Commits the current item and then asks the callback for its neighbour. A duplicate stops the
// move, so the user stays on the item that needs correcting. The callback receives the current
// item, replaces it with the next one and updates both navigation flags.
void TfmLookupItemBase::Navigate(TGetAction action)
{
    if (!mGetItemCallback || !CommitItem(true))
        return;
    TDataItem* next = mItem;
    mGetItemCallback(action, next, mNextAllowed, mPreviousAllowed);
    // When the callback gives back no lookup item, the current one stays and is shown again, so
    // mItem is not replaced by null.
    if (TLookupItem* item = AsLookupItem(next))
        mItem = item;
    ShowCurrentItem();
    edName->setFocus();
}

void TfmLookupItemBase::btNextClick()
{
    Navigate(gaNext);
}

void TfmLookupItemBase::btPreviousClick()
{
    Navigate(gaPrevious);
}

// Records the request and closes without committing; OpenFormManageMode reads the flag after the
// dialog has closed and returns luManage.
void TfmLookupItemBase::laManageLookupListClick()
{
    mOpenManageScreen = true;
    reject();
}

// Only text recognised as a web address is handed to the system. Anything else is logged instead
// of opened, and an empty field does nothing.
void TfmLookupItemBase::OpenAddressOf(QLineEdit* edit)
{
    const QString address = edit->text().trimmed();
    if (IsWebAddress(address))
        OpenDocument(address);
    else if (!address.isEmpty())
        LogMessage(QStringLiteral("Not a web address, not opened: %1").arg(address), false, kLogError,
                   CurrentLogLevel());
}

void TfmLookupItemBase::BrowsePicture(QLineEdit* edit, QLabel* view)
{
    const QString folder = Prefs ? Prefs->CurrentImageFolder() : QString();
    const QString file = QFileDialog::getOpenFileName(this, QString(), folder,
                                                      FormText("Pictures (*.png *.jpg *.jpeg *.bmp *.gif)"));
    // An empty name means the file dialog was cancelled; the path, the preview and the remembered
    // folder all stay as they are.
    if (file.isEmpty())
        return;
    edit->setText(file);
    if (Prefs)
        Prefs->SetCurrentImageFolder(QFileInfo(file).absolutePath());
    LoadPicture(file, view);
}

// An empty path, a missing file and an unreadable picture all end in a null pixmap, which clears
// the preview, so no picture of an earlier item remains. Others are scaled within the 64 by 64
// view with their proportions kept: 128 by 32 becomes 64 by 16.
void TfmLookupItemBase::LoadPicture(const QString& path, QLabel* view)
{
    QPixmap picture;
    if (!path.isEmpty() && QFileInfo::exists(path))
        picture.load(path);
    if (picture.isNull())
        view->clear();
    else
        view->setPixmap(picture.scaled(view->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// ----- TfmSortLookupItem -----

TfmSortLookupItem::TfmSortLookupItem(QWidget* owner) : TfmLookupItemBase(owner)
{
    edSortName = new QLineEdit(tsGeneral);
    edSortName->setObjectName(QStringLiteral("edSortName"));
    btGenerateSortName = new QPushButton(tsGeneral);
    btGenerateSortName->setObjectName(QStringLiteral("btGenerateSortName"));
    btGenerateSortName->setToolTip(FormText("Generate"));
    btGenerateSortName->setText(QStringLiteral("\u21bb"));
    AddGeneralRow(FormText("Sort Name"), WithButton(tsGeneral, edSortName, btGenerateSortName));
    connect(btGenerateSortName, &QPushButton::clicked, this, [this] { btGenerateSortNameClick(); });
}

std::unique_ptr<TfmLookupItemBase> TfmSortLookupItem::CreateInstance(QWidget* owner)
{
    return std::make_unique<TfmSortLookupItem>(owner);
}

void TfmSortLookupItem::ShowItem(TLookupItem* item)
{
    // A sort name that only falls back to the display name stays empty, so
    // that renaming the value does not freeze its old name as sort name.
    auto* sortItem = dynamic_cast<TSortLookupItem*>(item);
    edSortName->setText(sortItem ? sortItem->StoredSortName() : item->GetSortName());
    // The placeholder shows in grey the sort name in effect while the field itself is empty.
    edSortName->setPlaceholderText(item->GetSortName());
    TfmLookupItemBase::ShowItem(item);
}

void TfmSortLookupItem::UpdateItem(TLookupItem* item)
{
    TfmLookupItemBase::UpdateItem(item);
    item->SetSortName(edSortName->text().trimmed());
}

// Generates on a copy that already contains the unsaved edits, so the sort name follows the name
// as typed and the item stays untouched until OK. ShowItem then refills all fields from the copy,
// and the pictures are reloaded because ShowItem sets only their paths.
void TfmSortLookupItem::btGenerateSortNameClick()
{
    std::unique_ptr<TLookupItem> copy = CopyFromControls();
    if (!copy)
        return;
    copy->GenerateSortName();
    ShowItem(copy.get());
    LoadPicture(edImage->text(), imIconImage);
    LoadPicture(edTemplateImage->text(), imTemplateImage);
}

// ----- TfmURLLookupItem -----

TfmURLLookupItem::TfmURLLookupItem(QWidget* owner) : TfmSortLookupItem(owner)
{
    edURL = new QLineEdit(tsGeneral);
    edURL->setObjectName(QStringLiteral("edURL"));
    btURL = new QPushButton(FormText("Go"), tsGeneral);
    btURL->setObjectName(QStringLiteral("btURL"));
    AddGeneralRow(FormText("URL"), WithButton(tsGeneral, edURL, btURL));
    connect(btURL, &QPushButton::clicked, this, [this] { OpenAddressOf(edURL); });
}

std::unique_ptr<TfmLookupItemBase> TfmURLLookupItem::CreateInstance(QWidget* owner)
{
    return std::make_unique<TfmURLLookupItem>(owner);
}

void TfmURLLookupItem::ShowItem(TLookupItem* item)
{
    auto* url = dynamic_cast<TURLLookupItem*>(item);
    edURL->setText(url ? url->URL() : QString());
    TfmSortLookupItem::ShowItem(item);
}

// Items of another class are accepted and simply keep no address: the cast fails and only the
// inherited fields are written.
void TfmURLLookupItem::UpdateItem(TLookupItem* item)
{
    TfmSortLookupItem::UpdateItem(item);
    if (auto* url = dynamic_cast<TURLLookupItem*>(item))
        url->SetURL(edURL->text().trimmed());
}

// ----- TfmPersonLookupItem -----

TfmPersonLookupItem::TfmPersonLookupItem(QWidget* owner) : TfmURLLookupItem(owner) {}

std::unique_ptr<TfmLookupItemBase> TfmPersonLookupItem::CreateInstance(QWidget* owner)
{
    return std::make_unique<TfmPersonLookupItem>(owner);
}

// ----- TfmCharacterLookupItem -----

TfmCharacterLookupItem::TfmCharacterLookupItem(QWidget* owner) : TfmPersonLookupItem(owner)
{
    // This works because edName was added to the form directly as a row's field. The caption
    // changes since the field holds the bare name here, while the display name is generated from
    // the item.
    if (auto* label = qobject_cast<QLabel*>(flGeneral->labelForField(edName)))
        label->setText(FormText("Name"));
    edRealName = new QLineEdit(tsGeneral);
    edRealName->setObjectName(QStringLiteral("edRealName"));
    edRealName->setMaxLength(255);
    AddGeneralRow(FormText("Real Name"), edRealName);
}

std::unique_ptr<TfmLookupItemBase> TfmCharacterLookupItem::CreateInstance(QWidget* owner)
{
    return std::make_unique<TfmCharacterLookupItem>(owner);
}

// Here the base version must run first: it puts the display name into edName, which is then
// replaced by the character's bare name. In the other order the display name would end up being
// saved as the name.
void TfmCharacterLookupItem::ShowItem(TLookupItem* item)
{
    TfmPersonLookupItem::ShowItem(item);
    if (auto* character = dynamic_cast<TAlmanexCharacterLookupItem*>(item)) {
        edName->setText(character->Name());
        edRealName->setText(character->RealName());
    }
}

void TfmCharacterLookupItem::UpdateItem(TLookupItem* item)
{
    TfmPersonLookupItem::UpdateItem(item);
    if (auto* character = dynamic_cast<TAlmanexCharacterLookupItem*>(item)) {
        character->SetName(edName->text().trimmed());
        character->SetRealName(edRealName->text().trimmed());
        // The base version has just stored the bare name as display name. It is generated anew
        // once name and real name are both set, and the duplicate check in FindDuplicateItem then
        // compares this generated name.
        character->GenerateDisplayname();
    }
}

// ----- TfmLoanerLookupItem -----

TfmLoanerLookupItem::TfmLoanerLookupItem(QWidget* owner) : TfmPersonLookupItem(owner)
{
    edEmail = new QLineEdit(tsGeneral);
    edEmail->setObjectName(QStringLiteral("edEmail"));
    AddGeneralRow(FormText("Email"), edEmail);
    mmAddress = new QPlainTextEdit(tsGeneral);
    mmAddress->setObjectName(QStringLiteral("mmAddress"));
    // Tab moves on to the next control as in the other fields; otherwise it would be typed into
    // the address.
    mmAddress->setTabChangesFocus(true);
    AddGeneralRow(FormText("Address"), mmAddress);
}

std::unique_ptr<TfmLookupItemBase> TfmLoanerLookupItem::CreateInstance(QWidget* owner)
{
    return std::make_unique<TfmLoanerLookupItem>(owner);
}

void TfmLoanerLookupItem::ShowItem(TLookupItem* item)
{
    auto* loaner = dynamic_cast<TLoanerLookupItem*>(item);
    edEmail->setText(loaner ? loaner->Email() : QString());
    mmAddress->setPlainText(loaner ? loaner->Address() : QString());
    TfmPersonLookupItem::ShowItem(item);
}

void TfmLoanerLookupItem::UpdateItem(TLookupItem* item)
{
    TfmPersonLookupItem::UpdateItem(item);
    if (auto* loaner = dynamic_cast<TLoanerLookupItem*>(item)) {
        loaner->SetEmail(edEmail->text().trimmed());
        loaner->SetAddress(mmAddress->toPlainText());
    }
}

// ----- TfmImagePersonLookupItem -----

TfmImagePersonLookupItem::TfmImagePersonLookupItem(QWidget* owner) : TfmPersonLookupItem(owner)
{
    edImageURL = new QLineEdit(tsGeneral);
    edImageURL->setObjectName(QStringLiteral("edImageURL"));
    btImageURL = new QPushButton(FormText("Go"), tsGeneral);
    btImageURL->setObjectName(QStringLiteral("btImageURL"));
    AddGeneralRow(FormText("URL"), WithButton(tsGeneral, edImageURL, btImageURL));
    pnURLImage = new QWidget(tsGeneral);
    pnURLImage->setObjectName(QStringLiteral("pnURLImage"));
    pnURLImage->setMinimumSize(160, 160);
    imURLImage = new QLabel(pnURLImage);
    imURLImage->setObjectName(QStringLiteral("imURLImage"));
    AddGeneralRow(QString(), pnURLImage);
    connect(btImageURL, &QPushButton::clicked, this, [this] { OpenAddressOf(edImageURL); });
    // The photo is loaded when editing ends and not on each keystroke, which would start a
    // download for every partial address. Text set from code does not emit this signal, so the
    // drop handler and ShowItem call ShowURLImage themselves.
    connect(edImageURL, &QLineEdit::editingFinished, this, [this] { ShowURLImage(); });
    pnURLImage->setAcceptDrops(true);
    pnURLImage->installEventFilter(this);
}

// Handles drops on the photo panel only; other watched objects and unused events go to the base
// class. A drop sets the address field and starts loading, and the address reaches the item at the
// next commit.
bool TfmImagePersonLookupItem::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != pnURLImage)
        return TfmPersonLookupItem::eventFilter(watched, event);
    const auto dropped = [](const QMimeData* data) {
        if (!data)
            return QString();
        // The first URL is preferred over plain text, and further ones are ignored. A dropped
        // local file arrives as a file URL, which ReadPersonPhoto knows how to turn back into a
        // path.
        if (data->hasUrls() && !data->urls().isEmpty())
            return data->urls().first().toString().trimmed();
        return data->hasText() ? data->text().trimmed() : QString();
    };
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        // Drag-enter and drag-move events derive from QDropEvent, so the one cast serves both.
        // They are accepted only if there is text to take, so the cursor already shows whether the
        // drop will do anything.
        auto* drag = static_cast<QDropEvent*>(event);
        if (!dropped(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            return true;
        }
    } else if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString address = dropped(drop->mimeData());
        if (!address.isEmpty()) {
            drop->acceptProposedAction();
            edImageURL->setText(address);
            ShowURLImage();
            return true;
        }
    }
    return TfmPersonLookupItem::eventFilter(watched, event);
}

std::unique_ptr<TfmLookupItemBase> TfmImagePersonLookupItem::CreateInstance(QWidget* owner)
{
    return std::make_unique<TfmImagePersonLookupItem>(owner);
}

// Affects only what is downloaded: the field and the item keep the address as entered. On the one
// image host a path such as /small/a.jpg becomes /original/a.jpg; addresses of other hosts and
// local paths come back unchanged.
QString TfmImagePersonLookupItem::FullSizePhotoAddress(const QString& address)
{
    const QUrl url(address);
    if (!url.host().endsWith(QLatin1String("images.kvx-software.example"), Qt::CaseInsensitive))
        return address;
    QString full = address;
    return full.replace(QLatin1String("/small/"), QLatin1String("/original/"));
}

namespace {
constexpr int kPhotoTimeOutSeconds = 100;
constexpr int kPhotoMaxRedirects = 3;

// On a worker: the photo from the web or a file, upright by its camera
// orientation; null with the reason when it cannot be read.
QImage ReadPersonPhoto(const QString& address, const std::atomic<bool>& stop, QString& error)
{
    QByteArray bytes;
    if (IsWebAddress(address)) {
        // The client lives and dies on this thread.
        THttpClient client;
        client.SetTimeOut(kPhotoTimeOutSeconds);
        client.SetFollowRedirects(true);
        client.SetMaxRedirects(kPhotoMaxRedirects);
        client.SetStopFlag(&stop);
        // Empty data is treated as a failed download. A stopped one may end here too, but its
        // error is not reported, as the worker checks the stop flag before it passes on a result.
        bytes = DownloadImageData(client, address);
        if (bytes.isEmpty()) {
            error = QStringLiteral("cannot download ") + address;
            return {};
        }
    } else {
        const QUrl url(address);
        // Both forms of a local file are accepted: a file URL, as a drop delivers it, and a plain
        // path typed into the field.
        QFile file(url.isLocalFile() ? url.toLocalFile() : address);
        if (!file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("cannot load ") + address;
            return {};
        }
        bytes = file.readAll();
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Must be set before read, which applies the camera orientation while it decodes.
    reader.setAutoTransform(true);
    QImage photo = reader.read();
    if (photo.isNull())
        error = address + QStringLiteral(": ") + reader.errorString();
    return photo;
}
} // namespace

// Only asks the worker to stop and does not wait for it. The worker shares ownership of the flag,
// so it can still read it after the dialog is gone.
TfmImagePersonLookupItem::~TfmImagePersonLookupItem()
{
    if (mPhotoStop)
        mPhotoStop->store(true);
}

// Fits the longer side to the same side of the panel, lets the other follow, and never enlarges.
// With a panel of 160 by 160, a photo of 800 by 600 becomes 160 by 120, 300 by 400 becomes 120 by
// 160, and 100 by 50 stays as it is. A square photo takes the height branch.
QSize TfmImagePersonLookupItem::FittedPhotoSize(QSize photo, QSize panel)
{
    if (photo.isEmpty() || panel.isEmpty())
        return {};
    if (photo.width() > photo.height()) {
        const int width = std::min(photo.width(), panel.width());
        // The lower bound of one keeps very narrow photos visible: 1000 by 1 at width 160 rounds
        // to a height of 0, which would make the size empty.
        return {width, std::max(1, int(std::lround(double(width) * photo.height() / photo.width())))};
    }
    const int height = std::min(photo.height(), panel.height());
    return {std::max(1, int(std::lround(double(height) * photo.width() / photo.height()))), height};
}

// Starts loading in the background and returns at once. Any earlier load is told to stop and its
// picture is cleared first, so that the photo of one person is not shown beside another's address.
void TfmImagePersonLookupItem::ShowURLImage()
{
    imURLImage->clear();
    if (mPhotoStop)
        mPhotoStop->store(true);
    mPhotoStop.reset();
    // The stop flag alone is not enough, because a finished result may already be waiting in the
    // event queue. If load 5 is queued when load 6 starts, ShowPhoto sees 5 against 6 and drops
    // it.
    const int generation = ++mPhotoGeneration;
    const QString address = FullSizePhotoAddress(edImageURL->text().trimmed());
    if (address.isEmpty()) {
        mPhotoLoading = false;
        pnURLImage->unsetCursor();
        return;
    }
    mPhotoLoading = true;
    pnURLImage->setCursor(Qt::BusyCursor);
    // Each load has its own flag, held by the dialog and the worker together. One flag reused for
    // all loads would have to be reset, and that would revive a load that was just stopped.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    mPhotoStop = stop;
    QPointer<TfmImagePersonLookupItem> self(this);
    QThreadPool::globalInstance()->start([self, stop, address, generation] {
        QString error;
        const QImage photo = ReadPersonPhoto(address, *stop, error);
        if (stop->load())
            return;
        // The result is posted to the application object, which outlives the dialog, and runs on
        // the GUI thread. Only there is self tested and used, so the dialog cannot be destroyed
        // between the test and the call.
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, photo, error] {
                if (self)
                    self->ShowPhoto(generation, photo, error);
            },
            Qt::QueuedConnection);
    });
}

// Takes the result on the GUI thread. The generation is checked before anything else, so a late
// result cannot end the busy cursor or drop the stop flag of the newer load.
void TfmImagePersonLookupItem::ShowPhoto(int generation, const QImage& photo, const QString& error)
{
    if (generation != mPhotoGeneration)
        return;
    mPhotoLoading = false;
    mPhotoStop.reset();
    pnURLImage->unsetCursor();
    // A failed load is only logged; the panel stays empty, as ShowURLImage cleared it at the
    // start.
    if (photo.isNull()) {
        LogMessage(QStringLiteral("TfmImagePersonLookupItem.ShowURLImage Error occurred: %1").arg(error), false,
                   kLogError, CurrentLogLevel());
        return;
    }
    const QSize panel = pnURLImage->size();
    const QSize fitted = FittedPhotoSize(photo.size(), panel);
    if (fitted.isEmpty())
        return;
    // The aspect ratio can be ignored because the fitted size already has it; keeping it again
    // could change the size by a pixel through rounding. The label is then centred: 160 by 120 in
    // a panel of 160 by 160 lands at 0, 20.
    imURLImage->setPixmap(QPixmap::fromImage(photo.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    imURLImage->setGeometry((panel.width() - fitted.width()) / 2, (panel.height() - fitted.height()) / 2,
                            fitted.width(), fitted.height());
}

// The address must be in the field before ShowURLImage reads it. An item that is no person clears
// the field, which also stops a running load and removes the old photo.
void TfmImagePersonLookupItem::ShowItem(TLookupItem* item)
{
    auto* person = dynamic_cast<TPersonLookupItem*>(item);
    edImageURL->setText(person ? person->ImageURL() : QString());
    TfmPersonLookupItem::ShowItem(item);
    ShowURLImage();
}

void TfmImagePersonLookupItem::UpdateItem(TLookupItem* item)
{
    TfmPersonLookupItem::UpdateItem(item);
    if (auto* person = dynamic_cast<TPersonLookupItem*>(item))
        person->SetImageURL(edImageURL->text().trimmed());
}

// ----- TfmStorageDeviceLookupItem -----

TfmStorageDeviceLookupItem::TfmStorageDeviceLookupItem(QWidget* owner) : TfmSortLookupItem(owner)
{
    setWindowTitle(FormText("Storage Device"));
    edDeviceID = new QLineEdit(tsGeneral);
    edDeviceID->setObjectName(QStringLiteral("edDeviceID"));
    AddGeneralRow(FormText("Device ID"), edDeviceID);
}

std::unique_ptr<TfmLookupItemBase> TfmStorageDeviceLookupItem::CreateInstance(QWidget* owner)
{
    return std::make_unique<TfmStorageDeviceLookupItem>(owner);
}

// The device id has no accessor of its own here; it is read by field id, so the item needs no
// cast.
void TfmStorageDeviceLookupItem::ShowItem(TLookupItem* item)
{
    edDeviceID->setText(item->getValueAsStringByID(MetaFieldID::lfDeviceID, false));
    TfmSortLookupItem::ShowItem(item);
}

void TfmStorageDeviceLookupItem::UpdateItem(TLookupItem* item)
{
    TfmSortLookupItem::UpdateItem(item);
    // The root comes from mItem and not from the argument, which may be the scratch copy that
    // CopyFromControls created without passing it any list or owner. Without a root, metadata or
    // the field definition, the device id is left unwritten.
    TRootItem* root = mItem ? mItem->GetMyRoot() : nullptr;
    if (TDataField* field = root && root->MetaInfo() ? root->MetaInfo()->FieldList().getField(MetaFieldID::lfDeviceID) : nullptr)
        item->setValueFromStringForField(field, edDeviceID->text().trimmed());
}
