#pragma once
// Generated comic collections for benchmarks and tests: realistic, fully
// filled comics (series, issues, credits, characters, stories, grades,
// values, loans, links, user fields, image paths) drawn from a seed, so the
// same seed gives the same collection and the same file. The values are
// first drawn as plain records, which also serve as the baseline of a plain
// QDataStream read; then they are put into a comic root.
#include <QDataStream>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TComicRoot;
class TRootItem;

// A partial date as the comic holds it: year text (empty for none), month
// and day (0 for none).
struct TGeneratedDate {
    QString year;
    int month = 0;
    int day = 0;

    bool operator==(const TGeneratedDate&) const = default;
};

struct TGeneratedStory {
    QString title;
    int issueNr = 0;
    QString issueExt;
    int qzComicID = 0;
    QString frontCover;
    QString color;
    int pageCount = 0;
    std::vector<std::pair<int, QString>> credits; // role field id, person

    bool operator==(const TGeneratedStory&) const = default;
};

struct TGeneratedLink {
    QString description;
    QString url;
    QString type;

    bool operator==(const TGeneratedLink&) const = default;
};

// A user-defined value: the field's label and type ("string", "integer",
// "bool") and the value as text.
struct TGeneratedUserValue {
    QString label;
    QString type;
    QString value;

    bool operator==(const TGeneratedUserValue&) const = default;
};

struct TGeneratedComic {
    // The main section.
    QString series;
    QString title;
    QString subTitle;
    QString plot;
    QString notes;
    QString color;
    int pageCount = 0;
    int rating = 0;
    std::vector<std::pair<int, QString>> credits; // role field id, person
    QStringList characters;
    // The book item.
    int issueNr = 0;
    QString publisher;
    QString format;
    QString country;
    QString language;
    QString store;
    QString location;
    QStringList genres;
    QStringList tags;
    QString barcode;
    QString coverFront;
    QString coverBack;
    std::int64_t purchasePrice = 0;
    std::int64_t currentPrice = 0;
    std::int64_t coverPrice = 0;
    TGeneratedDate purchaseDate;
    TGeneratedDate publicationDate;
    int collectionStatus = 0;
    double dateAdded = 0;
    double lastModified = 0;
    std::vector<TGeneratedLink> links;
    std::vector<TGeneratedUserValue> userValues;
    // The comic.
    QString age;
    QString seriesGroup;
    QString edition;
    QString issueExt;
    int quantity = 1;
    int qzComicID = 0;
    quint32 qzRevision = 0;
    int qzSeriesID = 0;
    TGeneratedDate submissionDate;
    TGeneratedDate releaseDate;
    TGeneratedDate readingDate;
    TGeneratedDate soldDate;
    TGeneratedDate baggedDate;
    bool wraparoundCover = false;
    QString crossover;
    QString storyArc;
    QString imprint;
    int readTimes = 0;
    QString previewArt;
    QString backdrop;
    bool tpb = false;
    QString graderNotes;
    QString gradingCompany;
    int keyComic = 0;
    QString keyComicReason;
    QStringList keyCategories;
    QStringList signedBy;
    int grade = 0;
    bool slabbed = false;
    std::int64_t soldPrice = 0;
    QString certNumber;
    int labelType = 0;
    QString customLabel;
    int pageQuality = 0;
    int covrPriceID = 0;
    QString covrPriceGrade;
    std::int64_t covrPriceValue = 0;
    bool covrPriceSlabbed = false;
    bool covrPriceStale = false;
    std::vector<TGeneratedStory> stories;
    // A loan of the comic; no loan without a loaner.
    QString loaner;
    double loanDate = 0;
    double returnDate = 0;
    QString loanNotes;

    bool operator==(const TGeneratedComic&) const = default;
};

QDataStream& operator<<(QDataStream& out, const TGeneratedComic& comic);
QDataStream& operator>>(QDataStream& in, TGeneratedComic& comic);

// count comics drawn from the seed; the same seed gives the same records.
std::vector<TGeneratedComic> GenerateComicRecords(int count, std::uint32_t seed);

// Adds one comic per record to the root (with its loans), in record order,
// and fixes the collection's identity from the seed, so that a save gives
// the same bytes for the same records and seed. The root must be the open
// collection (the comics' values live in its pick lists).
void AddGeneratedComics(TComicRoot& root, const std::vector<TGeneratedComic>& records, std::uint32_t seed);

// A comic root as the program has it, made the open collection.
std::unique_ptr<TComicRoot> NewComicRoot();

// A new comic root, the open collection, with count comics drawn from the seed.
std::unique_ptr<TComicRoot> GenerateComicCollection(int count, std::uint32_t seed);

// The state a program outside the main window needs before it makes comic
// roots: the settings (in Qt's test folders, never the user's own) and the
// English texts of the comic fields and pick lists. One at a time, for the
// program's life; needs a Qt application object.
class TGeneratorSession {
public:
    TGeneratorSession();
    ~TGeneratorSession();
    TGeneratorSession(const TGeneratorSession&) = delete;
    TGeneratorSession& operator=(const TGeneratorSession&) = delete;
};

// The collection file's reader on the file, without the program's lock file,
// backups or dialogs. False with the reader's message when the file cannot
// be read (the root may then hold what was read before the fault).
bool ReadCollectionFile(TRootItem& root, const QString& fileName, QString& error);

// The program's save of the collection: a temporary file beside the target,
// on disk, then renamed over it. False with the message when it failed.
bool WriteCollectionFile(TRootItem& root, const QString& fileName, QString& error);

// The one-minute load average of the machine, for the figures (-1 when unknown).
double LoadAverage();

// A bench's command line "[comics] [--seed S]": the size and seed of the
// collection it generates.
struct TBenchSize {
    int count = 0;
    std::uint32_t seed = 1;
};
TBenchSize ReadBenchSize(int argc, char** argv, int defaultCount, std::uint32_t defaultSeed = 1);

// The collection a bench named as its argument: the collection file it names,
// else one generated of that many comics (the default count without an
// argument). Nil, with the message, when the file cannot be read.
std::unique_ptr<TComicRoot> OpenOrGenerateCollection(const QString& argument, int defaultCount, std::uint32_t seed,
                                                     QString& error);

// As the main window shows them: every comic of the collection, when no
// list of shown comics was made yet.
void ShowEveryComic(TRootItem& root);
