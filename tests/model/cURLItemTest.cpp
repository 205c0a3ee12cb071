// Links: adding, finding and showing typed links, their record in the
// collection file with its version gate, and both XML forms.
#include "model/ModelFixtures.h"
#include "model/XmlFixtures.h"
#include "model/XmlValues.h"
#include "support/RecordBytes.h"
#include "model/cURLItem.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// The test product calls video files movies and everything else "Other".
class TLinkRoot : public TTestRoot {
public:
    // The extension arrives in upper case with its dot, and the comparison is exact. A link to
    // "saga.avi" is therefore a movie only if the caller has converted the extension first.
    QString DetermineURLType(const QString& fileExtension) override
    {
        return fileExtension == QLatin1String(".AVI") ? QStringLiteral("Movie") : QStringLiteral("Other");
    }
};

class URLItemTest : public ::testing::Test {
protected:
    // Must stay declared before mLinks, which receives its address: members are built in this
    // order and destroyed in reverse, so the root outlives the list.
    TLinkRoot mRoot;
    TTypedURLList mLinks{&mRoot, &mRoot};
};

// A list written in its item XML text form and read back as a document.
TXmlDocument TextFormDocument(const TDataListBase& list)
{
    QBuffer stream;
    // Opened for both directions because the same buffer is written here and then parsed.
    stream.open(QIODevice::ReadWrite);
    TDataListBase::AddElementToXMLFile(QStringLiteral("links"), QStringLiteral("link"), &list, stream, xmlMCE, -1,
                                       false);
    return ParseXmlStream(stream);
}

} // namespace

TEST_F(URLItemTest, AddingTrimsAndRefusesEmptyAddresses)
{
    // A refused address gives a null pointer and adds nothing. An address of blanks counts as
    // empty, because trimming comes before the check.
    EXPECT_EQ(mLinks.AddURL(QStringLiteral("nothing"), QString()), nullptr);
    EXPECT_EQ(mLinks.AddTypedURL(QStringLiteral("blank"), QStringLiteral("   "), QStringLiteral("Image")), nullptr);
    EXPECT_EQ(mLinks.Count(), 0);

    TTypedURLItem* link =
        mLinks.AddTypedURL(QStringLiteral("Scan"), QStringLiteral("  /scans/cover.jpg \t"), QStringLiteral("Image"));
    ASSERT_NE(link, nullptr);
    // Spaces and the tab are removed at both ends, so the stored address can be compared and
    // opened as it is.
    EXPECT_EQ(link->URL(), QStringLiteral("/scans/cover.jpg"));
    EXPECT_EQ(link->URLType(), QStringLiteral("Image"));
    // AddURL returns the plain link type, but on a typed list it creates a typed link. That is why
    // the type is read through getItem(1) below.
    TURLItem* plain = mLinks.AddURL(QStringLiteral("Page"), QStringLiteral("http://example.org/1"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(mLinks.getItem(1)->URLType(), QStringLiteral("URL")); // a new typed link's type
    EXPECT_EQ(mLinks.getItem(1)->Owner(), &mLinks);
}

TEST_F(URLItemTest, TypesCountShowAndReplace)
{
    mLinks.AddTypedURL(QStringLiteral("Home"), QStringLiteral("http://a.org"), QStringLiteral("URL"));
    mLinks.AddTypedURL(QStringLiteral("Film"), QStringLiteral("/m/film.avi"), QStringLiteral("Movie"));
    mLinks.AddTypedURL(QStringLiteral("Shop"), QStringLiteral("http://b.org"), QStringLiteral("URL"));

    EXPECT_EQ(mLinks.CountForType(QStringLiteral("URL")), 2);
    EXPECT_EQ(mLinks.CountForType(QStringLiteral("url")), 0); // exact compare
    EXPECT_EQ(mLinks.DisplayAll(), QStringLiteral("http://a.org; /m/film.avi; http://b.org"));
    // Each link contributes its address first and its description second, with the same separator
    // within and between links.
    EXPECT_EQ(mLinks.DisplayFull(), QStringLiteral("http://a.org; Home; /m/film.avi; Film; http://b.org; Shop"));
    EXPECT_EQ(mLinks.DisplayAllURLType(QStringLiteral("URL")), QStringLiteral("http://a.org; http://b.org"));
    EXPECT_EQ(mLinks.DisplayAllURLType(QStringLiteral("Image")), QString());
    TTypedURLList none(&mRoot, &mRoot);
    EXPECT_EQ(none.DisplayAll(), QString());

    TTypedURLList other(&mRoot, &mRoot);
    other.AddTypedURL(QStringLiteral("New"), QStringLiteral("http://c.org"), QStringLiteral("URL"));
    other.AddTypedURL(QStringLiteral("Trailer"), QStringLiteral("/m/t.avi"), QStringLiteral("Trailer"));
    // Removes the two "URL" links and then adds copies of only the "URL" links from the other
    // list. The film stays and moves to the front, c.org follows it, and the other list's trailer
    // is not taken over.
    mLinks.ReplaceForType(QStringLiteral("URL"), &other);
    EXPECT_EQ(mLinks.DisplayAll(), QStringLiteral("/m/film.avi; http://c.org"));
    // The copy belongs to the receiving list, not to the list it was copied from.
    EXPECT_EQ(mLinks.getItem(1)->Owner(), &mLinks);
    EXPECT_EQ(other.Count(), 2); // the source keeps its links

    // Here source and target are the same list, so the matching links must be copied before the
    // old ones are removed, or the film would be lost. It ends up last because copies are
    // appended.
    mLinks.ReplaceForType(QStringLiteral("Movie"), &mLinks); // a list given itself keeps its links
    EXPECT_EQ(mLinks.DisplayAll(), QStringLiteral("http://c.org; /m/film.avi"));
    mLinks.ClearURLType(QStringLiteral("Movie"));
    EXPECT_EQ(mLinks.DisplayAll(), QStringLiteral("http://c.org"));
}

TEST_F(URLItemTest, FieldValuesCopyAndEquality)
{
    TTypedURLItem* link =
        mLinks.AddTypedURL(QStringLiteral("Film"), QStringLiteral("/m/film.avi"), QStringLiteral("Movie"));
    // The three field ids stand for the parts of a link: 1009 the description, 1010 the address
    // and 1011 the type.
    EXPECT_EQ(link->getValueAsStringByID(1009, false), QStringLiteral("Film"));
    EXPECT_EQ(link->getValueAsStringByID(1010, false), QStringLiteral("/m/film.avi"));
    EXPECT_EQ(link->getValueAsStringByID(1011, false), QStringLiteral("Movie"));
    // Goes through the field object rather than a setter, and for field 1010 it must replace the
    // address.
    link->updateFileref(mRoot.Field(1010), QStringLiteral("/moved/film.avi"));
    EXPECT_EQ(link->URL(), QStringLiteral("/moved/film.avi"));

    TTypedURLList copies(&mRoot, &mRoot);
    copies.AddCopies(&mLinks, &copies, &copies, false, false);
    ASSERT_EQ(copies.Count(), 1);
    // The copies must have the typed class as well; plain links would lose the type without any
    // error.
    EXPECT_NE(dynamic_cast<TTypedURLItem*>(copies.getItem(0)), nullptr);
    EXPECT_TRUE(copies.IsEqual(mLinks));
    copies.getItem(0)->SetURLType(QStringLiteral("Trailer"));
    // Only the type was changed, so it counts for the equality of lists, and in the next check for
    // equivalence too.
    EXPECT_FALSE(copies.IsEqual(mLinks));
    EXPECT_FALSE(copies.getItem(0)->IsEquivalent(link, 0));

    // A plain link never equals a typed one.
    TURLList plain(&mRoot, &mRoot);
    plain.AddURL(QStringLiteral("Film"), QStringLiteral("/moved/film.avi"));
    EXPECT_FALSE(link->IsEqual(plain.getItem(0)));
    // Equality depends on which side is asked. The plain link compares only description and
    // address, which match here, while the typed link above rejects a plain one. Swapping the two
    // operands in calling code can therefore change the result.
    EXPECT_TRUE(plain.getItem(0)->IsEqual(link));
}

TEST_F(URLItemTest, LinkTypeFromTheAddress)
{
    struct Case {
        QString url, description, type, descriptionAfter;
    };
    // VIDEO_TS has no extension, yet the folder name alone makes a movie. An empty description is
    // filled with the part after the last backslash, such as "cover.jpg", while "Saga" is kept. In
    // the last row the dot belongs to a folder, and the description is still just "readme".
    const Case cases[] = {
        {QStringLiteral("D:\\Films\\Saga\\VIDEO_TS"), QString(), QStringLiteral("Movie"), QStringLiteral("VIDEO_TS")},
        {QStringLiteral("C:\\Films\\saga.avi"), QStringLiteral("Saga"), QStringLiteral("Movie"), QStringLiteral("Saga")},
        {QStringLiteral("C:\\Scans\\cover.jpg"), QString(), QStringLiteral("Other"), QStringLiteral("cover.jpg")},
        {QStringLiteral("C:\\my.scans\\readme"), QString(), QStringLiteral("Other"), QStringLiteral("readme")},
    };
    for (const Case& c : cases) {
        // The type starts as "URL", which none of the cases expects, so a call that did nothing
        // would be noticed.
        TTypedURLItem* link = mLinks.AddTypedURL(c.description, c.url, QStringLiteral("URL"));
        link->DetermineURLType();
        EXPECT_EQ(link->URLType(), c.type) << c.url.toStdString();
        EXPECT_EQ(link->Description(), c.descriptionAfter) << c.url.toStdString();
    }

    // The second value is the key of the caption, which is what LocalizedStr gives in this test.
    // Types are compared whole and with case: "Trailer" and "Trailer URL" have different captions,
    // and "movie" falls to "Other" like any unknown type.
    const std::pair<QString, QString> captions[] = {
        {QStringLiteral("URL"), QStringLiteral("strLinkTypeLink")},
        {QStringLiteral("Audio Book"), QStringLiteral("strLinkTypeAudioBook")},
        {QStringLiteral("Trailer URL"), QStringLiteral("strLinkTypeTrailerLink")},
        {QStringLiteral("Trailer"), QStringLiteral("strLinkTypeTrailerFile")},
        {QStringLiteral("movie"), QStringLiteral("strLinkTypeOther")},
        {QStringLiteral("Podcast"), QStringLiteral("strLinkTypeOther")},
    };
    TTypedURLItem typed(&mLinks, &mLinks);
    for (const auto& [type, key] : captions) {
        typed.SetURLType(type);
        EXPECT_EQ(typed.LocalizedStr(), key) << type.toStdString();
    }
}

TEST_F(URLItemTest, RecordHasNoBaseItemPartAndRoundTrips)
{
    // Accented letters and a snowman in the texts make sure that characters outside ASCII survive
    // the record.
    mLinks.AddTypedURL(QStringLiteral("\u00C9t\u00E9"), QStringLiteral("http://a.org/\u2603"), QStringLiteral("URL"));
    mLinks.AddTypedURL(QString(), QStringLiteral("/m/film.avi"), QStringLiteral("Movie"));
    const QByteArray bytes = WrittenBytes([&](TCryptWriter& writer) { mLinks.SaveToStream(writer); });

    // Only the three texts of each link inside the list markers.
    const QByteArray expected = WrittenBytes([](TCryptWriter& w) {
        w.WriteListBegin();
        // Description, address and type follow each other without names or lengths added by the
        // list. The empty description of the second link still takes its place, since a skipped
        // text would make the reader take the address for the description.
        for (const char* text : {"\u00C9t\u00E9", "http://a.org/\u2603", "URL", "", "/m/film.avi", "Movie"})
            w.WriteStringCrypted(QString::fromUtf8(text));
        w.WriteListEnd();
    });
    EXPECT_EQ(bytes, expected);

    TRecordReader over(bytes, 340, 2341);
    TTypedURLList loaded(&mRoot, &mRoot);
    // The version passed in decides the layout: 340 is past the limit of 180, so three texts are
    // read for each link.
    loaded.LoadFromStream(*over.reader, 340, 2341);
    EXPECT_TRUE(loaded.IsEqual(mLinks));
    // Nothing may be left over, because in a full file the remainder would be read as the start of
    // whatever follows.
    EXPECT_EQ(over.reader->BytesRemaining(), 0);

    // The plain link stores description and URL only.
    TURLList plain(&mRoot, &mRoot);
    plain.AddURL(QStringLiteral("Page"), QStringLiteral("http://a.org"));
    EXPECT_EQ(WrittenBytes([&](TCryptWriter& w) { plain.SaveToStream(w); }), WrittenBytes([](TCryptWriter& w) {
                  w.WriteListBegin();
                  w.WriteStringCrypted(QStringLiteral("Page"));
                  w.WriteStringCrypted(QStringLiteral("http://a.org"));
                  w.WriteListEnd();
              }));
}

TEST_F(URLItemTest, FilesBefore180StoreNoType)
{
    // Records of base version 179: description and URL only.
    const std::pair<QString, QString> links[] = {
        {QStringLiteral("C:\\Films\\saga.AVI"), QStringLiteral("Movie")},
        {QStringLiteral("\\\\server\\share\\saga.avi"), QStringLiteral("Movie")},
        {QStringLiteral("\\\\server\\share\\scan.jpg"), QStringLiteral("Other")},
        {QStringLiteral("http://example.org/saga.avi"), QStringLiteral("URL")},
        {QStringLiteral("www.example.org"), QStringLiteral("URL")},
    };
    TRecordBytes old(179, 1000);
    old.ListBegin();
    // Only two texts are written for each link. A reader that expected a type here would take the
    // next link's description for it and be out of step from then on.
    for (const auto& link : links)
        old.Str(QString()).Str(link.first);
    old.ListEnd();
    TRecordReader over(old);
    TTypedURLList loaded(&mRoot, &mRoot);
    // Without a stored type, the address decides. Drive and "\\server" paths are classified by
    // extension through the root, so scan.jpg becomes "Other". Web addresses stay "URL" even when
    // they end in ".avi".
    loaded.LoadFromStream(*over.reader, 179, 1000);
    ASSERT_EQ(loaded.Count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(loaded.getItem(i)->URLType(), links[i].second) << links[i].first.toStdString();
    // The empty description was filled from the file name with its case kept, although the
    // extension is compared in upper case.
    EXPECT_EQ(loaded.getItem(0)->Description(), QStringLiteral("saga.AVI"));
    EXPECT_EQ(over.reader->BytesRemaining(), 0);

    // From 180 on the type is read; an empty one keeps "URL".
    TRecordBytes current(180, 1000);
    // This address would make a movie in an older file. From version 180 on it is not examined, so
    // with an empty type the link stays "URL".
    current.ListBegin().Str(QStringLiteral("a")).Str(QStringLiteral("C:\\x.avi")).Str(QString());
    current.Str(QStringLiteral("b")).Str(QStringLiteral("http://b.org")).Str(QStringLiteral("Image")).ListEnd();
    TRecordReader currentReader(current);
    TTypedURLList typed(&mRoot, &mRoot);
    typed.LoadFromStream(*currentReader.reader, 180, 1000);
    ASSERT_EQ(typed.Count(), 2);
    EXPECT_EQ(typed.getItem(0)->URLType(), QStringLiteral("URL"));
    EXPECT_EQ(typed.getItem(1)->URLType(), QStringLiteral("Image"));
}

TEST_F(URLItemTest, XmlTextAndTreeForms)
{
    // The ampersand and angle brackets break XML text that is not escaped, and "]]>" would end a
    // CDATA section early.
    mLinks.AddTypedURL(QStringLiteral("Fish & <chips>"), QStringLiteral("www.example.org/]]>"), QStringLiteral("URL"));
    mLinks.AddTypedURL(QString(), QStringLiteral("/m/film.avi"), QStringLiteral("Movie"));

    // The text form writes the address as stored and reads back equal.
    const TXmlDocument text = TextFormDocument(mLinks);
    const std::vector<TXmlElement> written = text.DocumentElement().ChildElements(QStringLiteral("link"));
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(GetXMLElementText(written[0], QStringLiteral("url"), true), QStringLiteral("www.example.org/]]>"));
    // The text form writes an element for each part of a link even if it is blank, unlike the tree
    // form below.
    EXPECT_FALSE(written[1].FindElement(QStringLiteral("description"), true).isNull()); // even when empty
    TTypedURLList fromText(&mRoot, &mRoot);
    // Reading back also shows that the empty description of the second link returns as an empty
    // one.
    fromText.LoadDataListFromXMLNode(text.DocumentElement(), QStringLiteral("link"), true);
    EXPECT_TRUE(fromText.IsEqual(mLinks));

    // With the id-only flag a link writes nothing of its own.
    QBuffer idOnly;
    idOnly.open(QIODevice::ReadWrite);
    mLinks.getItem(0)->AddToXMLFile(idOnly, xmlMCE, true);
    EXPECT_TRUE(StreamText(idOnly).isEmpty());

    // The tree form gives a bare "www." address its scheme and leaves out
    // empty texts.
    TXmlDocument tree;
    TXmlElement top = tree.CreateDocumentElement(QStringLiteral("links"));
    mLinks.AddRefListToXMLNode(top, QStringLiteral("link"), 0);
    const std::vector<TXmlElement> built = top.ChildElements(QStringLiteral("link"));
    ASSERT_EQ(built.size(), 2u);
    // The scheme is added only on output in this form; the text form above wrote the same link
    // without it. Code that compares the two forms must allow for that.
    EXPECT_EQ(GetXMLElementText(built[0], QStringLiteral("url"), true),
              QStringLiteral("http://www.example.org/]]>"));
    EXPECT_TRUE(built[1].FindElement(QStringLiteral("description"), true).isNull());
    EXPECT_EQ(GetXMLElementText(built[1], QStringLiteral("urltype"), true), QStringLiteral("Movie"));
}

TEST_F(URLItemTest, ReadingListsDropsAddressesAlreadyThere)
{
    // Three links with two addresses: the second repeats the address of the first under another
    // description and type and sits one level deeper in a group.
    const TXmlDocument doc = ParseXml(QStringLiteral(
        "<item><links>"
        "<link><description>Home</description><url>http://a.org</url><urltype>Image</urltype></link>"
        "<group><link><description>Other</description><url>http://a.org</url><urltype>Movie</urltype></link></group>"
        "<link><url>http://b.org</url><urltype></urltype></link>"
        "</links></item>"));
    const TXmlElement top = doc.DocumentElement();

    // Typed lists compare the address only; nested elements count too.
    mLinks.LoadDataListFromXMLNode(top, QStringLiteral("link"), true);
    ASSERT_EQ(mLinks.Count(), 2);
    // The first link with an address wins, so the type is "Image" and the later "Movie" is
    // ignored.
    EXPECT_EQ(mLinks.getItem(0)->URLType(), QStringLiteral("Image"));
    EXPECT_EQ(mLinks.getItem(1)->URLType(), QStringLiteral("URL")); // an empty type keeps the default

    // Plain lists also compare the description.
    TURLList plain(&mRoot, &mRoot);
    plain.LoadDataListFromXMLNode(top, QStringLiteral("link"), true);
    // "Home" and "Other" differ, so the plain list keeps a.org twice where the typed list kept it
    // once.
    EXPECT_EQ(plain.DisplayAll(), QStringLiteral("http://a.org; http://a.org; http://b.org"));

    // Without overwrite the links stay and only new addresses join them.
    mLinks.getItem(0)->SetDescription(QStringLiteral("Kept"));
    mLinks.AddTypedURL(QStringLiteral("Own"), QStringLiteral("http://own.org"), QStringLiteral("URL"));
    mLinks.LoadDataListFromXMLNode(top, QStringLiteral("link"), false);
    // Both addresses of the document were present, so nothing is added and the order stays as it
    // was.
    EXPECT_EQ(mLinks.DisplayAll(), QStringLiteral("http://a.org; http://b.org; http://own.org"));
    EXPECT_EQ(mLinks.getItem(0)->Description(), QStringLiteral("Kept"));
    // With overwrite the list is emptied first.
    mLinks.LoadDataListFromXMLNode(top, QStringLiteral("link"), true);
    // The link to own.org is gone, as it was only in the list and not in the document.
    EXPECT_EQ(mLinks.DisplayAll(), QStringLiteral("http://a.org; http://b.org"));
}
