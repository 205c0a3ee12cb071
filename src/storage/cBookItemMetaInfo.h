#pragma once
// The book layer's field registry: the fields and pick lists every
// book-type product has (titles, genres, formats, publishers, prices, dates,
// covers, ratings, the series and character fields of their pick lists). The
// product registry derives from it and adds its own. Field ids are stored in
// collection files, presets and filters, so each id here is fixed.
#include "model/cMetaInfo.h"

// Ids of the book fields, including those the book items answer although the
// product registry creates them (series, prices, store, purchase date and
// year, credits, characters).
namespace BookFieldID {
inline constexpr int dfTitle = 3;
inline constexpr int dfTitleSort = 4;
inline constexpr int dfGenre = 6;
inline constexpr int dfCoverFront = 7;
inline constexpr int dfCoverBack = 8;
inline constexpr int dfSeries = 10;
inline constexpr int dfFormat = 11;
inline constexpr int dfPublisher = 13;
inline constexpr int dfTranslator = 15;
inline constexpr int dfPrintedBy = 17;
inline constexpr int dfCountry = 18;
inline constexpr int dfSubTitle = 19;
inline constexpr int dfLanguage = 20;
inline constexpr int dfPurchasePrice = 21;
inline constexpr int dfCurrentPrice = 22;
inline constexpr int dfCoverPrice = 23;
inline constexpr int dfStore = 24;
inline constexpr int dfPurchaseDate = 25;
inline constexpr int dfPageCount = 26;
inline constexpr int dfMyRating = 27;
inline constexpr int dfOwner = 29;
inline constexpr int dfNotes = 30;
inline constexpr int dfPlot = 31;
inline constexpr int dfIssueNr = 38;
inline constexpr int dfPublicationDate = 39;
inline constexpr int dfCoverDesigner = 47;
inline constexpr int dfEditor = 48;
inline constexpr int dfCharacters = 49;
inline constexpr int dfStartPage = 50;
inline constexpr int dfISBN = 51;
inline constexpr int dfRare = 52;
inline constexpr int dfUserTextObsolete1 = 53;
inline constexpr int dfUserTextObsolete2 = 54;
inline constexpr int dfUserLookupObsolete1 = 55;
inline constexpr int dfUserLookupObsolete2 = 56;
inline constexpr int dfLocation = 57;
inline constexpr int dfPurchaseYear = 58;
inline constexpr int dfPublicationYear = 59;
inline constexpr int dfLinks = 61;
inline constexpr int dfTag = 65;
inline constexpr int dfDynRating = 66;
inline constexpr int dfBackDrop = 67;
inline constexpr int dfSortFieldForTitle = 68;
inline constexpr int dfSortFieldForSeries = 69;
inline constexpr int dfAllCredits = 70;
inline constexpr int dfCollectionStatus = 210;
inline constexpr int dfInCollectionBit = 211;
inline constexpr int dfLastModified = 212;
inline constexpr int dfThumbFilePath = 213;
inline constexpr int dfDateAdded = 216;
inline constexpr int dfShouldUploadFrontCover = 219;
inline constexpr int dfShouldUploadbackCover = 220;
inline constexpr int dfDynCollectionStatus = 221;
inline constexpr int lfIssueCount = 2000;
inline constexpr int lfFrequency = 2001;
inline constexpr int lfComplete = 2002;
inline constexpr int lfISSN = 2003;
inline constexpr int lfName = 2004;
inline constexpr int lfKvxSeriesID = 2005;
inline constexpr int lfSeriesBackdrop = 2006;
inline constexpr int lfRealName = 2007;
} // namespace BookFieldID

// Ids of the book pick lists (their list infos).
namespace BookListID {
inline constexpr int Genre = 1;
inline constexpr int Series = 2;
inline constexpr int Format = 3;
inline constexpr int Publisher = 5;
inline constexpr int PrintedBy = 7;
inline constexpr int Country = 8;
inline constexpr int Language = 12;
inline constexpr int Store = 13;
inline constexpr int Owner = 15;
inline constexpr int Characters = 25;
inline constexpr int Frequency = 26;
inline constexpr int Location = 29;
inline constexpr int Year = 30;
inline constexpr int Credits = 31;
inline constexpr int Tag = 32;
inline constexpr int DynRating = 33;
inline constexpr int DynCollectionStatus = 1001;
} // namespace BookListID

class TBookItemMetaInfo : public TMetaInfo {
public:
    // The owner is the book root, whose pick lists must exist by now: the
    // list infos refer to them. Builds the loan fields and the book fields.
    explicit TBookItemMetaInfo(TDataObject* owner);

    // The whole registry on an empty one: base, loan and book fields.
    void Init() override;
    // Names after a language change; the group lists are rebuilt in the
    // order Init made them, so group numbers stay. Needs the product's
    // fields too (series, prices, credits): only a product registry calls it.
    void Localize() override;

protected:
    // The book groups, fields and list infos on top of base and loan fields.
    void InitBookFields();
};

// A text of the book data module (empty until the module has copied them).
QString BookName(const char* key);
