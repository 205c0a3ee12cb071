// The items XML: the document of a range of items, and the same document
// streamed to a file one item at a time.
#include "output/cXmlProcess.h"

#include "comic/ComicXml.h"
#include "comic/cComicSection.h"
#include "output/OutputFixtures.h"
#include "platform/xml/XmlDocument.h"
#include "services/MessageDialogs.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// Keeps document order and repeated tags, so comparing two lists checks the order of the parts as
// well as their presence.
QStringList ChildTags(const TXmlElement& element)
{
    QStringList tags;
    for (const TXmlElement& child : element.ChildElements())
        tags << child.TagName();
    return tags;
}

// Issue numbers in file order, taken from the comic elements directly under comiclist. They show
// which items a range picked and in what order.
QStringList Issues(const TXmlDocument& document)
{
    QStringList issues;
    const TXmlElement list = document.DocumentElement().FirstChildElement("comiclist");
    for (const TXmlElement& comic : list.ChildElements("comic"))
        issues << comic.FirstChildElement("issuenr").Text();
    return issues;
}

// The held and wanted runs of each comic of a written file, "have|want".
QStringList RunsInFile(const QString& path)
{
    TXmlDocument document;
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns a list. After a failed load the function goes on, and the caller's
    // comparison normally fails too.
    EXPECT_TRUE(document.LoadFromFile(path)) << document.ErrorText().toStdString();
    QStringList runs;
    const TXmlElement list = document.DocumentElement().FirstChildElement("comiclist");
    for (const TXmlElement& comic : list.ChildElements("comic"))
        runs << comic.FirstChildElement("collectionseriesissues").Text() + "|" +
                    comic.FirstChildElement("wantseriesissues").Text();
    return runs;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads like an empty one, so callers compare with content that
    // is not empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Of turns a requested first and last index into inclusive, zero-based bounds within the list. The
// cases fix the rules for reversed, too large and negative input.
TEST(ItemRange, ClipsAndSwaps)
{
    struct Case {
        int count, first, last, expectFirst, expectLast;
    };
    // With 10 items, 5 to 2 is swapped to 2 to 5, and 7 to 40 is cut to 7 to 9. A last of -1 means
    // the whole list even when first is 3, while -5 to 0 only has its first raised to 0. An empty
    // list gives 0 to -1, so a loop from first to last runs zero times.
    const Case cases[] = {
        {10, -1, -1, 0, 9}, {10, 5, 2, 2, 5}, {10, 2, 5, 2, 5}, {10, 7, 40, 7, 9},
        {10, 3, -1, 0, 9},  {0, 0, 3, 0, -1}, {10, -5, 0, 0, 0},
    };
    for (const Case& test : cases) {
        const TItemRange range = TItemRange::Of(test.count, test.first, test.last);
        // The input is printed because all cases fail on the same line.
        EXPECT_EQ(range.first, test.expectFirst) << test.count << " " << test.first << " " << test.last;
        EXPECT_EQ(range.last, test.expectLast) << test.count << " " << test.first << " " << test.last;
    }
}

TEST(ItemsXml, DocumentAndStreamedFileHoldTheSameParts)
{
    TOutputCollection collection(7);
    TXmlProcess process(nullptr, &collection.root);
    process.mList = &collection.items;
    // The build and write calls below are made directly, so the test runs Init itself. The tests
    // that go through DoCreateXML do not.
    ASSERT_TRUE(process.Init());

    // The range is given backwards on purpose: 5 to 2 must act as 2 to 5. The bounds count from
    // zero, so indexes 2 to 5 are the comics with issue numbers 3 to 6.
    process.BuildItemsDocument(false, 5, 2);
    // A reference into the process, still read after the file has been streamed. Streaming must
    // therefore leave the built document as it was, or the comparisons below lose their basis.
    const TXmlDocument& document = process.XmlDocument();
    const TXmlElement root = document.DocumentElement();
    EXPECT_EQ(root.TagName(), "comicinfo");
    // The date changes from run to run, so it is only required to be there.
    EXPECT_FALSE(root.Attribute("creationdate").isEmpty());
    EXPECT_EQ(ChildTags(root), (QStringList{"localizedtemplatetexts", "comicmetadata", "comiclist"}));
    EXPECT_EQ(Issues(document), (QStringList{"3", "4", "5", "6"}));
    EXPECT_EQ(process.ProgressForm().SubBarVisible(), false);

    QTemporaryDir dir;
    const QString path = dir.path() + "/items.xml";
    // The same range in its normal order. The streamed file has to match the document built from
    // the reversed one.
    process.WriteItemsXmlFile(path, 2, 5);
    const QByteArray bytes = ReadAll(path);
    // The layout is fixed to the byte: UTF-8 byte order mark, XML declaration, CRLF line ends. The
    // match stops before the date's value, which differs each run.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<comicinfo creationdate="));
    // One blank line separates the parts, and likewise one comic from the next, but none comes
    // between the closing tags at the end.
    EXPECT_TRUE(bytes.contains("</localizedtemplatetexts>\r\n\r\n<comicmetadata>"));
    EXPECT_TRUE(bytes.contains("</comic>\r\n\r\n<comic>"));
    EXPECT_TRUE(bytes.endsWith("</comiclist>\r\n</comicinfo>\r\n"));
    TXmlDocument streamed;
    ASSERT_TRUE(streamed.LoadFromFile(path)) << streamed.ErrorText().toStdString();
    EXPECT_EQ(ChildTags(streamed.DocumentElement()), ChildTags(root));
    EXPECT_EQ(Issues(streamed), Issues(document));
    // Every part holds what the document's part holds.
    for (const QString& part : {"localizedtemplatetexts", "comicmetadata"})
        EXPECT_EQ(streamed.DocumentElement().FirstChildElement(part).ChildElements().size(),
                  root.FirstChildElement(part).ChildElements().size())
            << part.toStdString();
    // Compares the fields of the first comic by tag and order, not by their text.
    const auto firstComic = [](const TXmlDocument& doc) {
        return ChildTags(doc.DocumentElement().FirstChildElement("comiclist").FirstChildElement("comic"));
    };
    EXPECT_EQ(firstComic(streamed), firstComic(document));
}

TEST(ItemsXml, EmptyListAndExportFailures)
{
    TOutputCollection collection(0);
    TXmlProcess process(nullptr, &collection.root);
    process.mList = &collection.items;
    QTemporaryDir dir;
    const QString path = dir.path() + "/empty.xml";
    process.DoCreateXML(path);
    TXmlDocument written;
    ASSERT_TRUE(written.LoadFromFile(path));
    EXPECT_EQ(ChildTags(written.DocumentElement()), (QStringList{"localizedtemplatetexts", "comicmetadata", "comiclist"}));
    // The comiclist element is written even with no items, so a reader of the file finds all three
    // parts.
    EXPECT_TRUE(written.DocumentElement().FirstChildElement("comiclist").ChildElements().empty());

    QStringList infos;
    // The handler writes into the local list, so it has to be taken out again before the list goes
    // out of scope.
    SetInfoMessageHandler([&infos](const QString& text) { infos << text; });
    // The parent folder does not exist, so the file cannot be created. That must give exactly one
    // message, naming the file.
    process.DoCreateXML(dir.path() + "/no/such/folder/x.xml");
    ASSERT_EQ(infos.size(), 1);
    EXPECT_TRUE(infos.front().contains("x.xml")) << infos.front().toStdString();

    // Without a list nothing is written and nothing is said.
    TXmlProcess listless(nullptr, &collection.root);
    listless.DoCreateXML(dir.path() + "/none.xml");
    EXPECT_TRUE(listless.Aborted());
    EXPECT_FALSE(QFile::exists(dir.path() + "/none.xml"));
    // Still the one message from the failed export above.
    EXPECT_EQ(infos.size(), 1);
    SetInfoMessageHandler(nullptr);
}

// An export onto a full disk fails with the file's name and the system's
// reason, and the file that was there (an earlier export) stays whole, with
// no part file beside it.
TEST(ItemsXml, AFullDiskIsNamedAndTheEarlierExportKept)
{
    // Enough comics to outgrow the disk: the opening and closing comic tags alone take 3000 times
    // 15, or 45000 bytes, against 8192 available.
    TOutputCollection collection(3000);
    TXmlProcess process(nullptr, &collection.root);
    process.mList = &collection.items;
    QStringList infos;
    SetInfoMessageHandler([&infos](const QString& text) { infos << text; });
    ik::test::TFullDisk disk(8 * 1024);
    if (!disk.IsFull()) {
        // GTEST_SKIP returns from the test at once, so the handler is removed first.
        SetInfoMessageHandler(nullptr);
        GTEST_SKIP() << "neither a small file system nor a file-size limit";
    }
    const QString path = disk.FilePath(QStringLiteral("export.xml"));
    // These 18 bytes fit, so the earlier export is complete before the large one is tried.
    WriteText(path, "the earlier export");
    EXPECT_FALSE(process.DoCreateXML(path));
    // Removed before the first ASSERT, which may return early and would leave a handler that
    // points at a dead list.
    SetInfoMessageHandler(nullptr);
    ASSERT_EQ(infos.size(), 1);
    EXPECT_TRUE(infos[0].contains(QStringLiteral("export.xml"))) << infos[0].toStdString();
    EXPECT_TRUE(infos[0].contains(disk.Reason())) << infos[0].toStdString();
    EXPECT_EQ(ReadAll(path), QByteArray("the earlier export"));
    EXPECT_EQ(QDir(disk.Folder()).entryList(QDir::Files), QStringList{QStringLiteral("export.xml")});
    disk.Release();
}

// The streamed file takes the series' issue runs the collection keeps until
// it changes: the runs are made once for the whole file, kept for the next
// file, and a file written after an edit shows the edit.
TEST(ItemsXml, StreamedFileUsesTheRunsKeptUntilTheCollectionChanges)
{
    TOutputCollection collection(0);
    ComicPrefs->SetShowTemplateHaveWantIssues(true);
    TSeriesLookupItem* first = collection.root.SeriesList()->GetLookupItemByName("First");
    TSeriesLookupItem* second = collection.root.SeriesList()->GetLookupItemByName("Second");
    std::vector<TComic*> comics;
    // The two series are interleaved: First gets issues 1, 2 and 3, Second gets 7 and 8. Comics of
    // one series are thus not neighbours in the file, and runs must be found by series, not by
    // position.
    for (const auto& [number, series] : {std::pair{1, first}, std::pair{7, second}, std::pair{2, first},
                                         std::pair{3, first}, std::pair{8, second}}) {
        TComic* comic = collection.root.AddComic();
        comic->SetIssueNr(number);
        comic->SetCollectionStatus(csInCollection);
        comic->MainComicSection()->SetSeries(series);
        collection.root.FilteredItemList().Add(comic);
        collection.items.Add(comic);
        comics.push_back(comic);
    }
    TXmlProcess process(nullptr, &collection.root);
    process.mList = &collection.items;
    ASSERT_TRUE(process.Init());
    QTemporaryDir dir;
    const QString path = dir.path() + "/items.xml";

    process.WriteItemsXmlFile(path, -1, -1);
    EXPECT_EQ(RunsInFile(path), (QStringList{"1-3|", "7-8|", "1-3|", "1-3|", "7-8|"}));
    // The address is remembered to tell later whether the same runs object is still in use.
    TSeriesIssueRuns* kept = &collection.root.CurrentIssueRuns();
    EXPECT_TRUE(kept->Filled()) << "one walk of the collection served every comic of the file";
    process.WriteItemsXmlFile(path, 0, 1);
    // Only two comics are written, yet the first still shows 1-3. The runs describe the whole
    // collection, not the range in the file.
    EXPECT_EQ(RunsInFile(path), (QStringList{"1-3|", "7-8|"}));
    EXPECT_EQ(&collection.root.CurrentIssueRuns(), kept) << "the next file takes the kept runs";

    comics[2]->SetCollectionStatus(csWanted);
    // The status change and Modify together form the edit that the kept runs must not survive.
    comics[2]->Modify();
    process.WriteItemsXmlFile(path, -1, -1);
    // Issue 2 of First is now wanted, so its held run 1-3 splits into "1, 3" and 2 becomes the
    // wanted run. All three comics of that series show it, and Second stays at 7-8.
    EXPECT_EQ(RunsInFile(path), (QStringList{"1, 3|2", "7-8|", "1, 3|2", "1, 3|2", "7-8|"}));
}
