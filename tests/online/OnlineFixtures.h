/*
 * Lets the online framework run from request to loaded item without a real product or a real
 * service. OnlineTest starts the fake services, points the service addresses at them and collects
 * log messages. A TTestSearch writes its query into the request, judges the reply by its text and
 * creates TTestMatch objects, and TOnlineTestItem reads its title from the same comic element that
 * DetailReply builds. The root registers itself as the current one, so a test creates it before
 * code that looks for the open collection. The settings must exist before the folders are set,
 * which fixes the order in SetUp.
 */
#pragma once
// A small product for tests of the online framework: items with a title
// that read and write it as XML, a search whose query is one text, its
// matches and its saved list; the fake services at 127.0.0.1 with every
// service host pointed at them; the settings in the test home.
#include "support/ImageBytes.h"
#include "model/ModelFixtures.h"
#include "online/cAccountCredentials.h"
#include "online/cTesselSearch.h"
#include "services/ServiceAddresses.h"
#include "support/FakeOnlineServices.h"
#include "support/GlobalPrefsScope.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace ik::test {

// A small red JPEG, as a cover the fake serves.
inline QByteArray JpegBytes()
{
    return QtPicture("JPEG", 8, 8, Qt::red);
}

class TOnlineTestItem : public TTestItem {
public:
    using TTestItem::TTestItem;
    // Overridden so that an item created through an existing one has this type too, and with it
    // the XML methods below.
    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override
    {
        return std::make_unique<TOnlineTestItem>(owner, parent);
    }
    void AddToXMLNode(TXmlElement& element, int) override { element.AppendChild(QStringLiteral("title")).AppendText(mTitle); }
    // Accepts either the comic element itself or an element above it, such as the comicinfo root
    // of a detail reply. Without a title element the item keeps the title it had.
    void LoadFromXMLNode(const TXmlElement& element, bool) override
    {
        const TXmlElement item = element.TagName() == QLatin1String("comic")
            ? element
            : element.FindElement(QStringLiteral("comic"), false);
        const TXmlElement title = item.FirstChildElement(QStringLiteral("title"));
        if (title)
            mTitle = title.Text();
    }
};

class TOnlineTestList : public TMainDataList {
public:
    using TMainDataList::TMainDataList;
    TDataItem* AddNew() override
    {
        auto item = std::make_unique<TOnlineTestItem>(mOwner, this);
        // The plain pointer is taken before the move, since the unique_ptr is empty once the list
        // owns the item.
        TDataItem* raw = item.get();
        AddOwned(std::move(item));
        return raw;
    }
};

// Registers itself as the current root on construction and clears that on destruction. Keep one
// alive at a time: destroying either of two would leave no current root.
class TOnlineTestRoot : public TTestRoot {
public:
    TOnlineTestRoot()
    {
        // Replaces the item list, so that AddNew makes items that can read and write XML. The cast
        // in Add depends on this.
        mItemList = std::make_unique<TOnlineTestList>(this, this);
        SetCurrentRoot(this);
    }
    ~TOnlineTestRoot() override { SetCurrentRoot(nullptr); }
    QString getXMLItemTag() override { return QStringLiteral("comic"); }
    QString getFileExtension() override { return QStringLiteral("ikt"); }
    TOnlineTestItem* Add(const QString& title, TCollectionStatus status = csInCollection)
    {
        auto* item = static_cast<TOnlineTestItem*>(ItemList()->AddNew());
        item->mTitle = title;
        item->SetCollectionStatus(status);
        // The item also goes into the filtered list, so code that walks the shown items finds it.
        FilteredItemList().Add(item);
        return item;
    }
};

class TTestMatch : public TTesselMatch {
public:
    using TTesselMatch::TTesselMatch;
    std::unique_ptr<TTesselObject> CreateNew(TLogCallback log) const override
    {
        return std::make_unique<TTestMatch>(std::move(log));
    }
    QString GetTitle() const override { return mDescription; }
    // The answer does not depend on the item. The flag comes from the search that created the
    // match, see CreateMatch.
    bool shouldDownloadFrontCover(TDataItem*) const override { return mWantCovers; }
    bool shouldDownloadBackCover(TDataItem*) const override { return mWantCovers; }
    bool mWantCovers = false;
};

// A search whose only criterion is mQuery. Its addresses all come from AlmanexUrl, which
// OnlineTest points at the fake.
class TTestSearch : public TTesselSearch {
public:
    explicit TTestSearch(TLogCallback log = {}, QString query = QString())
        : TTesselSearch(std::move(log))
        , mQuery(std::move(query))
    {
    }
    std::unique_ptr<TTesselObject> CreateNew(TLogCallback log) const override
    {
        // Only the log and the query go to the new search. The barcode, detail id and cover flag
        // start at their defaults.
        return std::make_unique<TTestSearch>(std::move(log), mQuery);
    }
    QString GetSearchUrl() const override { return AlmanexUrl(); }
    QString GetMissingUrl() const override { return AlmanexUrl(); }
    QString AdjustUrl(const QString& url) const override { return url; }
    QString GetDetailUrl() const override { return AlmanexUrl(); }
    bool IsEquivalent(const TTesselSearch& other) const override
    {
        // A search of another type gives null here and so counts as different, without an error.
        const auto* search = dynamic_cast<const TTestSearch*>(&other);
        return search && search->mQuery == mQuery;
    }
    void BeforeSearch() const override {}
    // Remembers the id that WriteDetailBody sends, so it has to run before the detail request is
    // built. Otherwise the request carries an empty or earlier id.
    void BeforeRetrieve(TTesselMatch* match) override { mDetailID = match->ID(); }
    bool WriteDetailBody(TKvxXmlStream& stream, QString&) override
    {
        stream.WriteElement(QStringLiteral("id"), mDetailID);
        return true;
    }
    // The details marker is tested first and gives an exact match, which is what DetailReply
    // produces. Other text counts as several matches unless it says "No Matches Found", so even an
    // empty list from MatchListReply gives ctMultiple. In the remaining case mMatchType keeps the
    // value it had.
    void DetermineMatchType(const QString& reply) override
    {
        if (reply.contains(QLatin1String("<script>details</script>"), Qt::CaseInsensitive))
            mMatchType = ctExact;
        else if (!reply.contains(QLatin1String("No Matches Found")))
            mMatchType = ctMultiple;
    }
    void LoadDetailIntoMatch(TTesselMatch* match, const TXmlElement& detail) override
    {
        match->mRetrieved = true;
        match->mFrontCoverUrl = detail.FindElement(QStringLiteral("coverfront"), false).Text();
        match->mBackCoverUrl = detail.FindElement(QStringLiteral("coverback"), false).Text();
    }
    bool WriteQueryBody(TKvxXmlStream& stream, QString& errorText) override
    {
        // An empty query stops the request and hands the reason back in errorText. A barcode alone
        // does not help, because it is not written here.
        if (mQuery.isEmpty()) {
            errorText = QStringLiteral("Nothing to search for");
            return false;
        }
        stream.WriteElement(QStringLiteral("query"), mQuery);
        return true;
    }
    QString GetDisplayString() const override { return mQuery; }
    QString GetSearchBarcode() const override { return mBarcode; }
    void SetSearchBarcode(const QString& barcode) override { mBarcode = barcode; }
    std::unique_ptr<TTesselMatch> CreateMatch(TLogCallback log) const override
    {
        auto match = std::make_unique<TTestMatch>(std::move(log));
        // Copied when the match is created, so a later change of the search's flag does not reach
        // matches that already exist.
        match->mWantCovers = mWantCovers;
        return match;
    }
    void SetFromUpdateItem(TDataItem* item) override { mUpdateItem = item; }
    void SetFromSearch(TDataItem*) override {}
    // The match's description becomes the query, so IsEquivalent and the display string change
    // with it.
    void SetFromMatch(TTesselMatch* match) override { mQuery = match->mDescription; }
    void SetBarcodeCriteria(const QString& barcode) override { mBarcode = barcode; }
    bool shouldDownloadFrontCover(TDataItem*) const override { return mWantCovers; }
    bool shouldDownloadBackCover(TDataItem*) const override { return mWantCovers; }

    QString mQuery;
    QString mBarcode;
    QString mDetailID;
    bool mWantCovers = false;
};

class TTestSearchList : public TTesselSearchList {
public:
    explicit TTestSearchList(TLogCallback log = {}) : TTesselSearchList(std::move(log), nullptr) {}
    QString GetXmlFileName() const override { return QStringLiteral("testsearches.xml"); }
    std::unique_ptr<TTesselSearchList> CreateNewList() const override { return std::make_unique<TTestSearchList>(mLogCallback); }
    TTesselSearch* AddNew() override
    {
        auto* search = new TTestSearch(mLogCallback);
        AddDuplicate(search);
        return search;
    }
    std::unique_ptr<TTesselSearch> CreateNew() const override { return std::make_unique<TTestSearch>(mLogCallback); }
    bool IsEquivalentToItem(TDataItem* newItem, TDataItem* existing) const override
    {
        // Two searches count as the same when their display strings agree, which for TTestSearch
        // means the same query.
        return newItem->GetDisplayString() == existing->GetDisplayString();
    }
};

// A detail reply of one item, as the database sends it.
inline QString DetailReply(const QString& title, const QString& extra = QString())
{
    // The title is escaped and fills both the description and the title element. The extra text
    // goes in as it is, so a test can pass whole elements such as coverfront. Both values are
    // given to one arg call, so a "%2" inside a title is not replaced.
    return FakeOnlineServices::ReplyEnvelope(
        QStringLiteral("<comicinfo><comiclist><comic><script>details</script><match><description>%1</description>"
                       "</match><title>%1</title>%2</comic></comiclist></comicinfo>")
            .arg(title.toHtmlEscaped(), extra));
}

// A search reply listing matches (id, description), without details.
inline QString MatchListReply(const std::vector<std::pair<QString, QString>>& matches)
{
    // Descriptions are escaped but ids are not, so an id must be valid XML text.
    QString body = QStringLiteral("<matches>");
    for (const auto& [id, description] : matches)
        body += QStringLiteral("<match><id>%1</id><description>%2</description></match>").arg(id, description.toHtmlEscaped());
    body += QStringLiteral("</matches>");
    return FakeOnlineServices::ReplyEnvelope(body);
}

// The settings, the fake services as every host, and a log sink.
class OnlineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        prefs = std::make_unique<GlobalPrefsScope>();
        ASSERT_TRUE(SetAllServiceBasesToLoopback(fake.Start()));
        // Images go below the temporary folder, which QTemporaryDir removes when the test object
        // is destroyed.
        Prefs->SetTempImageFolder(folder.path() + QStringLiteral("/temp/"));
        Prefs->SetImageBaseFolder(folder.path() + QStringLiteral("/images/"));
    }
    void TearDown() override
    {
        fake.Stop();
        ResetServiceBases();
        prefs.reset();
    }
    TLogCallback LogSink()
    {
        // The callback holds a pointer to the test object, so nothing that keeps it may outlive
        // the test.
        return [this](const QString& message, bool error, int code) { log.push_back({message, error, code}); };
    }
    bool Logged(const QString& text) const
    {
        // Looks for the text anywhere in a message, so a test can check the part that matters
        // without its full wording.
        for (const auto& entry : log)
            if (entry.message.contains(text))
                return true;
        return false;
    }

    struct TEntry {
        QString message;
        bool error;
        int code;
    };
    QTemporaryDir folder;
    std::unique_ptr<GlobalPrefsScope> prefs;
    FakeOnlineServices fake;
    std::vector<TEntry> log;
};

} // namespace ik::test
