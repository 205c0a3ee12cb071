// The older sync's whole list read as it is unpacked, and its upload packed
// as it is written: replies of every shape give their error or every comic,
// never half a list; generated comics travel up and back with every field.
#include "sync/SyncFixtures.h"

#include "ComicGenerator.h"
#include "comic/cComicRoot.h"

#include "platform/xml/XmlDocument.h"

#include <QBuffer>
#include <functional>
#include <map>

namespace ik::test {
namespace {

using TAction = TTesselExportProcess::TKvxTesselAction;

// The hash comes first inside the comic, so a reply cut just before the hash text ends within an
// open comic.
QString Comic(const QString& hash)
{
    return QStringLiteral("<comic><hash>%1</hash><issuenr>3</issuenr></comic>").arg(hash);
}

// Holds just the data part. The response, which says whether the request succeeded, is added by
// the caller, so a test can place it before or after the list or leave it out.
QString List(const QString& comics)
{
    return QStringLiteral("<data><comicinfo><comiclist>") + comics + QStringLiteral("</comiclist></comicinfo></data>");
}

// Comics are read before the whole reply is known, so those already collected must be dropped when
// an error, a missing response or broken XML turns up later. In these cases error 3 stands for a
// reply that is an error or lacks its response, and 4 for XML that can't be accepted.
TEST_F(TesselSyncTest, AWholeListReplyGivesItsErrorOrEveryComicAndNeverHalfAList)
{
    const QString ok = QStringLiteral("<response><iserror>0</iserror><code>0</code></response>");
    const QString two = Comic(QStringLiteral("h1")) + Comic(QStringLiteral("h2"));
    struct TCase {
        const char* name;
        QString reply;
        int error;
        int comics;
    };
    // The cut-off reply stops right before the text h2. Its first comic is complete and the second
    // is open, yet the expected count is 0, not 1. Where lists or morvane elements repeat, the
    // first one counts and the others add nothing.
    const TCase cases[] = {
        {"the list after the response", FakeOnlineServices::ReplyEnvelope(List(two)), 0, 2},
        {"the response after the list", QStringLiteral("<morvane>") + List(two) + ok + QStringLiteral("</morvane>"), 0, 2},
        {"an error after the list",
         QStringLiteral("<morvane>") + List(two)
             + QStringLiteral("<response><iserror>1</iserror><code>9</code><message>Busy</message></response></morvane>"),
         3, 0},
        {"no response", QStringLiteral("<morvane>") + List(two) + QStringLiteral("</morvane>"), 3, 0},
        {"cut off inside a comic",
         FakeOnlineServices::ReplyEnvelope(List(two)).left(FakeOnlineServices::ReplyEnvelope(List(two)).indexOf(
             QStringLiteral("h2"))),
         4, 0},
        {"only the first list",
         QStringLiteral("<morvane>") + ok
             + QStringLiteral("<data><comicinfo><comiclist>%1</comiclist><comiclist>%2</comiclist></comicinfo>"
                              "</data></morvane>")
                   .arg(Comic(QStringLiteral("h1")), Comic(QStringLiteral("h2"))),
         0, 1},
        {"the first morvane, wherever it is",
         QStringLiteral("<wrap><morvane>") + ok + List(Comic(QStringLiteral("h1")))
             + QStringLiteral("</morvane><morvane>") + List(two) + QStringLiteral("</morvane></wrap>"),
         0, 1},
        {"entities", QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE morvane [<!ENTITY a \"aaaa\">]><morvane>") + ok
                         + List(two) + QStringLiteral("</morvane>"),
         4, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        fake.Reply(FakeTesselSync::kPath, QStringLiteral("fetchdown"), c.reply);
        auto process = NewProcess();
        process->ProcessSynch(false);
        EXPECT_EQ(process->LastError(), c.error) << process->LastErrorMsg().toStdString();
        EXPECT_EQ(process->TesselList().Count(), c.comics);
        // Just one case carries a message. The service's own code, 9, goes to ReturnCode, while
        // LastError keeps the general 3.
        if (c.error == 3 && c.reply.contains(QStringLiteral("Busy"))) {
            EXPECT_EQ(process->LastErrorMsg(), QStringLiteral("Busy"));
            EXPECT_EQ(process->ReturnCode(), 9);
        }
        // An unreadable reply has no message to show, so its first 100 characters serve as one.
        if (c.error == 4)
            EXPECT_EQ(process->LastErrorMsg(), c.reply.left(100));
    }
}

TEST_F(TesselSyncTest, AWholeListPastItsCapIsAClearErrorAndWithinItArrivesWhole)
{
    // Forty titles of 100 characters come to 4000 characters before any markup, well past the cap
    // of 2048 set below. The letter changes with the index and wraps after 26, so comic 27 has b
    // again.
    for (int i = 0; i < 40; ++i)
        tessel.StoreItem(QStringLiteral("hash%1").arg(i), QStringLiteral("<comic><hash>hash%1</hash><title>%2</title></comic>")
                                                               .arg(i)
                                                               .arg(QString(100, QLatin1Char('a' + i % 26))));
    auto process = NewProcess();
    // The cap belongs to this process alone. The second process below keeps its default and reads
    // the same forty comics in full.
    process->SetMaxWholeListReply(2048);
    process->ProcessSynch(false);
    EXPECT_EQ(process->LastError(), 3);
    EXPECT_TRUE(process->LastErrorMsg().contains(QStringLiteral("larger than"))) << process->LastErrorMsg().toStdString();
    EXPECT_EQ(process->TesselList().Count(), 0) << "no half list";
    EXPECT_EQ(process->ChangesCount(), 0);

    auto whole = NewProcess();
    whole->ProcessSynch(false);
    EXPECT_EQ(whole->LastError(), 0);
    EXPECT_EQ(whole->TesselList().Count(), 40);
}

// A comic's fields as the service's item XML carries them: each element's
// text by its path (with the element's place among its like siblings).
std::map<QString, QString> ServiceFields(TDataItem* item)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    item->AddToXMLFile(buffer, xmlTessel, false);
    const QByteArray bytes = buffer.data();
    TXmlDocument document;
    // The item is written as UTF-16, so half the byte count is the number of code units. The added
    // comic element gives the document a single root. EXPECT is used because ASSERT can't stand in
    // a function that returns a value.
    EXPECT_TRUE(document.LoadFromString(
        QStringLiteral("<comic>") + QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2)
        + QStringLiteral("</comic>")));
    std::map<QString, QString> fields;
    // Held in a std::function because the lambda calls itself by name, which a plain auto lambda
    // can't do.
    const std::function<void(const TXmlElement&, const QString&)> walk = [&](const TXmlElement& element,
                                                                             const QString& path) {
        std::map<QString, int> seen;
        bool leaf = true;
        for (TXmlElement child = element.FirstChildElement(); child; child = child.NextSiblingElement()) {
            leaf = false;
            // The counter is kept per tag name and per parent. Two like siblings become tag[0] and
            // tag[1], so repeated elements don't overwrite each other in the map and a change in
            // their order shows as a difference.
            walk(child, QStringLiteral("%1/%2[%3]").arg(path, child.TagName()).arg(seen[child.TagName()]++));
        }
        // Text is stored for elements without children. An empty element counts as one of these,
        // so its loss is noticed too.
        if (leaf)
            fields[path] = element.Text();
    };
    // The root's path is empty, so the paths below it begin with a slash, which the prefixes in
    // OwnOfTheCollection rely on.
    walk(document.DocumentElement(), QString());
    return fields;
}

// What a collection makes its own: its record numbers, and the picture
// files (covers travel in the cover phase, the service names its own).
bool OwnOfTheCollection(const QString& path)
{
    // The record number is matched at the end of the path and so at any depth. The cover names are
    // matched at the start, which takes in their index and whatever lies beneath them.
    return path.endsWith(QLatin1String("/id[0]")) || path.startsWith(QLatin1String("/coverfront"))
        || path.startsWith(QLatin1String("/coverback"));
}

// Compares in both directions: the first loop finds missing and altered fields, the second those
// that were added. An empty result means equal, so one expectation reports the differences of a
// comic together.
std::string Differences(const std::map<QString, QString>& sent, const std::map<QString, QString>& back)
{
    std::string out;
    for (const auto& [path, text] : sent) {
        if (OwnOfTheCollection(path))
            continue;
        const auto found = back.find(path);
        if (found == back.end())
            out += path.toStdString() + " \"" + text.toStdString() + "\" is missing\n";
        else if (found->second != text)
            out += path.toStdString() + ": \"" + text.toStdString() + "\" became \"" + found->second.toStdString() + "\"\n";
    }
    for (const auto& [path, text] : back)
        if (!sent.count(path) && !OwnOfTheCollection(path))
            out += path.toStdString() + " \"" + text.toStdString() + "\" was added\n";
    return out;
}

// Fully filled generated comics up to the service, packed as they are
// written, and back into an empty collection, read as they are unpacked:
// every field the service's item XML carries comes back as it went.
TEST_F(TesselSyncTest, GeneratedComicsGoUpAndComeBackWithEveryField)
{
    TGeneratorSession session;
    std::unique_ptr<TComicRoot> source = GenerateComicCollection(80, 29);
    SetCurrentRoot(source.get());
    std::map<QString, std::map<QString, QString>> sent;
    // Comics that share a hash are one item to the service, so the first of them is kept here. The
    // item count and the number of changes are later measured against this map, not against the 80
    // generated comics.
    for (TDataItem* item : *source->ItemList())
        if (!sent.count(item->TesselHash()))
            sent[item->TesselHash()] = ServiceFields(item);
    {
        TComicTesselExportProcess up(nullptr);
        up.PrepareForCollection(*source);
        // The synchronisation runs first and the update file is sent after it, each with its own
        // error check, so a failure shows which of the two steps caused it.
        up.ProcessSynch(true);
        ASSERT_EQ(up.LastError(), 0) << up.LastErrorMsg().toStdString();
        up.SendUpdateFile(TAction::caUpdate);
        ASSERT_EQ(up.LastError(), 0) << up.LastErrorMsg().toStdString();
    }
    ASSERT_EQ(tessel.ItemCount(), sent.size());

    root = NewRoot();
    // Starting from an empty collection, each item stored at the service counts as one change.
    ASSERT_EQ(Run(false), int(sent.size()));
    for (const auto& [hash, fields] : sent) {
        TDataItem* back = root->FindItemByHash(hash);
        // ASSERT ends the test here when the comic did not come back, before the null pointer
        // could be used below.
        ASSERT_NE(back, nullptr) << hash.toStdString();
        EXPECT_EQ(Differences(fields, ServiceFields(back)), "") << hash.toStdString();
    }
}

} // namespace
} // namespace ik::test
