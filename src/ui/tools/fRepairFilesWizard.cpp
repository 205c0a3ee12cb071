/*
 * Finds file references in a collection whose file no longer exists and lets the user point them
 * to a new folder, step by step. Leaving the first step scans the collection into mMatchList; the
 * manual or automatic step then only proposes a new folder for a match, and stored paths change
 * when the user leaves the results step and answers yes. Page, buttons and header follow
 * mCurrentStep, which GoTo sets after the work of the step before is done. The comic variant adds
 * further fields to the type list and to the scan.
 */
#include "ui/tools/fRepairFilesWizard.h"

#include "comic/cComic.h"
#include "comic/cComicSection.h"
#include "model/cData.h"
#include "model/cDataFields.h"
#include "model/cLookupLists.h"
#include "model/cLookupRefLists.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "model/cURLItem.h"
#include "services/FileUtils.h"
#include "services/MessageDialogs.h"
#include "services/TextUtils.h"
#include "services/cVellorPrefs.h"
#include "storage/cBookLookups.h"
#include "storage/cSection.h"
#include "ui/common/cFormPlacement.h"
#include "ui/common/GlobalModuleUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

// Reads the key as Latin-1 but the English text as UTF-8, so only the English text may hold
// characters beyond Latin-1.
QString Text(const char* key, const char* english)
{
    return LangText(QString::fromLatin1(key), QString::fromUtf8(english));
}

// Field ids for getField, which may find no such field in a collection; AddFileMatch and the type
// list both skip a missing one.
constexpr int kItemImagePathField = 1014;
constexpr int kItemTemplateImagePathField = 1015;
// Besides finding the field, this id is compared with RawID to show such rows as "Local file"
// instead of by the field's label.
constexpr int kLinkField = 1010;
// This id and the three after it are used by the comic variant only.
constexpr int kStoryCoverField = 7;
constexpr int kBackdropField = 67;
constexpr int kPreviewArtField = 147;
constexpr int kSeriesBackdropField = 2006;

// Rows compare by the sorted column's text, digit runs as numbers.
class TMatchRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Called by the tree whenever it sorts. A cell may carry a separate sort key under
    // Qt::UserRole, which then wins over the text shown; the Type column uses this.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        // A row that is not in a tree has no sort column, so it compares by the first one.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QString mine = data(column, Qt::UserRole).isValid() ? data(column, Qt::UserRole).toString() : text(column);
        const QString theirs =
            other.data(column, Qt::UserRole).isValid() ? other.data(column, Qt::UserRole).toString() : other.text(column);
        return CompareTextLocale(mine, theirs) < 0;
    }
};

// Makes one wizard page with a bold step title and, unless text is empty, a wrapped hint. The
// page's layout comes back through the reference so that the caller can go on filling it. The page
// is not yet in the stack; the constructor adds it later.
QWidget* Page(const QString& step, const QString& text, QWidget* parent, QVBoxLayout*& layout)
{
    auto* page = new QWidget(parent);
    layout = new QVBoxLayout(page);
    // The bold tag makes the label rich text, so the step text is escaped; a "<" in a translation
    // would otherwise be read as markup.
    auto* title = new QLabel(QStringLiteral("<b>%1</b>").arg(step.toHtmlEscaped()), page);
    layout->addWidget(title);
    if (!text.isEmpty()) {
        auto* label = new QLabel(text, page);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    return page;
}

} // namespace

// Keeps a reference to the root, which must outlive the dialog. The type list and the first step
// are left to showEvent: while this base constructor runs, the comic part of the object does not
// exist yet, so its additions to the list could not be made here.
TfmRepairFilesWizard::TfmRepairFilesWizard(QWidget* owner, TRootItem& root) : QDialog(owner), mRoot(root)
{
    setObjectName(QStringLiteral("fmRepairFilesWizard"));
    setWindowTitle(Text("strRepairFileLinks", "Repair File Links"));
    laHeader = new QLabel(this);
    laHeader->setObjectName(QStringLiteral("laHeader"));
    lvFiles = new QTreeWidget(this);
    lvFiles->setObjectName(QStringLiteral("lvFiles"));
    lvFiles->setRootIsDecorated(false);
    lvFiles->setHeaderLabels({Text("strColItem", "Item"), Text("strColType", "Type"), Text("strColFileName", "File Name"),
                              Text("strColOldFolder", "Old Folder"), Text("strColNewFolder", "New Folder")});
    lvFiles->setSortingEnabled(true);
    lvFiles->sortByColumn(0, Qt::AscendingOrder);
    pcWizard = new QStackedWidget(this);
    pcWizard->setObjectName(QStringLiteral("pcWizard"));

    // One variable serves all pages in turn. Each Page call points it at the new page's layout, so
    // the widgets of a page must be added before the next call.
    QVBoxLayout* layout = nullptr;
    QWidget* tsChooseType = Page(Text("strStep1", "Step 1"),
                                 Text("strChooseType", "Choose the kind of files you would like to repair:"), pcWizard,
                                 layout);
    cbChooseType = new QComboBox(tsChooseType);
    cbChooseType->setObjectName(QStringLiteral("cbChooseType"));
    layout->addWidget(cbChooseType);
    layout->addStretch(1);

    QWidget* tsChooseAction = Page(Text("strStep2", "Step 2"),
                                   Text("strChooseAction", "Choose how you would like to update your file links:"),
                                   pcWizard, layout);
    rbAutomatic = new QRadioButton(Text("strAutomatic", "Automatic"), tsChooseAction);
    rbAutomatic->setObjectName(QStringLiteral("rbAutomatic"));
    rbManual = new QRadioButton(Text("strManual", "Manual"), tsChooseAction);
    rbManual->setObjectName(QStringLiteral("rbManual"));
    layout->addWidget(rbAutomatic);
    layout->addWidget(new QLabel(Text("strAutomaticHint", "Select a base folder and let the program find the missing "
                                                          "files automatically"),
                                 tsChooseAction));
    layout->addWidget(rbManual);
    layout->addWidget(new QLabel(Text("strManualHint", "Use a find and replace action to manually fix your file paths"),
                                 tsChooseAction));
    layout->addStretch(1);
    // One choice must be checked from the start, because btNextClick takes anything but automatic
    // as manual.
    rbAutomatic->setChecked(true);

    QWidget* tsManual = Page(Text("strStep3Manual", "Step 3 - Manual"), QString(), pcWizard, layout);
    layout->addWidget(new QLabel(Text("strReplacePart", "Update this part of the file paths:"), tsManual));
    edPathToReplace = new QLineEdit(tsManual);
    edPathToReplace->setObjectName(QStringLiteral("edPathToReplace"));
    layout->addWidget(edPathToReplace);
    layout->addWidget(new QLabel(Text("strReplaceWith", "with:"), tsManual));
    auto* replaceRow = new QHBoxLayout;
    edReplacePathWith = new QLineEdit(tsManual);
    edReplacePathWith->setObjectName(QStringLiteral("edReplacePathWith"));
    btBrowsePathReplaceBy = new QPushButton(Text("strBrowse", "Browse"), tsManual);
    btBrowsePathReplaceBy->setObjectName(QStringLiteral("btBrowsePathReplaceBy"));
    replaceRow->addWidget(edReplacePathWith, 1);
    replaceRow->addWidget(btBrowsePathReplaceBy);
    layout->addLayout(replaceRow);
    layout->addStretch(1);

    QWidget* tsAutomatic = Page(Text("strStep3Automatic", "Step 3 - Automatic"), QString(), pcWizard, layout);
    layout->addWidget(new QLabel(Text("strChooseFolder", "Choose folder where to find files:"), tsAutomatic));
    auto* folderRow = new QHBoxLayout;
    edAutomaticFolder = new QLineEdit(tsAutomatic);
    edAutomaticFolder->setObjectName(QStringLiteral("edAutomaticFolder"));
    // Read-only so that the folder comes in through SetAutomaticFolder alone, which keeps the
    // field and mAutomaticFolder equal.
    edAutomaticFolder->setReadOnly(true);
    btBrowseAutoFolder = new QPushButton(Text("strBrowse", "Browse"), tsAutomatic);
    btBrowseAutoFolder->setObjectName(QStringLiteral("btBrowseAutoFolder"));
    folderRow->addWidget(edAutomaticFolder, 1);
    folderRow->addWidget(btBrowseAutoFolder);
    layout->addLayout(folderRow);
    ckIncludeFolders = new QCheckBox(Text("strIncludeSubfolders", "Include subfolders"), tsAutomatic);
    ckIncludeFolders->setObjectName(QStringLiteral("ckIncludeFolders"));
    ckIncludeFolders->setChecked(true);
    layout->addWidget(ckIncludeFolders);
    layout->addStretch(1);

    QWidget* tsResult = Page(Text("strStep4", "Step 4"),
                             Text("strResultHint", "You can see the resulting file paths above. Click \"Update File "
                                                   "Links\" to use these new file paths."),
                             pcWizard, layout);
    layout->addStretch(1);
    QWidget* tsFinished = Page(Text("strStep5", "Step 5"), QString(), pcWizard, layout);
    laFinished = new QLabel(tsFinished);
    laFinished->setObjectName(QStringLiteral("laFinished"));
    layout->addWidget(laFinished);
    layout->addStretch(1);
    // The order here must follow the numbers of TRepairFilesStep, since GoTo uses the step as the
    // page index. A page added or moved without the enum would show the wrong page for a step.
    for (QWidget* page : {tsChooseType, tsChooseAction, tsManual, tsAutomatic, tsResult, tsFinished})
        pcWizard->addWidget(page);

    btCancel = new QPushButton(Text("strCancel", "Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btPrevious = new QPushButton(Text("strPreviousStep", "Previous Step"), this);
    btPrevious->setObjectName(QStringLiteral("btPrevious"));
    btNext = new QPushButton(Text("strNextStep", "Next Step"), this);
    btNext->setObjectName(QStringLiteral("btNext"));
    btNext->setDefault(true);
    btHelp = new QPushButton(Text("strHelp", "Help"), this);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    ConnectHelp(this, btHelp, QStringLiteral("Update_Image_Links"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btCancel);
    buttons->addWidget(btHelp);
    buttons->addStretch(1);
    buttons->addWidget(btPrevious);
    buttons->addWidget(btNext);
    auto* main = new QVBoxLayout(this);
    main->addWidget(laHeader);
    main->addWidget(lvFiles, 1);
    main->addWidget(pcWizard);
    main->addLayout(buttons);
    resize(860, 600);

    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btNext, &QPushButton::clicked, this, [this] { btNextClick(); });
    connect(btPrevious, &QPushButton::clicked, this, [this] { btPreviousClick(); });
    // textChanged comes for typing and for setText alike, so a browsed folder also reaches
    // mManualDestString and enables Next without further code.
    connect(edReplacePathWith, &QLineEdit::textChanged, this, [this](const QString& text) {
        mManualDestString = text;
        UpdateButtons();
    });
    connect(btBrowseAutoFolder, &QPushButton::clicked, this, [this] {
        const QString folder = ChooseFolder(Text("strBrowseAutoFolder", "Choose the folder to search"), mAutomaticFolder);
        // A cancelled folder dialog returns an empty text; the folder chosen before then stays.
        if (!folder.isEmpty())
            SetAutomaticFolder(folder);
    });
    connect(btBrowsePathReplaceBy, &QPushButton::clicked, this, [this] {
        QString folder = ChooseFolder(Text("strBrowseReplaceFolder", "Choose the new folder"), mManualDestString);
        if (folder.isEmpty())
            return;
        // UpdateLinks joins folder and file name without a separator, so one is added when
        // missing: "D:/Covers" becomes "D:/Covers/", while "D:/" stays. The return above makes
        // sure that back() has a character to read.
        if (!IsPathDelimiter(folder.back()))
            folder += QLatin1Char('/');
        edReplacePathWith->setText(folder);
    });
}

TfmRepairFilesWizard::~TfmRepairFilesWizard() = default;

// Field, member and Next button change together. The folder is not checked for existence; a text
// that is not empty is enough to enable Next on the automatic page.
void TfmRepairFilesWizard::SetAutomaticFolder(const QString& folder)
{
    mAutomaticFolder = folder;
    edAutomaticFolder->setText(folder);
    UpdateButtons();
}

QString TfmRepairFilesWizard::ChooseFolder(const QString& title, const QString& start)
{
    return QFileDialog::getExistingDirectory(this, title, start);
}

void TfmRepairFilesWizard::showEvent(QShowEvent* event)
{
    // Show events come again when the dialog is hidden and shown or restored from minimised.
    // Without this test each of them would rebuild the type list and throw the user back to the
    // first step.
    if (!mShown) {
        mShown = true;
        TFormPlacement::RestorePlacement(this, objectName());
        FillFileTypeCombo();
        GoTo(rfChooseType);
    }
    QDialog::showEvent(event);
}

// Accepting, rejecting and closing the window all end here, so the placement is saved whichever
// way the dialog ends. It is stored under the same object name that showEvent restores from.
void TfmRepairFilesWizard::done(int result)
{
    TFormPlacement::SavePlacement(this, objectName());
    QDialog::done(result);
}

// A given text replaces the field's label in the list. An entry may also have a text and no field;
// FieldWanted then compares by that text. With neither there is nothing to show.
void TfmRepairFilesWizard::AddComboField(TDataField* field, const QString& text)
{
    if (!field && text.isEmpty())
        return;
    // The entry holds a bare pointer and does not own the field, which must stay alive as long as
    // the list is in use.
    cbChooseType->addItem(text.isEmpty() ? field->Label_() : text, QVariant::fromValue(static_cast<void*>(field)));
}

void TfmRepairFilesWizard::FillFileTypeCombo()
{
    cbChooseType->clear();
    // This entry must stay first, because FieldWanted takes index 0 as no filter. Its field is
    // null.
    cbChooseType->addItem(Text("strAllTypes", "All types"), QVariant::fromValue(static_cast<void*>(nullptr)));
    if (TDataField* front = mRoot.getFrontCoverField())
        AddComboField(front);
    if (TDataField* back = mRoot.getBackCoverField())
        AddComboField(back);
    if (TMetaInfo* meta = mRoot.MetaInfo())
        for (int id : {kItemImagePathField, kItemTemplateImagePathField})
            if (TDataField* field = meta->FieldList().getField(id))
                AddComboField(field);
    cbChooseType->setCurrentIndex(0);
}

// Compares labels, not ids, so different fields with the same label pass together when one of them
// is chosen.
bool TfmRepairFilesWizard::FieldWanted(TDataField* field) const
{
    const int index = cbChooseType->currentIndex();
    // Covers "All types" at 0 and also -1, which a combo box without entries reports.
    if (index <= 0)
        return true;
    auto* chosen = static_cast<TDataField*>(cbChooseType->itemData(index).value<void*>());
    // The field's own label is used rather than the text shown, because the comic link entry reads
    // "Local file" while its field may have another label.
    const QString name = chosen ? chosen->Label_() : cbChooseType->itemText(index);
    return field->Label_().compare(name, Qt::CaseInsensitive) == 0;
}

// Names the item that holds the reference, which for a link or a section is not the owner passed
// to AddFileMatch.
QString TfmRepairFilesWizard::GetFileOwnerName(TFileMatch* match)
{
    return match && match->DataItem() ? match->DataItem()->DisplayString() : QString();
}

// Adds a match when the reference of this field is not empty, is no web address and its file can't
// be found. owner is the item to be marked as changed later, for references kept in a part of a
// larger item.
void TfmRepairFilesWizard::AddFileMatch(TDataItem* item, TDataField* field, TDataItem* owner)
{
    // Callers pass the results of getField and getItem unchecked and rely on this test for null.
    // The filter comes before the path is read, so fields the user did not choose cost no disk
    // check.
    if (!item || !field || !FieldWanted(field))
        return;
    const QString path = item->getValueAsString(field, true);
    // A web address is never a missing file.
    if (path.isEmpty() || path.contains(QStringLiteral("http://"), Qt::CaseInsensitive) ||
        path.contains(QStringLiteral("https://"), Qt::CaseInsensitive) || SafeFileExists(path))
        return;
    auto match = std::make_unique<TFileMatch>(item, field, path, owner);
    // A first guess without any search: if "C:/Old/a.jpg" is missing and the base folder "D:/Img/"
    // holds a.jpg, the match starts with "D:/Img/" as its new folder. The two are joined as they
    // stand, so the guess depends on a separator at the end of the setting.
    const QString base = Prefs ? Prefs->ImageBaseFolder() : QString();
    if (!base.isEmpty() && SafeFileExists(base + match->Filename()))
        match->SetNewFolder(base);
    match->SetDescription(GetFileOwnerName(match.get()));
    mMatchList.push_back(std::move(match));
}

// The same four fields are tried on collection items and on pick-list items. Where an item has no
// value for one, the path is empty and AddFileMatch drops it.
void TfmRepairFilesWizard::AddItemFiles(TDataItem* item)
{
    AddFileMatch(item, mRoot.getFrontCoverField());
    AddFileMatch(item, mRoot.getBackCoverField());
    if (TMetaInfo* meta = mRoot.MetaInfo()) {
        AddFileMatch(item, meta->FieldList().getField(kItemImagePathField));
        AddFileMatch(item, meta->FieldList().getField(kItemTemplateImagePathField));
    }
}

void TfmRepairFilesWizard::CollectMissingFiles()
{
    // Marks the list as not ready until the scan is through; RefreshList shows no rows in that
    // state.
    mListValid = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Each pass through the first step starts afresh, so new folders proposed in an earlier round
    // are lost.
    mMatchList.clear();
    if (TDataList* items = mRoot.ItemList())
        for (TDataItem* item : *items)
            AddItemFiles(item);
    if (TMetaInfo* meta = mRoot.MetaInfo()) {
        TLookupListInfoList& infos = meta->LookupListInfoList();
        for (int i = 0; i < infos.Count(); ++i)
            if (TLookupList* list = infos.getItem(i) ? infos.getItem(i)->List() : nullptr)
                for (int j = 0; j < list->Count(); ++j)
                    AddItemFiles(list->getItem(j));
    }
    // Recorded after the scan so that RefreshList can tell a scan without findings, which gets a
    // message row, from no scan at all.
    mNoMatches = mMatchList.empty();
    QApplication::restoreOverrideCursor();
    mListValid = true;
    RefreshList();
}

// A link row is named after what it refers to, not after its field. A match without a field gives
// an empty text.
QString TfmRepairFilesWizard::TypeText(const TFileMatch& match) const
{
    if (match.Field() && match.Field()->RawID() == kLinkField)
        return Text("strLocalFile", "Local file");
    return match.Field() ? match.Field()->Label_() : QString();
}

void TfmRepairFilesWizard::RefreshList()
{
    // With sorting on, the tree would move rows about while their cells are being set. Turning it
    // on again at the end sorts once, by the column that is then chosen.
    lvFiles->setSortingEnabled(false);
    lvFiles->clear();
    if (mListValid) {
        if (mNoMatches) {
            auto* row = new TMatchRow(lvFiles);
            row->setText(1, Text("strNoFilesMissing", "No missing files were found."));
        }
        // Rows copy the texts of a match, so a change to mMatchList shows only after another call
        // of this method.
        for (const auto& match : mMatchList) {
            auto* row = new TMatchRow(lvFiles);
            row->setText(0, match->Description());
            row->setText(1, TypeText(*match));
            // A fixed key for link rows keeps their place in the sort order the same in every
            // language; other rows sort by the type text they show.
            row->setData(1, Qt::UserRole,
                         match->Field() && match->Field()->RawID() == kLinkField ? QStringLiteral("local")
                                                                                 : TypeText(*match));
            row->setText(2, match->Filename());
            row->setText(3, match->OldFolder());
            // A tied match that still has no new folder says so in the folder column; once it has
            // a folder, that is shown as for other rows.
            row->setText(4, match->Tied() && match->NewFolder().isEmpty()
                                ? Text("strMatchTied", "(several files fit equally well; left unchanged)")
                                : match->NewFolder());
            if (match->Tied() && match->NewFolder().isEmpty())
                row->setIcon(0, style()->standardIcon(QStyle::SP_MessageBoxWarning));
            // Can't clash with the warning icon: UpdateLinks skips matches without a new folder,
            // and the warning is for those only.
            if (match->Updated())
                row->setIcon(0, style()->standardIcon(QStyle::SP_DialogApplyButton));
        }
    }
    lvFiles->setSortingEnabled(true);
}

// Only switches the view. The work of leaving a step is done by btNextClick beforehand, since
// UpdateButtons judges the new step by mMatchList and the chosen folders.
void TfmRepairFilesWizard::GoTo(TRepairFilesStep step)
{
    mCurrentStep = step;
    pcWizard->setCurrentIndex(static_cast<int>(step));
    UpdateButtons();
}

void TfmRepairFilesWizard::UpdateButtons()
{
    // On the last page the user has already answered about the update, so Cancel and Previous no
    // longer apply and Next serves as Close.
    btCancel->setEnabled(mCurrentStep != rfFinished);
    btPrevious->setEnabled(mCurrentStep != rfChooseType && mCurrentStep != rfFinished);
    btPrevious->setVisible(mCurrentStep != rfFinished);
    btNext->setText(mCurrentStep == rfResults    ? Text("strUpdateFilePaths", "Update File Links")
                    : mCurrentStep == rfFinished ? Text("strClose", "Close")
                                                 : Text("strNextStep", "Next Step"));
    // Steps not named here can always go on. The second needs at least one missing file, the
    // manual one a replacement text and the automatic one a folder. An empty text to replace does
    // not disable Next; btNextClick then skips the replacement.
    bool enabled = true;
    if (mCurrentStep == rfChooseAction)
        enabled = !mMatchList.empty();
    else if (mCurrentStep == rfManual)
        enabled = !mManualDestString.isEmpty();
    else if (mCurrentStep == rfAutomatic)
        enabled = !mAutomaticFolder.isEmpty();
    btNext->setEnabled(enabled);
    // From the second step on, the header names the chosen type, whose list is then no longer in
    // view.
    laHeader->setText(mCurrentStep == rfChooseType
                          ? Text("strMissingFiles", "Missing files")
                          : FormatMessageTemplate(Text("strMissingFilesForType", "Missing files: %s"),
                                                  {cbChooseType->currentText()}));
}

// Writes the proposed folders into the collection after asking. The matches stay in the list, so
// the table can show which ones were updated.
void TfmRepairFilesWizard::UpdateLinks()
{
    // Counted first, because the question names the number: 10 missing files of which 7 have a new
    // folder ask for 7.
    int withFolder = 0;
    for (const auto& match : mMatchList)
        if (!match->NewFolder().isEmpty())
            ++withFolder;
    // Any answer but yes leaves the collection as it was; the caller still moves on to the last
    // page, where this text is shown.
    if (AskYesNo(FillNumbers(Text("strUpdateNrFilePaths", "Update %d file links?"), {withFolder})) != mrYes) {
        laFinished->setText(Text("strNothingUpdated", "No file links were changed."));
        return;
    }
    mUpdatedCount = 0;
    // Rewriting a reference marks nothing by itself; only the owners whose
    // reference really changed are marked, so they are saved and synced and
    // nothing else is. A case-sensitive replacement that found nothing to
    // replace leaves the old folder, which is no change.
    std::vector<TDataItem*> changed;
    for (auto& match : mMatchList) {
        if (match->NewFolder().isEmpty())
            continue;
        TDataItem* item = match->DataItem();
        // The stored text is read before and after the rewrite, since comparing the two is what
        // tells whether the owner changed.
        const QString before = item->getValueAsString(match->Field(), true);
        item->updateFileref(match->Field(), match->NewFolder() + match->Filename());
        // The search in changed lists an owner once: a comic with three rewritten links is marked
        // one time. A match without an owner marks nothing here.
        TDataItem* owner = match->Owner();
        if (owner && item->getValueAsString(match->Field(), true) != before &&
            std::find(changed.begin(), changed.end(), owner) == changed.end())
            changed.push_back(owner);
        match->SetUpdated(true);
        // Counts the matches processed, so the number reported equals the one in the question.
        ++mUpdatedCount;
    }
    // Runs after the rewriting is complete, so an owner is marked when its links already hold
    // their new paths.
    for (TDataItem* owner : changed)
        owner->MarkDirtyAndModify();
    const QString done = FillNumbers(Text("strNrFilesUpdated", "%d file links were updated."), {mUpdatedCount});
    laFinished->setText(done);
    ShowInfoMessage(done);
    // Rebuilds the rows so that updated matches get their check icon.
    RefreshList();
}

// Does the work of the current step and then moves on. The order matters: GoTo sets the buttons
// from data which that work has just filled.
void TfmRepairFilesWizard::btNextClick()
{
    switch (mCurrentStep) {
    case rfChooseType:
        CollectMissingFiles();
        GoTo(rfChooseAction);
        break;
    case rfChooseAction:
        // Backs up the disabled button: with no match there is nothing for either method to
        // repair.
        if (mMatchList.empty())
            break;
        if (rbAutomatic->isChecked())
            GoTo(rfAutomatic);
        else {
            // Suggests the folder part the matches have in common. It is worked out anew each time
            // the manual step is entered from here, so an edit made to this field earlier is
            // overwritten, while the replacement text is kept.
            mManualSourceString = CommonFolder(mMatchList);
            edPathToReplace->setText(mManualSourceString);
            GoTo(rfManual);
        }
        break;
    case rfManual:
        // Typing in this field updates no member, so its text is picked up here before use.
        mManualSourceString = edPathToReplace->text();
        mManualDestString = edReplacePathWith->text();
        // With either text empty nothing is replaced, and the results page shows the proposals as
        // they already were.
        if (!mManualSourceString.isEmpty() && !mManualDestString.isEmpty()) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            ReplaceFolders(mMatchList, mManualSourceString, mManualDestString);
            RefreshList();
            QApplication::restoreOverrideCursor();
        }
        GoTo(rfResults);
        break;
    case rfAutomatic:
        if (!mAutomaticFolder.isEmpty()) {
            TRepairFileProcess process(this);
            // The findings go into mMatchList, which is why the search object can be a local that
            // ends with this block.
            process.FindFileMatchesInFolder(mAutomaticFolder, mMatchList, ckIncludeFolders->isChecked());
            RefreshList();
        }
        GoTo(rfResults);
        break;
    case rfResults:
        // The last page follows whether the user agreed or not. There is no way back from it, so
        // one run of the dialog updates links at most once.
        UpdateLinks();
        GoTo(rfFinished);
        break;
    case rfFinished:
        accept();
        break;
    }
}

// Going back undoes nothing in mMatchList: proposals stay until another replacement or search
// changes them, or the first step scans again.
void TfmRepairFilesWizard::btPreviousClick()
{
    switch (mCurrentStep) {
    case rfChooseAction:
        GoTo(rfChooseType);
        break;
    case rfManual:
    case rfAutomatic:
        GoTo(rfChooseAction);
        break;
    case rfResults:
        // The radio buttons are on an earlier page and can't have changed since, so they still
        // tell which way the user came.
        GoTo(rbAutomatic->isChecked() ? rfAutomatic : rfManual);
        break;
    // The first and the last step have no way back; their button is disabled or hidden.
    default:
        break;
    }
}

// --- Comics ---

TfmRepairFilesWizardComic::TfmRepairFilesWizardComic(QWidget* owner, TRootItem& root)
    : TfmRepairFilesWizard(owner, root)
{
    setWindowTitle(Text("strUpdateFileLinks", "Update File Links"));
}

void TfmRepairFilesWizardComic::FillFileTypeCombo()
{
    // The base fills the list first, as it clears the list and puts "All types" at index 0; the
    // comic entries must come after that.
    TfmRepairFilesWizard::FillFileTypeCombo();
    TMetaInfo* meta = mRoot.MetaInfo();
    if (!meta)
        return;
    // Shown as "Local file", the same name TypeText gives to these rows in the table.
    if (TDataField* link = meta->FieldList().getField(kLinkField))
        AddComboField(link, Text("strLocalFile", "Local file"));
    for (int id : {kBackdropField, kPreviewArtField})
        if (TDataField* field = meta->FieldList().getField(id))
            AddComboField(field);
}

void TfmRepairFilesWizardComic::AddItemFiles(TDataItem* item)
{
    // The base call handles the fields shared by every item. The scan also passes pick-list items
    // through here, and those end at the comic test below.
    TfmRepairFilesWizard::AddItemFiles(item);
    auto* comic = dynamic_cast<TComic*>(item);
    TMetaInfo* meta = mRoot.MetaInfo();
    if (!comic || !meta)
        return;
    const TDataFieldList& fields = meta->FieldList();
    // Entries of the kURLTypeURL kind are left out. A link is an item of its own inside the comic,
    // so the comic is passed as owner and is the one marked when the link changes.
    if (TTypedURLList* links = comic->GetLinks())
        for (TDataItem* entry : *links)
            if (auto* link = dynamic_cast<TTypedURLItem*>(entry); link && link->URLType() != kURLTypeURL)
                AddFileMatch(link, fields.getField(kLinkField), comic);
    // Sections are treated like links: the reference is in the section, the comic is its owner.
    if (TSectionList* sections = comic->SectionList())
        for (int i = 0; i < sections->Count(); ++i)
            AddFileMatch(sections->getItem(i), fields.getField(kStoryCoverField), comic);
    AddFileMatch(comic, fields.getField(kPreviewArtField));
    AddFileMatch(comic, fields.getField(kBackdropField));
    // The series is reached through the main section, and either may be missing. The reference
    // belongs to the series itself, so the comic is not passed as owner.
    TComicSection* main = comic->MainComicSection();
    if (main && main->Series())
        AddFileMatch(main->Series(), fields.getField(kSeriesBackdropField));
}

bool TfmRepairFilesWizardComic::OpenForm(QWidget* owner, TRootItem& root)
{
    // The dialog is a local, so its list of matches is gone on return and the root only needs to
    // live for the length of this call.
    TfmRepairFilesWizardComic form(owner, root);
    return form.exec() != 4;
}
