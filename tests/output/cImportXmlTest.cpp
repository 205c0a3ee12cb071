// The XML import: new, equal and differing comics by their online hash, the
// indices of new ones, and damaged files that change nothing.
#include "output/cImportXml.h"

#include "ComicGenerator.h"
#include "model/cLoans.h"
#include "platform/xml/XmlDocument.h"

#include "model/cRootItem.h"
#include "output/OutputFixtures.h"
#include "output/cXmlProcess.h"
#include "services/MessageDialogs.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

struct TMessages {
    QStringList infos;
    TMessages() { SetInfoMessageHandler([this](const QString& text) { infos << text; }); }
    ~TMessages() { SetInfoMessageHandler(nullptr); }
};

// Comics as a collection holds them: each with a collection status (a comic
// without one reads back with the default status).
QString Export(TOutputCollection& collection, const QString& path)
{
    for (TDataItem* item : *collection.root.ItemList())
        if (item->CollectionStatus() == csUndefined)
            item->SetCollectionStatus(csInCollection);
    TXmlProcess process(nullptr, &collection.root);
    process.mList = &collection.items;
    process.WriteItemsXmlFile(path, -1, -1);
    return path;
}

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int Import(TRootItem& root, const QString& path, TImportXML* keep = nullptr)
{
    TImportXML process(nullptr, &root);
    process.mDataFileName = path;
    process.mQuiet = true;
    process.DoImport();
    if (keep) {
        keep->mError = process.mError;
        keep->mNrAdded = process.mNrAdded;
    }
    return process.mNrAdded;
}

std::vector<TDataItem*> Items(TRootItem& root)
{
    std::vector<TDataItem*> items;
    for (TDataItem* item : *root.ItemList())
        items.push_back(item);
    return items;
}

} // namespace

TEST(XmlImport, AnExportImportedIntoTheSameCollectionChangesNothing)
{
    TMessages messages;
    QTemporaryDir folder;
    TOutputCollection collection(4);
    const QString path = Export(collection, folder.filePath(QStringLiteral("all.xml")));
    const std::vector<TDataItem*> before = Items(collection.root);
    EXPECT_EQ(Import(collection.root, path), 4) << "equal comics are counted";
    EXPECT_EQ(Items(collection.root), before);
}

TEST(XmlImport, NewDifferingAndEqualComicsByTheirHash)
{
    TMessages messages;
    QTemporaryDir folder;
    TOutputCollection collection(3);
    const QString path = Export(collection, folder.filePath(QStringLiteral("three.xml")));

    // The second comic changed here since: the file's version replaces it in
    // place, with its id; the others are equal and stay.
    TComic* changed = collection.root.Comic(1);
    const int changedId = changed->GetID();
    changed->SetIssueNr(99);
    TDataItem* first = collection.root.Comic(0);
    TImportXML process(nullptr, &collection.root);
    process.mDataFileName = path;
    process.mQuiet = true;
    process.DoImport();
    EXPECT_EQ(process.mNrAdded, 3);
    ASSERT_EQ(collection.root.ItemList()->Count(), 3);
    EXPECT_EQ(collection.root.Comic(0), first);
    TComic* replacement = collection.root.Comic(1);
    EXPECT_NE(replacement, changed);
    EXPECT_EQ(replacement->GetID(), changedId);
    EXPECT_EQ(replacement->getValueAsStringByID(38, true), QStringLiteral("2"));
    // The replaced comic is kept alive for the caller, out of the collection.
    ASSERT_EQ(process.mReplaced.size(), 1u);
    EXPECT_EQ(process.mReplaced.front().get(), changed);

    // Into another collection: all new, with their indices.
    TOutputCollection other(1);
    EXPECT_EQ(Import(other.root, path), 3);
    EXPECT_EQ(other.root.ItemList()->Count(), 4);
}

TEST(XmlImport, ComicsWithoutHashOrIndexAreAdded)
{
    TMessages messages;
    QTemporaryDir folder;
    TOutputCollection collection(2);
    QByteArray xml = Read(Export(collection, folder.filePath(QStringLiteral("two.xml"))));
    // No hash and no index in the file.
    QString text = QString::fromUtf8(xml);
    text.replace(QRegularExpression(QStringLiteral("<hash>[^<]*</hash>")), QString());
    text.replace(QRegularExpression(QStringLiteral("<index>[^<]*</index>")), QStringLiteral("<index>0</index>"));
    const QString path = folder.filePath(QStringLiteral("nohash.xml"));
    WriteText(path, text.toUtf8());
    const int nextIndex = collection.root.NextIndex();
    EXPECT_EQ(Import(collection.root, path), 2);
    ASSERT_EQ(collection.root.ItemList()->Count(), 4);
    EXPECT_FALSE(collection.root.Comic(2)->TesselHash().isEmpty());
    EXPECT_NE(collection.root.Comic(2)->TesselHash(), collection.root.Comic(0)->TesselHash());
    EXPECT_GE(collection.root.Comic(2)->index(), nextIndex);
    EXPECT_GT(collection.root.Comic(3)->index(), collection.root.Comic(2)->index());
}

TEST(XmlImport, AReadOnlyFileImports)
{
    TMessages messages;
    QTemporaryDir folder;
    TOutputCollection collection(2);
    const QString path = Export(collection, folder.filePath(QStringLiteral("ro.xml")));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    TOutputCollection other(0);
    EXPECT_EQ(Import(other.root, path), 2);
}

TEST(XmlImport, DamagedFilesChangeNothingAndNameTheFile)
{
    TMessages messages;
    QTemporaryDir folder;
    TOutputCollection source(3);
    const QByteArray good = Read(Export(source, folder.filePath(QStringLiteral("good.xml"))));
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    QByteArray badUtf8 = good;
    badUtf8.insert(badUtf8.indexOf("<comiclist>") + 11, "<comic><mainsection><title>\xC3\x28</title></mainsection></comic>");
    const Case cases[] = {
        {"cut off", good.left(good.size() * 2 / 3)},
        {"not well-formed", QByteArray(good).replace("</comiclist>", "</comicList>")},
        {"invalid UTF-8", badUtf8},
        {"entities", "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaa\">]><comicinfo><comiclist><comic/>"
                     "</comiclist></comicinfo>"},
    };
    for (const Case& c : cases) {
        TOutputCollection collection(2);
        const std::vector<TDataItem*> before = Items(collection.root);
        const QString path = folder.filePath(QStringLiteral("bad.xml"));
        WriteText(path, c.bytes);
        TImportXML result(nullptr, nullptr);
        EXPECT_EQ(Import(collection.root, path, &result), 0) << c.name;
        EXPECT_EQ(Items(collection.root), before) << c.name;
        EXPECT_TRUE(result.mError.contains(QStringLiteral("bad.xml"))) << c.name << ": " << result.mError.toStdString();
    }

    // No list element: nothing, and no error.
    TOutputCollection collection(1);
    const QString empty = folder.filePath(QStringLiteral("nolist.xml"));
    WriteText(empty, "<?xml version=\"1.0\"?><comicinfo/>");
    TImportXML result(nullptr, nullptr);
    EXPECT_EQ(Import(collection.root, empty, &result), 0);
    EXPECT_TRUE(result.mError.isEmpty());
    EXPECT_EQ(collection.root.ItemList()->Count(), 1);
}

// --- Round trip over generated comics ---

namespace {

// Texts that XML 1.0 or its writers find hard: controls (a form feed as
// old text files bring), a non-character, the end of a CDATA section,
// quotes and markup, characters outside the basic plane, a lone surrogate.
const QString kAwkward[] = {
    QStringLiteral("Page one\fpage two"),
    QStringLiteral("bell\a and escape\x1B and nul-free\x01"),
    QStringLiteral("non-character ") + QChar(0xFFFE) + QStringLiteral(" here ") + QChar(0xFFFF),
    QStringLiteral("an end ]]> of a section <![CDATA[ x ]]>"),
    QStringLiteral("\"double\" and 'single' & <tag attr=\"1\"/> &amp;"),
    QString::fromUtf8("\xF0\x9F\x92\xA5 Kaboom \xF0\x9D\x84\x9E"),
    QStringLiteral("lone ") + QChar(0xD800) + QStringLiteral(" half"),
    QStringLiteral("tab\there\r\nand a new line"),
};

// What the XML can hold of a text: what XML 1.0 refuses is dropped.
QString Storable(const QString& text)
{
    return XmlCharactersOnly(text);
}

// Every value of a comic by field (user fields by name: another collection
// numbers them as it learns them), its stories' values and its current
// loan's. Left out only what another collection gives anew: the record's
// id and a story's id of its comic, the index of a comic that had none
// (the generated ones), and the time of the last change (the import is one).
std::map<QString, QString> ComparedValues(TRootItem& root, TDataItem& item, bool story)
{
    const std::map<int, QString> byID = story ? StoryValuesOf(root, item) : ValuesOf(root, item);
    std::map<QString, QString> values;
    for (const auto& [id, text] : byID) {
        if (id == kFieldID || id == BookFieldID::dfLastModified || (id == kFieldIndex && item.index() <= 0)
            || (story && id == ComicFieldID::dfComicID))
            continue;
        const QString key = id >= kFirstUserDefinedFieldID
            ? QStringLiteral("user field ") + root.MetaInfo()->FieldList().getField(id)->name()
            : QString::number(id) + QLatin1Char(' ') + root.MetaInfo()->FieldList().getField(id)->name();
        values[key] = text;
    }
    return values;
}

std::string ValueDifferences(const std::map<QString, QString>& was, const std::map<QString, QString>& now)
{
    std::string out;
    for (const auto& [key, text] : was) {
        const auto found = now.find(key);
        const QString other = found == now.end() ? QString() : found->second;
        if (other != Storable(text))
            out += key.toStdString() + ": \"" + text.toStdString() + "\" became \"" + other.toStdString() + "\"\n";
    }
    return out;
}

std::string ComicDifferences(TRootItem& was, TDataItem& wasItem, TRootItem& now, TDataItem& nowItem)
{
    auto& a = static_cast<TComic&>(wasItem);
    auto& b = static_cast<TComic&>(nowItem);
    std::string out = ValueDifferences(ComparedValues(was, a, false), ComparedValues(now, b, false));
    if (a.SectionList()->Count() != b.SectionList()->Count())
        return out + "stories: " + std::to_string(a.SectionList()->Count()) + " became "
               + std::to_string(b.SectionList()->Count()) + "\n";
    for (int s = 0; s < a.SectionList()->Count(); ++s) {
        const std::string story = ValueDifferences(ComparedValues(was, *a.SectionList()->getItem(s), true),
                                                   ComparedValues(now, *b.SectionList()->getItem(s), true));
        if (!story.empty())
            out += "story " + std::to_string(s) + ":\n" + story;
    }
    return out;
}

// Every comic of the collection written to the items XML file.
QString ExportAll(TRootItem& root, const QString& path)
{
    TDataRefList all(nullptr, nullptr);
    for (TDataItem* item : *root.ItemList())
        all.Add(item);
    TXmlProcess process(nullptr, &root);
    process.mList = &all;
    process.WriteItemsXmlFile(path, -1, -1);
    return path;
}

// The file imported into the collection, the import kept for its counts.
std::unique_ptr<TImportXML> ImportedInto(TRootItem& root, const QString& path)
{
    auto import = std::make_unique<TImportXML>(nullptr, &root);
    import->mDataFileName = path;
    import->mQuiet = true;
    import->DoImport();
    return import;
}

} // namespace

TEST(XmlImport, AnExportComesBackWholeIntoAnEmptyCollectionWithAwkwardTexts)
{
    TGeneratorSession session;
    TMessages messages;
    QTemporaryDir folder;
    constexpr int kCount = 60;
    std::vector<TGeneratedComic> records = GenerateComicRecords(kCount, 23);
    // The awkward texts in free texts, pick-list values and loan notes, each
    // in a different comic.
    for (int i = 0; i < kCount; ++i) {
        const QString& awkward = kAwkward[i % std::size(kAwkward)];
        TGeneratedComic& r = records[static_cast<std::size_t>(i)];
        switch (i % 4) {
        case 0: r.notes = awkward; break;
        case 1: r.plot = awkward + QStringLiteral(" plot"); break;
        case 2: r.title = awkward; break;
        default: r.series = QStringLiteral("Series ") + awkward; break;
        }
        if (!r.loaner.isEmpty())
            r.loanNotes = awkward;
        if (!r.stories.empty())
            r.stories.front().title = awkward;
    }
    std::unique_ptr<TComicRoot> root = NewComicRoot();
    AddGeneratedComics(*root, records, 23);
    const QString path = ExportAll(*root, folder.filePath(QStringLiteral("all.xml")));
    std::unique_ptr<TComicRoot> back = NewComicRoot();
    SetCurrentRoot(back.get());
    const auto import = ImportedInto(*back, path);
    ASSERT_EQ(import->mError.toStdString(), "");
    EXPECT_EQ(import->mNrAdded, kCount);
    ASSERT_EQ(back->ItemList()->Count(), kCount);
    int loans = 0;
    for (int i = 0; i < kCount; ++i) {
        TDataItem* was = root->ItemList()->getItem(i);
        TDataItem* now = back->ItemList()->getItem(i);
        loans += was->LoanInfo() != nullptr;
        EXPECT_EQ(ComicDifferences(*root, *was, *back, *now), "") << "comic " << i;
    }
    EXPECT_GT(loans, 0) << "some comics are lent";

    // The same file once more: every comic is equal to its copy, so nothing
    // changes, and no second loan is made.
    const int loansBefore = back->LoanList().Count();
    EXPECT_EQ(ImportedInto(*back, path)->mError.toStdString(), "");
    EXPECT_EQ(back->ItemList()->Count(), kCount);
    EXPECT_EQ(back->LoanList().Count(), loansBefore);
    SetCurrentRoot(nullptr);
}

// Generated comics carry every field, among them custom labels the label
// list does not know: an export read back into its own collection finds
// every comic there and equal (every field compared), and an empty
// collection gets the labels and blank notes too.
TEST(XmlImport, AnExportReadBackFindsItsComicsEqual)
{
    TGeneratorSession session;
    TMessages messages;
    QTemporaryDir folder;
    constexpr int kCount = 120;
    std::unique_ptr<TComicRoot> root = NewComicRoot();
    std::vector<TGeneratedComic> records = GenerateComicRecords(kCount, 41);
    for (int i = 0; i < kCount; i += 10) {
        records[static_cast<std::size_t>(i)].customLabel = QStringLiteral("custom-%1").arg(i);
        // Blanks alone, which a reader that drops the layout between
        // elements must keep.
        records[static_cast<std::size_t>(i + 1)].notes = QStringLiteral("  \t\r\n ");
    }
    AddGeneratedComics(*root, records, 41);
    const QString path = ExportAll(*root, folder.filePath(QStringLiteral("all.xml")));
    const std::vector<TDataItem*> before = Items(*root);
    // Nothing changes, not even a change time: the pick-list values the
    // file names are the collection's own, sort names and all.
    std::vector<std::pair<bool, TDateTime>> stamps;
    for (TDataItem* item : before) {
        item->SetDirty(false);
        stamps.emplace_back(item->Dirty(), item->LastModified());
    }
    SetCurrentRoot(root.get());
    const auto same = ImportedInto(*root, path);
    EXPECT_EQ(same->mError.toStdString(), "");
    EXPECT_EQ(same->mNrAdded, kCount);
    EXPECT_EQ(same->mReplaced.size(), 0u) << "every comic is found equal";
    EXPECT_EQ(Items(*root), before);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(std::make_pair(before[i]->Dirty(), before[i]->LastModified()), stamps[i]) << "comic " << i;

    std::unique_ptr<TComicRoot> back = NewComicRoot();
    SetCurrentRoot(back.get());
    EXPECT_EQ(ImportedInto(*back, path)->mError.toStdString(), "");
    ASSERT_EQ(back->ItemList()->Count(), kCount);
    // The field's text goes through the label list, which knows none of
    // these: the identifier itself must come back.
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(static_cast<TComic*>(back->ItemList()->getItem(i))->CustomLabel(),
                  static_cast<TComic*>(root->ItemList()->getItem(i))->CustomLabel())
            << "comic " << i;
    EXPECT_EQ(static_cast<TComic*>(back->ItemList()->getItem(1))->MainSection()->Notes(), QStringLiteral("  \t\r\n "));
    SetCurrentRoot(nullptr);
}

// The file is read once: a file damaged past its first comics undoes what
// those brought, their new pick-list values and loans too.
TEST(XmlImport, AFileDamagedAfterItsFirstComicsLeavesNothingOfThem)
{
    TGeneratorSession session;
    TMessages messages;
    QTemporaryDir folder;
    std::unique_ptr<TComicRoot> source = NewComicRoot();
    AddGeneratedComics(*source, GenerateComicRecords(40, 7), 7);
    const QByteArray whole = Read(ExportAll(*source, folder.filePath(QStringLiteral("all.xml"))));
    const QString path = folder.filePath(QStringLiteral("cut.xml"));
    WriteText(path, whole.left(whole.lastIndexOf("<comic>") - 1));

    std::unique_ptr<TComicRoot> root = NewComicRoot();
    AddGeneratedComics(*root, GenerateComicRecords(3, 99), 99);
    SetCurrentRoot(root.get());
    const std::vector<TDataItem*> before = Items(*root);
    // Counted once first: a count makes the values of computed lists
    // (ratings, letters) that the collection's own comics use.
    root->RemoveUnusedLookupItems(root->ItemList(), nullptr);
    std::vector<const TDataItem*> valuesBefore = root->LookupValues();
    const int loansBefore = root->LoanList().Count();
    const auto import = ImportedInto(*root, path);
    EXPECT_TRUE(import->mError.contains(QStringLiteral("cut.xml"))) << import->mError.toStdString();
    EXPECT_EQ(import->mNrAdded, 0);
    EXPECT_EQ(Items(*root), before);
    std::vector<const TDataItem*> valuesAfter = root->LookupValues();
    std::sort(valuesBefore.begin(), valuesBefore.end());
    std::sort(valuesAfter.begin(), valuesAfter.end());
    EXPECT_EQ(valuesAfter, valuesBefore) << "no pick-list value of the comics read is left";
    EXPECT_EQ(root->LoanList().Count(), loansBefore);
    SetCurrentRoot(nullptr);
}
