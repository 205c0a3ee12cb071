#pragma once
// Capitalisation of titles in six styles, two of them followed by the
// user's exception phrases (capphrases.txt): wherever such a phrase stands in
// the text as a whole, it is written exactly as listed ("of", "DC").
//
// Callers: a book item and its sections capitalise their titles with the
// style of the setting CapitalizationMethod; the edit screens' "Capitalize
// Title Automatically (F6)"; the add and relink screens (first-letter
// style). Graphical thread only.
#include <QString>

#include <cstdint>

class TWordList;

// Stored as one byte, in the settings as its ordinal.
enum TCapitalization : std::uint8_t {
    cpUpperCase = 0,
    cpLowerCase = 1,
    cpFirstLetterOnly = 2,
    cpFLOStringList = 3,
    cpFirstLetterOfEachWord = 4,
    cpFLOEWStringList = 5
};

class TCapitals {
public:
    TCapitals() = delete;

    // The text in the style. Styles 3 and 5 apply the phrase list after the
    // word pass. A value outside the six styles (a damaged setting) leaves
    // the text as it is.
    static QString Capitalize(const QString& pString, TCapitalization pType);

    // The phrase list, one phrase a line; a leading "*" marks a phrase kept
    // as listed also at the start of the text. The options dialog edits the
    // lines directly.
    static TWordList& Phrases();

    // Fills the list from capphrases.txt: the folder named once by the
    // setting Folders\Capitalization (the user files folder by default), then
    // the program's Data folder, the local application-data folder and the
    // program's folder. None there: the list keeps what it held. Failures are
    // logged, never raised.
    static void LoadAutocapStringList();
    // Writes the list to capphrases.txt in the user files folder. Failures
    // are logged, never raised.
    static void SaveAutocapStringList();
};
