/*
 * Builds and runs the edit screen for the stories of a comic. ShowItem copies a section into the
 * controls and UpdateItem copies the controls into a section, which is either the edited item or a
 * scratch copy. A cover choice waits in mCoverFront until UpdateItem writes it, while
 * mCurrentCover is the name handed to the picture helpers. mIgnoreEvents silences the title's
 * change handler while code fills the controls. Handlers that change what can be done end in
 * UpdateInterface, which sets the buttons and commands again.
 */
#include "ui/edit/fComicSection.h"

#include "ui/edit/fLookupGrid.h"
#include "ui/edit/frRating.h"

#include "comic/ComicFieldIDs.h"
#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "model/cCredits.h"
#include "model/cLookupItems.h"
#include "services/Capitals.h"
#include "services/FileUtils.h"
#include "services/ImageFileNames.h"
#include "services/SortTitle.h"
#include "services/cVellorPrefs.h"
#include "storage/cBookItem.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cBookLookups.h"
#include "ui/common/DialogUtils.h"
#include "ui/edit/fComicPages.h"
#include "ui/edit/fDataItemCoverPanel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <climits>
#include <stdexcept>

using namespace BookFieldID;
using namespace ComicFieldID;

// The Main tab's pick-list combos over the collection's shared models.
class TComicSectionPage : public TComicPage {
public:
    // Deriving from TComicPage gives the story screen the same lookup combos as the comic pages.
    // The list models made here are the ones InitLookupCombos refreshes through Models().
    TComicSectionPage(TComicRoot& root, QWidget* parent) : TComicPage(root, parent)
    {
        cbSeries = NewLookupCombo("cbSeries", root.SeriesList(), dfSeries, fSeries);
        cbColor = NewLookupCombo("cbColor", root.ColorList(), dfColor, fColor);
    }
    TMnemonics& Mnemonics() { return mMnemonics; }

    QComboBox* cbSeries;
    QComboBox* cbColor;
    TLookupComboField fSeries, fColor;
};

namespace {

// Callers choose the minimum as a value that cannot be real input, such as -1 pages, because that
// value is displayed as blank. ShowItem and UpdateItem translate between it and the stored "not
// set" value.
QSpinBox* NewSpin(QWidget* parent, const char* name, int minimum, int fieldID)
{
    auto* spin = NamedWidget(new QSpinBox(parent), name, fieldID);
    spin->setRange(minimum, INT_MAX);
    // The lowest value stands for "not set" and shows as empty.
    spin->setSpecialValueText(QStringLiteral(" "));
    return spin;
}

} // namespace

std::unique_ptr<TfmDataItemBase> TfmComicSection::CreateInstance(QWidget* owner)
{
    return std::unique_ptr<TfmDataItemBase>(new TfmComicSection(owner));
}

// The order of the calls matters. BuildCovers places its tab next to the characters tab that
// BuildControls makes, and FormCreate runs once all the controls exist.
TfmComicSection::TfmComicSection(QWidget* owner)
    : TfmSectionItemBase(owner), mRoot(dynamic_cast<TComicRoot*>(CurrentRoot()))
{
    // The cast also gives null when the open collection is of another kind. Throwing here comes
    // before BuildControls, which dereferences mRoot.
    if (!mRoot)
        throw std::logic_error("the story screen needs an open comic collection");
    setObjectName(QStringLiteral("fmComicSection"));
    setWindowTitle(QStringLiteral("Add/Edit Comic Section"));
    resize(640, 560);
    BuildControls();
    BuildCovers();
    FormCreate();
}

TfmComicSection::~TfmComicSection() = default;

void TfmComicSection::BuildControls()
{
    mPage = new TComicSectionPage(*mRoot, tsMain);
    cbSeries = mPage->cbSeries;
    cbColor = mPage->cbColor;
    edTitle = NamedWidget(new QLineEdit(mPage), "edTitle", dfTitle);
    edTitleSort = NamedWidget(new QLineEdit(mPage), "edTitleSort", dfTitleSort);
    edSubtitle = NamedWidget(new QLineEdit(mPage), "edSubtitle", dfSubTitle);
    edStartPage = NewSpin(mPage, "edStartPage", 0, dfStartPage);
    // An empty special text switches the blank display off again, so a start page of 0 is shown as
    // 0, unlike the two spin boxes below.
    edStartPage->setSpecialValueText(QString());
    edPageCount = NewSpin(mPage, "edPageCount", -1, dfPageCount);
    seIssueNr = NewSpin(mPage, "seIssueNr", kNoIssueNr, dfIssueNr);
    edIssueExt = NamedWidget(new QLineEdit(mPage), "edIssueExt", dfIssueExt);
    frRating = NamedWidget(new TfrmRating(mPage), "frRating", dfMyRating);
    btCapitalize = NamedWidget(new QToolButton(mPage), "btCapitalize");
    btCapitalize->setText(QStringLiteral("Aa"));
    btCapitalize->setToolTip(QStringLiteral("Capitalize (F6)"));
    btSortTitle = NamedWidget(new QToolButton(mPage), "btSortTitle");
    btSortTitle->setText(QStringLiteral("A-Z"));

    auto* form = new QFormLayout(mPage);
    TMnemonics& marks = mPage->Mnemonics();
    AddFieldRow(form, marks, QStringLiteral("Series"), cbSeries);
    auto* titleRow = new QWidget(mPage);
    auto* titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->addWidget(edTitle, 1);
    titleLayout->addWidget(btCapitalize);
    titleLayout->addWidget(btSortTitle);
    // The label belongs to a row of three widgets, so the edit is passed along as the control that
    // stands for it.
    AddFieldRow(form, marks, QStringLiteral("Title"), titleRow, edTitle);
    AddFieldRow(form, marks, QStringLiteral("Sort Title"), edTitleSort);
    AddFieldRow(form, marks, QStringLiteral("Subtitle"), edSubtitle);
    AddFieldRow(form, marks, QStringLiteral("Issue Nr"), seIssueNr);
    AddFieldRow(form, marks, QStringLiteral("Issue Ext"), edIssueExt);
    AddFieldRow(form, marks, QStringLiteral("Start Page"), edStartPage);
    AddFieldRow(form, marks, QStringLiteral("Number of Pages"), edPageCount);
    AddFieldRow(form, marks, QStringLiteral("Color"), cbColor);
    AddFieldRow(form, marks, QStringLiteral("My Rating"), frRating);
    auto* mainLayout = new QVBoxLayout(tsMain);
    mainLayout->addWidget(mPage);
    mainLayout->addStretch();

    // The page is made without a parent; insertTab below hands it to the tab widget, which then
    // owns it.
    tsCharacters = new QWidget;
    tsCharacters->setObjectName(QStringLiteral("tsCharacters"));
    frmCreditsGrid = NamedWidget(new TfrmLookupGrid(tsCharacters), "frmCreditsGrid", dfAllCredits);
    frmCharactersGrid = NamedWidget(new TfrmLookupGrid(tsCharacters), "frmCharactersGrid", dfCharacters);
    using Grid = TfrmLookupGrid;
    frmCreditsGrid->Init(this, dfAllCredits, {Grid::kRoleField, Grid::kDisplayNameField, Grid::kSortNameField}, nullptr,
                         true, false, {150, 250, 200}, {true, false},
                         LangText(QStringLiteral("strCreators"), QStringLiteral("Creators")),
                         LangText(QStringLiteral("strCreator"), QStringLiteral("Creator")), 0, false, true, 190);
    frmCharactersGrid->Init(this, dfCharacters, {2004, Grid::kSortNameField, 2007}, nullptr, true, true,
                            {250, 200, 150}, {false, true},
                            LangText(QStringLiteral("strCharacters"), QStringLiteral("Characters")),
                            LangText(QStringLiteral("strCharacter"), QStringLiteral("Character")), 0, false, false, 216);
    auto* gridLayout = new QVBoxLayout(tsCharacters);
    gridLayout->addWidget(frmCreditsGrid, 1);
    gridLayout->addWidget(frmCharactersGrid, 1);
    pcMain->insertTab(pcMain->indexOf(tsMain) + 1, tsCharacters, QStringLiteral("Characters"));

    tsPlotNotes = new QWidget;
    tsPlotNotes->setObjectName(QStringLiteral("tsPlotNotes"));
    mmPlot = NamedWidget(new QPlainTextEdit(tsPlotNotes), "mmPlot", dfPlot);
    mmNotes = NamedWidget(new QPlainTextEdit(tsPlotNotes), "mmNotes", dfNotes);
    auto* notesLayout = new QVBoxLayout(tsPlotNotes);
    notesLayout->addWidget(new QLabel(QStringLiteral("Plot"), tsPlotNotes));
    notesLayout->addWidget(mmPlot, 1);
    notesLayout->addWidget(new QLabel(QStringLiteral("Notes"), tsPlotNotes));
    notesLayout->addWidget(mmNotes, 1);
    // The doubled ampersand shows as a single one; alone it would mark a shortcut letter in the
    // tab title.
    pcMain->addTab(tsPlotNotes, QStringLiteral("Plot && Notes"));

    // In an editable combo the key presses go to the inner line edit, so the filter is needed on
    // both for F2 to be caught.
    for (QComboBox* combo : {cbSeries, cbColor}) {
        combo->installEventFilter(this);
        if (combo->lineEdit())
            combo->lineEdit()->installEventFilter(this);
    }
    // A change to the issue extension runs the title's handler too, and so also capitalizes the
    // title when that setting is on.
    for (QLineEdit* edit : {edTitle, edIssueExt})
        connect(edit, &QLineEdit::textChanged, this, &TfmComicSection::edTitleChange);
    connect(btCapitalize, &QToolButton::clicked, this, &TfmComicSection::btCapitalizeClick);
    connect(btSortTitle, &QToolButton::clicked, this, &TfmComicSection::btSortTitleClick);
}

void TfmComicSection::BuildCovers()
{
    tsCovers = new QWidget;
    tsCovers->setObjectName(QStringLiteral("tsCovers"));
    edCoverFile = NamedWidget(new QLineEdit(tsCovers), "edCoverFile");
    edCoverFile->setReadOnly(true);
    btBrowse = NamedWidget(new QPushButton(QStringLiteral("Browse..."), tsCovers), "btBrowse");
    btClear = NamedWidget(new QPushButton(QStringLiteral("Clear"), tsCovers), "btClear");
    btAcquire = NamedWidget(new QPushButton(QStringLiteral("Acquire"), tsCovers), "btAcquire");
    btFindOnline = NamedWidget(new QPushButton(QStringLiteral("Find Online"), tsCovers), "btFindOnline");
    imCover = NamedWidget(new QLabel, "imCover");
    pnCover = new TCoverPanel(imCover, tsCovers);
    pnCoverSize = NamedWidget(new QLabel(tsCovers), "pnCoverSize");
    auto* layout = new QVBoxLayout(tsCovers);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(edCoverFile, 1);
    fileRow->addWidget(btBrowse);
    fileRow->addWidget(btClear);
    layout->addLayout(fileRow);
    layout->addWidget(pnCover, 1);
    auto* commandRow = new QHBoxLayout;
    commandRow->addWidget(pnCoverSize, 1);
    commandRow->addWidget(btAcquire);
    commandRow->addWidget(btFindOnline);
    layout->addLayout(commandRow);
    // indexOf gives -1 for a page that is not in the tab widget, so without the characters tab
    // this would put the covers first.
    pcMain->insertTab(pcMain->indexOf(tsCharacters) + 1, tsCovers, QStringLiteral("Covers"));

    // The commands and menus are shared by the cover screens; the members keep the pointers so
    // that UpdateInterface and the handlers can reach them.
    const TCoverCommands commands = MakeCoverCommands(this);
    cmdCopyCover = commands.copy;
    cmdEditCover = commands.edit;
    cmdClearCover = commands.clear;
    cmdScannerSettings = commands.scannerSettings;
    miLinkCover = commands.linkDrop;
    miCopyCover = commands.copyDrop;
    pmCovers = commands.menu;
    pmCoverDrop = commands.dropMenu;

    connect(btBrowse, &QPushButton::clicked, this, &TfmComicSection::btBrowseClick);
    connect(btClear, &QPushButton::clicked, this, &TfmComicSection::btClearClick);
    connect(cmdClearCover, &QAction::triggered, this, &TfmComicSection::btClearClick);
    connect(btAcquire, &QPushButton::clicked, this, &TfmComicSection::btAcquireClick);
    connect(btFindOnline, &QPushButton::clicked, this, &TfmComicSection::btFindOnlineClick);
    connect(cmdCopyCover, &QAction::triggered, this, &TfmComicSection::cmdCopyCoverClick);
    connect(cmdEditCover, &QAction::triggered, this, &TfmComicSection::cmdEditCoverClick);
    connect(cmdScannerSettings, &QAction::triggered, this, &TfmComicSection::cmdScannerSettingsClick);
    connect(miLinkCover, &QAction::triggered, this, &TfmComicSection::miLinkCoverClick);
    connect(miCopyCover, &QAction::triggered, this, &TfmComicSection::miCopyCoverClick);
    connect(pnCover, &TCoverPanel::dropped, this, &TfmComicSection::CoverDropped);
    // The panel reports the point in its own coordinates, while popup expects a point on the
    // screen.
    connect(pnCover, &TCoverPanel::menuRequested, this,
            [this](const QPoint& point) { pmCovers->popup(pnCover->mapToGlobal(point)); });
}

QWidget* TfmComicSection::DefaultActiveControl()
{
    return edTitle;
}

// Refreshes the buttons each time the screen appears, since settings such as the scanner source
// can change while it is hidden.
void TfmComicSection::showEvent(QShowEvent* event)
{
    TfmSectionItemBase::showEvent(event);
    UpdateInterface();
}

void TfmComicSection::resizeEvent(QResizeEvent* event)
{
    TfmSectionItemBase::resizeEvent(event);
    // The credits grid gets about half the tab height: 500 pixels give a minimum of 500 / 2 - 40 =
    // 210. The null test covers a resize that comes before the grids are made.
    if (frmCreditsGrid)
        frmCreditsGrid->setMinimumHeight(pcMain->height() / 2 - 40);
}

// Catches F2 on the two pick-list combos or their line edits and passes the field that belongs to
// the combo. The event type is tested before the cast, because only then is it a key event.
// Returning true ends the handling, so the combo does not see the key as well.
bool TfmComicSection::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2) {
        for (QComboBox* combo : {cbSeries, cbColor})
            if (watched == combo || (combo->lineEdit() && watched == combo->lineEdit())) {
                int key = Qt::Key_F2;
                KeyDownInTcxComboWithCommand(this, key, combo, combo == cbSeries ? dfSeries : dfColor);
                return true;
            }
    }
    return TfmSectionItemBase::eventFilter(watched, event);
}

// --- Labels and lists ---

void TfmComicSection::InitFieldLabels()
{
    // Only the series and the colour have batch check boxes.
    const std::pair<QComboBox*, int> batchFields[] = {{cbSeries, dfSeries}, {cbColor, dfColor}};
    // The row labels are not kept as members, so each is looked up through the page's form
    // layouts. labelForField gives null in a layout that does not hold the combo, and such a
    // result must not replace a label already found.
    for (const auto& [combo, fieldID] : batchFields) {
        QWidget* label = nullptr;
        for (QFormLayout* form : mPage->findChildren<QFormLayout*>())
            if (QWidget* found = form->labelForField(combo))
                label = found;
        InitFieldLabel(label, combo, fieldID, QString(), -1, -1);
    }
    pcMain->setTabText(pcMain->indexOf(tsPlotNotes),
                       FieldCaption(dfPlot, QStringLiteral("Plot")) + QStringLiteral(" && ")
                           + FieldCaption(dfNotes, QStringLiteral("Notes")));
}

void TfmComicSection::InitLookupCombos()
{
    for (TLookupListModel* model : mPage->Models())
        model->Refresh();
}

void TfmComicSection::InitBatchEditMode()
{
    // Only the series and colour can be given for several stories at once.
    for (QWidget* control : std::initializer_list<QWidget*>{edTitle, edTitleSort, edSubtitle, edStartPage, edPageCount,
                                                            seIssueNr, edIssueExt, frRating, mmPlot, mmNotes})
        control->setEnabled(false);
    // A hidden tab keeps its page and its index, so ShowItem can go on filling the controls on it.
    pcMain->setTabVisible(pcMain->indexOf(tsCovers), false);
    pcMain->setTabVisible(pcMain->indexOf(tsCharacters), false);
}

// --- Showing and writing ---

void TfmComicSection::ShowItem(TDataItem* item)
{
    TfmSectionItemBase::ShowItem(item);
    // With no item, or one that is not a section, the pointer is null and each control gets its
    // empty value. This keeps details of the previous story from staying on the screen.
    auto* section = dynamic_cast<TComicSection*>(item);
    // The old state is saved and put back instead of set to false, so a caller that already
    // ignores events is not switched back on. Without the flag, setting the title could capitalize
    // a stored title merely by showing it.
    const bool wasIgnoring = mIgnoreEvents;
    mIgnoreEvents = true;
    mCanCapitalize = false;
    mPage->fSeries.Show(section ? section->Series() : nullptr);
    edTitle->setText(section ? section->Title() : QString());
    edTitleSort->setText(section ? section->TitleSort() : QString());
    edSubtitle->setText(section ? section->SubTitle() : QString());
    mmPlot->setPlainText(section ? section->Plot() : QString());
    mmNotes->setPlainText(section ? section->Notes() : QString());
    frRating->SetRating(section ? section->MyRating() : 0);
    edStartPage->setValue(section ? section->StartPage() : 0);
    // Any negative page count is shown as -1, the minimum that displays as blank; 0 remains a real
    // count. UpdateItem makes the same reduction on the way back.
    const int pages = section ? section->PageCount() : -1;
    edPageCount->setValue(pages < 0 ? -1 : pages);
    mPage->fColor.Show(section ? section->Color() : nullptr);
    mCanCapitalize = true;
    frmCreditsGrid->SetEditItem(section);
    frmCharactersGrid->SetEditItem(section);
    if (section) {
        frmCreditsGrid->setTreeFromPersonLookupItemRefList(section->Credits(), true);
        frmCharactersGrid->setTreeFromPersonLookupItemRefList(section->Characters(), true);
    } else {
        frmCreditsGrid->Tree()->clear();
        frmCharactersGrid->Tree()->clear();
    }
    // RedrawCover works from mCoverFront, so the member has to be set first. It may come back with
    // another file name, which is then the one UpdateItem stores.
    mCoverFront = section ? section->FrontCover() : QString();
    RedrawCover();
    edIssueExt->setText(section ? section->IssueExt() : QString());
    const int issue = section ? section->IssueNr() : kNoIssueNr;
    // The minimum is kNoIssueNr at present, but the explicit mapping here and in UpdateItem would
    // still hold if the spin box were given another minimum.
    seIssueNr->setValue(issue == kNoIssueNr ? seIssueNr->minimum() : issue);
    mIgnoreEvents = wasIgnoring;
    // The change handler was silenced above, so the buttons are brought up to date here, after the
    // old flag is back.
    UpdateInterface();
}

// The item may be the edited one or a scratch copy made to find out whether anything changed. Both
// get the same fields; the difference is that only the edited item may add typed names to the
// collection's lists. An item that is not a section gets the base fields alone.
void TfmComicSection::UpdateItem(TDataItem* item, bool updateFromShallowCopies)
{
    TfmSectionItemBase::UpdateItem(item, updateFromShallowCopies);
    auto* section = dynamic_cast<TComicSection*>(item);
    if (!section)
        return;
    // A scratch copy (the cancel comparison) must not add typed names.
    mPage->SetAddValues(item == mItem);
    const bool addValues = item == mItem;
    // Writing only a changed series lets each story in a batch edit keep its own when the user did
    // not touch the combo. The colour follows the same rule.
    if (mPage->fSeries.Changed())
        section->SetSeries(dynamic_cast<TSeriesLookupItem*>(mPage->fSeries.Value(addValues)));
    // Leaving here is what protects the stories of a batch edit: the lines below would copy the
    // same title, notes, credits and cover into each of them.
    if (IsBatchEdit()) {
        if (mPage->fColor.Changed())
            section->SetColor(dynamic_cast<TSortLookupItem*>(mPage->fColor.Value(addValues)));
        return;
    }
    section->SetTitle(edTitle->text());
    section->SetTitleSort(edTitleSort->text());
    section->SetSubTitle(edSubtitle->text());
    section->SetPlot(mmPlot->toPlainText());
    section->SetNotes(mmNotes->toPlainText());
    section->SetMyRating(frRating->Rating());
    section->SetStartPage(edStartPage->value());
    section->SetPageCount(edPageCount->value() < 0 ? -1 : edPageCount->value());
    if (mPage->fColor.Changed())
        section->SetColor(dynamic_cast<TSortLookupItem*>(mPage->fColor.Value(addValues)));
    // A scratch copy (the cancel comparison) gets the rows too, so an
    // edited grid counts as a change.
    (void)updateFromShallowCopies;
    frmCreditsGrid->WriteCreditList(section->Credits());
    frmCharactersGrid->WriteCreditList(section->Characters());
    section->SetIssueNr(seIssueNr->value() == seIssueNr->minimum() ? kNoIssueNr : seIssueNr->value());
    section->SetIssueExt(edIssueExt->text());
    // The name comes from the member, not from the text in edCoverFile, which is only there to be
    // looked at.
    section->SetFrontCover(mCoverFront);
}

// In a batch edit the mode's text is the whole caption, as there is no single title to show.
// Otherwise, with the default texts, editing a story titled "Origin" gives "Edit Story: Origin".
void TfmComicSection::UpdateFormCaption()
{
    QString prefix;
    switch (mEntryMode) {
    case emAdd: prefix = LangText(QStringLiteral("kAdd"), QStringLiteral("Add")); break;
    case emEdit: prefix = LangText(QStringLiteral("kEdit"), QStringLiteral("Edit")); break;
    case emBatchEdit: prefix = LangText(QStringLiteral("IDS_13"), QStringLiteral("Edit Multiple Stories")); break;
    }
    if (IsBatchEdit()) {
        setWindowTitle(prefix);
        return;
    }
    setWindowTitle(QStringLiteral("%1 Story: %2").arg(prefix, edTitle->text()));
}

void TfmComicSection::UpdateInterface()
{
    TfmSectionItemBase::UpdateInterface();
    // The base class can ask for an update before BuildCovers has made the buttons.
    if (!btAcquire)
        return;
    // Acquire needs a chosen scanner source. btAcquireClick relies on this line to enable its
    // button again.
    btAcquire->setEnabled(Prefs && !Prefs->ImageScannerSource().isEmpty());
    const bool hasFile = edCoverFile->isEnabled() && !mCoverFront.isEmpty();
    for (QAction* command : {cmdCopyCover, cmdEditCover, cmdClearCover})
        command->setEnabled(hasFile);
    // The button copies the state of the command, as both run btClearClick.
    btClear->setEnabled(cmdClearCover->isEnabled());
}

// --- Title ---

void TfmComicSection::edTitleChange()
{
    if (mIgnoreEvents)
        return;
    // In spite of the setting's name this happens at each text change, not on leaving the edit.
    // btCapitalizeClick sets mIgnoreEvents around its own change, so it does not come back here.
    if (Prefs && Prefs->AutoApplyCapOnExit() && mCanCapitalize)
        btCapitalizeClick();
    UpdateInterface();
}

// setText moves the cursor to the end and drops the selection and the undo history, which would
// disturb someone in the middle of typing. The positions are therefore read first and put back
// afterwards, and a title that is already right is not set at all.
void TfmComicSection::btCapitalizeClick()
{
    const int start = edTitle->selectionStart();
    const int length = edTitle->selectedText().size();
    const int cursor = edTitle->cursorPosition();
    const int method = Prefs ? Prefs->CapitalizationMethod() : 0;
    const QString capitalized = TCapitals::Capitalize(edTitle->text(), static_cast<TCapitalization>(method));
    if (capitalized == edTitle->text())
        return;
    const bool wasIgnoring = mIgnoreEvents;
    mIgnoreEvents = true;
    edTitle->setText(capitalized);
    mIgnoreEvents = wasIgnoring;
    edTitle->setCursorPosition(cursor);
    // selectionStart is -1 without a selection, and then only the cursor is put back. The
    // selection comes second because moving the cursor would clear it.
    if (start >= 0)
        edTitle->setSelection(start, length);
}

void TfmComicSection::btSortTitleClick()
{
    QString title = edTitle->text();
    QString sortTitle;
    QString article;
    // The title is written back too, so any change Split makes to it reaches the edit. Events are
    // not ignored here, so a changed title also runs edTitleChange.
    TSortTitle::Split(title, true, sortTitle, article);
    edTitleSort->setText(sortTitle);
    edTitle->setText(title);
}

// --- Cover ---

TCoverView TfmComicSection::CoverView() const
{
    return {imCover, edCoverFile, pnCoverSize, pnCover->Hint()};
}

// Starts from mCoverFront and takes back whatever name UpdatePics leaves in mCurrentCover, so
// afterwards both members agree again.
void TfmComicSection::RedrawCover()
{
    mCurrentCover = mCoverFront;
    UpdatePics(CoverView(), mItem, mPostFix, mCurrentCover);
    // A WebP cover is shown through its JPEG copy, which it becomes.
    mCoverFront = mCurrentCover;
}

// Changes both names together but draws nothing; a caller whose helper has not drawn the picture
// calls RedrawCover afterwards.
void TfmComicSection::SetCoverFile(const QString& file)
{
    mCoverFront = file;
    mCurrentCover = file;
    UpdateInterface();
}

void TfmComicSection::btBrowseClick()
{
    // The helper works on a copy, so a cancelled choice leaves the current cover as it was. The
    // link and copy handlers for dropped files do the same.
    QString file = mCurrentCover;
    if (BrowseCoverFileTcx2(CoverView(), mItem, mPostFix, file))
        SetCoverFile(file);
}

// Only the name on the screen is emptied; the story itself changes when UpdateItem runs.
void TfmComicSection::btClearClick()
{
    SetCoverFile(QString());
    RedrawCover();
}

void TfmComicSection::btAcquireClick()
{
    // The button is off during the scan so that a second one cannot be started. RedrawCover runs
    // after a failed scan as well, to replace the place holder with the old cover, and
    // UpdateInterface then enables the button.
    btAcquire->setEnabled(false);
    ShowAcquirePlaceHolder(CoverView());
    QString file = mCurrentCover;
    if (AcquireImage(CoverView(), mItem, mPostFix, file))
        SetCoverFile(file);
    RedrawCover();
    UpdateInterface();
}

void TfmComicSection::btFindOnlineClick()
{
    const QString found =
        SearchImagesOnline(LangText(QStringLiteral("strFindImage"), QStringLiteral("Find Image Online")), false);
    // An empty result covers a search without a choice as well as a picture that was not stored;
    // in both cases the old cover stays.
    const QString stored = StoreFoundImage(found, mItem, mPostFix);
    if (stored.isEmpty())
        return;
    SetCoverFile(stored);
    RedrawCover();
}

void TfmComicSection::cmdCopyCoverClick()
{
    QImage picture;
    const QString file = mCurrentCover;
    // The lambda writes to a local by reference and the picture is used right after, so this call
    // has to wait for the work to finish. The clipboard is set outside the lambda because Qt
    // allows it only on the graphical thread.
    RunOffGraphicalThread([&] { picture = LoadCoverPicture(file); });
    if (!picture.isNull())
        QApplication::clipboard()->setImage(picture);
}

void TfmComicSection::cmdEditCoverClick()
{
    if (!mCurrentCover.isEmpty())
        EditImage(mCurrentCover);
}

void TfmComicSection::cmdScannerSettingsClick()
{
    if (const auto& open = EditImageServices().OpenOptions)
        open(this, QStringLiteral("imageScanning"));
    // The scanner source may have been chosen or removed in the options, and the Acquire button
    // depends on it.
    UpdateInterface();
}

void TfmComicSection::CoverDropped(const QString& text, const QPoint& point)
{
    // The link and copy handlers take no argument and work from this shared reference, so it has
    // to be set before the switch. With daPrompt the same handlers run from the menu's actions and
    // still need it then.
    SetDroppedFileRef(HandleCoverDrop(text));
    switch (GetCoverDropOption()) {
    case daCopyAndLink: miCopyCoverClick(); break;
    case daLink: miLinkCoverClick(); break;
    case daPrompt: DropImageFile(pnCover, DroppedFileRef(), pmCoverDrop, point); break;
    }
}

void TfmComicSection::miLinkCoverClick()
{
    QString file = mCurrentCover;
    if (LinkDroppedFileTcx(CoverView(), mItem, mPostFix, file))
        SetCoverFile(file);
}

void TfmComicSection::miCopyCoverClick()
{
    QString file = mCurrentCover;
    if (CopyDroppedFileTcx(CoverView(), mItem, mPostFix, file))
        SetCoverFile(file);
}
