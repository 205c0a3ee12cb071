#include "services/Capitals.h"

#include "platform/registry/Registry.h"
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "services/WordListFile.h"
#include "services/cVellorPrefs.h"

#include <QLocale>

#include <exception>

namespace {

bool IsWordSeparator(QChar c)
{
    switch (c.unicode()) {
    case ' ': case '"': case '(': case ')': case ',': case '-': case '.': case '/': case '[': case ']':
        return true;
    default:
        return false;
    }
}

// Changes the case of the character at i (a surrogate pair as one character)
// without changing the text's length; gives the index behind it.
qsizetype ConvertCharAt(QString& text, qsizetype i, bool upper)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        const char32_t code = QChar::surrogateToUcs4(c, text.at(i + 1));
        const char32_t mapped = upper ? QChar::toUpper(code) : QChar::toLower(code);
        if (QChar::requiresSurrogates(mapped)) {
            text[i] = QChar(QChar::highSurrogate(mapped));
            text[i + 1] = QChar(QChar::lowSurrogate(mapped));
        }
        return i + 2;
    }
    text[i] = upper ? c.toUpper() : c.toLower();
    return i + 1;
}

void ConvertRange(QString& text, qsizetype from, bool upper)
{
    for (qsizetype i = from; i < text.size();)
        i = ConvertCharAt(text, i, upper);
}

// Lower case character by character, so positions match the text's.
QString LowerSameLength(QString text)
{
    ConvertRange(text, 0, false);
    return text;
}

QString FirstLetterOnly(QString text)
{
    if (text.isEmpty())
        return text;
    ConvertRange(text, ConvertCharAt(text, 0, true), false);
    return text;
}

// Separators are copied; the first character of every word (or of the first
// word only) is upper-cased and the rest of the word lower-cased.
QString WordPass(QString text, bool everyWord)
{
    bool firstWord = true;
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size) {
        while (i < size && IsWordSeparator(text.at(i)))
            ++i;
        if (i >= size)
            break;
        i = ConvertCharAt(text, i, everyWord || firstWord);
        firstWord = false;
        while (i < size && !IsWordSeparator(text.at(i)))
            i = ConvertCharAt(text, i, false);
    }
    return text;
}

bool IsWholeAt(const QString& text, qsizetype at, qsizetype length)
{
    const qsizetype end = at + length;
    const bool startsWhole = at == 0 || IsWordSeparator(text.at(at - 1));
    const bool endsWhole = end >= text.size() || IsWordSeparator(text.at(end));
    return startsWhole && endsWhole;
}

// Every whole occurrence of the phrase is written as listed; a phrase found
// at the very start upper-cases the text's first character unless marked.
void ApplyPhrase(QString& text, const QString& phrase, bool exactAtStart)
{
    const QString lowerPhrase = LowerSameLength(phrase);
    qsizetype at = LowerSameLength(text).indexOf(lowerPhrase);
    while (at >= 0) {
        if (IsWholeAt(text, at, phrase.size()))
            text.replace(at, phrase.size(), phrase);
        if (at == 0 && !exactAtStart)
            ConvertCharAt(text, 0, true);
        at = LowerSameLength(text).indexOf(lowerPhrase, at + phrase.size());
    }
}

QString PhrasePass(QString text)
{
    for (QString line : TCapitals::Phrases().Lines()) {
        const bool exactAtStart = line.startsWith(QLatin1Char('*'));
        if (exactAtStart)
            line[0] = QLatin1Char(' ');
        qsizetype first = 0;
        while (first < line.size() && line.at(first).unicode() <= 32)
            ++first;
        const QString phrase = line.mid(first);
        if (!phrase.isEmpty())
            ApplyPhrase(text, phrase, exactAtStart);
    }
    return text;
}

QString UserFilesFolder()
{
    return Prefs ? Prefs->UserFilesFolder() : GetDocumentsProductFolder();
}

// The folder that Folders\Capitalization names, read once: the value is
// removed right after, so a folder set there is honoured a single time.
QString NamedPhraseFolder()
{
    const QString userFiles = UserFilesFolder();
    if (!Prefs)
        return userFiles;
    const QString section = QStringLiteral("Folders");
    const QString name = QStringLiteral("Capitalization");
    QString folder = userFiles;
    try {
        TRegistryIniFile& ini = Prefs->Ini();
        folder = ini.ReadString(section, name, userFiles);
        ini.DeleteKey(section, name);
    } catch (const std::exception& error) {
        LogMessage(QStringLiteral("Word list: the folder of capphrases.txt cannot be read: %1")
                       .arg(QString::fromLocal8Bit(error.what())),
                   false, kLogError, CurrentLogLevel());
    }
    return folder.isEmpty() ? userFiles : folder;
}

} // namespace

QString TCapitals::Capitalize(const QString& pString, TCapitalization pType)
{
    switch (pType) {
    case cpUpperCase:
        return QLocale().toUpper(pString);
    case cpLowerCase:
        return QLocale().toLower(pString);
    case cpFirstLetterOnly:
        return FirstLetterOnly(pString);
    case cpFLOStringList:
        return PhrasePass(WordPass(pString, false));
    case cpFirstLetterOfEachWord:
        return WordPass(pString, true);
    case cpFLOEWStringList:
        return PhrasePass(WordPass(pString, true));
    }
    return pString;
}

TWordList& TCapitals::Phrases()
{
    static TWordList list(QStringLiteral("capphrases.txt"));
    return list;
}

void TCapitals::LoadAutocapStringList()
{
    TWordList& list = Phrases();
    const QString program = GetExeFolder();
    list.LoadFromFirst({list.PathIn(NamedPhraseFolder()), list.PathIn(program + QStringLiteral("Data/")),
                        list.PathIn(GetLocalAppDataProductFolder()), list.PathIn(program)});
}

void TCapitals::SaveAutocapStringList()
{
    Phrases().SaveTo(UserFilesFolder());
}
