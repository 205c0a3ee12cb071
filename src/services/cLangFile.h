#pragma once
// The language file: the texts of every language but English, for every
// table, in a plain UTF-8 text format of our own (described in README.md).
//
//   [Languages]
//   2=Deutsch
//   [Generic:2]
//   IDS_6=Löschen
//   caption:laSupport=Hilfe
//
// Reading never stops at a bad line: each one is reported with its line
// number and skipped, and every good line is kept.
#include "services/cLangTable.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <array>

struct TLangFileError {
    int line = 0; // 1-based; 0 for the file as a whole
    QString message;
};

class TLangFile {
public:
    using TSections = std::array<QHash<QString, QString>, kLangSectionCount>;

    // Files above this size are refused before they are read.
    static constexpr qint64 kMaxFileSize = 32 * 1024 * 1024;

    static TLangFile Parse(const QByteArray& bytes);
    // Reads a file; a missing file is no error (Exists() is false then).
    static TLangFile Load(const QString& path);

    bool Exists() const { return mExists; }
    // Language names by number (2 and up; language 1 is always English).
    const QMap<int, QString>& Languages() const { return mLanguages; }
    // Texts by table name, then language number.
    const QHash<QString, QHash<int, TSections>>& Texts() const { return mTexts; }
    const QList<TLangFileError>& Errors() const { return mErrors; }
    // One line per error, "line N: message", for the log.
    QStringList ErrorLines() const;

    // The section prefix of a key in the file ("" for strings).
    static QString SectionPrefix(TLangSection section);

private:
    void ParseLine(const QString& line, int number);
    void ParseHeader(const QString& header, int number);
    void ParseEntry(const QString& line, int number);
    void CheckLanguages();
    void AddError(int line, const QString& message) { mErrors.append({line, message}); }

    bool mExists = false;
    QMap<int, QString> mLanguages;
    QHash<QString, QHash<int, TSections>> mTexts;
    QList<TLangFileError> mErrors;

    // Parser state: the block the next entries belong to.
    enum class TBlock { None, Languages, Table, Skipped };
    TBlock mBlock = TBlock::None;
    QString mTable;
    int mLanguage = 0;
    // First line of each language's use, to report undeclared ones.
    QMap<int, int> mUsedAt;
};
