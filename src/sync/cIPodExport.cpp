/*
 * Writes the comics of a list as small text notes into a target folder, grouped by one field.
 * DoExport frames the run and shows errors; Export builds and sorts the groups, has PrepareTarget
 * empty the folder, then writes each group either as list notes or as a subfolder with one note
 * per comic. All notes go through SaveNote. The comic class supplies the list line, the title and
 * the default detail page, and the part names of a split list are cut from those lines.
 */
#include "sync/cIPodExport.h"

#include "model/cCryptStream.h"
#include "model/cData.h"
#include "model/cDataFields.h"
#include "model/cFieldRefs.h"
#include "model/cLookupItems.h"
#include "model/cRootItem.h"
#include "services/FileUtils.h"
#include "services/MessageDialogs.h"
#include "services/TextUtils.h"
#include "services/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <map>

namespace {

QString Text(const char* key, const char* english)
{
    return LangText(QString::fromLatin1(key), QString::fromLatin1(english));
}

// The label of a list line in a part's name: its first three characters,
// or with status letters the four from the fourth on.
QString LineLabel(const QString& line, bool showCS)
{
    // Depends on the layout made by GetItemListDescriptor. "  7 Saga" gives "  7"; "[V]   7 Saga"
    // gives "   7", the blank after the bracket included.
    return showCS ? line.mid(3, 4) : line.left(3);
}

} // namespace

TIPodProcess::TIPodProcess(QObject* ownerForm)
    : TProcess(ownerForm)
{
}

TIPodProcess::~TIPodProcess() = default;

bool TIPodProcess::Init()
{
    SetCaption(Text("iPod_1", "Export to iPod Notes"));
    SetMessage(QString());
    SetMessageSub(QString());
    SetSubBarVisible(true);
    return true;
}

QString TIPodProcess::TitleLine(const QString& title)
{
    return QStringLiteral("<TITLE>") + title + QStringLiteral("</TITLE>");
}

// Any other status gives an empty text, and the list line then gets no bracket.
QString TIPodProcess::StatusLetter(int status)
{
    switch (status) {
    case csNotInCollection: return QStringLiteral("X");
    case csWanted: return QStringLiteral("W");
    case csInCollection: return QStringLiteral("V");
    case csForSale: return QStringLiteral("$");
    case csOnOrder: return QStringLiteral("O");
    default: return QString();
    }
}

// QSaveFile replaces the target only on commit, so a failed write leaves no half-written note.
// Every line, the last included, ends in two characters, which WriteListNotes counts as well.
void TIPodProcess::SaveNote(const QStringList& lines, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EAppError(QStringLiteral("Cannot create %1: %2").arg(path, file.errorString()));
    for (const QString& line : lines)
        file.write(EncodeAnsi(line) + "\r\n");
    if (!file.commit())
        throw EAppError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

// An error thrown by Export is shown and the run still reaches ExitProcess, so InitProcess is
// always matched. Notes written before the error stay in the folder.
void TIPodProcess::DoExport()
{
    if (!Init()) {
        AbortProcess();
        return;
    }
    InitProcess();
    try {
        Export();
    } catch (const std::exception& error) {
        ShowInfoMessage(QString::fromUtf8(error.what()));
    }
    ExitProcess();
}

// Returns false only when the user declines; a folder that cannot be created throws and ends in
// DoExport's message. A new folder is made without a question.
bool TIPodProcess::PrepareTarget()
{
    if (SafeDirectoryExists(mTargetFolder)) {
        // Any answer but yes counts as no, and nothing has been deleted by then.
        if (AskYesNo(FillPlaces(Text("iPod_4", "This will replace the existing %s list on your iPod. Do you want to continue?"),
                                {QStringLiteral("Inkvault")}))
            != mrYes) {
            AbortProcess();
            return false;
        }
        SetMessage(Text("iPod_5", "Clearing destination folder..."));
        DeleteFolderContents(mTargetFolder);
        // Emptied folders of detail notes go too.
        const QStringList folders = QDir(mTargetFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // Removes each subfolder with whatever it holds, so the target must be a folder kept for
        // this export alone.
        for (const QString& folder : folders)
            QDir(QDir(mTargetFolder).filePath(folder)).removeRecursively();
    } else if (!QDir().mkpath(mTargetFolder)) {
        throw EAppError(QStringLiteral("Cannot create %1").arg(mTargetFolder));
    }
    return true;
}

void TIPodProcess::Export()
{
    TRootItem* root = CurrentRoot();
    if (!root || !mItemList)
        return;
    TDataField* groupField = root->MetaInfo()->FieldList().getField(mGroupFieldID);
    TDataField* sortField = root->MetaInfo()->FieldList().getField(mSortFieldID);
    if (!groupField)
        return;
    // One pass over the comics puts each into its group.
    std::map<TLookupItem*, std::vector<TDataItem*>> groups;
    // Items without a lookup value for the group field are left out of the export.
    for (int i = 0; i < mItemList->Count(); ++i)
        if (TDataItem* item = mItemList->getItem(i))
            if (TLookupItem* value = item->getValueAsLookupItem(groupField, true))
                groups[value].push_back(item);
    if (groups.empty())
        return;
    std::vector<TLookupItem*> order;
    for (const auto& [value, items] : groups)
        order.push_back(value);
    // The map is ordered by pointer, which means nothing to a reader, so the groups are sorted by
    // name. Direction 1 ascends, any other value descends; both comparisons are strict, as the
    // sort requires.
    std::stable_sort(order.begin(), order.end(), [this](TLookupItem* a, TLookupItem* b) {
        const int compared = CompareTextLocale(a->DisplayString(), b->DisplayString());
        return mSortDirection == 1 ? compared < 0 : compared > 0;
    });
    // Comes after all the checks, so an export with nothing to write never empties the existing
    // folder.
    if (!PrepareTarget())
        return;
    SetMessage(Text("iPod_2", "Exporting folders..."));
    SetMaxValue(int(order.size()) - 1);
    for (size_t index = 0; index < order.size() && !Stopped(); ++index) {
        UpdateProgressBar(int(index));
        TLookupItem* value = order[index];
        if (value->Id() == -2)
            continue; // the placeholder of comics without a value
        std::vector<TDataItem*>& items = groups[value];
        // The sort field is optional: without it, and among equal values, the comics keep the
        // order of the item list.
        if (sortField)
            std::stable_sort(items.begin(), items.end(), [sortField](TDataItem* a, TDataItem* b) {
                return a->getValueAsFloat(sortField) < b->getValueAsFloat(sortField);
            });
        const QString display = value->DisplayString();
        SetMessageSub(FillPlaces(Text("iPod_3", "Exporting item list for %s ..."), {display}));
        const QString name = SafeFileName(display);
        const QString path = QDir(mTargetFolder).filePath(name);
        if (!mDoDetails) {
            WriteListNotes(items, display, path);
            continue;
        }
        QDir().mkpath(path);
        SetMaxValueSub(int(items.size()) - 1);
        for (size_t i = 0; i < items.size() && !Stopped(); ++i) {
            UpdateProgressBarSub(int(i));
            // The note is named by the item's id, so comics with the same title do not overwrite
            // each other.
            const QString note = QDir(path).filePath(QString::number(items[i]->Id()));
            if (mDoCustomFields)
                WriteCustomDetailPage(items[i], note);
            else
                ExportDefaultDetailPage(items[i], note);
        }
    }
}

// Splits a list over several notes when it passes kMaxNoteChars and returns the paths written. The
// count covers the title line and two characters per line end: the title "Drama" makes a line of
// 20 characters and starts the count at 22.
QStringList TIPodProcess::WriteListNotes(const std::vector<TDataItem*>& items, const QString& title,
                                         const QString& path)
{
    std::vector<QStringList> parts(1);
    parts[0] << TitleLine(title);
    int length = int(parts[0].first().size()) + 2;
    for (TDataItem* item : items) {
        const QString line = GetItemListDescriptor(item);
        if (length + line.size() + 2 > kMaxNoteChars) {
            parts.emplace_back();
            // Later parts carry no title line, so their count starts at 0.
            length = 0;
        }
        parts.back() << line;
        length += int(line.size()) + 2;
    }
    QStringList written;
    if (parts.size() == 1) {
        // A list that fits keeps the plain group name, without a range.
        SaveNote(parts[0], path);
        written << path;
        return written;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        const QStringList& lines = parts[i];
        // The first part's first line is the title: its labels are the comics'.
        const QString first = lines.value(i == 0 && lines.size() > 1 ? 1 : 0);
        // Names the part by its first and last comic: a part from issue 1 to issue 57 gets " (  1-
        // 57)" when no status letters are shown.
        const QString suffix = QStringLiteral(" (") + LineLabel(first, mShowCS) + QLatin1Char('-')
                               + LineLabel(lines.last(), mShowCS) + QLatin1Char(')');
        // The label goes into the name too: the whole name must still be one safe file name.
        const QFileInfo base(path);
        const QString name = base.dir().filePath(SafeFileName(base.fileName(), suffix));
        SaveNote(lines, name);
        written << name;
    }
    return written;
}

void TIPodProcess::WriteCustomDetailPage(TDataItem* item, const QString& path)
{
    QStringList lines;
    lines << TitleLine(GetItemTitle(item));
    // Without a field list the loop does not run, and the page holds the title and the default
    // content only.
    for (int i = 0; mExportFields && i < mExportFields->Count(); ++i) {
        TDataFieldRef* ref = mExportFields->getItem(i);
        TDataField* field = ref ? ref->Field() : nullptr;
        if (!field)
            continue;
        const QString value = item->getValueAsString(field, true);
        // Fields without a value get no line, unlike on the default page.
        if (!value.isEmpty())
            lines << QStringLiteral("%1: %2").arg(field->CaptionName(), value);
    }
    AddDefaultDetailPageContent(item, lines);
    SaveNote(lines, path);
}

// --- Comics ---

QString TComicIPodProcess::GetItemListDescriptor(TDataItem* item)
{
    const int issueNumber = item->getValueAsIntegerByID(38);
    // Pads to three characters so that the numbers line up and LineLabel can cut a fixed width: 7
    // gets two blanks, 42 one, 100 none. The padding follows the number in field 38, the printed
    // text comes from field 112.
    const QString pad = issueNumber < 10 ? QStringLiteral("  ") : issueNumber < 100 ? QStringLiteral(" ") : QString();
    const QString issue = item->getValueAsStringByID(112, true);
    QString text = QStringLiteral("%1%2 %3").arg(pad, issue, item->getValueAsStringByID(3, true));
    const QString letter = StatusLetter(item->CollectionStatus());
    if (mShowCS && !letter.isEmpty())
        text = QStringLiteral("[%1] %2").arg(letter, text);
    return text;
}

QString TComicIPodProcess::GetItemTitle(TDataItem* item)
{
    return GetItemListDescriptor(item);
}

void TComicIPodProcess::ExportDefaultDetailPage(TDataItem* item, const QString& outputFilename)
{
    QStringList lines;
    lines << TitleLine(GetItemListDescriptor(item));
    lines << QStringLiteral("%1 #%2").arg(item->getValueAsStringByID(10, true), item->getValueAsStringByID(112, true));
    TRootItem* root = CurrentRoot();
    // The four lines are written in this order even when a field is missing, which then gives just
    // ": ".
    for (const int fieldID : {3, 39, 13, 6}) {
        TDataField* field = root ? root->MetaInfo()->FieldList().getField(fieldID) : nullptr;
        lines << QStringLiteral("%1: %2").arg(field ? field->CaptionName() : QString(),
                                               field ? item->getValueAsString(field, true) : QString());
    }
    SaveNote(lines, outputFilename);
}
