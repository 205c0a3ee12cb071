/*
 * Makes up comic collections from a seed, puts them into a root, and moves roots and records to
 * and from files and streams for the benches. A TDraw feeds first the series table and then the
 * records, so the order of draws decides the data. The records are plain values; TComicBuilder
 * later turns them into comics, stories, pick-list items and loans, after the user fields are
 * declared and before loans are linked and identities set. The stream operators rely on one field
 * order shared by writer and reader. TGeneratorSession sets up preferences and texts, and clears
 * the current root that NewComicRoot sets.
 */
#include "ComicGenerator.h"

#include "comic/ComicFieldIDs.h"
#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "comic/cComicValue.h"
#include "model/cCryptStream.h"
#include "model/cLoans.h"
#include "model/cMetaInfo.h"
#include "model/cLookupItems.h"
#include "model/cLookupLists.h"
#include "model/cLookupRefLists.h"
#include "model/cPartialDate.h"
#include "model/cPersonLookups.h"
#include "model/cURLItem.h"
#include "model/cUserDefined.h"
#include "services/ErrorDialog.h"
#include "services/LocalisedTexts.h"
#include "services/cComicPrefs.h"
#include "services/cLangTable.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cBookLookups.h"
#include "storage/cRootItemFile.h"

#include <QFileInfo>
#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <array>
#include <random>

using namespace BookFieldID;
using namespace ComicFieldID;

namespace {

// --- Drawing values ---

// The standard engine gives the same numbers everywhere; the standard
// distributions do not, so values are drawn by plain modulo.
class TDraw {
public:
    explicit TDraw(std::uint32_t seed) : mEngine(seed) {}
    // Gives 0 to n - 1. For n of 1 or less it returns 0 without advancing the engine, so such a
    // call does not shift later draws. The modulo is taken unsigned to keep the result from going
    // negative: a raw 4294967295 with n = 10 gives 5.
    int Below(int n) { return n <= 1 ? 0 : static_cast<int>(mEngine() % static_cast<std::uint32_t>(n)); }
    // Both ends are included: Between(1, 12) is 1 + Below(12), so 1 to 12. When high is not above
    // low the result is low and nothing is drawn.
    int Between(int low, int high) { return low + Below(high - low + 1); }
    // Takes one number whatever the outcome, so the yes and no branches start from the same engine
    // state. 0 is never true, 100 always.
    bool Chance(int percent) { return Below(100) < percent; }
    template <typename T, std::size_t N> const T& Pick(const std::array<T, N>& from) { return from[Below(N)]; }
    const QString& Pick(const QStringList& from) { return from[Below(static_cast<int>(from.size()))]; }
    // The full 32 bits, for revisions and identities; callers mask off what they need.
    std::uint32_t Raw() { return mEngine(); }

private:
    // The state shared by all draws of one TDraw. It is passed around by reference because a copy
    // would repeat the same numbers.
    std::mt19937 mEngine;
};

using Words = std::array<const char*, 16>;

const Words kAdjectives = {"Amazing", "Uncanny", "Mighty",  "Savage", "Astonishing", "Dark",   "Iron",    "Silver",
                           "Crimson", "Cosmic",  "Strange", "Secret", "Invincible",  "Atomic", "Midnight", "Wild"};
const Words kNouns = {"Sentinel", "Avenger", "Knight",   "Phantom", "Guardian", "Comet",  "Spectre", "Ranger",
                      "Warden",   "Titan",   "Corsair",  "Falcon",  "Wraith",   "Legion", "Vanguard", "Nomad"};
// %1 stands for an adjective and %2 for a noun; a form may use just one of them, which is why
// MakeSeries fills them by replace.
const Words kSeriesForms = {"The %1 %2",      "%1 %2",          "%2 Tales",        "Tales of the %1 %2",
                            "%2 Adventures",  "%1 %2 Annual",   "The %2 Chronicles", "%1 Comics",
                            "%2: Year One",   "Secret %2 Wars", "%1 %2 & Friends",  "Legends of the %2",
                            "%2 Quarterly",   "%1 Universe",    "Les Aventures de %2", "%2 – Édition spéciale"};
const Words kFirstNames = {"Stan",  "Jack", "Steve", "Jim",  "Neal", "Frank", "Alan",   "Grant",
                           "Chris", "Walt", "Moëbius", "José", "Zoë", "Jiro", "Bernie", "Marie"};
const Words kLastNames = {"Kurtzberg", "Lieber", "Ditkovic", "Starlin", "Adamson", "Millar", "Morrison", "Claremont",
                          "Byrne",     "Simonson", "Giraud", "García",  "Łukasz", "Taniguchi", "Wrightson", "Séverin"};
const Words kHeroes = {"Captain", "Doctor", "Lady", "Mister", "Agent", "Professor", "Kid", "Black",
                       "Night",   "Star",   "Blue", "Red",    "Ghost", "Shadow",    "Thunder", "Quantum"};
const Words kStoryWords = {"Return", "Dawn",  "Fall",   "Night",  "Rise",  "Trial",  "Secret", "Death",
                           "Curse",  "Reign", "Origin", "Battle", "Hunt",  "Legacy", "Storm",  "Echo"};

const std::array<const char*, 12> kPublishers = {"Marvelous Comics", "Detective Press", "Imagine Comics",
                                                 "Dark Hollow",      "Boomerang! Studios", "Idea & Design Works",
                                                 "Valorous",         "Archway Comics",  "Dynamo Entertainment",
                                                 "Oni Ink",          "Éditions Dupuy",  "Shūeisha Books"};
const std::array<const char*, 6> kImprints = {"Max", "Vertiginous", "Ultimate Line", "Black Label", "Kids", "Icon"};
const std::array<const char*, 6> kFormats = {"Comic", "Trade Paperback", "Hardcover", "Graphic Novel", "Magazine",
                                             "Omnibus"};
const std::array<const char*, 5> kCountries = {"USA", "United Kingdom", "France", "Japan", "Canada"};
const std::array<const char*, 5> kLanguages = {"English", "French", "Japanese", "Spanish", "German"};
const std::array<const char*, 5> kStores = {"Corner Comics", "Planet Books", "Online auction", "Con booth",
                                            "Back Issue Bin"};
const std::array<const char*, 8> kLocations = {"Long box 1", "Long box 2", "Short box A", "Shelf 3",
                                               "Display case", "Closet", "Slab case", "Storage unit"};
const std::array<const char*, 10> kGenres = {"Superhero", "Horror",  "Science Fiction", "Fantasy", "Crime",
                                             "Humor",     "Western", "War",             "Romance", "Adventure"};
const std::array<const char*, 6> kTags = {"Favourite", "To read", "Duplicate", "Variant hunt", "Signed", "CGC"};
// Kept in time order: FillComic works out the index from the first year of the series instead of
// drawing it.
const std::array<const char*, 4> kAges = {"Golden Age", "Silver Age", "Bronze Age", "Modern Age"};
const std::array<const char*, 4> kColors = {"Color", "Black & White", "Duotone", "Colorized"};
const std::array<const char*, 5> kEditions = {"Direct Edition", "Newsstand", "Variant Cover", "Second Printing",
                                              "Foil"};
const std::array<const char*, 4> kGradingCompanies = {"CGC", "CBCS", "PGX", "EGS"};
const std::array<const char*, 5> kKeyCategories = {"First appearance", "Origin", "Death", "Cameo", "Classic cover"};
const std::array<const char*, 6> kLoaners = {"Ann", "Bert", "Zoë", "Dmitri", "Eleanor", "François"};
const std::array<const char*, 3> kCovrGrades = {"9.8", "9.4", "6.0"};
// The grading roles a comic gets credits in, the writer and pencils most often.
const std::array<int, 12> kRoles = {dfWriter,  dfPenciler,     dfInker,     dfColorist, dfLetterer,   dfArtist,
                                    dfPainter, dfCoverPenciler, dfCoverInker, dfPlotter,  dfEditorInChief, dfUserRole1};

// The tables hold UTF-8 with accented letters, such as "Moëbius", so they must not be read as
// Latin-1.
QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// 16 first names times 16 last names, with or without " Jr.", make at most 512 different people.
// The creator and signer lists therefore stop growing however many comics are generated, and the
// same person turns up on many of them.
QString PersonName(TDraw& draw)
{
    return Text(draw.Pick(kFirstNames)) + QLatin1Char(' ') + Text(draw.Pick(kLastNames)) +
           (draw.Chance(10) ? QStringLiteral(" Jr.") : QString());
}

// A series drawn from a fixed table the seed makes once: some are long
// running (hundreds of issues), most short.
struct TSeries {
    QString name;
    QString publisher;
    // Both the highest issue number a comic of the series can get and, at twelve a year, the
    // measure of how long the series ran.
    int issues;
    int firstYear;
};

// Returns count series with distinct names; publisher, length and first year are drawn once here,
// so comics of one series agree on them.
std::vector<TSeries> MakeSeries(TDraw& draw, int count)
{
    std::vector<TSeries> series;
    series.reserve(count);
    // Counts how often each name without a volume suffix has come up.
    QHash<QString, int> used;
    for (int i = 0; i < count; ++i) {
        // The markers are replaced by hand because QString::arg fills the lowest-numbered marker
        // it finds: in "%2 Tales" it would put the adjective where the noun belongs. An adjective
        // is drawn even for a form without %1, which keeps the number of draws per name equal.
        QString name = Text(draw.Pick(kSeriesForms));
        name.replace(QLatin1String("%1"), Text(draw.Pick(kAdjectives)));
        name.replace(QLatin1String("%2"), Text(draw.Pick(kNouns)));
        // Same name, later volume.
        if (const int seen = used[name]++; seen > 0)
            name += QStringLiteral(" Vol. %1").arg(seen + 1);
        // One series in ten is long, with 100 to 900 issues; the others have 1 to 60.
        const int issues = draw.Chance(10) ? draw.Between(100, 900) : draw.Between(1, 60);
        // A braced list is evaluated left to right, so the publisher is drawn before the first
        // year.
        series.push_back({name, Text(draw.Pick(kPublishers)), issues, draw.Between(1938, 2024)});
    }
    return series;
}

// Of the ten kinds, 0 gives the year alone, 1 to 6 a month and year, and 7 to 9 a full date; a
// month or day of 0 means it is not set. Days stop at 28 so that they exist in every month. A
// lastYear before firstYear counts as firstYear.
TGeneratedDate Date(TDraw& draw, int firstYear, int lastYear)
{
    const int year = draw.Between(firstYear, std::max(firstYear, lastYear));
    const int kind = draw.Below(10);
    // Mostly month and year, sometimes a full date, sometimes the year alone.
    return {QString::number(year), kind == 0 ? 0 : draw.Between(1, 12), kind >= 7 ? draw.Between(1, 28) : 0};
}

// Draws whole cents and returns hundredths of a cent: 999 cents become 99,900, which is 9.99 at
// 10,000 to the unit. The cast comes before the multiplication so that the product is formed in 64
// bits.
std::int64_t Money(TDraw& draw, int lowCents, int highCents)
{
    return static_cast<std::int64_t>(draw.Between(lowCents, highCents)) * 100;
}

// Just a text: no image is made at this path. The number and side name the file, so number 12 with
// "front" ends in 12_front.jpg.
QString CoverPath(const QString& folder, int number, const char* side)
{
    return QStringLiteral("/home/collector/Inkvault/Images/%1/%2_%3.jpg").arg(folder).arg(number).arg(Text(side));
}

// number counts the stories of one comic from 0, while comicNumber counts the comics from 1. Zero
// or an empty string in a field means that the story has no such value.
TGeneratedStory MakeStory(TDraw& draw, int number, int comicNumber)
{
    TGeneratedStory story;
    story.title = QStringLiteral("%1 of the %2").arg(Text(draw.Pick(kStoryWords)), Text(draw.Pick(kNouns)));
    // The part is counted from 1, so the first story of a comic is "Part 1".
    if (draw.Chance(20))
        story.title += QStringLiteral(", Part %1").arg(number + 1);
    story.issueNr = draw.Chance(70) ? draw.Between(1, 400) : 0;
    story.issueExt = draw.Chance(10) ? QStringLiteral("A") : QString();
    story.qzComicID = draw.Chance(60) ? draw.Between(1, 9000000) : 0;
    // The comic number times ten plus the story number gives each story its own file: comic 12,
    // story 2 is 122. This holds while a comic has at most ten stories; FillComic makes three at
    // most.
    story.frontCover = draw.Chance(50) ? CoverPath(QStringLiteral("Stories"), comicNumber * 10 + number, "front")
                                       : QString();
    story.color = Text(draw.Pick(kColors));
    story.pageCount = draw.Between(4, 40);
    const int credits = draw.Between(1, 4);
    // Below(5) limits stories to the first five entries of kRoles, so the order of that table
    // matters here.
    for (int i = 0; i < credits; ++i)
        story.credits.emplace_back(kRoles[draw.Below(5)], PersonName(draw));
    return story;
}

// Fills one record from one engine, so a draw added, removed or moved shifts what follows in this
// record and in the records after it for the same seed. Some fields also lean on earlier ones: the
// sale on the status, the trade paperback flag on the format, and the price data on qzComicID.
void FillComic(TDraw& draw, const TSeries& series, int number, TGeneratedComic& c)
{
    // Assumes twelve issues a year and one year to spare, capped at 2025: 500 issues from 1963
    // give 1963 + 41 + 1 = 2005.
    const int lastYear = std::min(2025, series.firstYear + series.issues / 12 + 1);
    c.series = series.name;
    c.publisher = series.publisher;
    c.issueNr = draw.Between(1, series.issues);
    c.title = draw.Chance(70) ? QStringLiteral("%1 %2").arg(Text(draw.Pick(kStoryWords)), Text(draw.Pick(kNouns)))
                              : QString();
    c.subTitle = draw.Chance(20) ? QStringLiteral("Chapter %1").arg(draw.Between(1, 12)) : QString();
    // The five words go in with one arg call, which fills all markers in a single pass.
    c.plot = QStringLiteral("%1 %2 faces the %3 %4.\r\nMeanwhile, the %5 gathers in the shadows.")
                 .arg(Text(draw.Pick(kHeroes)), Text(draw.Pick(kNouns)), Text(draw.Pick(kAdjectives)),
                      Text(draw.Pick(kNouns)), Text(draw.Pick(kNouns)));
    c.notes = draw.Chance(30) ? QStringLiteral("Bought with %1 ✓").arg(Text(draw.Pick(kStores))) : QString();
    c.color = Text(draw.Pick(kColors));
    c.pageCount = draw.Between(20, 64);
    c.rating = draw.Between(0, 10);
    const int credits = draw.Between(3, 8);
    // The first two credits are the first two roles of kRoles, the writer and the penciller, so
    // each comic has both. The rest are drawn from the whole table and may repeat a role.
    for (int i = 0; i < credits; ++i)
        c.credits.emplace_back(i < 2 ? kRoles[i] : kRoles[draw.Below(static_cast<int>(kRoles.size()))],
                               PersonName(draw));
    const int characters = draw.Between(1, 6);
    for (int i = 0; i < characters; ++i)
        c.characters << QStringLiteral("%1 %2").arg(Text(draw.Pick(kHeroes)), Text(draw.Pick(kNouns)));
    // The same name can be drawn twice, so a comic may end up with fewer characters than the
    // number drawn, but never with none.
    c.characters.removeDuplicates();

    c.format = Text(draw.Pick(kFormats));
    c.country = Text(draw.Pick(kCountries));
    c.language = Text(draw.Pick(kLanguages));
    c.store = Text(draw.Pick(kStores));
    c.location = Text(draw.Pick(kLocations));
    c.genres << Text(draw.Pick(kGenres));
    if (draw.Chance(40))
        c.genres << Text(draw.Pick(kGenres));
    // The second genre may equal the first; a comic then keeps one.
    c.genres.removeDuplicates();
    if (draw.Chance(50))
        c.tags << Text(draw.Pick(kTags));
    // A 7, seven digits and five digits make 13. Both ranges start at a full-width number, so no
    // padding is needed.
    c.barcode = QStringLiteral("7%1%2").arg(draw.Between(1000000, 9999999)).arg(draw.Between(10000, 99999));
    c.coverFront = CoverPath(QStringLiteral("Front"), number, "front");
    c.coverBack = draw.Chance(40) ? CoverPath(QStringLiteral("Back"), number, "back") : QString();
    c.coverPrice = Money(draw, 10, 999);
    c.purchasePrice = Money(draw, 50, 20000);
    // -10000 marks a price that is not known; the sold price below uses the same value. It lies
    // outside what Money returns for the ranges used here.
    c.currentPrice = draw.Chance(70) ? Money(draw, 50, 5000000) : -10000;
    c.purchaseDate = Date(draw, 1990, 2025);
    c.publicationDate = Date(draw, series.firstYear, lastYear);
    // Besides the 85 in 100 that get status 3 outright, the even draw over 1 to 6 gives 3 now and
    // then too. Status 6, the one treated as sold further down, comes to about 2.5 in 100.
    c.collectionStatus = draw.Chance(85) ? 3 : draw.Between(1, 6);
    // A day number with the time of day as its fraction: 43,200 of the 86,400 seconds add 0.5.
    c.dateAdded = 40000 + draw.Below(6000) + draw.Below(86400) / 86400.0;
    // Adds 0 to 399 whole days, so the change is never earlier than the adding and has the same
    // time of day.
    c.lastModified = c.dateAdded + draw.Below(400);
    c.links.push_back({QStringLiteral("Database"),
                       QStringLiteral("https://comics.example.org/issue/%1").arg(draw.Between(1, 9000000)),
                       QStringLiteral("URL")});
    if (draw.Chance(20))
        c.links.push_back({QStringLiteral("Scan"), QStringLiteral("/home/collector/Scans/%1.cbz").arg(number),
                           QStringLiteral("Other")});
    // Labels and types are fixed texts, so a collection of any size needs at most three user
    // fields. The first two are on every comic, the third on about 30 in 100.
    c.userValues.push_back({QStringLiteral("Box number"), QStringLiteral("integer"),
                            QString::number(draw.Between(1, 250))});
    c.userValues.push_back({QStringLiteral("Read copy"), QStringLiteral("bool"),
                            draw.Chance(50) ? QStringLiteral("1") : QStringLiteral("0")});
    if (draw.Chance(30))
        c.userValues.push_back({QStringLiteral("Signed at"), QStringLiteral("string"),
                                QStringLiteral("Convention %1 – Ünïcødé").arg(draw.Between(1980, 2025))});

    // Each age spans 22 years from 1938: 1959 gives 21 / 22 = 0, 1960 gives 1, and 2004 gives 3.
    // The minimum keeps later years on the last entry instead of running past the table.
    c.age = Text(kAges[std::min<std::size_t>(3, (series.firstYear - 1938) / 22)]);
    c.seriesGroup = draw.Chance(30) ? Text(draw.Pick(kNouns)) + QStringLiteral(" Family") : QString();
    c.edition = draw.Chance(40) ? Text(draw.Pick(kEditions)) : QString();
    // A single letter from A to D.
    c.issueExt = draw.Chance(8) ? QString(QLatin1Char(static_cast<char>('A' + draw.Below(4)))) : QString();
    c.quantity = draw.Chance(90) ? 1 : draw.Between(2, 5);
    c.qzComicID = draw.Chance(80) ? draw.Between(1, 9000000) : 0;
    // Revision and series id stay 0 for a comic without a qzComicID, and nothing is drawn for them
    // then.
    c.qzRevision = c.qzComicID ? draw.Raw() : 0;
    c.qzSeriesID = c.qzComicID ? draw.Between(1, 200000) : 0;
    c.submissionDate = Date(draw, 2000, 2025);
    c.releaseDate = Date(draw, series.firstYear, lastYear);
    c.readingDate = draw.Chance(40) ? Date(draw, 1995, 2025) : TGeneratedDate{};
    c.wraparoundCover = draw.Chance(5);
    c.crossover = draw.Chance(10) ? QStringLiteral("%1 War").arg(Text(draw.Pick(kAdjectives))) : QString();
    c.storyArc = draw.Chance(35) ? QStringLiteral("%1 Saga").arg(Text(draw.Pick(kStoryWords))) : QString();
    c.imprint = draw.Chance(15) ? Text(draw.Pick(kImprints)) : QString();
    c.readTimes = draw.Between(0, 5);
    c.previewArt = draw.Chance(10) ? CoverPath(QStringLiteral("Preview"), number, "preview") : QString();
    c.backdrop = draw.Chance(10) ? CoverPath(QStringLiteral("Backdrop"), number, "backdrop") : QString();
    // Derived instead of drawn, so that the flag and the format cannot disagree.
    c.tpb = c.format == QLatin1String("Trade Paperback");
    c.grade = draw.Between(1, 27);
    c.slabbed = draw.Chance(8);
    // The grade itself is set for every comic; what belongs to a slab keeps the defaults of the
    // record unless the comic is slabbed.
    if (c.slabbed) {
        c.gradingCompany = Text(draw.Pick(kGradingCompanies));
        // The second part is padded to three digits, as in 1234567-007.
        c.certNumber = QStringLiteral("%1-%2").arg(draw.Between(1000000, 9999999)).arg(draw.Between(1, 999), 3, 10,
                                                                                        QLatin1Char('0'));
        c.graderNotes = QStringLiteral("Light spine stress.\r\nColors vibrant.");
        c.labelType = draw.Between(1, 14);
        c.customLabel = draw.Chance(20) ? QStringLiteral("custom-%1").arg(draw.Below(5)) : QString();
        c.pageQuality = draw.Between(1, 17);
        c.baggedDate = Date(draw, 2000, 2025);
    }
    c.keyComic = draw.Chance(5) ? draw.Between(1, 2) : 0;
    if (c.keyComic) {
        c.keyComicReason = QStringLiteral("First appearance of %1 %2").arg(Text(draw.Pick(kHeroes)),
                                                                          Text(draw.Pick(kNouns)));
        c.keyCategories << Text(draw.Pick(kKeyCategories));
    }
    if (draw.Chance(4))
        c.signedBy << PersonName(draw);
    // Needs the status drawn above. An unsold comic gets the marker for no price and keeps an
    // empty sold date.
    c.soldPrice = c.collectionStatus == 6 ? Money(draw, 100, 100000) : -10000;
    if (c.collectionStatus == 6)
        c.soldDate = Date(draw, 2010, 2025);
    if (c.qzComicID) {
        c.covrPriceID = draw.Between(1, 5000000);
        c.covrPriceGrade = Text(draw.Pick(kCovrGrades));
        c.covrPriceValue = Money(draw, 100, 10000000);
        c.covrPriceSlabbed = draw.Chance(10);
        c.covrPriceStale = draw.Chance(5);
    }
    // Six in ten get exactly one story and the others 0 to 3 evenly. Together that is about 70 in
    // 100 with one story and 10 in 100 each with none, two or three.
    const int stories = draw.Below(10) < 6 ? 1 : draw.Between(0, 3);
    for (int i = 0; i < stories; ++i)
        c.stories.push_back(MakeStory(draw, i, number));
    // A filled loaner is what makes Add create a loan, so a comic that is not lent out leaves all
    // of these at their defaults.
    if (draw.Chance(3)) {
        c.loaner = Text(draw.Pick(kLoaners));
        c.loanDate = 44000 + draw.Below(1500);
        // A return date of 0 means the comic is still out; otherwise it comes back 1 to 90 days
        // after the loan date.
        c.returnDate = draw.Chance(30) ? c.loanDate + draw.Between(1, 90) : 0;
        c.loanNotes = draw.Chance(50) ? QStringLiteral("Handle with care") : QString();
    }
}

// --- Putting the records into a root ---

// Finds pick-list values by name once: the lists' own look-up is a search.
class TComicBuilder {
public:
    // Keeps a reference, so the root must outlive the builder.
    explicit TComicBuilder(TComicRoot& root) : mRoot(root) {}

    // Appends one comic to the root and, if the record names a loaner, one loan to loans.
    void Add(const TGeneratedComic& record, TDataList& loans);

private:
    // Gives the item called name in the list. The item type is taken from the list's own
    // GetLookupItemByName, so each caller gets the right pointer type without naming it.
    template <typename TList> auto* Value(TList* list, const QString& name)
    {
        using TItem = std::remove_pointer_t<decltype(list->GetLookupItemByName(name))>;
        // An empty name means no value and must not become a pick-list item. The null is cast
        // because both returns of an auto function need the same type.
        if (name.isEmpty())
            return static_cast<TItem*>(nullptr);
        // A reference into the cache: a first request inserts a null here, and the assignment
        // below fills that slot. A null result would be looked up again next time.
        TDataItem*& cached = mCache[list][name];
        if (!cached)
            cached = list->GetLookupItemByName(name);
        // The cast down holds because the list is part of the key, so a cached pointer came out of
        // the same list.
        return static_cast<TItem*>(cached);
    }
    TDataField* Field(int id) const;
    void SetDate(TPartialDate& date, const TGeneratedDate& value);
    void AddCredits(TDataItem& item, const std::vector<std::pair<int, QString>>& credits);

    TComicRoot& mRoot;
    // Pointers by list and then by name, not owned. They stay usable only as long as the lists
    // keep their items, so a builder should not live on past changes that remove some.
    QHash<const void*, QHash<QString, TDataItem*>> mCache;
};

TDataField* TComicBuilder::Field(int id) const
{
    return mRoot.MetaInfo()->FieldList().getField(id);
}

// A record date without a year passes a null year on, with month and day 0, so unset dates need no
// test at the call.
void TComicBuilder::SetDate(TPartialDate& date, const TGeneratedDate& value)
{
    date.SetYear(Value(mRoot.YearList(), value.year));
    date.SetMonth(value.month);
    date.SetDay(value.day);
}

// Takes any item with credit fields, so comics and stories share it. A role can occur several
// times in the list, and each pair is added with caAdd.
void TComicBuilder::AddCredits(TDataItem& item, const std::vector<std::pair<int, QString>>& credits)
{
    for (const auto& [role, person] : credits)
        item.setValueAsLookupItem(Field(role), Value(mRoot.CreditList(), person), nullptr, caAdd);
}

// Fills the main section first, then the comic, its stories and its loan. DeclareUserFields must
// have run before, so that the user values find their fields with the intended ids.
void TComicBuilder::Add(const TGeneratedComic& r, TDataList& loans)
{
    auto* comic = static_cast<TComic*>(mRoot.ItemList()->AddNew());
    // Ids in list order, as a read of the file leaves them; the loans find
    // their comics by id.
    comic->Id();
    // Series, texts, color, page count and rating belong to this section; the credits and
    // characters below are set on the comic through their field ids.
    TComicSection* main = comic->MainComicSection();
    main->SetSeries(Value(mRoot.SeriesList(), r.series));
    main->SetTitle(r.title);
    main->SetSubTitle(r.subTitle);
    main->SetPlot(r.plot);
    main->SetNotes(r.notes);
    main->SetColor(Value(mRoot.ColorList(), r.color));
    main->SetPageCount(r.pageCount);
    main->SetMyRating(r.rating);
    AddCredits(*comic, r.credits);
    for (const QString& character : r.characters)
        comic->setValueAsLookupItem(Field(dfCharacters), Value(mRoot.CharactersList(), character), nullptr, caAdd);

    comic->SetIssueNr(r.issueNr);
    comic->SetPublisher(Value(mRoot.PublisherList(), r.publisher));
    comic->SetFormat(Value(mRoot.FormatList(), r.format));
    comic->SetCountry(Value(mRoot.CountryList(), r.country));
    comic->SetLanguage(Value(mRoot.LanguageList(), r.language));
    comic->SetStore(Value(mRoot.StoreList(), r.store));
    comic->SetLocation(Value(mRoot.LocationList(), r.location));
    for (const QString& genre : r.genres)
        comic->Genre().Add(Value(mRoot.GenreList(), genre));
    for (const QString& tag : r.tags)
        comic->Tag().Add(Value(mRoot.TagList(), tag));
    comic->SetISBN(r.barcode);
    comic->SetCoverFront(r.coverFront);
    comic->SetCoverBack(r.coverBack);
    comic->SetCoverPrice(r.coverPrice);
    comic->SetPurchasePrice(r.purchasePrice);
    comic->SetCurrentPrice(r.currentPrice);
    SetDate(comic->PurchaseDate(), r.purchaseDate);
    SetDate(comic->PublicationDate(), r.publicationDate);
    comic->SetCollectionStatus(static_cast<TCollectionStatus>(r.collectionStatus));
    for (const TGeneratedLink& link : r.links)
        comic->Links().AddTypedURL(link.description, link.url, link.type);
    // Label and type pick the field; the value arrives as text and is converted by the value
    // object.
    for (const TGeneratedUserValue& value : r.userValues)
        comic->AddUserDefinedValue(value.label, value.type, {kListTypeMain})->SetValueFromString(value.value);

    comic->SetAge(Value(mRoot.AgeList(), r.age));
    comic->SetSeriesGroup(Value(mRoot.SeriesGroupList(), r.seriesGroup));
    comic->SetEdition(Value(mRoot.EditionList(), r.edition));
    comic->SetIssueExt(r.issueExt);
    comic->SetQuantity(r.quantity);
    comic->SetQZComicID(r.qzComicID);
    comic->SetQZComicLastReceivedRevision(r.qzRevision);
    comic->SetQZSeriesID(r.qzSeriesID);
    SetDate(comic->SubmissionDate(), r.submissionDate);
    SetDate(comic->ReleaseDate(), r.releaseDate);
    SetDate(comic->ReadingDate(), r.readingDate);
    SetDate(comic->SoldDate(), r.soldDate);
    SetDate(comic->BaggedDate(), r.baggedDate);
    // The record holds a plain bool, the comic a check box state, so the value is mapped and
    // cbChecked and cbUnchecked are the two states used.
    comic->SetWraparoundCover(r.wraparoundCover ? cbChecked : cbUnchecked);
    comic->SetCrossover(Value(mRoot.CrossoverList(), r.crossover));
    comic->SetStoryArc(Value(mRoot.StoryArcList(), r.storyArc));
    comic->SetImprint(Value(mRoot.ImprintList(), r.imprint));
    comic->SetReadTimes(r.readTimes);
    comic->SetPreviewArtFile(r.previewArt);
    comic->SetBackdrop(r.backdrop);
    comic->SetIsTPB(r.tpb);
    comic->SetGraderNotes(r.graderNotes);
    comic->SetGradingCompany(Value(mRoot.GradingCompanyList(), r.gradingCompany));
    comic->SetKeyComic(r.keyComic);
    comic->SetKeyComicReason(r.keyComicReason);
    for (const QString& category : r.keyCategories)
        comic->KeyCategory().Add(Value(mRoot.KeyCategoryList(), category));
    for (const QString& signer : r.signedBy)
        comic->SignedBy().Add(Value(mRoot.SignedByList(), signer));
    comic->SetGrade(r.grade);
    comic->SetSlabbed(r.slabbed ? cbChecked : cbUnchecked);
    comic->SetSoldPrice(r.soldPrice);
    comic->SetCertNumber(r.certNumber);
    comic->SetLabelType(r.labelType);
    comic->SetCustomLabel(r.customLabel);
    comic->SetPageQuality(r.pageQuality);
    comic->CovrPrice().SetCovrPriceId(r.covrPriceID);
    comic->CovrPrice().SetGrade(r.covrPriceGrade);
    comic->CovrPrice().SetValue(r.covrPriceValue);
    comic->CovrPrice().SetSlabbed(r.covrPriceSlabbed);
    comic->CovrPrice().SetStale(r.covrPriceStale);

    // Stories are sections of the same type as the main one, but their credits go to the section
    // and not to the comic.
    for (const TGeneratedStory& s : r.stories) {
        auto* story = static_cast<TComicSection*>(comic->SectionList()->AddNew());
        story->SetTitle(s.title);
        story->SetIssueNr(s.issueNr);
        story->SetIssueExt(s.issueExt);
        story->SetQZComicID(s.qzComicID);
        story->SetFrontCover(s.frontCover);
        story->SetColor(Value(mRoot.ColorList(), s.color));
        story->SetPageCount(s.pageCount);
        AddCredits(*story, s.credits);
    }

    // The loan goes into the list that was passed in and points to the comic, which already has
    // its id at this point.
    if (!r.loaner.isEmpty()) {
        auto* loan = static_cast<TLoanInfo*>(loans.AddNew());
        loan->SetItem(comic);
        loan->SetLoaner(Value(mRoot.LoanerList(), r.loaner));
        loan->SetLoanDate(r.loanDate);
        loan->SetNotes(r.loanNotes);
        // Called after the loan date is set, and skipped for 0 so that the loan stays open.
        if (r.returnDate != 0)
            loan->Return(r.returnDate);
    }
    // The two times come after all other setters, so nothing done to the comic in this method can
    // replace them afterwards.
    comic->SetDateAdded(r.dateAdded);
    comic->SetLastModified(r.lastModified);
}

// --- The plain stream form of the records ---

QDataStream& operator<<(QDataStream& out, const TGeneratedDate& d)
{
    // Numbers are written as qint32 so that the width in the stream is plain to see; the year is a
    // string and may be empty.
    return out << d.year << qint32(d.month) << qint32(d.day);
}

// Reads in the order the operator above writes, through locals of the stream's width.
QDataStream& operator>>(QDataStream& in, TGeneratedDate& d)
{
    qint32 month = 0;
    qint32 day = 0;
    in >> d.year >> month >> day;
    d.month = month;
    d.day = day;
    return in;
}

QDataStream& operator<<(QDataStream& out, const std::vector<std::pair<int, QString>>& credits)
{
    // The count goes first, since the reader has to size its list before it reads the pairs.
    out << quint32(credits.size());
    for (const auto& [role, name] : credits)
        out << qint32(role) << name;
    return out;
}

QDataStream& operator>>(QDataStream& in, std::vector<std::pair<int, QString>>& credits)
{
    quint32 count = 0;
    in >> count;
    credits.resize(count);
    for (auto& [role, name] : credits) {
        qint32 id = 0;
        in >> id >> name;
        role = id;
    }
    return in;
}

// The type given by the caller decides the width written. std::int64_t and qint64 may be different
// types of the same size, and the list turns all values into the one QDataStream has an operator
// for.
template <typename T> void WriteInts(QDataStream& out, std::initializer_list<T> values)
{
    for (T value : values)
        out << value;
}

} // namespace

// Writes the values one after another with no names, tags or version, so the order is the format.
// A field added, moved or widened here needs the same change in the reading operator below.
QDataStream& operator<<(QDataStream& out, const TGeneratedComic& c)
{
    out << c.series << c.title << c.subTitle << c.plot << c.notes << c.color << qint32(c.pageCount)
        << qint32(c.rating) << c.credits << c.characters;
    out << qint32(c.issueNr) << c.publisher << c.format << c.country << c.language << c.store << c.location << c.genres
        << c.tags << c.barcode << c.coverFront << c.coverBack;
    // The order is purchase, current, cover, not the order in which FillComic sets them; the
    // reader follows it.
    WriteInts<qint64>(out, {c.purchasePrice, c.currentPrice, c.coverPrice});
    out << c.purchaseDate << c.publicationDate << qint32(c.collectionStatus) << c.dateAdded << c.lastModified;
    // Links, user values and stories each start with their count as a quint32, which ReadCount
    // takes back.
    out << quint32(c.links.size());
    for (const TGeneratedLink& link : c.links)
        out << link.description << link.url << link.type;
    out << quint32(c.userValues.size());
    for (const TGeneratedUserValue& value : c.userValues)
        out << value.label << value.type << value.value;
    out << c.age << c.seriesGroup << c.edition << c.issueExt << qint32(c.quantity) << qint32(c.qzComicID)
        << c.qzRevision << qint32(c.qzSeriesID) << c.submissionDate << c.releaseDate << c.readingDate << c.soldDate
        << c.baggedDate << c.wraparoundCover << c.crossover << c.storyArc << c.imprint << qint32(c.readTimes)
        << c.previewArt << c.backdrop << c.tpb << c.graderNotes << c.gradingCompany << qint32(c.keyComic)
        << c.keyComicReason << c.keyCategories << c.signedBy << qint32(c.grade) << c.slabbed << qint64(c.soldPrice)
        << c.certNumber << qint32(c.labelType) << c.customLabel << qint32(c.pageQuality) << qint32(c.covrPriceID)
        << c.covrPriceGrade << qint64(c.covrPriceValue) << c.covrPriceSlabbed << c.covrPriceStale;
    out << quint32(c.stories.size());
    for (const TGeneratedStory& s : c.stories)
        out << s.title << qint32(s.issueNr) << s.issueExt << qint32(s.qzComicID) << s.frontCover << s.color
            << qint32(s.pageCount) << s.credits;
    return out << c.loaner << c.loanDate << c.returnDate << c.loanNotes;
}

namespace {

// Reads an integer of the stream's width into a field of another.
template <typename TRaw, typename TField> struct TNumberIn {
    // Refers to the field and does not own it, so this wrapper is meant to live no longer than the
    // expression that reads into it.
    TField& target;
};
// Takes the wrapper by value because TIntIn and TInt64In return temporaries, which could not bind
// to a plain reference. The copy still refers to the same field.
template <typename TRaw, typename TField> QDataStream& operator>>(QDataStream& in, TNumberIn<TRaw, TField> value)
{
    TRaw raw = 0;
    in >> raw;
    // The field is set even if the stream has run out; it then becomes 0, and the failure shows in
    // the stream's status.
    value.target = static_cast<TField>(raw);
    return in;
}
TNumberIn<qint32, int> TIntIn(int& target) { return {target}; }
TNumberIn<qint64, std::int64_t> TInt64In(std::int64_t& target) { return {target}; }

// A count read from the stream, bounded by what a record can hold.
quint32 ReadCount(QDataStream& in)
{
    quint32 count = 0;
    in >> count;
    // 100,000 is still accepted. Above that the stream is marked corrupt and 0 is returned, so the
    // caller's list becomes empty instead of being sized by a bad number.
    if (count > 100000) {
        in.setStatus(QDataStream::ReadCorruptData);
        return 0;
    }
    return count;
}

} // namespace

// The mirror of the writing operator. Nothing is thrown for short or corrupt data, so the caller
// has to look at the stream's status before using the record.
QDataStream& operator>>(QDataStream& in, TGeneratedComic& c)
{
    in >> c.series >> c.title >> c.subTitle >> c.plot >> c.notes >> c.color >> TIntIn(c.pageCount)
        >> TIntIn(c.rating) >> c.credits >> c.characters;
    in >> TIntIn(c.issueNr) >> c.publisher >> c.format >> c.country >> c.language >> c.store >> c.location >>
        c.genres >> c.tags >> c.barcode >> c.coverFront >> c.coverBack;
    in >> TInt64In(c.purchasePrice) >> TInt64In(c.currentPrice) >> TInt64In(c.coverPrice);
    in >> c.purchaseDate >> c.publicationDate >> TIntIn(c.collectionStatus) >> c.dateAdded >> c.lastModified;
    // Resizing first and reading into the elements also works for a record that is used again: old
    // entries are overwritten or cut off.
    c.links.resize(ReadCount(in));
    for (TGeneratedLink& link : c.links)
        in >> link.description >> link.url >> link.type;
    c.userValues.resize(ReadCount(in));
    for (TGeneratedUserValue& value : c.userValues)
        in >> value.label >> value.type >> value.value;
    in >> c.age >> c.seriesGroup >> c.edition >> c.issueExt >> TIntIn(c.quantity) >> TIntIn(c.qzComicID) >>
        c.qzRevision >> TIntIn(c.qzSeriesID) >> c.submissionDate >> c.releaseDate >> c.readingDate >> c.soldDate >>
        c.baggedDate >> c.wraparoundCover >> c.crossover >> c.storyArc >> c.imprint >> TIntIn(c.readTimes) >>
        c.previewArt >> c.backdrop >> c.tpb >> c.graderNotes >> c.gradingCompany >> TIntIn(c.keyComic) >>
        c.keyComicReason >> c.keyCategories >> c.signedBy >> TIntIn(c.grade) >> c.slabbed >> TInt64In(c.soldPrice) >>
        c.certNumber >> TIntIn(c.labelType) >> c.customLabel >> TIntIn(c.pageQuality) >> TIntIn(c.covrPriceID) >>
        c.covrPriceGrade >> TInt64In(c.covrPriceValue) >> c.covrPriceSlabbed >> c.covrPriceStale;
    c.stories.resize(ReadCount(in));
    for (TGeneratedStory& s : c.stories)
        in >> s.title >> TIntIn(s.issueNr) >> s.issueExt >> TIntIn(s.qzComicID) >> s.frontCover >> s.color >>
            TIntIn(s.pageCount) >> s.credits;
    return in >> c.loaner >> c.loanDate >> c.returnDate >> c.loanNotes;
}

// The same count and seed give the same records within one build. The count also sets the number
// of series, so 200 comics are not the first half of 400: the tables have 4 and 8 series and use
// up different numbers of draws.
std::vector<TGeneratedComic> GenerateComicRecords(int count, std::uint32_t seed)
{
    TDraw draw(seed);
    // About one series for every fifty comics, as collections tend to run.
    const std::vector<TSeries> series = MakeSeries(draw, std::max(1, count / 50));
    // A negative count gives an empty result, as the loop below does not run either.
    std::vector<TGeneratedComic> records(static_cast<std::size_t>(std::max(0, count)));
    // Comics are numbered from 1, which shows in their file paths. The series are picked evenly,
    // so a long one is not more likely than a short one.
    for (int i = 0; i < count; ++i)
        FillComic(draw, series[draw.Below(static_cast<int>(series.size()))], i + 1, records[i]);
    return records;
}

namespace {

// Has the shape of a random (version 4) UUID in braces and capitals, with the version digit 4 and
// the variant digit 8 written into the pattern. Each group is padded with zeros, since a small
// number would otherwise shorten it.
QString Guid(TDraw& draw)
{
    // 32 bits moved up by 16 and 16 more below them make the 48 bits of the last twelve hex
    // digits.
    const qulonglong node = static_cast<qulonglong>(draw.Raw()) << 16 | (draw.Raw() & 0xFFFF);
    return QStringLiteral("{%1-%2-4%3-8%4-%5}")
        .arg(draw.Raw(), 8, 16, QLatin1Char('0'))
        .arg(draw.Raw() & 0xFFFF, 4, 16, QLatin1Char('0'))
        .arg(draw.Raw() & 0xFFF, 3, 16, QLatin1Char('0'))
        .arg(draw.Raw() & 0xFFF, 3, 16, QLatin1Char('0'))
        .arg(node, 12, 16, QLatin1Char('0'))
        .toUpper();
}

// The user fields the records use, declared with ids as a read of the file
// gives them (pick-list id, then field id), so that the first save is
// already the file every later save writes.
void DeclareUserFields(TComicRoot& root, const std::vector<TGeneratedComic>& records)
{
    TMetaInfo* registry = root.MetaInfo();
    // Ids are handed out in the order in which fields first occur in the records, so the order of
    // the records matters.
    for (const TGeneratedComic& record : records)
        for (const TGeneratedUserValue& value : record.userValues) {
            // The same label and type on a later comic means the same field; without this test
            // each comic would declare its own.
            if (registry->GetUserFieldByLabelAndType(value.label, value.type, {kListTypeMain}))
                continue;
            // Two statements instead of two calls among the arguments, because the order in which
            // arguments are evaluated is not set and the ids would depend on it.
            const int lookupListID = root.GetNextUserDefinedID();
            const int fieldID = root.GetNextUserDefinedID();
            registry->AddUserField(value.label, value.type, fieldID, lookupListID, {kListTypeMain});
        }
}

} // namespace

// Works on the whole root: the database id is replaced, and the loops that follow also reach
// comics and loans that were there before the call.
void AddGeneratedComics(TComicRoot& root, const std::vector<TGeneratedComic>& records, std::uint32_t seed)
{
    DeclareUserFields(root, records);
    TComicBuilder builder(root);
    for (const TGeneratedComic& record : records)
        builder.Add(record, root.LoanList());
    // Comes after the last comic is added, when both ends of each loan exist.
    root.LinkLoansToItems();
    // Identities that would otherwise be drawn at random.
    TDraw draw(seed ^ 0x9E3779B9u);
    // A generator of its own, started from a changed seed, keeps the identities independent of how
    // many numbers the records took. The root is served first, then comics and loans in list
    // order, so one comic more shifts the hashes of the loans.
    root.SetDBGuid(Guid(draw));
    for (int i = 0; i < root.ItemList()->Count(); ++i)
        root.ItemList()->getItem(i)->SetStoredTesselHash(Guid(draw));
    for (int i = 0; i < root.LoanList().Count(); ++i)
        root.LoanList().getItem(i)->SetStoredTesselHash(Guid(draw));
    // Filling a comic builds its search strings half-way; a collection read
    // from its file has none until they are first read.
    for (TDataItem* item : *root.ItemList()) {
        item->ReleaseSearchString();
        // Stories carry search strings of their own. The section list is tested because it may be
        // null.
        if (auto* comic = dynamic_cast<TComic*>(item); comic && comic->SectionList())
            for (TDataItem* story : *comic->SectionList())
                story->ReleaseSearchString();
    }
}

// The current root is set as a bare pointer while the caller owns the object. A second call makes
// the newer root the current one, even if the older is still in use.
std::unique_ptr<TComicRoot> NewComicRoot()
{
    auto root = std::make_unique<TComicRoot>();
    SetCurrentRoot(root.get());
    return root;
}

// One seed serves both steps: the records draw from it directly, the identities from a value
// derived from it.
std::unique_ptr<TComicRoot> GenerateComicCollection(int count, std::uint32_t seed)
{
    std::unique_ptr<TComicRoot> root = NewComicRoot();
    AddGeneratedComics(*root, GenerateComicRecords(count, seed), seed);
    return root;
}

TGeneratorSession::TGeneratorSession()
{
    // Must come before the preferences are made: paths asked from QStandardPaths afterwards lie in
    // the test folders instead of the user's own.
    QStandardPaths::setTestModeEnabled(true);
    CreateGlobalPrefs();
    TLangTable book;
    AddBookDesignTexts(book);
    UpdateBookTexts(book);
    // A second table, separate from the book texts; the global and the comic texts are both taken
    // from it, so it is filled before either update.
    TLangTable shared;
    AddSharedDesignTexts(shared);
    UpdateGlobalBaseTexts(shared);
    UpdateComicTexts(shared);
}

// Clears the current root before the preferences go. The test mode of QStandardPaths is left on,
// as it applies to the whole process.
TGeneratorSession::~TGeneratorSession()
{
    SetCurrentRoot(nullptr);
    FreeGlobalPrefs();
}

// Returns false with a message in error if the file cannot be opened or loading throws; on success
// error is left as it was. After a failed open the root is unchanged, but after a failed load its
// former content is gone.
bool ReadCollectionFile(TRootItem& root, const QString& fileName, QString& error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString());
        return false;
    }
    // Done only once the file is open, so a wrong name does not cost the caller the collection in
    // memory.
    root.ClearAndFree();
    root.SetFileName(fileName);
    try {
        TCryptReader reader(file);
        TRootItem::TLoadResult versions;
        root.LoadRootFromStream(reader, versions);
        return true;
    } catch (const EAppError& e) {
        // This type brings a QString message, which is used as it is; the text of a standard
        // exception is bytes and has to be converted.
        error = e.message();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    return false;
}

bool WriteCollectionFile(TRootItem& root, const QString& fileName, QString& error)
{
    // The save shows its failure; here the message is kept for the caller.
    QString shown;
    // The handler writes to a local variable, so it is taken off again right after the save. That
    // sets it to none and does not bring back a handler installed earlier.
    SetErrorDialogHandler([&shown](const QString& message) { shown = message; });
    const bool saved = SaveToFile(root, fileName);
    SetErrorDialogHandler(nullptr);
    // Error is touched only on failure, with a general text if the save showed no message.
    if (!saved)
        error = shown.isEmpty() ? QStringLiteral("Saving %1 failed").arg(fileName) : shown;
    return saved;
}

// The one-minute average, or -1 if the system does not deliver all three values.
double LoadAverage()
{
    double loads[3] = {0, 0, 0};
    return ::getloadavg(loads, 3) == 3 ? loads[0] : -1;
}

// "5000 --seed 7" gives 5,000 comics and seed 7. A later argument overrides an earlier one, and
// text that is not a number counts as 0, as toInt and toUInt return that.
TBenchSize ReadBenchSize(int argc, char** argv, int defaultCount, std::uint32_t defaultSeed)
{
    TBenchSize size{defaultCount, defaultSeed};
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QStringLiteral("--seed") && i + 1 < argc)
            size.seed = QString::fromLocal8Bit(argv[++i]).toUInt();
        else
            size.count = arg.toInt();
    }
    return size;
}

// An existing file is loaded and the seed is then unused; any other argument is taken as a number
// of comics, and an empty one means defaultCount. A file whose name is a number wins over the
// count. Null comes back only if reading the file fails, with the reason in error.
std::unique_ptr<TComicRoot> OpenOrGenerateCollection(const QString& argument, int defaultCount, std::uint32_t seed,
                                                     QString& error)
{
    if (argument.isEmpty() || !QFileInfo(argument).isFile())
        return GenerateComicCollection(argument.isEmpty() ? defaultCount : argument.toInt(), seed);
    std::unique_ptr<TComicRoot> root = NewComicRoot();
    if (!ReadCollectionFile(*root, argument, error))
        return nullptr;
    return root;
}

// Does nothing if the filtered list already has entries, so a second call adds no duplicates and a
// filter that left some comics stays in force.
void ShowEveryComic(TRootItem& root)
{
    if (root.FilteredItemList().Count() == 0)
        for (TDataItem* item : *root.ItemList())
            root.FilteredItemList().Add(item);
}
