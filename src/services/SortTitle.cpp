/*
 * Splits titles into an article and a sort title with the help of one word list, which is loaded
 * from and saved to a text file. Split tries the entries at the front of the title, then behind a
 * comma at its end, and otherwise takes the whole title. Matching ignores case for A-Z only, and
 * the results keep the title's own spelling.
 */
#include "services/SortTitle.h"

#include "services/FileUtils.h"
#include "services/TextUtils.h"
#include "services/WordListFile.h"
#include "services/cVellorPrefs.h"

namespace {

const QLatin1Char kApostrophe('\'');

// The user files folder; the setting's own default while there are no settings.
QString UserFilesFolder()
{
    return Prefs ? Prefs->UserFilesFolder() : GetDocumentsProductFolder();
}

// What the title must begin with for the entry to match: the entry and one
// space, or the entry alone when it ends with an apostrophe (L'Avventura).
QString LeadingForm(const QString& entry)
{
    return entry.endsWith(kApostrophe) ? entry : entry + QLatin1Char(' ');
}

} // namespace

TWordList& TSortTitle::Articles()
{
    static TWordList list(QStringLiteral("sorttitle.txt"));
    return list;
}

void TSortTitle::LoadSortTitleStringList()
{
    TWordList& list = Articles();
    list.LoadFromFirst({list.PathIn(UserFilesFolder()), list.PathIn(GetExeFolder())});
}

void TSortTitle::SaveSortTitleStringList()
{
    Articles().SaveTo(UserFilesFolder());
}

void TSortTitle::Split(QString& pTitleString, bool pOverride, QString& pSortTitleString, QString& pTheString)
{
    const QString title = TrimBlanks(pTitleString);
    // Folding replaces letters one for one, so lengths measured on the folded text also cut the
    // title at the right place.
    const QString folded = LowerAsciiLetters(title);
    const QStringList& entries = Articles().Lines();

    for (const QString& line : entries) {
        const QString entry = TrimBlanks(line);
        if (entry.isEmpty())
            continue;
        const QString article = LeadingForm(entry);
        if (!folded.startsWith(LowerAsciiLetters(article)))
            continue;
        // The article's size includes its space: "The Batman" loses 4 characters and gives
        // "Batman", while "L'Avventura" loses 2 and gives "Avventura".
        if (pOverride || pSortTitleString.isEmpty())
            pSortTitleString = title.right(title.size() - article.size());
        if (pOverride || pTheString.isEmpty())
            pTheString = TrimBlanks(title.left(article.size()));
        return;
    }

    for (const QString& line : entries) {
        const QString entry = TrimBlanks(line);
        if (entry.isEmpty())
            continue;
        const QString trailing = QStringLiteral(", ") + entry;
        // A title that is nothing but ", The" does not match, since its sort title would be empty.
        if (title.size() <= trailing.size() || !folded.endsWith(LowerAsciiLetters(trailing)))
            continue;
        // The article and the rest as the title spells them.
        const QString spelled = title.right(trailing.size() - 2);
        // For "Batman, The" trailing has 5 characters, so spelled is the last 3, "The", and rest
        // the first 6, "Batman".
        const QString rest = title.left(title.size() - trailing.size());
        if (pOverride)
            pTitleString = spelled + QLatin1Char(' ') + rest;
        if (pOverride || pSortTitleString.isEmpty())
            pSortTitleString = rest;
        if (pOverride || pTheString.isEmpty())
            pTheString = TrimBlanks(spelled);
        return;
    }

    // No article found: the title goes in as given, untrimmed, and pTheString keeps what the
    // caller held, even with pOverride.
    if (pOverride || pSortTitleString.isEmpty())
        pSortTitleString = pTitleString;
}

bool TSortTitle::ContainsWord(const QString& pWord)
{
    const QString word = LowerAsciiLetters(TrimBlanks(pWord));
    for (const QString& line : Articles().Lines())
        if (LowerAsciiLetters(TrimBlanks(line)) == word)
            return true;
    return false;
}
