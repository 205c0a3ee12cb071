/*
 * Keeps two separate number spaces, one for comic fields and one for pick lists. The same number
 * can occur in both: 63 is dfImageLinks as a field and DynGrade as a list, so an id means nothing
 * until its kind is known. Each list has a field of the same name, apart from prefix and letter
 * case, but the numbers differ, as with dfColor 107 and Color 52. The field ids are not in strict
 * numeric order, so search the whole namespace before choosing a new number.
 */
#pragma once
// Ids of the comic fields and of the comic pick lists (their list infos).
// Field ids are stored in collection files, presets and filters, and list
// info ids with user settings, so every number here is fixed.

namespace ComicFieldID {
// The credit roles the book registry names but the product creates.
inline constexpr int dfArtist = 42;
inline constexpr int dfInker = 43;
inline constexpr int dfColorist = 44;
inline constexpr int dfLetterer = 45;
inline constexpr int dfPenciler = 46;
inline constexpr int dfComicTitle = 101;
inline constexpr int dfComicSubtitle = 102;
inline constexpr int dfComicPlot = 103;
inline constexpr int dfComicPagecount = 104;
inline constexpr int dfComicID = 105;
inline constexpr int dfWriter = 106;
inline constexpr int dfColor = 107;
inline constexpr int dfAge = 108;
inline constexpr int dfSeriesGroup = 109;
inline constexpr int dfEdition = 110;
inline constexpr int dfIssueExt = 111;
inline constexpr int dfIssue = 112;
inline constexpr int dfQuantity = 113;
inline constexpr int dfSeparator = 114;
// 115 is skipped between dfSeparator and this id. Later ids must not be moved down to close such a
// gap, since stored files hold them.
inline constexpr int dfCoverInker = 116;
inline constexpr int dfCoverColorist = 117;
inline constexpr int dfCoverPenciler = 118;
inline constexpr int dfCoverSeparator = 119;
inline constexpr int dfQZComicID = 120;
inline constexpr int dfQZComicLastReceivedRevision = 121;
inline constexpr int dfDynSerieLetter = 122;
inline constexpr int dfQZSeriesID = 123;
inline constexpr int dfPlotter = 124;
inline constexpr int dfScripter = 125;
inline constexpr int dfLayouts = 126;
inline constexpr int dfPainter = 127;
inline constexpr int dfEditorInChief = 128;
inline constexpr int dfUserRole1 = 129;
inline constexpr int dfUserRole2 = 130;
inline constexpr int dfUserRole3 = 131;
inline constexpr int dfWraparoundCover = 132;
inline constexpr int dfCrossover = 133;
inline constexpr int dfStoryArc = 134;
inline constexpr int dfImprint = 135;
inline constexpr int dfCoverPainter = 136;
inline constexpr int dfSubmissionDate = 137;
inline constexpr int dfFullTitle = 138;
inline constexpr int dfSubmissionYear = 140;
inline constexpr int dfReleaseDate = 141;
inline constexpr int dfReleaseYear = 142;
inline constexpr int dfReadingDate = 143;
inline constexpr int dfReadingYear = 144;
inline constexpr int dfReadTimes = 145;
inline constexpr int dfReadIt = 146;
inline constexpr int dfPreviewArt = 147;
inline constexpr int dfTPB = 148;
inline constexpr int dfGraderNotes = 150;
inline constexpr int dfGradingcompany = 151;
inline constexpr int dfKeyComic = 152;
inline constexpr int dfKeyComicReason = 153;
inline constexpr int dfSignedBy = 154;
// dfGrade and dfDynGrade are two distinct fields; the pick list DynGrade shares its name with the
// second.
inline constexpr int dfGrade = 155;
inline constexpr int dfDynGrade = 156;
inline constexpr int dfDynKeyComic = 157;
inline constexpr int dfSlabbed = 158;
inline constexpr int dfDynSlabbed = 159;
inline constexpr int dfSoldPrice = 160;
inline constexpr int dfSoldDate = 161;
inline constexpr int dfBaggedDate = 162;
inline constexpr int dfCertNumber = 163;
inline constexpr int dfBaggedYear = 164;
// No fixed offset leads from a date id to its year id: dfReleaseDate 141 goes with 142, but
// dfSoldDate 161 with 165.
inline constexpr int dfSoldYear = 165;
inline constexpr int dfKeyCategory = 166;
inline constexpr int dfCovrPrice = 167;
inline constexpr int dfValue = 168;
inline constexpr int dfCovrPriceValue = 169;
inline constexpr int dfDynSigned = 170;
inline constexpr int dfLabelType = 171;
inline constexpr int dfCustomLabel = 172;
inline constexpr int dfPageQuality = 173;
inline constexpr int dfDynLabelType = 174;
inline constexpr int dfDynPageQuality = 175;
// This id and the next break the ascending order: 63 and 64 lie below the block from 101 to 175,
// and ComicListID uses both numbers too, for DynGrade and DynKeyComic.
inline constexpr int dfImageLinks = 63;
inline constexpr int dfOtherLinks = 64;
// The lf ids form a block of their own, 3001 to 3006, which overlaps none of the df ids.
inline constexpr int lfComicValueGrade = 3001;
inline constexpr int lfComicValueValue = 3002;
inline constexpr int lfIgnoreMissing = 3003;
inline constexpr int lfComicValueSlabbed = 3004;
inline constexpr int lfComicValueStale = 3005;
inline constexpr int lfComicValuefCovrPriceID = 3006;
} // namespace ComicFieldID

namespace ComicListID {
inline constexpr int Color = 52;
inline constexpr int Age = 53;
inline constexpr int SeriesGroup = 54;
inline constexpr int Edition = 55;
// 56 is left out, so the list ids run from 52 to 55 and then from 57 to 70.
inline constexpr int DynSerieLetter = 57;
inline constexpr int Crossover = 58;
inline constexpr int StoryArc = 59;
inline constexpr int Imprint = 60;
inline constexpr int SignedBy = 61;
inline constexpr int GradingCompany = 62;
inline constexpr int DynGrade = 63;
inline constexpr int DynKeyComic = 64;
inline constexpr int DynSlabbed = 65;
inline constexpr int KeyCategory = 66;
inline constexpr int DynSigned = 67;
inline constexpr int DynLabelType = 68;
inline constexpr int CustomLabel = 69;
inline constexpr int DynPageQuality = 70;
} // namespace ComicListID
