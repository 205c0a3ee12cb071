// The HTML export: how the index is split into pages and named, the
// navigation blocks, and the files a whole export writes with the templates
// that come with the program.
#include "output/cExportHtmlProcess.h"

#include "comic/cComicSection.h"
#include "model/cRootItem.h"
#include "output/OutputFixtures.h"
#include "platform/xml/XmlDocument.h"
#include "services/MessageDialogs.h"
#include "storage/cBookItemMetaInfo.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// Collects the information messages for as long as it lives. The handler keeps a pointer to this
// object, so the destructor has to remove it before the list of texts is gone.
struct TQuietMessages {
    QStringList infos;
    TQuietMessages() { SetInfoMessageHandler([this](const QString& text) { infos << text; }); }
    ~TQuietMessages() { SetInfoMessageHandler(nullptr); }
};

// Comics whose titles are the texts, in order.
struct TTitledCollection : TOutputCollection {
    // The base is asked for no comics, so that the list holds the titled ones alone and in the
    // given order.
    explicit TTitledCollection(const QStringList& titles) : TOutputCollection(0)
    {
        for (const QString& title : titles) {
            TComic* comic = root.AddComic();
            comic->MainComicSection()->SetTitle(title);
            // The sort title gets the same text, so that the names of the index pages come from
            // the title the test gives, whichever of the two is read.
            comic->MainComicSection()->SetTitleSort(title);
            items.Add(comic);
        }
    }
    TDataField* TitleField() const { return root.Field(BookFieldID::dfTitle); }
};

QString TemplatesFolder()
{
    return BuildDir() + QStringLiteral("/Templates/");
}

std::vector<int> Counts(const TExportHtmlProcess& process)
{
    return process.mItemsPerIndexPageCount;
}

} // namespace

TEST(HtmlExport, IndexPagesAreSplitAndNamed)
{
    // Names and counts run in parallel: the first count belongs to the page with the first name.
    struct Case {
        QStringList titles;
        int navLinkType;
        int pageSize;
        QStringList names;
        std::vector<int> counts;
    };
    QStringList many;
    // T00 to T44, padded to two digits so that the titles are in order as text too.
    for (int i = 0; i < 45; ++i)
        many << QStringLiteral("T%1").arg(i, 2, 10, QLatin1Char('0'));
    // Link type 1 numbers the pages. Type 0 names a page after its first and last title, cut to as
    // many letters as it takes to tell them apart: one for Ant to Dog, two for Aa to Bb, three for
    // Apple and Apricot, which share "Ap". Type 2 makes a page for each first letter whatever the
    // page size: 1984 goes under "0-9", Batman and batgirl share "B" despite their case, and an
    // empty title goes under "None". An empty list gives no page at all.
    const Case cases[] = {
        {many, 1, 20, {"1", "2", "3"}, {20, 20, 5}},
        {{"Ant", "Bee", "Cat", "Dog"}, 0, 2, {"A..B", "C..D"}, {2, 2}},
        {{"Aa", "Ab", "Ba", "Bb"}, 0, 2, {"Aa..Ab", "Ba..Bb"}, {2, 2}},
        {{"Apple", "Apricot"}, 0, 2, {"App..Apr"}, {2}},
        {{"1984", "Batman", "batgirl", "Zorro", ""}, 2, 20, {"0-9", "B", "Z", "None"}, {1, 2, 1, 1}},
        {{}, 1, 20, {}, {}},
    };
    for (const Case& c : cases) {
        TTitledCollection collection(c.titles);
        TExportHtmlProcess process(nullptr, &collection.root);
        process.mList = &collection.items;
        process.mSortField = collection.TitleField();
        process.mNavLinkType = c.navLinkType;
        process.BuildIndexPages(c.pageSize);
        EXPECT_EQ(process.mIndexPageNames, c.names) << c.titles.join(",").toStdString();
        EXPECT_EQ(Counts(process), c.counts) << c.titles.join(",").toStdString();
    }
}

TEST(HtmlExport, WithoutASortFieldThePagesAreNumbered)
{
    TTitledCollection collection({"Ant", "Bee", "Cat"});
    TExportHtmlProcess process(nullptr, &collection.root);
    process.mList = &collection.items;
    // This type would name the pages after titles, but mSortField is left unset, so there is no
    // text to take names from and the pages fall back to numbers. Three comics at two a page leave
    // one for the second.
    process.mNavLinkType = 0;
    process.BuildIndexPages(2);
    EXPECT_EQ(process.mIndexPageNames, QStringList({"1", "2"}));
    EXPECT_EQ(Counts(process), std::vector<int>({2, 1}));
}

// Runs a whole export of the collection into the folder with the program's
// templates; the settings a test changes come in through the adjuster.
bool RunExport(TOutputCollection& collection, const QString& folder,
               const std::function<void(TExportHtmlProcess&)>& adjust = nullptr)
{
    // The process takes the collection by address, both its root and its list, so the collection
    // has to outlive the export; it does, as the caller owns it.
    TExportHtmlProcess process(nullptr, &collection.root);
    process.mList = &collection.items;
    process.mDestinationFolder = folder;
    process.mIndexFilename = QStringLiteral("index.html");
    process.mIndexTemplateFile = TemplatesFolder() + QStringLiteral("exportindex_item_standard.xsl");
    process.mDetailsTemplateFile = TemplatesFolder() + QStringLiteral("exportdetails_item_standard.xsl");
    process.mCreateDetailPages = true;
    // Neither thumbnails nor pictures are made, so the tests need no picture files.
    process.mCreateThumbnails = false;
    process.mCopyImages = false;
    process.mInsertNavigationBlock = true;
    process.mNavLinkType = 1;
    process.mOverwriteExistingFiles = true;
    // Runs after the settings above, so that what a test sets wins over them. Without an adjuster
    // they stay as they are.
    if (adjust)
        adjust(process);
    return process.DoExport();
}

// Returns the addresses as they stand in the page, in order and with repeats, still encoded. A
// page that cannot be opened gives an empty list, so a check for a certain link then fails.
QStringList Links(const QString& path)
{
    QFile file(path);
    QStringList links;
    if (!file.open(QIODevice::ReadOnly))
        return links;
    const QString html = QString::fromUtf8(file.readAll());
    qsizetype at = 0;
    while ((at = html.indexOf(QStringLiteral("href=\""), at)) >= 0) {
        // Steps over the six characters of href=" to the start of the address, which runs to the
        // next quote. The next search starts from there and so cannot find the same link again.
        at += 6;
        links << html.mid(at, html.indexOf(QLatin1Char('"'), at) - at);
    }
    return links;
}

TEST(HtmlExport, PagedSiteHasItsIndexPagesNavigationAndDetailsPages)
{
    TQuietMessages messages;
    QTemporaryDir folder;
    TOutputCollection collection(45);
    // 45 comics at 20 a page make three index pages. The first keeps the plain name and the number
    // starts with the second, so the last one is index2.html.
    ASSERT_TRUE(RunExport(collection, folder.path(), [](TExportHtmlProcess& p) { p.mItemsPerIndexPage = 20; }));
    for (const char* name : {"index.html", "index1.html", "index2.html", "exportindex_item_standard.css",
                             "details/exportdetails_item_standard.css"})
        EXPECT_TRUE(QFileInfo::exists(folder.filePath(QString::fromLatin1(name)))) << name;
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("index3.html"))));
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("details"))).entryList({QStringLiteral("*.html")}).size(), 45);
    // The export reports once, at the number of comics and not once for each page.
    EXPECT_EQ(messages.infos.size(), 1);
    EXPECT_TRUE(messages.infos.value(0).startsWith(QStringLiteral("45 items"))) << messages.infos.value(0).toStdString();

    // The middle page: first, previous, next and last, and three page links
    // of which its own has no address.
    const QStringList middle = Links(folder.filePath(QStringLiteral("index1.html")));
    for (const char* link : {"index.html", "index2.html"})
        EXPECT_TRUE(middle.contains(QString::fromLatin1(link))) << link;
    // The page as text, for the checks of class names, which Links does not return.
    const QString html = [&] {
        QFile file(folder.filePath(QStringLiteral("index1.html")));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }();
    EXPECT_TRUE(html.contains(QStringLiteral("class=\"first\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("class=\"prev\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("class=\"next\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("class=\"last\"")));
    // The block shows above and below the list.
    EXPECT_EQ(html.count(QStringLiteral("class=\"page\"")), 2 * 2);
    EXPECT_EQ(html.count(QStringLiteral("class=\"current\"")), 2 * 1);

    // A comic on the second page links up to it.
    const int id = collection.items.getItem(25)->GetID();
    EXPECT_TRUE(Links(folder.filePath(QStringLiteral("details/%1.html").arg(id))).contains(QStringLiteral("../index1.html")));
}

TEST(HtmlExport, OneLongListLinksEveryDetailsPageUpToTheIndex)
{
    TQuietMessages messages;
    QTemporaryDir folder;
    TOutputCollection collection(5);
    // A page size of -1 puts the whole list on one page, so there is no numbered index page to
    // link up to.
    ASSERT_TRUE(RunExport(collection, folder.path(), [](TExportHtmlProcess& p) { p.mItemsPerIndexPage = -1; }));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("index1.html"))));
    for (int i = 0; i < 5; ++i) {
        const QString page = folder.filePath(QStringLiteral("details/%1.html").arg(collection.items.getItem(i)->GetID()));
        EXPECT_TRUE(Links(page).contains(QStringLiteral("../index.html"))) << i;
    }
}

TEST(HtmlExport, WithoutOverwriteDetailsPagesStayWhileIndexPagesAreRewritten)
{
    TQuietMessages messages;
    QTemporaryDir folder;
    TOutputCollection collection(3);
    // Details pages are named after the comic's ID, so the collection has to exist before the file
    // that stands in the way can be written.
    const QString details = folder.filePath(QStringLiteral("details/%1.html").arg(collection.items.getItem(0)->GetID()));
    const QString index = folder.filePath(QStringLiteral("index.html"));
    // Both files are there before the export. The setting protects the details page, which keeps
    // its text, while the index page is written anew.
    WriteText(details, "mine");
    WriteText(index, "old index");
    ASSERT_TRUE(RunExport(collection, folder.path(), [](TExportHtmlProcess& p) { p.mOverwriteExistingFiles = false; }));
    QFile kept(details);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("mine"));
    QFile rewritten(index);
    ASSERT_TRUE(rewritten.open(QIODevice::ReadOnly));
    EXPECT_NE(rewritten.readAll(), QByteArray("old index"));
}

TEST(HtmlExport, EmptyListWritesNoIndexAndAMissingTemplateNothing)
{
    TQuietMessages messages;
    QTemporaryDir folder;
    TOutputCollection collection(0);
    // Nothing to export is a success and not a failure, but it leaves no index page.
    EXPECT_TRUE(RunExport(collection, folder.path()));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("index.html"))));

    // The same folder is used again. The run before left no index there, so the last check shows
    // that the failed run wrote none either.
    TOutputCollection some(2);
    EXPECT_FALSE(RunExport(some, folder.path(), [](TExportHtmlProcess& p) { p.mIndexTemplateFile.clear(); }));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("index.html"))));
}

// An index file name with "#", "?", "%" or a space: every navigation link
// of every page, decoded as a browser does, names a file the export wrote.
TEST(HtmlExport, NavigationLinksReachTheirPagesWhateverTheIndexName)
{
    // In an address "#" starts a fragment, "?" a query and "%" an encoded character, so such a
    // name reaches its file only if the links encode it.
    for (const QString& name : {QStringLiteral("comics #1?.html"), QStringLiteral("100% list.html")}) {
        TQuietMessages messages;
        QTemporaryDir folder;
        TOutputCollection collection(25);
        ASSERT_TRUE(RunExport(collection, folder.path(), [&name](TExportHtmlProcess& p) {
            p.mItemsPerIndexPage = 10;
            p.mIndexFilename = name;
        }));
        int checked = 0;
        QStringList pages = QDir(folder.path()).entryList({QStringLiteral("*.html")});
        for (const QString& details : QDir(folder.filePath(QStringLiteral("details"))).entryList({QStringLiteral("*.html")}))
            pages << QStringLiteral("details/") + details;
        // 25 comics at 10 a page make three index pages, and there is one details page for each
        // comic.
        ASSERT_EQ(pages.size(), 3 + 25) << name.toStdString();
        for (const QString& page : pages)
            for (const QString& link : Links(folder.filePath(page))) {
                // Links to a look are left out: the test is about the navigation between pages.
                if (link.endsWith(QStringLiteral(".css")))
                    continue;
                // Resolves the link against the page it stands in, so that "../" from a details
                // page leads to the index. A "#" or "?" left unencoded would end the path early
                // and turn up as fragment or query, which the next check catches; toLocalFile then
                // decodes the rest.
                const QUrl url = QUrl::fromLocalFile(folder.filePath(page)).resolved(QUrl(link));
                EXPECT_TRUE(url.query().isEmpty() && url.fragment().isEmpty()) << link.toStdString();
                EXPECT_TRUE(QFileInfo::exists(url.toLocalFile())) << page.toStdString() << ": " << link.toStdString();
                ++checked;
            }
        // Guards against pages without links, for which the loop would pass with nothing checked.
        EXPECT_GT(checked, 25) << name.toStdString();
    }
}

// The index look chosen in the dialog: the pages link it and it is copied
// beside them, not the look beside the template.
TEST(HtmlExport, TheChosenIndexLookIsLinkedAndCopied)
{
    TQuietMessages messages;
    QTemporaryDir folder;
    TOutputCollection collection(3);
    ASSERT_TRUE(RunExport(collection, folder.path(), [](TExportHtmlProcess& p) {
        // A look other than the one that belongs to the template. It must take that one's place,
        // so the last check makes sure the usual look is not copied along with it.
        p.mIndexCSSFile = TemplatesFolder() + QStringLiteral("exportindex_item_standard_dark.css");
    }));
    EXPECT_TRUE(Links(folder.filePath(QStringLiteral("index.html"))).contains(QStringLiteral("exportindex_item_standard_dark.css")));
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("exportindex_item_standard_dark.css"))));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("exportindex_item_standard.css"))));
}
