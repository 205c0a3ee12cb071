/*
 * Turns the bytes of a language file into language names and texts per table, and collects an
 * error for each thing it cannot use instead of stopping. Load checks that the file exists and is
 * not too large, then hands the bytes to Parse, which cuts them into lines. Each line goes through
 * ParseLine to ParseHeader or ParseEntry; a header sets the block, table and language that the
 * entries after it are filed under. CheckLanguages runs last and closes gaps in the numbering,
 * which TLangDispatcher::LoadAll relies on when it turns numbers into list positions.
 */
#include "services/cLangFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

const QString kLanguagesHeader = QStringLiteral("Languages");

// The test against 127 narrows isLetterOrNumber to ASCII: "Generic_2" passes, while a name with
// "ö" is refused although that is a letter.
bool IsTableName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')) || c.unicode() > 127)
            return false;
    return true;
}

// A language number as the file writes it: plain decimal digits, 2 and up.
int ParseLanguageNumber(const QString& text, QString& problem)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    const int number = trimmed.toInt(&ok);
    // toInt also takes a sign, so the first character must be a digit: "+2" is refused here, while
    // "007" passes as 7.
    if (!ok || trimmed.isEmpty() || !trimmed.at(0).isDigit()) {
        problem = QStringLiteral("\"%1\" is not a language number").arg(trimmed);
        // 0 stands for failure in every caller. It cannot clash with a real result, as those start
        // at 2.
        return 0;
    }
    if (number == kDesignLanguage) {
        problem = QStringLiteral("language 1 is English, which is built into the program and cannot be replaced");
        return 0;
    }
    if (number < 2 || number > 999) {
        problem = QStringLiteral("language number %1 is outside 2..999").arg(number);
        return 0;
    }
    return number;
}

bool SectionFromPrefix(const QString& prefix, TLangSection& section)
{
    // Starts at 1 to leave out Strings, whose prefix is empty. A key such as ":name" is therefore
    // reported as an unknown section and not taken as a plain string key.
    for (int i = 1; i < kLangSectionCount; ++i) {
        const auto candidate = static_cast<TLangSection>(i);
        if (prefix.compare(TLangFile::SectionPrefix(candidate), Qt::CaseInsensitive) == 0) {
            section = candidate;
            return true;
        }
    }
    return false;
}

} // namespace

QString TLangFile::SectionPrefix(TLangSection section)
{
    switch (section) {
    case TLangSection::Strings: return QString();
    case TLangSection::Captions: return QStringLiteral("caption");
    case TLangSection::Hints: return QStringLiteral("hint");
    case TLangSection::Items: return QStringLiteral("items");
    }
    return QString();
}

TLangFile TLangFile::Parse(const QByteArray& bytes)
{
    TLangFile file;
    file.mExists = true;
    QByteArrayView rest(bytes);
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    int number = 0;
    while (!rest.isEmpty()) {
        // Counted before decoding, so that skipped and blank lines keep the later numbers in step
        // with what an editor shows.
        ++number;
        // Splitting the raw bytes works because no multi-byte UTF-8 character contains the byte of
        // "\n". A last line without a line end is taken whole, and the "\r" of a Windows line end
        // is cut off below.
        const qsizetype end = rest.indexOf('\n');
        QByteArrayView raw = end < 0 ? rest : rest.first(end);
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        if (raw.endsWith('\r'))
            raw.chop(1);
        // A fresh decoder for each line keeps a bad byte from affecting the lines after it.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString line = decoder.decode(raw);
        if (decoder.hasError()) {
            file.AddError(number, QStringLiteral("the line is not valid UTF-8 text; it is skipped"));
            continue;
        }
        file.ParseLine(line, number);
    }
    // Has to wait for the last line, since [Languages] may stand below the tables that use its
    // numbers.
    file.CheckLanguages();
    return file;
}

TLangFile TLangFile::Load(const QString& path)
{
    TLangFile file;
    const QFileInfo info(path);
    if (!info.exists())
        return file;
    // Set before the checks below, so a file that is too large or cannot be opened still counts as
    // existing and carries its error.
    file.mExists = true;
    if (info.size() > kMaxFileSize) {
        file.AddError(0, QStringLiteral("%1 is larger than %2 MB and is not read").arg(path).arg(kMaxFileSize / (1024 * 1024)));
        return file;
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        file.AddError(0, QStringLiteral("%1 cannot be read: %2").arg(path, in.errorString()));
        return file;
    }
    // The read is capped as well, because the file may have grown since its size was taken. Parse
    // builds a new object, which replaces the local one.
    return Parse(in.read(kMaxFileSize));
}

// The order is that of discovery, not of line numbers: what CheckLanguages finds comes after all
// errors of single lines.
QStringList TLangFile::ErrorLines() const
{
    QStringList lines;
    for (const TLangFileError& e : mErrors)
        lines.append(e.line > 0 ? QStringLiteral("line %1: %2").arg(e.line).arg(e.message) : e.message);
    return lines;
}

void TLangFile::ParseLine(const QString& line, int number)
{
    // The trimmed copy only decides the kind of line and feeds ParseHeader. ParseEntry gets the
    // line as it stands, so spaces around a translated text survive.
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QLatin1Char(';')))
        return;
    if (trimmed.startsWith(QLatin1Char('['))) {
        ParseHeader(trimmed, number);
        return;
    }
    ParseEntry(line, number);
}

void TLangFile::ParseHeader(const QString& header, int number)
{
    // Set before any check, so each early return below leaves the block skipped. The header is
    // then reported once and its entries are passed over in silence, rather than landing in the
    // previous table.
    mBlock = TBlock::Skipped;
    if (!header.endsWith(QLatin1Char(']'))) {
        AddError(number, QStringLiteral("section header %1 has no closing \"]\"; its entries are skipped").arg(header));
        return;
    }
    const QString inner = header.mid(1, header.size() - 2).trimmed();
    if (inner.compare(kLanguagesHeader, Qt::CaseInsensitive) == 0) {
        mBlock = TBlock::Languages;
        return;
    }
    // The last colon parts table and language. With "[a:b:2]" the table becomes "a:b", which
    // IsTableName then refuses.
    const qsizetype colon = inner.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) {
        AddError(number, QStringLiteral("section header [%1] is neither [Languages] nor [table:language]; its entries are skipped").arg(inner));
        return;
    }
    const QString table = inner.left(colon).trimmed();
    if (!IsTableName(table)) {
        AddError(number, QStringLiteral("\"%1\" is not a table name (letters, digits and \"_\"); its entries are skipped").arg(table));
        return;
    }
    QString problem;
    const int language = ParseLanguageNumber(inner.mid(colon + 1), problem);
    if (language == 0) {
        AddError(number, problem + QStringLiteral("; the entries of [%1] are skipped").arg(inner));
        return;
    }
    mBlock = TBlock::Table;
    mTable = table;
    mLanguage = language;
    // Only the first use is kept. The same header may come again further down; its entries then
    // join the texts already gathered for that table and language.
    if (!mUsedAt.contains(language))
        mUsedAt.insert(language, number);
    mTexts[mTable][mLanguage]; // an empty block still names the table
}

void TLangFile::ParseEntry(const QString& line, int number)
{
    if (mBlock == TBlock::Skipped)
        return;
    // Only the first "=" separates, so "IDS_6=a=b" gives the key IDS_6 and the text "a=b". A key
    // can never contain "=" itself.
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) {
        AddError(number, QStringLiteral("expected key=text; the line is skipped"));
        return;
    }
    const QString key = line.left(equals).trimmed();
    const QString text = line.mid(equals + 1);
    if (mBlock == TBlock::None) {
        AddError(number, QStringLiteral("entry %1 stands before any section header; it is skipped").arg(key));
        return;
    }
    if (mBlock == TBlock::Languages) {
        QString problem;
        const int language = ParseLanguageNumber(key, problem);
        // The checks run from bad number to missing name to duplicate, so a line gives at most one
        // error. Names are stored trimmed, unlike the texts of a table.
        if (language == 0) {
            AddError(number, problem + QStringLiteral("; the line is skipped"));
        } else if (text.trimmed().isEmpty()) {
            AddError(number, QStringLiteral("language %1 has no name; the line is skipped").arg(language));
        } else if (mLanguages.contains(language)) {
            AddError(number, QStringLiteral("language %1 is declared twice; the first name is kept").arg(language));
        } else {
            mLanguages.insert(language, text.trimmed());
        }
        return;
    }
    TLangSection section = TLangSection::Strings;
    QString name = key;
    // The first colon ends the section prefix: "caption:laSupport" files laSupport under Captions,
    // and "hint:a:b" files "a:b" under Hints. A key without a colon stays in Strings, so a string
    // key cannot contain one.
    const qsizetype colon = key.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        const QString prefix = key.left(colon).trimmed();
        if (!SectionFromPrefix(prefix, section)) {
            AddError(number, QStringLiteral("\"%1\" is not a section (caption, hint or items); the line is skipped").arg(prefix));
            return;
        }
        name = key.mid(colon + 1).trimmed();
    }
    if (name.isEmpty()) {
        AddError(number, QStringLiteral("the key is empty; the line is skipped"));
        return;
    }
    QHash<QString, QString>& texts = mTexts[mTable][mLanguage][static_cast<int>(section)];
    // A duplicate is reported but still overwrites, the reverse of the rule for language names,
    // where the first one stays. It is also noticed when the two lines stand under separate
    // headers of the same table and language.
    if (texts.contains(name))
        AddError(number, QStringLiteral("key %1 appears twice in [%2:%3]; the later text is used").arg(key, mTable).arg(mLanguage));
    texts.insert(name, text);
}

void TLangFile::CheckLanguages()
{
    // Languages are numbered without gaps; a used or skipped number gets a
    // name of its own rather than losing its texts.
    for (auto it = mUsedAt.cbegin(); it != mUsedAt.cend(); ++it)
        if (!mLanguages.contains(it.key())) {
            const QString name = QStringLiteral("Language %1").arg(it.key());
            AddError(it.value(), QStringLiteral("language %1 is not declared in [Languages]; it is called \"%2\"").arg(it.key()).arg(name));
            mLanguages.insert(it.key(), name);
        }
    // lastKey below needs a map that is not empty.
    if (mLanguages.isEmpty())
        return;
    // With 2 and 5 declared and 4 used, the loop above has already named 4, so this one adds only
    // 3. New numbers lie below the last key, so the limit does not move, and afterwards the keys
    // run from 2 to 5 without a gap.
    for (int language = 2; language < mLanguages.lastKey(); ++language)
        if (!mLanguages.contains(language)) {
            const QString name = QStringLiteral("Language %1").arg(language);
            AddError(0, QStringLiteral("language %1 is missing from the numbering; it is called \"%2\"").arg(language).arg(name));
            mLanguages.insert(language, name);
        }
}
