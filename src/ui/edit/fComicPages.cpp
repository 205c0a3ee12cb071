// The page base, the value list, and the Main and Details pages.
#include "ui/edit/fComicPages.h"

#include "comic/ComicFieldIDs.h"
#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "model/cLookupLists.h"
#include "model/cLookupRefLists.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cBookLookups.h"
#include "ui/edit/fComicDateEdit.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>
#include <climits>

using namespace BookFieldID;
using namespace ComicFieldID;

// --- TComicPage ---

TComicPage::TComicPage(TComicRoot& root, QWidget* parent) : QWidget(parent), mRoot(root) {}

// Keeps a model once even if several widgets of the page use it, and ignores null.
void TComicPage::UseModel(TLookupListModel* model)
{
    if (model && std::find(mModels.begin(), mModels.end(), model) == mModels.end())
        mModels.push_back(model);
}

// Makes an editable combo and fills the caller's field with its binding. The page is the combo's
// parent and owns it; the field merely points to it, so it must not be used after the page is
// gone.
QComboBox* TComicPage::NewLookupCombo(const char* name, TLookupList* list, int fieldID, TLookupComboField& field)
{
    auto* combo = NamedWidget(new QComboBox(this), name, fieldID);
    TLookupListModel* model = SharedLookupModel(list);
    UseModel(model);
    field = TLookupComboField(combo, model, true);
    return combo;
}

// The user cannot empty a fixed combo by typing, so the leading row is the way to choose no value.
// LookupOfCombo returns nil for it.
QComboBox* TComicPage::NewFixedLookupCombo(const char* name, TLookupList* list, const QString& leadingText,
                                           int fieldID, TLookupComboField& field)
{
    auto* combo = NamedWidget(new QComboBox(this), name, fieldID);
    TLookupListModel* model = SharedLookupModelWithLeadingRow(list, leadingText);
    UseModel(model);
    field = TLookupComboField(combo, model, false);
    return combo;
}

QListView* TComicPage::NewCheckList(const char* name, TLookupList* list, int fieldID, TLookupCheckModel*& checks)
{
    auto* view = NamedWidget(new QListView(this), name, fieldID);
    TLookupListModel* model = SharedLookupModel(list);
    UseModel(model);
    // The tick model belongs to the view and goes with it, while the source model below is shared.
    // Two check lists over the same list therefore share rows but not ticks.
    checks = new TLookupCheckModel(view);
    checks->setSourceModel(model);
    view->setModel(checks);
    // One row height is used for all rows, so a long list is not measured row by row.
    view->setUniformItemSizes(true);
    return view;
}

// --- TComicValueGrid ---

TComicValueGrid::TComicValueGrid(TLookupList* list, QWidget* parent)
    : QWidget(parent), mLookupList(list), mList(new QListWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mList);
    // Focus given to the grid goes on to the inner list, where the Delete shortcut works.
    setFocusProxy(mList);
    // Delete removes the chosen row.
    auto* remove = new QAction(mList);
    remove->setShortcut(QKeySequence::Delete);
    // Limits the key to the list having focus, so Delete in the page's text fields still deletes
    // text.
    remove->setShortcutContext(Qt::WidgetShortcut);
    mList->addAction(remove);
    // Deleting a list item also takes its row out of the widget. With no current row the pointer
    // is null and nothing happens.
    connect(remove, &QAction::triggered, this, [this] { delete mList->currentItem(); });
}

// Fills the rows and mShown in step, so row n matches mShown[n] until the user edits. Changed
// relies on this pairing.
void TComicValueGrid::Show(const TDataRefList& items)
{
    mList->clear();
    mShown.clear();
    for (TDataItem* entry : items) {
        auto* item = static_cast<TLookupItem*>(entry);
        auto* row = new QListWidgetItem(TLookupItem::SafeName(item), mList);
        // The address travels with the row, so a value keeps its identity on writing and is not
        // looked up by name again.
        row->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(item)));
        mShown.push_back(item);
    }
}

void TComicValueGrid::AddName(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    // Duplicates are found without regard to case: with "Drama" in the grid, " drama " is trimmed
    // and then ignored.
    for (int row = 0; row < mList->count(); ++row)
        if (mList->item(row)->text().compare(trimmed, Qt::CaseInsensitive) == 0)
            return;
    // The new row carries no address. That marks it as a bare name, which WriteTo turns into a
    // value later, so cancelling the screen leaves the lookup list alone.
    new QListWidgetItem(trimmed, mList);
}

bool TComicValueGrid::Changed() const
{
    if (static_cast<std::size_t>(mList->count()) != mShown.size())
        return true;
    // Equal counts are not enough. With A and B shown, deleting B and adding C still gives two
    // rows, but row 1 now has a null address and differs from B. Deleting B and typing its name
    // again counts as a change for the same reason.
    for (int row = 0; row < mList->count(); ++row)
        if (mList->item(row)->data(Qt::UserRole).value<void*>() != mShown[static_cast<std::size_t>(row)])
            return true;
    return false;
}

void TComicValueGrid::WriteTo(TDataRefList& items, bool addMissing) const
{
    // An untouched grid leaves the stored references exactly as they are, including their order.
    if (!Changed())
        return;
    items.Clear();
    for (int row = 0; row < mList->count(); ++row) {
        QListWidgetItem* entry = mList->item(row);
        auto* item = static_cast<TLookupItem*>(entry->data(Qt::UserRole).value<void*>());
        // Rows that came from Show already have their value. For a typed name, addMissing decides
        // between creating the value and merely searching for it; a name that stays unresolved is
        // dropped.
        if (!item && mLookupList)
            item = addMissing ? mLookupList->GetLookupItemByName(entry->text())
                              : mLookupList->FindLookupItemByName(entry->text());
        // A typed name may resolve to a value that another row already holds, so a second
        // reference to it is not added.
        if (item && items.IndexOf(item) < 0)
            items.Add(item);
    }
}

// --- TComicMainPage ---

TComicMainPage::TComicMainPage(TComicRoot& root, QWidget* parent) : TComicPage(root, parent)
{
    // The widgets are made first and laid out below. Each lookup combo is bound to its field here,
    // which has to happen before Show or Write uses that field.
    cbSeries = NewLookupCombo("cbSeries", root.SeriesList(), dfSeries, fSeries);
    seIssueNr = NamedWidget(new QSpinBox(this), "seIssueNr", dfIssueNr);
    // The lowest value means "no issue number" and shows as empty text.
    fIssueNr = TKeptSpin(seIssueNr, kNoIssueNr, INT_MAX);
    edIssueExt = NamedWidget(new QLineEdit(this), "edIssueExt", dfIssueExt);
    fIssueExt = TKeptText(edIssueExt);
    cbEdition = NewLookupCombo("cbEdition", root.EditionList(), dfEdition, fEdition);
    rgTPB = NamedWidget(new TTriStateRadio(LangText(QStringLiteral("strYes"), QStringLiteral("Yes")),
                                     LangText(QStringLiteral("strNo"), QStringLiteral("No")), TRadioOrder::YesFirst,
                                     this),
                  "rgTPB", dfTPB);
    edTitle = NamedWidget(new QLineEdit(this), "edTitle", dfTitle);
    fTitle = TKeptText(edTitle);
    btCapitalizeTitle = NamedWidget(new QToolButton(this), "btCapitalizeTitle");
    btCapitalizeTitle->setText(QStringLiteral("Aa"));
    btCapitalizeTitle->setToolTip(LangText(QStringLiteral("strCapitalizeTitle"), QStringLiteral("Capitalize (F6)")));
    btSortTitle = NamedWidget(new QToolButton(this), "btSortTitle");
    btSortTitle->setText(QStringLiteral("A-Z"));
    btSortTitle->setToolTip(
        LangText(QStringLiteral("strGenerateSortTitle"), QStringLiteral("Generate Sort Title Automatically")));
    edTitleSort = NamedWidget(new QLineEdit(this), "edTitleSort", dfTitleSort);
    fTitleSort = TKeptText(edTitleSort);
    cbSeriesGroup = NewLookupCombo("cbSeriesGroup", root.SeriesGroupList(), dfSeriesGroup, fSeriesGroup);
    edISBN = NamedWidget(new QLineEdit(this), "edISBN", dfISBN);
    fISBN = TKeptText(edISBN);
    btWebCam = NamedWidget(new QToolButton(this), "btWebCam");
    btWebCam->setToolTip(LangText(QStringLiteral("strWebCamScan"), QStringLiteral("Scan with the web cam")));
    cbPublisher = NewLookupCombo("cbPublisher", root.PublisherList(), dfPublisher, fPublisher);
    cbImprint = NewLookupCombo("cbImprint", root.ImprintList(), dfImprint, fImprint);
    cbFormat = NewLookupCombo("cbFormat", root.FormatList(), dfFormat, fFormat);
    frReleaseDate = NamedWidget(new TComicDateEdit(this), "frReleaseDate", dfReleaseDate);
    frPublicationDate = NamedWidget(new TComicDateEdit(this), "frPublicationDate", dfPublicationDate);

    auto* columns = new QHBoxLayout(this);
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    // Equal stretch factors let both columns share the page's width evenly.
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);

    // The Sort Title caption below brings its own "&i". The letter is reserved before the first
    // row is added, so that the captions handled earlier do not take it.
    mMnemonics.Reserve(QLatin1Char('i'));
    AddFieldRow(left, mMnemonics, FieldCaption(dfSeries, QStringLiteral("Series")), cbSeries);
    AddFieldRow(left, mMnemonics, FieldCaption(dfIssueNr, QStringLiteral("Issue Nr")), seIssueNr);
    AddFieldRow(left, mMnemonics, FieldCaption(dfIssueExt, QStringLiteral("Variant")), edIssueExt);
    AddFieldRow(left, mMnemonics, FieldCaption(dfEdition, QStringLiteral("Variant Description")), cbEdition);
    AddFieldRow(left, mMnemonics, FieldCaption(dfTPB, QStringLiteral("TPB")), rgTPB, rgTPB->Button(0));
    // The title edit and its two buttons share one form row. Adding them to this layout makes
    // titleRow their parent in place of the page.
    auto* titleRow = new QWidget(this);
    auto* titleLayout = new QHBoxLayout(titleRow);
    // Without margins the edit lines up with the fields of the other rows.
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->addWidget(edTitle, 1);
    titleLayout->addWidget(btCapitalizeTitle);
    titleLayout->addWidget(btSortTitle);
    // The row's widget is only a container, so the edit inside it is passed as well; the barcode,
    // radio and date rows do the same with their inner widgets.
    AddFieldRow(left, mMnemonics, FieldCaption(dfTitle, QStringLiteral("Title")), titleRow, edTitle);
    AddFieldRow(left, mMnemonics, QStringLiteral("Sort T&itle"), edTitleSort);
    AddFieldRow(left, mMnemonics, FieldCaption(dfSeriesGroup, QStringLiteral("Series Group")), cbSeriesGroup);

    auto* barcodeRow = new QWidget(this);
    auto* barcodeLayout = new QHBoxLayout(barcodeRow);
    barcodeLayout->setContentsMargins(0, 0, 0, 0);
    barcodeLayout->addWidget(edISBN, 1);
    barcodeLayout->addWidget(btWebCam);
    AddFieldRow(right, mMnemonics, FieldCaption(dfISBN, QStringLiteral("Barcode")), barcodeRow, edISBN);
    AddFieldRow(right, mMnemonics, FieldCaption(dfPublisher, QStringLiteral("Publisher")), cbPublisher);
    AddFieldRow(right, mMnemonics, FieldCaption(dfImprint, QStringLiteral("Imprint")), cbImprint);
    AddFieldRow(right, mMnemonics, FieldCaption(dfFormat, QStringLiteral("Format")), cbFormat);
    AddFieldRow(right, mMnemonics, QStringLiteral("Release Date"), frReleaseDate, frReleaseDate->First());
    AddFieldRow(right, mMnemonics, QStringLiteral("Cover Date"), frPublicationDate, frPublicationDate->First());
}

std::vector<QWidget*> TComicMainPage::TabChain() const
{
    // Goes down the left column and then the right. Composite widgets are listed by their inner
    // parts, the two radio buttons and the three parts of a date, so a field added to the layout
    // needs its place here too.
    return {cbSeries, seIssueNr, edIssueExt, cbEdition, rgTPB->Button(0), rgTPB->Button(1), edTitle,
            btCapitalizeTitle, btSortTitle, edTitleSort, cbSeriesGroup, edISBN, btWebCam, cbPublisher, cbImprint,
            cbFormat, frReleaseDate->First(), frReleaseDate->Second(), frReleaseDate->Third(),
            frPublicationDate->First(), frPublicationDate->Second(), frPublicationDate->Third()};
}

// Has to run before Write for the same comic: an untouched combo field gives back the value
// recorded here, so writing to a comic that was not shown would store the values of the one shown
// last.
void TComicMainPage::Show(TComic& comic)
{
    // Series, title and sort title belong to the main section, the other fields to the comic
    // itself. Without that section the three are shown as empty.
    TComicSection* main = comic.MainComicSection();
    fSeries.Show(main ? main->Series() : nullptr);
    // kNoIssueNr stands for no number, so the value after it, the first real one, is passed along.
    fIssueNr.Show(comic.IssueNr(), kNoIssueNr + 1);
    fIssueExt.Show(comic.IssueExt());
    fEdition.Show(comic.Edition());
    rgTPB->Show(comic.TPB());
    fTitle.Show(main ? main->Title() : QString());
    fTitleSort.Show(main ? main->TitleSort() : QString());
    fSeriesGroup.Show(comic.SeriesGroup());
    fISBN.Show(comic.ISBN());
    fPublisher.Show(comic.Publisher());
    fImprint.Show(comic.Imprint());
    fFormat.Show(comic.Format());
    frReleaseDate->Show(comic.ReleaseDate());
    frPublicationDate->Show(comic.PublicationDate());
}

void TComicMainPage::Write(TComic& comic) const
{
    // Without a main section, what was entered for series, title and sort title is not stored.
    if (TComicSection* main = comic.MainComicSection()) {
        // The series is set only after a change, unlike the lookups below, which are written each
        // time. Those get back the very item that was shown when their combo is untouched, also if
        // the list does not hold it.
        if (fSeries.Changed())
            main->SetSeries(dynamic_cast<TSeriesLookupItem*>(fSeries.Value(mAddValues)));
        main->SetTitle(fTitle.Value());
        main->SetTitleSort(fTitleSort.Value());
    }
    comic.SetIssueNr(fIssueNr.Value());
    comic.SetIssueExt(fIssueExt.Value());
    // The cast gives nil for an item of another class, and the field is then stored without a
    // value. mAddValues decides whether an unknown typed name joins the list or gives nil.
    comic.SetEdition(dynamic_cast<TSortLookupItem*>(fEdition.Value(mAddValues)));
    comic.SetTPB(rgTPB->Value());
    comic.SetSeriesGroup(dynamic_cast<TSortLookupItem*>(fSeriesGroup.Value(mAddValues)));
    comic.SetISBN(fISBN.Value());
    comic.SetPublisher(dynamic_cast<TURLLookupItem*>(fPublisher.Value(mAddValues)));
    comic.SetImprint(dynamic_cast<TSortLookupItem*>(fImprint.Value(mAddValues)));
    comic.SetFormat(dynamic_cast<TSortLookupItem*>(fFormat.Value(mAddValues)));
    // Dates have no setter call here: the editor is handed the comic's own date and writes into
    // it.
    frReleaseDate->WriteTo(comic.ReleaseDate(), mAddValues);
    frPublicationDate->WriteTo(comic.PublicationDate(), mAddValues);
}

// --- TComicDetailsPage ---

TComicDetailsPage::TComicDetailsPage(TComicRoot& root, QWidget* parent) : TComicPage(root, parent)
{
    cbCrossover = NewLookupCombo("cbCrossover", root.CrossoverList(), dfCrossover, fCrossover);
    edSubtitle = NamedWidget(new QLineEdit(this), "edSubtitle", dfSubTitle);
    fSubtitle = TKeptText(edSubtitle);
    // Also sets mGenreChecks, the tick model that Show fills and Write reads. Genre is the one
    // field on this page that can hold several values.
    clGenre = NewCheckList("clGenre", root.GenreList(), dfGenre, mGenreChecks);
    cbStoryArc = NewLookupCombo("cbStoryArc", root.StoryArcList(), dfStoryArc, fStoryArc);
    rgRare = NamedWidget(new TTriStateRadio(LangText(QStringLiteral("strYes"), QStringLiteral("Yes")),
                                      LangText(QStringLiteral("strNo"), QStringLiteral("No")), TRadioOrder::YesFirst,
                                      this),
                   "rgRare", dfRare);
    mmPlot = NamedWidget(new QPlainTextEdit(this), "mmPlot", dfPlot);
    // Tab moves on to the next field instead of putting a tab character into the plot, which keeps
    // the tab chain working.
    mmPlot->setTabChangesFocus(true);
    fPlot = TKeptText(mmPlot);
    cbPrintedBy = NewLookupCombo("cbPrintedBy", root.PrintedByList(), dfPrintedBy, fPrintedBy);
    edPageCount = NamedWidget(new QSpinBox(this), "edPageCount", dfPageCount);
    // The range starts at -1, one below the smallest possible count, so that "no page count"
    // differs from 0.
    fPageCount = TKeptSpin(edPageCount, -1, 99999);
    cbAge = NewLookupCombo("cbAge", root.AgeList(), dfAge, fAge);
    cbColor = NewLookupCombo("cbColor", root.ColorList(), dfColor, fColor);
    cbLanguage = NewLookupCombo("cbLanguage", root.LanguageList(), dfLanguage, fLanguage);
    cbCountry = NewLookupCombo("cbCountry", root.CountryList(), dfCountry, fCountry);

    auto* columns = new QHBoxLayout(this);
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    AddFieldRow(left, mMnemonics, FieldCaption(dfCrossover, QStringLiteral("Crossover")), cbCrossover);
    AddFieldRow(left, mMnemonics, FieldCaption(dfSubTitle, QStringLiteral("Subtitle")), edSubtitle);
    AddFieldRow(left, mMnemonics, FieldCaption(dfGenre, QStringLiteral("Genre")), clGenre);
    AddFieldRow(left, mMnemonics, FieldCaption(dfStoryArc, QStringLiteral("Story Arc")), cbStoryArc);
    AddFieldRow(left, mMnemonics, FieldCaption(dfRare, QStringLiteral("Rare")), rgRare, rgRare->Button(0));
    AddFieldRow(left, mMnemonics, FieldCaption(dfPlot, QStringLiteral("Plot")), mmPlot);
    AddFieldRow(right, mMnemonics, FieldCaption(dfPrintedBy, QStringLiteral("Printed By")), cbPrintedBy);
    AddFieldRow(right, mMnemonics, QStringLiteral("Nr of Pages"), edPageCount);
    AddFieldRow(right, mMnemonics, FieldCaption(dfAge, QStringLiteral("Age")), cbAge);
    AddFieldRow(right, mMnemonics, FieldCaption(dfColor, QStringLiteral("Color")), cbColor);
    AddFieldRow(right, mMnemonics, FieldCaption(dfLanguage, QStringLiteral("Language")), cbLanguage);
    AddFieldRow(right, mMnemonics, FieldCaption(dfCountry, QStringLiteral("Country")), cbCountry);
}

std::vector<QWidget*> TComicDetailsPage::TabChain() const
{
    // Left column first, then the right, with the radio group listed as its two buttons.
    return {cbCrossover, edSubtitle, clGenre, cbStoryArc, rgRare->Button(0), rgRare->Button(1), mmPlot,
            cbPrintedBy, edPageCount, cbAge, cbColor, cbLanguage, cbCountry};
}

void TComicDetailsPage::Show(TComic& comic, bool batch)
{
    // Subtitle, plot, page count and color come from the main section; when it is missing they are
    // shown as empty, the page count as -1.
    TComicSection* main = comic.MainComicSection();
    fCrossover.Show(comic.Crossover());
    fSubtitle.Show(main ? main->SubTitle() : QString());
    // In batch edit the check-field list of the screen shows the mixed
    // state; the stand-in starts from the representative comic.
    (void)batch;
    // Replaces the ticks left from the comic shown before.
    mGenreChecks->SetChecked(comic.Genre());
    fStoryArc.Show(comic.StoryArc());
    rgRare->Show(comic.Rare());
    fPlot.Show(main ? main->Plot() : QString());
    fPrintedBy.Show(comic.PrintedBy());
    // The 0 is the first real count in the spin's range, just above the -1 for none.
    fPageCount.Show(main ? main->PageCount() : -1, 0);
    fAge.Show(comic.Age());
    fColor.Show(main ? main->Color() : nullptr);
    fLanguage.Show(comic.Language());
    fCountry.Show(comic.Country());
}

void TComicDetailsPage::Write(TComic& comic, bool batch) const
{
    comic.SetCrossover(dynamic_cast<TSortLookupItem*>(fCrossover.Value(mAddValues)));
    // The section's four fields are skipped when there is no main section; the comic's own fields
    // are still written.
    if (TComicSection* main = comic.MainComicSection()) {
        main->SetSubTitle(fSubtitle.Value());
        main->SetPlot(fPlot.Value());
        main->SetPageCount(fPageCount.Value());
        main->SetColor(dynamic_cast<TSortLookupItem*>(fColor.Value(mAddValues)));
    }
    // In batch edit the ticks come from a single comic, and writing them would replace the genres
    // of the others, so genres are left alone here. Otherwise they are rewritten only if the set
    // differs, which keeps the stored order when nothing was ticked or unticked.
    if (!batch && !mGenreChecks->SameAs(comic.Genre())) {
        // Clearing first loses nothing, because the ticks are held in the check model and not in
        // this list. The genres return in pick-list order: with Crime and Horror stored, ticking
        // Drama gives Crime, Drama, Horror when the list is sorted that way.
        comic.Genre().Clear();
        for (TLookupItem* item : mGenreChecks->CheckedItems())
            comic.Genre().Add(item);
    }
    // As on the main page, an untouched combo hands back the item it was shown, so writing it
    // again keeps the value.
    comic.SetStoryArc(dynamic_cast<TSortLookupItem*>(fStoryArc.Value(mAddValues)));
    comic.SetRare(rgRare->Value());
    comic.SetPrintedBy(dynamic_cast<TSortLookupItem*>(fPrintedBy.Value(mAddValues)));
    comic.SetAge(dynamic_cast<TSortLookupItem*>(fAge.Value(mAddValues)));
    comic.SetLanguage(dynamic_cast<TSortLookupItem*>(fLanguage.Value(mAddValues)));
    comic.SetCountry(dynamic_cast<TSortLookupItem*>(fCountry.Value(mAddValues)));
}
