// The Personal, Credits & Characters and Covers pages and the general panel.
#include "ui/edit/fComicPages.h"

#include "comic/ComicFieldIDs.h"
#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "model/cCredits.h"
#include "storage/cBookLookups.h"
#include "model/cLookupLists.h"
#include "model/cLookupRefLists.h"
#include "model/cPersonLookups.h"
#include "services/FormatSettings.h"
#include "services/LocalisedTexts.h"
#include "storage/cBookItemMetaInfo.h"
#include "ui/edit/fComicDateEdit.h"
#include "ui/edit/frRating.h"

#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTreeWidget>

using namespace BookFieldID;
using namespace ComicFieldID;


// --- TComicPersonalPage ---

TComicPersonalPage::TComicPersonalPage(TComicRoot& root, QWidget* parent) : TComicPage(root, parent)
{
    // fOwner is passed by reference and goes with this combo from here on: Show and Write reach
    // the owner through fOwner, not through cbOwner.
    cbOwner = NewLookupCombo("cbOwner", root.OwnerList(), dfOwner, fOwner);
    frReadingDate = NamedWidget(new TComicDateEdit(this), "frReadingDate", dfReadingDate);
    mmNotes = NamedWidget(new QPlainTextEdit(this), "mmNotes", dfNotes);
    // Tab has to leave the memo rather than insert a tab character, or keyboard users would be
    // stuck here halfway along TabChain.
    mmNotes->setTabChangesFocus(true);
    fNotes = TKeptText(mmNotes);
    rgReadIt = NamedWidget(new TTriStateRadio(LangText(QStringLiteral("strYes"), QStringLiteral("Yes")),
                                              LangText(QStringLiteral("strNo"), QStringLiteral("No")),
                                              TRadioOrder::YesFirst, this),
                           "rgReadIt", dfReadIt);
    seTimesRead = NamedWidget(new QSpinBox(this), "seTimesRead", dfReadTimes);
    fTimesRead = TKeptSpin(seTimesRead, 0, 100);
    frBaggedDate = NamedWidget(new TComicDateEdit(this), "frBaggedDate", dfBaggedDate);
    frmTagsGrid = NamedWidget(new TfrmLookupGrid(this), "frmTagsGrid", dfTag);
    // No field id is given, so NamedWidget leaves the Tag property unset: this memo is only an
    // entry buffer. Its text reaches the comic by way of AddTagsFromMemo and the grid, since Write
    // does not read the memo.
    mmTag = NamedWidget(new QPlainTextEdit(this), "mmTag");
    mmTag->setTabChangesFocus(true);
    mmTag->setMaximumHeight(60);
    btAddTags = NamedWidget(new QPushButton(LangText(QStringLiteral("strAddTags"), QStringLiteral("Add")), this),
                            "btAddTags");
    connect(btAddTags, &QPushButton::clicked, this, &TComicPersonalPage::AddTagsFromMemo);

    auto* columns = new QHBoxLayout(this);
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    AddFieldRow(left, mMnemonics, FieldCaption(dfOwner, QStringLiteral("Owner")), cbOwner);
    // The date edit is made up of several controls, so its first one is handed over along with the
    // whole widget; the read radio and the bag date do the same.
    AddFieldRow(left, mMnemonics, QStringLiteral("Reading Date"), frReadingDate, frReadingDate->First());
    AddFieldRow(left, mMnemonics, FieldCaption(dfNotes, QStringLiteral("Notes")), mmNotes);
    AddFieldRow(right, mMnemonics, QStringLiteral("Read it"), rgReadIt, rgReadIt->Button(0));
    AddFieldRow(right, mMnemonics, QStringLiteral("Number Of Times Read"), seTimesRead);
    AddFieldRow(right, mMnemonics, QStringLiteral("Last Bag/Board Date"), frBaggedDate, frBaggedDate->First());
    AddFieldRow(right, mMnemonics, FieldCaption(dfTag, QStringLiteral("Tags")), frmTagsGrid);
    auto* tagRow = new QWidget(this);
    auto* tagLayout = new QHBoxLayout(tagRow);
    tagLayout->setContentsMargins(0, 0, 0, 0);
    tagLayout->addWidget(mmTag, 1);
    tagLayout->addWidget(btAddTags, 0, Qt::AlignTop);
    // The empty caption keeps the memo and its button in the field column, directly below the tags
    // grid they feed.
    right->addRow(QString(), tagRow);
}

std::vector<QWidget*> TComicPersonalPage::TabChain() const
{
    // The order follows the layout: the left column from top to bottom, then the right one.
    // Composite controls contribute their inner parts, such as the three date parts and the grid's
    // tree, instead of themselves.
    return {cbOwner, frReadingDate->First(), frReadingDate->Second(), frReadingDate->Third(), mmNotes,
            rgReadIt->Button(0), rgReadIt->Button(1), seTimesRead, frBaggedDate->First(),
            frBaggedDate->Second(), frBaggedDate->Third(), frmTagsGrid->Tree(), mmTag, btAddTags};
}

// Loads the comic into the controls. The notes belong to the main section, while the other values
// come from the comic itself, so a comic without a main section still shows everything but its
// notes.
void TComicPersonalPage::Show(TComic& comic)
{
    TComicSection* main = comic.MainComicSection();
    fOwner.Show(comic._Owner());
    frReadingDate->Show(comic.ReadingDate());
    fNotes.Show(main ? main->Notes() : QString());
    fTimesRead.Show(comic.ReadTimes(), 1);
    // The radio is derived from the read count and gets checked or unchecked, not grayed. Write
    // stores the count alone, so whatever changes the radio has to bring seTimesRead along for the
    // change to be saved.
    rgReadIt->Show(ReadItOfTimesRead(comic.ReadTimes()) ? cbChecked : cbUnchecked);
    frBaggedDate->Show(comic.BaggedDate());
    frmTagsGrid->SetEditItem(&comic);
    frmTagsGrid->setTreeFromPersonLookupItemRefList(comic.Tag(), true);
    // Text typed for the previous comic but not yet added must not be carried over to this one.
    mmTag->clear();
}

// Copies the controls back into the comic. mAddValues is passed on to each field that can hold a
// typed name, so that filling a scratch copy for a comparison leaves the pick lists as they were.
void TComicPersonalPage::Write(TComic& comic) const
{
    // The field returns a general list item; the cast gives null when there is no value or it is
    // of another type, and the owner is then set to null.
    comic.Set_Owner(dynamic_cast<TPersonLookupItem*>(fOwner.Value(mAddValues)));
    frReadingDate->WriteTo(comic.ReadingDate(), mAddValues);
    if (TComicSection* main = comic.MainComicSection())
        main->SetNotes(fNotes.Value());
    comic.SetReadTimes(fTimesRead.Value());
    frBaggedDate->WriteTo(comic.BaggedDate(), mAddValues);
    // The grid gets the tag list only when typed names may be added to it; null stands for "do not
    // add".
    frmTagsGrid->WriteToRefList(comic.Tag(), mAddValues ? mRoot.TagList() : nullptr);
}

// Splits the memo at its line breaks and gives the lines to the grid as they are, neither trimmed
// nor filtered: "A", a blank line and "B" arrive as three strings, the middle one empty. The comic
// itself changes only when Write runs.
void TComicPersonalPage::AddTagsFromMemo()
{
    const QStringList lines = mmTag->toPlainText().split(QLatin1Char('\n'));
    frmTagsGrid->AddLookupItemByString(lines);
    mmTag->clear();
}

void TComicPersonalPage::InitGrids(QWidget* form)
{
    // The field id is the one the constructor tagged the grid with; the credits and characters
    // grids follow the same pattern.
    frmTagsGrid->Init(form, dfTag, {TfrmLookupGrid::kDisplayNameField}, nullptr, true, false, {500}, {false},
                      QString(), QString(), 3, true, false, 161);
}

// --- TComicCreditsPage ---

TComicCreditsPage::TComicCreditsPage(TComicRoot& root, QWidget* parent) : TComicPage(root, parent)
{
    frmCreditsGrid = NamedWidget(new TfrmLookupGrid(this), "frmCreditsGrid", dfAllCredits);
    frmCharactersGrid = NamedWidget(new TfrmLookupGrid(this), "frmCharactersGrid", dfCharacters);
    // The grids carry their own captions; these labels give them their mnemonics.
    auto* layout = new QVBoxLayout(this);
    auto* creditsLabel = new QLabel(mMnemonics.Mark(LangText(QStringLiteral("strCreators"), QStringLiteral("Creators"))), this);
    // A label's mnemonic needs a buddy to send the focus to; without one the marked letter would
    // do nothing.
    creditsLabel->setBuddy(frmCreditsGrid);
    auto* charactersLabel =
        new QLabel(mMnemonics.Mark(LangText(QStringLiteral("strCharacters"), QStringLiteral("Characters"))), this);
    charactersLabel->setBuddy(frmCharactersGrid);
    layout->addWidget(creditsLabel);
    // Both grids have stretch 1, so they share the spare height equally while the labels keep
    // their own.
    layout->addWidget(frmCreditsGrid, 1);
    layout->addWidget(charactersLabel);
    layout->addWidget(frmCharactersGrid, 1);
}

void TComicCreditsPage::InitGrids(QWidget* form)
{
    using Grid = TfrmLookupGrid;
    frmCreditsGrid->Init(form, dfAllCredits, {Grid::kRoleField, Grid::kDisplayNameField, Grid::kSortNameField},
                         nullptr, true, false, {150, 350, 300}, {true, false}, LangText(QStringLiteral("strCreators"), QStringLiteral("Creators")),
                         LangText(QStringLiteral("strCreator"), QStringLiteral("Creator")), 0, false, true, 190);
    frmCharactersGrid->Init(form, dfCharacters, {2004, Grid::kSortNameField, 2007}, nullptr, true, true,
                            {300, 300, 200}, {false, true}, LangText(QStringLiteral("strCharacters"), QStringLiteral("Characters")),
                            LangText(QStringLiteral("strCharacter"), QStringLiteral("Character")), 0, false, false, 216);
}

// In batch edit, without a main section or for an unlinked comic this returns early and leaves
// both grids untouched. Credits and characters carry separate flags, so one list can be custom
// while the other is not.
void TComicCreditsPage::ShowCustomToggles(TComic& comic, bool batch)
{
    TComicSection* main = comic.MainComicSection();
    if (batch || !main || !comic.IsLinked())
        return;
    frmCreditsGrid->ShowCustomToggle();
    frmCreditsGrid->SetCustom(main->Credits().Custom());
    frmCharactersGrid->ShowCustomToggle();
    frmCharactersGrid->SetCustom(main->Characters().Custom());
}

std::vector<QWidget*> TComicCreditsPage::TabChain() const
{
    return {frmCreditsGrid->Tree(), frmCharactersGrid->Tree()};
}

// Both grids are told which comic they edit before their rows are filled, and this happens even
// when the comic has no main section to take rows from.
void TComicCreditsPage::Show(TComic& comic)
{
    frmCreditsGrid->SetEditItem(&comic);
    frmCharactersGrid->SetEditItem(&comic);
    TComicSection* main = comic.MainComicSection();
    // The trees are emptied by hand here, as otherwise the rows of the comic shown before would
    // stay and look like this one's.
    if (!main) {
        frmCreditsGrid->Tree()->clear();
        frmCharactersGrid->Tree()->clear();
        return;
    }
    frmCreditsGrid->setTreeFromPersonLookupItemRefList(main->Credits(), true);
    frmCharactersGrid->setTreeFromPersonLookupItemRefList(main->Characters(), true);
}

// Credits and characters are stored in the main section; for a comic without one nothing is
// written.
void TComicCreditsPage::Write(TComic& comic) const
{
    if (TComicSection* main = comic.MainComicSection()) {
        frmCreditsGrid->WriteCreditList(main->Credits());
        frmCharactersGrid->WriteCreditList(main->Characters());
    }
}

// --- TComicCoversPage ---

namespace {

// One image tab: the field it edits, the short postfix handed on in mPostfix, and the caption used
// as the default text for FieldCaption.
struct TImageTab {
    int fieldID;
    const char* postfix;
    const char* caption;
};

// The position in this table is the tab index, and other places rely on it: the file array in
// ShowCurrentImageTab, the switch in SetCurrentImageFile, the checks for tabs 0 and 1 and the
// bound of 4. Index 2, for example, means dfPreviewArt, postfix "p" and mPreviewArt everywhere.
// Reordering or adding a tab means changing all of them together.
constexpr TImageTab kImageTabs[] = {
    {dfCoverFront, "f", "Front Cover"},
    {dfCoverBack, "b", "Back Cover"},
    {dfPreviewArt, "p", "Preview Art"},
    {dfBackDrop, "d", "Backdrop"},
};

} // namespace

TComicCoversPage::TComicCoversPage(TComicRoot& root, QWidget* parent) : TComicPage(root, parent)
{
    tcCovers = NamedWidget(new QTabBar(this), "tcCovers");
    for (const TImageTab& tab : kImageTabs)
        tcCovers->addTab(FieldCaption(tab.fieldID, QString::fromLatin1(tab.caption)));
    // The field id is just the starting value for the first tab; ShowCurrentImageTab sets it anew
    // on each tab change.
    edCoverFile = NamedWidget(new QLineEdit(this), "edCoverFile", dfCoverFront);
    // The path is kept in the four file members, and this edit only displays it. Text typed here
    // would not reach them, so changes go through SetCurrentImageFile.
    edCoverFile->setReadOnly(true);
    btBrowseCoverFile = NamedWidget(
        new QPushButton(LangText(QStringLiteral("strBrowse"), QStringLiteral("Browse...")), this), "btBrowseCoverFile");
    btClearCover =
        NamedWidget(new QPushButton(LangText(QStringLiteral("strClear"), QStringLiteral("Clear")), this), "btClearCover");
    imCover = NamedWidget(new QLabel(this), "imCover");
    // ShowCurrentImageTab scales the picture to the label's current size, so the minimum keeps a
    // usable area for it.
    imCover->setMinimumSize(200, 260);
    imCover->setAlignment(Qt::AlignCenter);
    ckCustomCover = NamedWidget(new QCheckBox(QStringLiteral("Custom Cover"), this), "ckCustomCover");
    ckCustomCover->setToolTip(QStringLiteral("Force upload this image to KVX Cloud"));
    ckWraparound = NamedWidget(new QCheckBox(FieldCaption(dfWraparoundCover, QStringLiteral("Wraparound Cover")), this),
                               "ckWraparound", dfWraparoundCover);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tcCovers);
    auto* fileRow = new QHBoxLayout;
    auto* fileLabel = new QLabel(mMnemonics.Mark(QStringLiteral("Picture File")), this);
    fileLabel->setBuddy(edCoverFile);
    fileRow->addWidget(fileLabel);
    fileRow->addWidget(edCoverFile, 1);
    fileRow->addWidget(btBrowseCoverFile);
    fileRow->addWidget(btClearCover);
    layout->addLayout(fileRow);
    layout->addWidget(imCover, 1);
    auto* checks = new QHBoxLayout;
    checks->addWidget(ckCustomCover);
    checks->addWidget(ckWraparound);
    checks->addStretch();
    layout->addLayout(checks);

    BuildImageCommands();
    // Connected only now because adding the first tab already makes it current and emits the
    // signal, and the handler uses edCoverFile, ckCustomCover and imCover, which did not exist at
    // that point.
    connect(tcCovers, &QTabBar::currentChanged, this, [this] { ShowCurrentImageTab(); });
    // Clearing is the same as choosing an empty path, so on the two cover tabs it also resets the
    // upload flag.
    connect(btClearCover, &QPushButton::clicked, this, [this] { SetCurrentImageFile(QString()); });
    // The single check box serves both covers, so the current tab decides which flag it changes.
    // The other two tabs have no flag, and the box is hidden there.
    connect(ckCustomCover, &QCheckBox::toggled, this, [this](bool checked) {
        if (tcCovers->currentIndex() == 0)
            mShouldUploadUserFrontCover = checked;
        else if (tcCovers->currentIndex() == 1)
            mShouldUploadUserBackCover = checked;
    });
}

std::vector<QWidget*> TComicCoversPage::TabChain() const
{
    return {tcCovers, edCoverFile, btBrowseCoverFile, btClearCover, ckCustomCover, ckWraparound};
}

// Falls back to the front cover when no tab is current (index -1), so callers get a usable field
// id in any case.
int TComicCoversPage::CurrentFieldID() const
{
    const int index = tcCovers->currentIndex();
    return index >= 0 && index < 4 ? kImageTabs[index].fieldID : dfCoverFront;
}

// Copies the comic's paths and flags into members, which the tabs and commands then work on; the
// comic stays unchanged until Write.
void TComicCoversPage::Show(TComic& comic)
{
    mCoverFront = comic.CoverFront();
    mCoverBack = comic.CoverBack();
    mPreviewArt = comic.GetPreviewArtFile();
    mBackDrop = comic.GetBackdrop();
    mShouldUploadUserFrontCover = comic.ShouldUploadUserFrontCover();
    mShouldUploadUserBackCover = comic.ShouldUploadUserBackCover();
    mShownWraparound = comic.WraparoundCover();
    // A grayed value needs the third state. Once switched on it stays on, so a box already made
    // tristate keeps that for later comics.
    ckWraparound->setTristate(mShownWraparound == cbGrayed || ckWraparound->isTristate());
    ckWraparound->setCheckState(mShownWraparound == cbChecked   ? Qt::Checked
                                : mShownWraparound == cbGrayed ? Qt::PartiallyChecked
                                                               : Qt::Unchecked);
    // Has to come last, as it reads the paths and upload flags set above.
    ShowCurrentImageTab();
}

// Writes from the members rather than from the visible edit, so all four files are saved whichever
// tab is showing.
void TComicCoversPage::Write(TComic& comic) const
{
    comic.SetCoverFront(mCoverFront);
    comic.SetCoverBack(mCoverBack);
    comic.SetPreviewArtFile(mPreviewArt);
    comic.SetBackdrop(mBackDrop);
    comic.SetShouldUploadUserFrontCover(mShouldUploadUserFrontCover);
    comic.SetShouldUploadUserBackCover(mShouldUploadUserBackCover);
    const Qt::CheckState state = ckWraparound->checkState();
    comic.SetWraparoundCover(state == Qt::Checked ? cbChecked : state == Qt::PartiallyChecked ? cbGrayed : cbUnchecked);
}

// Brings the shared controls in line with the current tab. It runs on a tab change, after Show has
// loaded a comic and after SetCurrentImageFile.
void TComicCoversPage::ShowCurrentImageTab()
{
    const int index = tcCovers->currentIndex();
    // Same order as kImageTabs. An index outside 0 to 3 gives an empty path and the postfix "f".
    const QString* files[] = {&mCoverFront, &mCoverBack, &mPreviewArt, &mBackDrop};
    mCurrentCover = index >= 0 && index < 4 ? *files[index] : QString();
    mPostfix = QString::fromLatin1(index >= 0 && index < 4 ? kImageTabs[index].postfix : "f");
    edCoverFile->setProperty(kFieldIDProperty, CurrentFieldID());
    const bool coverTab = index == 0 || index == 1;
    ckCustomCover->setVisible(coverTab && mAllowCustomCover);
    {
        // Without the blocker, setting the box for display would emit toggled as if the user had
        // clicked it.
        const QSignalBlocker block(ckCustomCover);
        // With the front flag set and the back flag not, tab 0 shows the box checked and tab 1
        // unchecked; on tabs 2 and 3 the expression is false.
        ckCustomCover->setChecked(index == 0 ? mShouldUploadUserFrontCover : index == 1 && mShouldUploadUserBackCover);
    }
    // A drawing function set by the screen replaces the plain display below, including the text of
    // edCoverFile. It depends on mCurrentCover, which is why that is set first.
    if (mDrawPicture) {
        mDrawPicture();
        return;
    }
    edCoverFile->setText(mCurrentCover);
    const QPixmap picture(mCurrentCover);
    // An empty path or an unreadable file gives a null pixmap; the label is then cleared so that
    // the previous picture does not remain.
    if (picture.isNull())
        imCover->clear();
    else
        imCover->setPixmap(picture.scaled(imCover->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Stores the path for the current tab and redraws. Choosing a file on tab 1 sets mCoverBack and
// turns its upload flag on, and an empty path turns it off again. Preview art and backdrop have no
// such flag, and without a current tab nothing is stored.
void TComicCoversPage::SetCurrentImageFile(const QString& file)
{
    switch (tcCovers->currentIndex()) {
    case 0:
        mCoverFront = file;
        mShouldUploadUserFrontCover = !file.isEmpty();
        break;
    case 1:
        mCoverBack = file;
        mShouldUploadUserBackCover = !file.isEmpty();
        break;
    case 2: mPreviewArt = file; break;
    case 3: mBackDrop = file; break;
    default: break;
    }
    ShowCurrentImageTab();
}

// --- TComicGeneralPanel ---

TComicGeneralPanel::TComicGeneralPanel(TComicRoot& root, QWidget* parent) : TComicPage(root, parent)
{
    seQuantity = NamedWidget(new QSpinBox(this), "seQuantity", dfQuantity);
    fQuantity = TKeptSpin(seQuantity, -1, 99999);
    edIndex = NamedWidget(new QSpinBox(this), "edIndex", 2);
    fIndex = TKeptSpin(edIndex, -1, 99999999);
    edIndex->setButtonSymbols(QAbstractSpinBox::NoButtons);
    cbLocation = NewLookupCombo("cbLocation", root.LocationList(), dfLocation, fLocation);
    cbCollectionStatus = NamedWidget(new QComboBox(this), "cbCollectionStatus", 210);
    // Names the combo by its object name, so this string has to match the one given to cbLocation
    // above.
    cbCollectionStatus->setProperty(kKeyTargetProperty, QStringLiteral("cbLocation"));
    // Every status but "undefined", in their order: index + 1 is the status.
    for (int status = csNotInCollection; status <= csSold; ++status)
        cbCollectionStatus->addItem(CollectionStatusName(status));
    frRating = NamedWidget(new TfrmRating(this), "frRating", dfMyRating);
    laLastModifiedValue = NamedWidget(new QLabel(this), "laLastModifiedValue");
    laComicIDValue = NamedWidget(new QLabel(this), "laComicIDValue");

    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    auto* left = new QFormLayout;
    auto* middle = new QFormLayout;
    auto* right = new QFormLayout;
    columns->addLayout(left, 1);
    columns->addLayout(middle, 1);
    columns->addLayout(right, 1);
    // "Inde&x" brings its own mnemonic, so the letter is reserved before any row is added;
    // otherwise another caption, such as "Storage Box", could be given it too.
    mMnemonics.Reserve(QLatin1Char('x'));
    AddFieldRow(left, mMnemonics, FieldCaption(dfQuantity, QStringLiteral("Quantity")), seQuantity);
    AddFieldRow(left, mMnemonics, QStringLiteral("Inde&x"), edIndex);
    AddFieldRow(middle, mMnemonics, QStringLiteral("Storage Box"), cbLocation);
    AddFieldRow(middle, mMnemonics, FieldCaption(210, QStringLiteral("Collection Status")), cbCollectionStatus);
    AddFieldRow(right, mMnemonics, FieldCaption(dfMyRating, QStringLiteral("My Rating")), frRating);
    // These two rows only display values, so they are added without a mnemonic and are left out of
    // TabChain.
    right->addRow(new QLabel(QStringLiteral("Last Modified:"), this), laLastModifiedValue);
    right->addRow(new QLabel(QStringLiteral("KVX Comic ID:"), this), laComicIDValue);
}

std::vector<QWidget*> TComicGeneralPanel::TabChain() const
{
    return {seQuantity, edIndex, cbLocation, cbCollectionStatus, frRating};
}

void TComicGeneralPanel::Show(TComic& comic)
{
    fQuantity.Show(comic.Quantity(), 0);
    fIndex.Show(comic.index(), 0);
    fLocation.Show(comic.Location());
    const int status = comic.CollectionStatus();
    // The combo has no row for "undefined", so a row is the status less one: status 3 selects row
    // 2, and Write turns row 2 back into 3. A status outside the range selects nothing (-1).
    mShownStatusIndex = status >= csNotInCollection && status <= csSold ? status - 1 : -1;
    cbCollectionStatus->setCurrentIndex(mShownStatusIndex);
    TComicSection* main = comic.MainComicSection();
    mStoredRating = main ? main->MyRating() : 0;
    frRating->SetRating(0);
    // A stored rating outside the range is shown at the nearest limit; mStoredRating keeps the
    // real value for Write.
    frRating->SetRating(std::clamp(mStoredRating, kRatingMinimum, kRatingMaximum));
    // Read back from the control instead of reusing the clamped number, so that any adjustment the
    // control makes is not mistaken for a change by the user.
    mShownRating = frRating->Rating();
    const TFormatSettings& settings = AppFormatSettings();
    laLastModifiedValue->setText(FormatDateTimeWith(settings.shortDateFormat + QLatin1Char(' ') + settings.longTimeFormat,
                                                    comic.LastModified(), settings));
    laComicIDValue->setText(QString::number(comic.QZComicID()));
}

void TComicGeneralPanel::Write(TComic& comic) const
{
    comic.SetQuantity(fQuantity.Value());
    comic.SetIndex(fIndex.Value());
    // As with the owner, the cast gives null when there is no value or one of another type, and
    // the location is then set to null.
    comic.SetLocation(dynamic_cast<TSortLookupItem*>(fLocation.Value(mAddValues)));
    // Compared with the row Show selected, so a status the combo cannot display survives saving as
    // long as the user picks nothing.
    const int index = cbCollectionStatus->currentIndex();
    // Written only for a chosen status (the combo's rows 0..5).
    if (index != mShownStatusIndex && index >= 0 && index <= 5)
        comic.SetCollectionStatus(static_cast<TCollectionStatus>(index + 1));
    // Compares the bars with what was shown, not with what was stored. A stored value above the
    // maximum is thus written back as it was when the bars are untouched, or have been moved back
    // to where they started.
    if (TComicSection* main = comic.MainComicSection())
        main->SetMyRating(frRating->Rating() != mShownRating ? frRating->Rating() : mStoredRating);
}
