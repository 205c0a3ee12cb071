#pragma once
// Process-wide texts that the data model and the product classes read: the
// book-level names of the book data module, the shared texts of the global
// data module and the comic names, grade names and other indexed names built
// from them. Each keeps its last value until the next Update call, which the
// modules make when they are created and after every change of language.
// Main thread only.
#include <QString>
#include <QStringView>

class TLangTable;

// --- Design (English) texts ---
// The book module's table: the 117 book-level names.
void AddBookDesignTexts(TLangTable& table);
// The shared table of the global data module: the keys its UpdateStrings
// reads (collection states, messages, comic names, grade parts).
void AddSharedDesignTexts(TLangTable& table);

// The name of the global data module's shared table in the language file.
inline constexpr const char* kSharedTableName = "Shared";
// Gives the shared table its English texts and joins it to the localisation
// module's dispatcher under kSharedTableName.
void InitSharedTable(TLangTable& shared);

// --- Refresh ---
// The book-level names from the book module's table.
void UpdateBookTexts(const TLangTable& book);
// The comic names, grade, key-comic, slab label-type and page-quality names.
// The grade names use the book's condition names: update those first.
void UpdateComicTexts(const TLangTable& shared);
// The collection-state names, placeholders, loan and group names and the
// messages of opening a collection ("\n" becomes a line break).
void UpdateGlobalBaseTexts(const TLangTable& shared);

// --- Reading ---
QString BookText(QStringView key);
QString ComicText(QStringView key);
QString SharedText(QStringView key);

inline constexpr int kConditionCount = 8;  // Poor .. Mint
inline constexpr int kGradeCount = 32;     // grades 0..31
inline constexpr int kKeyComicCount = 3;   // no, minor, major
inline constexpr int kLabelTypeCount = 15; // index 0 empty
inline constexpr int kPageQualityCount = 18;
inline constexpr int kCollectionStatusCount = 7; // csUndefined .. csSold

// Each gives an empty text outside its range.
QString ConditionName(int index);
QString GradeNumberText(int grade);
QString GradeName(int grade);
QString KeyComicName(int level);
QString LabelTypeName(int index);
QString PageQualityName(int index);
QString CollectionStatusName(int status);
