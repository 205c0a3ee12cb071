#pragma once
// Sort titles: a title that begins with an article ("The", "A", "L'") sorts
// on the words behind it. The articles are one process-wide list, kept in
// sorttitle.txt in the user files folder; the program's own folder holds the
// list for users who have none.
//
// Callers: a section's sort title (Split without override), a pick-list item
// generating its sort name (Split with override, article dropped), a person
// or character name telling a prefix from a first name (ContainsWord), the
// edit screens' "Generate Sort Title Automatically" button (Split with
// override). Graphical thread only.
#include <QString>

class TWordList;

class TSortTitle {
public:
    TSortTitle() = delete;

    // The article list, in file order (the first entry that matches wins).
    static TWordList& Articles();

    // Fills the list from sorttitle.txt: the user files folder first, then
    // the program's folder. Neither there: the list keeps what it held.
    // Failures are logged, never raised.
    static void LoadSortTitleStringList();
    // Writes the list to sorttitle.txt in the user files folder (never to the
    // program's folder). Failures are logged, never raised.
    static void SaveSortTitleStringList();

    // Fills the sort title and the article of a title. Without pOverride a
    // sort title or article the caller holds is kept and the title is never
    // rewritten; with it both are replaced (the article only when one is
    // found) and "Batman, The" becomes "The Batman".
    static void Split(QString& pTitleString, bool pOverride, QString& pSortTitleString, QString& pTheString);

    // True when the trimmed word equals a trimmed entry, letters A-Z
    // compared without case.
    static bool ContainsWord(const QString& pWord);
};
