/*
 * Runs the add and edit screen for a comic: it puts the field pages into tabs, loads a comic into
 * them and writes them back. The constructor needs an open comic collection and builds the pages
 * before connecting their signals. ShowItem fills the pages with mIgnoreEvents raised, so the
 * handlers that tie read state, rating, date and caption together stay quiet; UpdateItem later
 * reads the pages back and marks fields to be cleared. Barcodes come through callbacks from the
 * phone client and the scanner facade, which done() takes down again.
 */
#include "ui/edit/fComic.h"
#include "ui/edit/fComicItemServices.h"
#include "ui/edit/fLookupGrid.h"

#include "comic/ComicFieldIDs.h"
#include "comic/cComic.h"
#include "services/FileUtils.h"
#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "comic/cComicValue.h"
#include "global/dGlobalBase.h"
#include "model/cLookupLists.h"
#include "model/cRootItem.h"
#include "services/Capitals.h"
#include "services/IsbnUtils.h"
#include "services/SortTitle.h"
#include "services/TextUtils.h"
#include "services/cComicPrefs.h"
#include "storage/cBookItemMetaInfo.h"
#include "ui/common/cAppSkins.h"
#include "ui/edit/fComicDateEdit.h"
#include "ui/edit/fComicIcons.h"
#include "ui/edit/fComicPages.h"
#include "ui/edit/frRating.h"
#include "services/ScannerFacade.h"
#include "services/MessageDialogs.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <set>
#include <stdexcept>

using namespace BookFieldID;
using namespace ComicFieldID;

namespace {

// F2 in the pick-list combos and a click into the barcode field.
class TComicKeyFilter : public QObject {
public:
    explicit TComicKeyFilter(TfmComic& form) : mForm(form) {}

    // F2 is consumed here, so neither the combo nor its inner edit sees it. A click into the
    // barcode field is only noted and then travels on, so the cursor is placed as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2) {
            QWidget* control = qobject_cast<QWidget*>(watched);
            // The inner edit of a combo stands for the combo.
            if (control && !qobject_cast<QComboBox*>(control) && qobject_cast<QComboBox*>(control->parentWidget()))
                control = control->parentWidget();
            mForm.LookupKey(control);
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress && watched == mForm.mMainPage->edISBN)
            mForm.edISBNClick();
        return QObject::eventFilter(watched, event);
    }

private:
    TfmComic& mForm;
};

// Returns the outer holder, which becomes the tab. The scroll area takes ownership of the page, so
// the pages that BuildPages creates without a parent are deleted along with their tab.
QWidget* PageHolder(QWidget* page)
{
    // Long pages scroll rather than squeeze their rows.
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(holder);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    layout->addWidget(scroll);
    return holder;
}

} // namespace

// --- Creating ---

std::unique_ptr<TfmDataItemBase> TfmComic::CreateInstance(QWidget* owner)
{
    return std::unique_ptr<TfmDataItemBase>(new TfmComic(owner));
}

// The order of the calls matters: ConnectEvents and ApplyIcons reach into the pages that
// BuildPages makes. With a root of another kind mRoot is null and construction ends with an
// exception.
TfmComic::TfmComic(QWidget* owner) : TfmBookItemBase(owner), mRoot(dynamic_cast<TComicRoot*>(CurrentRoot()))
{
    if (!mRoot)
        throw std::logic_error("the comic screen needs an open comic collection");
    setObjectName(QStringLiteral("fmComic"));
    setWindowTitle(QStringLiteral("Add/Edit Comic"));
    setMinimumSize(820, 655);
    resize(820, 655);
    BuildPages();
    ConnectEvents();
    BuildImageCommands();
    ApplyIcons();
    FormCreate();
}

// A screen destroyed without passing through done() may still hold the phone connection, whose
// callback captures this object.
TfmComic::~TfmComic()
{
    DisconnectPhoneScanner();
}

void TfmComic::BuildPages()
{
    TComicRoot& root = Root();
    mMainPage = new TComicMainPage(root, tsMain);
    auto* mainLayout = new QVBoxLayout(tsMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->addWidget(mMainPage);
    mainLayout->addStretch();

    // The tab member is passed by reference and receives the holder, not the page, because indexOf
    // and setCurrentWidget need the widget that the tab widget really contains.
    const auto page = [this](QWidget*& tab, const char* name, QWidget* content, const QString& caption, int index) {
        tab = PageHolder(content);
        tab->setObjectName(QString::fromLatin1(name));
        pcMain->insertTab(index, tab, caption);
    };
    mDetailsPage = new TComicDetailsPage(root, nullptr);
    mPersonalPage = new TComicPersonalPage(root, nullptr);
    mValuePage = new TComicValuePage(root, nullptr);
    mCreditsPage = new TComicCreditsPage(root, nullptr);
    mCoversPage = new TComicCoversPage(root, nullptr);
    page(tsDetails, "tsDetails", mDetailsPage, QStringLiteral("Details"), 1);
    page(tsPersonal, "tsPersonal", mPersonalPage, QStringLiteral("Personal"), 2);
    page(tsValue, "tsValue", mValuePage, QStringLiteral("Value"), 3);
    // A single ampersand in a tab caption would mark a shortcut key, so it is doubled to show one.
    page(tsCreditsChars, "tsCreditsChars", mCreditsPage, QStringLiteral("Credits && Characters"), 4);
    mPersonalPage->InitGrids(this);
    mValuePage->InitGrids(this);
    mCreditsPage->InitGrids(this);
    // Online uses the online list (grid read-only); custom lets it be edited.
    for (int grid : {0, 1}) {
        TfrmLookupGrid* frame = grid == 0 ? mCreditsPage->frmCreditsGrid : mCreditsPage->frmCharactersGrid;
        connect(frame->btAlmanex, &QToolButton::clicked, this, [this, grid] { CreditsCustomToggled(grid, false); });
        connect(frame->btCustom, &QToolButton::clicked, this, [this, grid] { CreditsCustomToggled(grid, true); });
    }
    // Then User Defined, Covers, Contents and Links, in that order.
    for (QWidget* tab : {tsSection, tsLinks}) {
        // Removing a tab drops its caption but keeps the widget, so the caption is read first and
        // given back when the tab is added at the end.
        const QString caption = pcMain->tabText(pcMain->indexOf(tab));
        pcMain->removeTab(pcMain->indexOf(tab));
        pcMain->addTab(tab, caption);
    }
    pcMain->insertTab(pcMain->indexOf(tsUserDefined) + 1, tsCovers = PageHolder(mCoversPage), QStringLiteral("Covers"));
    tsCovers->setObjectName(QStringLiteral("tsCovers"));
    pcMain->setTabText(pcMain->indexOf(tsSection), QStringLiteral("Contents"));
    pcMain->setTabText(pcMain->indexOf(tsLinks), FieldCaption(dfLinks, QStringLiteral("Links")));
    // FillSectionNode fills these six columns in the same order: the row number, then five field
    // values.
    lvSections->setColumnCount(6);
    lvSections->setHeaderLabels({QStringLiteral("#"), FieldCaption(dfIssue, QStringLiteral("Issue")),
                                 FieldCaption(dfTitle, QStringLiteral("Title")),
                                 LangText(QStringLiteral("strCredits"), QStringLiteral("Credits")),
                                 FieldCaption(dfCharacters, QStringLiteral("Characters")),
                                 LangText(QStringLiteral("strCover"), QStringLiteral("Cover"))});

    mGeneralPanel = new TComicGeneralPanel(root, pnGeneralDetails);
    auto* generalLayout = new QVBoxLayout(pnGeneralDetails);
    generalLayout->setContentsMargins(0, 4, 0, 0);
    generalLayout->addWidget(mGeneralPanel);

    btLookupList = new QPushButton(QStringLiteral("Manage picklist"), pnRight);
    btLookupList->setObjectName(QStringLiteral("btLookupList"));
    // Push buttons in a dialog are auto-default, so without this Enter in a field could open the
    // pick-list manager.
    btLookupList->setAutoDefault(false);
    // The button goes third into the row that forms the first entry of the right panel's layout.
    // With a layout of another kind it stays a child of the panel without a place in that row.
    if (auto* rows = qobject_cast<QBoxLayout*>(pnRight->layout()))
        if (auto* buttons = qobject_cast<QBoxLayout*>(rows->itemAt(0)->layout()))
            buttons->insertWidget(2, btLookupList);

    SetTabChain(mMainPage->TabChain());
    SetTabChain(mDetailsPage->TabChain());
    SetTabChain(mPersonalPage->TabChain());
    SetTabChain(mValuePage->TabChain());
    SetTabChain(mCreditsPage->TabChain());
    SetTabChain(mCoversPage->TabChain());
    SetTabChain(mGeneralPanel->TabChain());
}

// Qt raises these change signals also when code sets a value. Handlers meant for user input
// therefore test mIgnoreEvents, and those that set a partner control block its signals first.
void TfmComic::ConnectEvents()
{
    TComicMainPage& main = *mMainPage;
    // This also runs while a comic loads; it only reads controls and sets the window title.
    connect(main.cbSeries, &QComboBox::currentTextChanged, this, [this] { UpdateFormCaption(); });
    connect(main.seIssueNr, &QSpinBox::valueChanged, this, &TfmComic::seIssueNrChange);
    for (QLineEdit* edit : {main.edTitle, main.edIssueExt, main.edISBN, mValuePage->edCertNumber})
        connect(edit, &QLineEdit::textChanged, this, &TfmComic::edTitleChange);
    // ShowItem keeps mCanCapitalize false while it fills the page, so loading a comic cannot
    // recase its title.
    connect(main.edTitle, &QLineEdit::editingFinished, this, [this] {
        // The setting capitalises the title when the user leaves it.
        if (Prefs && Prefs->AutoApplyCapOnExit() && mCanCapitalize && !mIgnoreEvents)
            btCapitalizeTitleClick();
    });
    connect(main.btCapitalizeTitle, &QToolButton::clicked, this, &TfmComic::btCapitalizeTitleClick);
    connect(main.btSortTitle, &QToolButton::clicked, this, &TfmComic::btSortTitleClick);
    connect(main.edISBN, &QLineEdit::editingFinished, this, &TfmComic::edISBNExit);
    connect(main.btWebCam, &QToolButton::clicked, this, &TfmComic::btWebCamClick);
    connect(mGeneralPanel->seQuantity, &QSpinBox::valueChanged, this, [this] { UpdateFormCaption(); });
    connect(mPersonalPage->seTimesRead, &QSpinBox::valueChanged, this, &TfmComic::seTimesReadChange);
    connect(mPersonalPage->rgReadIt, &TTriStateRadio::changed, this, &TfmComic::rgReadItChange);
    connect(mGeneralPanel->frRating, &TfrmRating::OnRatingChanged, this, &TfmComic::RatingChanged);
    connect(mPersonalPage->frReadingDate, &TComicDateEdit::dateChanged, this, &TfmComic::ReadingDateChanged);
    connect(mValuePage->cbCondition, &QComboBox::currentIndexChanged, this, &TfmComic::GradeOrSlabbedChanged);
    connect(mValuePage->rgSlabbed, &TTriStateRadio::changed, this, &TfmComic::GradeOrSlabbedChanged);
    // The label follows the price as it is typed. Loading is skipped here because ShowItem
    // refreshes the label once through GradeOrSlabbedChanged.
    connect(mValuePage->edCurrentPrice, &QLineEdit::textChanged, this, [this] {
        if (TComic* comic = Comic(); comic && !mIgnoreEvents)
            mValuePage->UpdateCovrPriceLabel(*comic);
    });
    connect(mValuePage->imCovrPrice, &QToolButton::clicked, this, &TfmComic::CovrPriceClick);
    connect(mValuePage->imCovrPriceRefresh, &QToolButton::clicked, this, &TfmComic::CovrPriceRefreshClick);
    connect(mCoversPage->tcCovers, &QTabBar::currentChanged, this, [this] { UpdateInterface(); });
    connect(mCoversPage->btClearCover, &QPushButton::clicked, this, [this] { UpdateInterface(); });
    connect(tiScanner, &QTimer::timeout, this, &TfmComic::ScannerTick);
    connect(btLookupList, &QPushButton::clicked, this, &TfmComic::btLookupListClick);
    connect(mCoversPage->btBrowseCoverFile, &QPushButton::clicked, this, &TfmComic::btBrowseCoverFileClick);

    // Pick-list combos: F2 edits the value (the fixed lists share the
    // handler of the combo they name), and the base reads their field ids.
    mKeyFilter = std::make_unique<TComicKeyFilter>(*this);
    // findChildren sees only the combos that exist now, so this must run after BuildPages; a combo
    // created later gets neither the filter nor the properties. A combo without a field id reads
    // as 0 and is skipped.
    for (QComboBox* combo : findChildren<QComboBox*>()) {
        const int fieldID = combo->property(kFieldIDProperty).toInt();
        if (fieldID <= 0)
            continue;
        // The condition combo is named because it counts as a lookup field even when it is not
        // editable.
        const bool lookup = combo->isEditable() || combo == mValuePage->cbCondition;
        QWidget* label = nullptr;
        (void)label;
        // In an editable combo the inner edit has the focus and gets the keys, so both objects
        // carry the filter and the properties. A combo that is not editable has no inner edit.
        for (QObject* target : {static_cast<QObject*>(combo), static_cast<QObject*>(combo->lineEdit())}) {
            if (!target)
                continue;
            target->installEventFilter(mKeyFilter.get());
            target->setProperty(kFieldIDProperty, fieldID);
            target->setProperty("LookupField", lookup);
            // Captions double the ampersand for display; the stored name gets the single one back,
            // so "Credits && Characters" becomes "Credits & Characters".
            target->setProperty("FieldName", FieldCaption(fieldID, QString()).replace(QStringLiteral("&&"),
                                                                                      QStringLiteral("&")));
        }
    }
    // Here the filter is wanted for the mouse press, which edISBNClick answers by connecting the
    // phone.
    main.edISBN->installEventFilter(mKeyFilter.get());
}

void TfmComic::ApplyIcons()
{
    mMainPage->btCapitalizeTitle->setIcon(ComicThemeIcon(QStringLiteral("format-text-capitalize-symbolic"),
                                                         QStringLiteral("Icons/Edit/capitalize")));
    mMainPage->btSortTitle->setIcon(ComicThemeIcon(QStringLiteral("view-sort-ascending-symbolic"),
                                                   QStringLiteral("Icons/Edit/sort-title")));
    mMainPage->btWebCam->setIcon(ComicThemeIcon(QStringLiteral("camera-web-symbolic"), QStringLiteral("Icons/Edit/webcam")));
    mPersonalPage->btAddTags->setIcon(ComicThemeIcon(QStringLiteral("list-add-symbolic"), QStringLiteral("Icons/Edit/add-tags")));
    mCoversPage->btBrowseCoverFile->setIcon(ComicThemeIcon(QStringLiteral("document-open-symbolic"), QString()));
    mCoversPage->btClearCover->setIcon(ComicThemeIcon(QStringLiteral("edit-clear-symbolic"), QString()));
    mValuePage->imCovrPrice->setIcon(ComicAssetIcon(QStringLiteral("cp-logo")));
    mValuePage->imCovrPrice->setIconSize(QSize(64, 24));
    mValuePage->imSlabbed->setPixmap(ComicAssetIcon(QStringLiteral("Icons/Edit/slabbed")).pixmap(16, 16));
}

// Gives null when there is no item or the item is not a comic, so callers test the result.
TComic* TfmComic::Comic() const
{
    return dynamic_cast<TComic*>(mItem);
}

QWidget* TfmComic::DefaultActiveControl()
{
    // The inner edit of the series combo.
    return mMainPage && mMainPage->cbSeries->lineEdit() ? static_cast<QWidget*>(mMainPage->cbSeries->lineEdit())
                                                         : mMainPage ? mMainPage->cbSeries : nullptr;
}

// Pages can share a model, so the models are gathered in a set first and each is refreshed once.
// This runs again after the pick-list manager closes.
void TfmComic::InitLookupCombos()
{
    // The shared models read their lists afresh: values added since the
    // last screen show up, and the lists are in sort-name order.
    std::set<TLookupListModel*> models;
    for (const TComicPage* page : std::initializer_list<const TComicPage*>{
             mMainPage, mDetailsPage, mPersonalPage, mValuePage, mCreditsPage, mCoversPage, mGeneralPanel})
        for (TLookupListModel* model : page->Models())
            models.insert(model);
    if (TLookupList* years = Root().YearList())
        models.insert(SharedLookupModel(years));
    for (TLookupListModel* model : models)
        model->Refresh();
}

// --- Showing ---

void TfmComic::showEvent(QShowEvent* event)
{
    TfmBookItemBase::showEvent(event);
    // Show events can come more than once, for instance when a minimised window is restored, and a
    // phone connection already made is kept. Without a phone client the flag stays false, so the
    // steps below run at each show.
    if (mPhoneConnected)
        return;
    // Scans on the phone reach this screen while it is shown.
    DisconnectPhoneScanner();
    ConnectPhoneScanner();
    AttachBarcodeScanner();
}

// Two guards stand while the pages load: mIgnoreEvents silences the change handlers and
// mCanCapitalize the recasing of the title. Without the first, loading a read count would set the
// read-it radio over the comic's own value.
void TfmComic::ShowItem(TDataItem* item)
{
    DisableForm();
    TfmBookItemBase::ShowItem(item);
    auto* comic = dynamic_cast<TComic*>(item);
    // DisableForm has already run, so this early way out needs its own EnableForm.
    if (!comic) {
        EnableForm();
        return;
    }
    mCanCapitalize = false;
    // The former value is put back at the end rather than false, so a caller that raised the flag
    // itself keeps its guard.
    const bool wasIgnoring = mIgnoreEvents;
    mIgnoreEvents = true;
    mMainPage->Show(*comic);
    mDetailsPage->Show(*comic, IsBatchEdit());
    mPersonalPage->Show(*comic);
    mValuePage->Show(*comic, IsBatchEdit());
    mCreditsPage->Show(*comic);
    mCreditsPage->ShowCustomToggles(*comic, IsBatchEdit());
    mCoversPage->mAllowCustomCover = AllowCustomCoverUpload();
    mCoversPage->Show(*comic);
    mGeneralPanel->Show(*comic);
    mValuePage->imCovrPriceRefresh->setVisible(comic->QZComicID() > 0);
    // This handler does not test mIgnoreEvents, so it can be called here to set the label and the
    // refresh icon from the values just loaded.
    GradeOrSlabbedChanged();
    mIgnoreEvents = wasIgnoring;
    mCanCapitalize = true;
    EnableForm();
}

// Puts the controls into a "not given" state, so that a batch edit changes what the user touches
// and leaves the other fields of the comics alone. The controls, the old copy and the edited item
// have to agree on these neutral values; a control added here needs its counterpart below.
void TfmComic::InitBatchEditMode()
{
    TfmBookItemBase::InitBatchEditMode();
    // Index -1 gives no answer. For rgReadIt, 0 means read and 1 not read, and UpdateItem would
    // clear the read count on 1.
    for (TTriStateRadio* radio : {mDetailsPage->rgRare, mValuePage->rgSlabbed, mPersonalPage->rgReadIt,
                                  mMainPage->rgTPB})
        radio->SetIndex(-1);
    mCoversPage->ckWraparound->setTristate(true);
    mCoversPage->ckWraparound->setCheckState(Qt::PartiallyChecked);
    {
        // Without the blocker, a changed count could reach seTimesReadChange, which would give the
        // read-it radio an answer again and undo the -1 above.
        const QSignalBlocker timesBlock(mPersonalPage->seTimesRead);
        mPersonalPage->seTimesRead->setValue(0);
        const QSignalBlocker quantityBlock(mGeneralPanel->seQuantity);
        mGeneralPanel->seQuantity->setValue(mGeneralPanel->seQuantity->minimum());
    }
    // The tabs are hidden, not removed, so indexOf still finds them and the other tabs keep their
    // positions.
    pcMain->setTabVisible(pcMain->indexOf(tsLinks), false);
    pcMain->setTabVisible(pcMain->indexOf(tsSection), false);
    mValuePage->imCovrPrice->setVisible(false);
    mValuePage->imCovrPriceRefresh->setVisible(false);
    mValuePage->laCovrPrice->setVisible(false);
    // Multi-value fields are changed per value: grayed leaves it alone.
    mDetailsPage->mGenreChecks->SetMixedState();
    mValuePage->mKeyCategoryChecks->SetMixedState();
    // The old copy holds the same "not given" values, so that they do not
    // count as changes.
    if (auto* old = dynamic_cast<TComic*>(mOldItem.get())) {
        old->SetRare(cbGrayed);
        old->SetTPB(cbGrayed);
        old->SetSlabbed(cbGrayed);
        old->SetWraparoundCover(cbGrayed);
        old->SetQuantity(-1);
        old->SetKeyComicNotGiven();
    }
    // An untouched key-comic choice leaves every comic's own.
    if (TComic* edited = Comic())
        edited->SetKeyComicNotGiven();
    // The remembered choice gets the same -1 as the combo, so the two agree until the user picks
    // an entry.
    mValuePage->cbKeyComic->setCurrentIndex(-1);
    mValuePage->mShownKeyComic = -1;
}

// The caption is built from the controls, not from the comic, so it follows typing before anything
// is written back.
void TfmComic::UpdateFormCaption()
{
    if (!mMainPage || !mGeneralPanel)
        return;
    TComicCaptionParts parts;
    parts.series = mMainPage->cbSeries->currentText().trimmed();
    const int issue = mMainPage->seIssueNr->value();
    // The lowest value of the spin box stands for "no number" and is passed on as kNoIssueNr;
    // values above it go through unchanged.
    parts.issueNr = issue == mMainPage->seIssueNr->minimum() ? kNoIssueNr : issue;
    parts.issueExt = mMainPage->edIssueExt->text();
    parts.title = mMainPage->edTitle->text();
    parts.quantity = mGeneralPanel->seQuantity->value();
    const int display = ComicPrefs ? int(ComicPrefs->IssueDisplay()) : 0;
    setWindowTitle(ComicFormCaption(mEntryMode, parts, display));
}

void TfmComic::UpdateInterface()
{
    TfmBookItemBase::UpdateInterface();
    if (!mMainPage || !mCoversPage)
        return;
    mMainPage->btWebCam->setEnabled(mMainPage->edISBN->isEnabled());
    const bool imageEnabled = mCoversPage->edCoverFile->isEnabled();
    // A cover path counts only while its field is enabled, so disabling the field also turns off
    // the clear button.
    const bool hasFile = imageEnabled && !mCoversPage->mCurrentCover.isEmpty();
    mCoversPage->btBrowseCoverFile->setEnabled(imageEnabled);
    mCoversPage->btClearCover->setEnabled(hasFile);
    // The acquire button and its commands are optional, hence the null tests. Without a scanner
    // source in the settings only acquiring is off; copy, edit and clear still follow hasFile.
    if (mCoversPage->btAcquire) {
        mCoversPage->btAcquire->setEnabled(Prefs && !Prefs->ImageScannerSource().isEmpty());
        for (QAction* command : {cmdCopyCover, cmdEditCover, cmdClearCover})
            if (command)
                command->setEnabled(hasFile);
    }
}

// --- Writing back ---

void TfmComic::UpdateItem(TDataItem* item, bool updateFromShallowCopies)
{
    // The base goes first with its own fields, including the section and link rows when the flag
    // asks for them. An item that is no comic gets only that part.
    TfmBookItemBase::UpdateItem(item, updateFromShallowCopies);
    auto* comic = dynamic_cast<TComic*>(item);
    if (!comic)
        return;
    const bool batch = IsBatchEdit();
    // A scratch copy (the close query's comparison) must not add typed
    // names to the collection's pick lists.
    const bool addValues = item == mItem;
    for (TComicPage* page : std::initializer_list<TComicPage*>{mMainPage, mDetailsPage, mPersonalPage, mValuePage,
                                                               mCoversPage, mGeneralPanel})
        page->SetAddValues(addValues);
    mMainPage->Write(*comic);
    mDetailsPage->Write(*comic, batch);
    mPersonalPage->Write(*comic);
    mValuePage->Write(*comic, batch);
    mCoversPage->Write(*comic);
    mGeneralPanel->Write(*comic);
    // In a batch edit the credits page is not written here, so the rows of one screen do not
    // replace the credits of several comics.
    if (!batch)
        mCreditsPage->Write(*comic);
    // Fields this screen clears itself, in every mode.
    if (mPersonalPage->rgReadIt->Index() == 1)
        mClearIDs.Include(dfReadTimes);
    // In this combo and the ones below, index 0 asks for the field to be cleared, while -1,
    // nothing chosen, does not.
    if (mValuePage->cbCondition->currentIndex() == 0)
        mClearIDs.Include(dfGrade);
    if (mValuePage->cbLabelType->currentIndex() == 0)
        mClearIDs.Include(dfLabelType);
    // When mUnknownCustomLabel holds text, index 0 alone is not enough: the field is cleared only
    // once fCustomLabel reports a change, so saving an untouched screen does not drop that label.
    if (mValuePage->cbCustomLabel->currentIndex() == 0
        && (mValuePage->mUnknownCustomLabel.isEmpty() || mValuePage->fCustomLabel.Changed()))
        mClearIDs.Include(dfCustomLabel);
    if (mValuePage->cbPageQuality->currentIndex() == 0)
        mClearIDs.Include(dfPageQuality);
    WriteCheckFields(item);
}

// --- Caption and title ---

void TfmComic::edTitleChange()
{
    // Four edits share this handler; of these, the title and the issue extension appear in the
    // caption.
    if (mIgnoreEvents)
        return;
    UpdateFormCaption();
    UpdateInterface();
}

void TfmComic::seIssueNrChange()
{
    if (mIgnoreEvents)
        return;
    QSpinBox* spin = mMainPage->seIssueNr;
    // SteppedIssueNr may replace the number the spin box arrived at. The result is set with
    // signals blocked so that this slot is not entered again, and the caption is then built from
    // the corrected number.
    const int stepped = SteppedIssueNr(spin->value());
    if (stepped != spin->value()) {
        const QSignalBlocker block(spin);
        spin->setValue(stepped);
    }
    UpdateFormCaption();
}

void TfmComic::btCapitalizeTitleClick()
{
    QLineEdit* title = mMainPage->edTitle;
    // setText drops the selection and moves the cursor to the end, so both are read first and
    // restored afterwards. selectionStart is -1 without a selection, and then only the cursor is
    // put back.
    const int start = title->selectionStart();
    const int length = title->selectedText().size();
    const int cursor = title->cursorPosition();
    const int method = Prefs ? Prefs->CapitalizationMethod() : 0;
    title->setText(TCapitals::Capitalize(title->text(), static_cast<TCapitalization>(method)));
    title->setCursorPosition(cursor);
    if (start >= 0)
        title->setSelection(start, length);
}

void TfmComic::btSortTitleClick()
{
    QString title = mMainPage->edTitle->text();
    QString sortTitle;
    QString article;
    TSortTitle::Split(title, true, sortTitle, article);
    mMainPage->edTitleSort->setText(sortTitle);
    mMainPage->edTitle->setText(title);
}

// --- Read state ---

void TfmComic::seTimesReadChange()
{
    // Here the count leads and the radio follows; in rgReadItChange it is the other way round.
    // Each sets its partner silently, so the two cannot call each other in a circle.
    if (mIgnoreEvents)
        return;
    // Follows silently: the radio's own rules would set the count again.
    mPersonalPage->rgReadIt->SetIndex(ReadItOfTimesRead(mPersonalPage->seTimesRead->value()) ? 0 : 1);
}

void TfmComic::rgReadItChange()
{
    if (mIgnoreEvents)
        return;
    // Only index 0 counts as read; 1 and the unanswered -1 both give false.
    const bool readIt = mPersonalPage->rgReadIt->Index() == 0;
    {
        const QSignalBlocker block(mPersonalPage->seTimesRead);
        mPersonalPage->seTimesRead->setValue(TimesReadOfReadIt(readIt));
    }
    const bool setting = ComicPrefs && ComicPrefs->SetReadWhenFromReadIt();
    if (StampReadingDateOnReadIt(readIt, setting, mPersonalPage->frReadingDate->IsEmpty())) {
        // The blocker keeps a date set here from being handled as one the user entered.
        const QSignalBlocker block(mPersonalPage->frReadingDate);
        mPersonalPage->frReadingDate->SetToday();
    }
}

// Sets the read state from code. Setting the index does not run the change handler, so it is
// called by hand to bring the count and the date along. If the radio already stands right, nothing
// happens, and a count the user entered is kept.
void TfmComic::SetReadIt(bool readIt)
{
    const int index = readIt ? 0 : 1;
    if (mPersonalPage->rgReadIt->Index() == index)
        return;
    mPersonalPage->rgReadIt->SetIndex(index);
    rgReadItChange();
}

// A rating can mark the comic as read but not as unread: a false answer from ReadItOfRating leaves
// the state alone.
void TfmComic::RatingChanged()
{
    if (mIgnoreEvents)
        return;
    const bool setting = ComicPrefs && ComicPrefs->SetReadItFromRating();
    if (ReadItOfRating(mGeneralPanel->frRating->Rating(), setting))
        SetReadIt(true);
    UpdateInterface();
}

// Entering a date implies that the comic was read. Emptying the date changes nothing, so a comic
// can stay read without one.
void TfmComic::ReadingDateChanged()
{
    if (mIgnoreEvents)
        return;
    if (!mPersonalPage->frReadingDate->IsEmpty())
        SetReadIt(true);
}

// --- Grade and market value ---

void TfmComic::GradeOrSlabbedChanged()
{
    TComic* comic = Comic();
    if (!comic)
        return;
    mValuePage->UpdateCovrPriceLabel(*comic);
    // Index 27 still shows the active icon and 28 the inactive one; -1, nothing chosen, counts as
    // active. CovrPriceRefreshClick uses the same bound of 27, so change both together.
    const bool active = mValuePage->cbCondition->currentIndex() < 28;
    mValuePage->imCovrPriceRefresh->setIcon(
        ComicAssetIcon(active ? QStringLiteral("Icons/Edit/refresh-active") : QStringLiteral("Icons/Edit/refresh-inactive")));
}

void TfmComic::CovrPriceClick()
{
    // The comic's own address comes first and the general one is the fallback; with neither,
    // nothing opens.
    TComic* comic = Comic();
    QString address = comic ? comic->CovrPrice().Url() : QString();
    if (address.isEmpty() && dmGlobal)
        address = dmGlobal->GetCovrPriceUrl();
    if (!address.isEmpty())
        OpenLinkTarget(address, false);
}

void TfmComic::CovrPriceRefreshClick()
{
    // The value update of the online services fills the comic's market
    // value for the chosen grade and raw or slabbed state.
    if (mValuePage->SelectedGrade() <= 27) {
        // The request is counted before the tests below, so it counts even when no comic or no
        // refresh service is there.
        ++mValueRefreshRequests;
        TLookupItem* grade = LookupOfCombo(mValuePage->cbCondition, false);
        const auto& refresh = ComicFormServices().RefreshValue;
        // An unchosen grade is passed as an empty name. Only a checked radio means slabbed, so a
        // state without an answer is passed as raw.
        if (TComic* comic = Comic(); comic && refresh)
            refresh(this, *comic, grade ? grade->SortName() : QString(), mValuePage->rgSlabbed->State() == cbChecked);
    }
    // The label is computed again in either case, so a value the service has set by now is shown.
    GradeOrSlabbedChanged();
}

// --- Barcodes ---

void TfmComic::BarcodeReceived(const QString& barcode)
{
    // The main tab comes forward first, because a field on a hidden tab cannot take the focus.
    pcMain->setCurrentWidget(tsMain);
    QString code = RemoveSpaces(barcode);
    // The prefixes 978 and 979 mark an ISBN-13, which goes through CleanISBN. Other codes, such as
    // a UPC, only lose their spaces, which are removed first so that a spaced "9 78" is recognised
    // too.
    if (code.startsWith(QLatin1String("978")) || code.startsWith(QLatin1String("979")))
        code = CleanISBN(code, true);
    QLineEdit* field = mMainPage->edISBN;
    field->setText(code);
    field->setFocus(Qt::OtherFocusReason);
    // With everything selected, the next typed input replaces the code instead of extending it.
    field->selectAll();
}

void TfmComic::edISBNExit()
{
    QLineEdit* field = mMainPage->edISBN;
    const QString stripped = StripISBN(field->text(), true);
    // The text is set only when it differs, so leaving a clean field raises no change signal.
    if (stripped != field->text())
        field->setText(stripped);
}

void TfmComic::edISBNClick()
{
    ConnectPhoneScanner();
}

void TfmComic::btWebCamClick()
{
    // The webcam is connected first, because AttachBarcodeScanner looks at Connected() and stops
    // the timer when nothing is connected.
    if (TScannerFacade* scanner = GlobalScannerFacade())
        scanner->ConnectScanner(stWebcam);
    AttachBarcodeScanner();
}

void TfmComic::AttachBarcodeScanner()
{
    TScannerFacade* scanner = GlobalScannerFacade();
    if (scanner && scanner->Connected()) {
        // This screen takes the facade's barcodes while it is shown.
        scanner->SetCallBack([this] { TakeScannerBarcodes(); });
        mScannerCallbackSet = true;
        tiScanner->start();
    } else {
        tiScanner->stop();
    }
}

void TfmComic::TakeScannerBarcodes()
{
    TScannerFacade* scanner = GlobalScannerFacade();
    if (!scanner)
        return;
    // The list is copied because the next line empties the facade's own. Of several waiting
    // barcodes the first is used and the others are dropped. Clearing before handling means that a
    // scan arriving meanwhile stays for the next round.
    const QStringList barcodes = scanner->Barcodes();
    scanner->Barcodes().clear();
    if (!barcodes.isEmpty())
        ScannerBarcodeReceived(barcodes.first());
}

void TfmComic::ScannerTick()
{
    TScannerFacade* scanner = GlobalScannerFacade();
    if (!scanner)
        return;
    // The timer rests during the tick, so a handler that runs its own event loop, such as a
    // message box, does not let the timer enter this method again.
    tiScanner->stop();
    if (!mScannerCallbackSet && scanner->Connected()) {
        scanner->SetCallBack([this] { TakeScannerBarcodes(); });
        mScannerCallbackSet = true;
    }
    scanner->Tick();
    // Barcodes the callback did not take (a facade without one) are taken here.
    TakeScannerBarcodes();
    tiScanner->start();
}

void TfmComic::ConnectPhoneScanner()
{
    if (TPhoneScannerClient* phone = GlobalPhoneScanner()) {
        // The callback captures this screen, so the connection must end before the screen goes;
        // done() and the destructor see to that. It asks for the client anew instead of keeping
        // the pointer, which may no longer be valid by then.
        phone->Connect(
            [this] {
                if (TPhoneScannerClient* client = GlobalPhoneScanner()) {
                    const QString barcode = client->ScannedBarcode();
                    // Taken: the next window does not see it again.
                    client->ClearBarcode();
                    ScannerBarcodeReceived(barcode);
                }
            },
            {});
        mPhoneConnected = true;
    }
}

void TfmComic::DisconnectPhoneScanner()
{
    // Only a connection noted by this screen is ended, so a second call does nothing.
    if (TPhoneScannerClient* phone = GlobalPhoneScanner(); phone && mPhoneConnected)
        phone->Disconnect();
    mPhoneConnected = false;
}

// The barcode sources are cut off before the base closes the dialog, so no scan reaches a screen
// that is closing. CommitTPBMerge gets true for mrOk alone; any other result counts as not
// confirmed.
void TfmComic::done(int result)
{
    DisconnectPhoneScanner();
    tiScanner->stop();
    if (TScannerFacade* scanner = GlobalScannerFacade(); scanner && mScannerCallbackSet)
        scanner->ClearCallBack();
    mScannerCallbackSet = false;
    CommitTPBMerge(result == mrOk);
    TfmBookItemBase::done(result);
}

// --- Pick lists ---

void TfmComic::LookupKey(QWidget* combo)
{
    if (!combo)
        return;
    // The fixed lists act on the combo whose handler they share.
    const QString targetName = combo->property(kKeyTargetProperty).toString();
    // The property holds the object name of another combo; if no combo has that name, the original
    // one is kept.
    if (!targetName.isEmpty())
        if (auto* target = findChild<QComboBox*>(targetName))
            combo = target;
    // Read after the redirection above, so this is the field id of the target combo.
    mLastLookupKeyField = combo->property(kFieldIDProperty).toInt();
    // F2 opens the own dialog of the combo's value.
    if (auto* box = qobject_cast<QComboBox*>(combo)) {
        // The filter has consumed the key event, so F2 is handed on as a plain key code.
        int key = Qt::Key_F2;
        KeyDownInTcxComboWithCommand(this, key, box, mLastLookupKeyField);
    }
}

void TfmComic::btLookupListClick()
{
    TfmDataItemBase::btLookupListClick();
    // The manager may have added, renamed or merged values.
    InitLookupCombos();
    if (mPrevActiveControl)
        mPrevActiveControl->setFocus(Qt::OtherFocusReason);
}

void TfmComic::btBrowseCoverFileClick()
{
    // The dialog works on a copy of the path, so the current cover changes only when it returns
    // true.
    QString file = mCoversPage->mCurrentCover;
    if (BrowseCoverFileTcx2(CoverView(), mItem, mCoversPage->mPostfix, file))
        SetCurrentImageFile(file);
}

// --- Contents and links ---

std::unique_ptr<TSection> TfmComic::CreateSection()
{
    TComic* comic = Comic();
    return std::make_unique<TComicSection>(comic, comic ? comic->SectionList() : nullptr);
}

void TfmComic::UpdateSectionRow(int index)
{
    // An index outside the rows is an error of the caller and throws, whereas SectionAt answers it
    // with null.
    if (lvSections->topLevelItemCount() == 0 || index < 0 || index >= lvSections->topLevelItemCount())
        throw std::out_of_range("Section index out of bounds");
    FillSectionNode(lvSections->topLevelItem(index));
}

void TfmComic::FillSectionNode(QTreeWidgetItem* node)
{
    // The node must already be in the list: for any other, indexOfTopLevelItem gives -1, SectionAt
    // finds no section and nothing is filled.
    const int index = lvSections->indexOfTopLevelItem(node);
    TSection* section = SectionAt(index);
    if (!node || !section)
        return;
    // Rows count from 1, so index 0 shows "1". The number is plain text, so rows must be filled
    // again after a move or removal.
    node->setText(0, QString::number(index + 1));
    // The order matches the headings set in BuildPages: column 1 takes fields[0], the issue, and
    // column 5 takes fields[4], the cover. A new column needs changes there, here and in the loop
    // bound.
    const int fields[] = {dfIssue, dfTitle, dfAllCredits, dfCharacters, dfCoverFront};
    for (int column = 1; column <= 5; ++column)
        node->setText(column, section->getValueAsStringByID(fields[column - 1], false));
}

bool TfmComic::OpenLinkTarget(const QString& target, bool local)
{
    return local ? OpenMediaLink(target) : OpenWebLink(target);
}

bool TfmComic::AllowCustomCoverUpload()
{
    // A custom cover belongs to a single comic, so it is not offered in a batch edit; ShowItem
    // passes this answer to the covers page.
    return !IsBatchEdit();
}
