#pragma once
// The user's word lists: plain text files with one entry a line (the articles
// that sort titles skip, the phrases that capitalisation keeps as typed).
// The files are read and written as lists of lines; a file is written back in
// the encoding it was read in.
#include <QString>
#include <QStringList>

// How a list file is encoded. System is UTF-8 without byte-order mark;
// Latin1 stands for files of older installations whose bytes are no UTF-8.
enum class TTextEncoding { System, Utf8Bom, Utf16LE, Utf16BE, Latin1 };

// Word lists are a few hundred bytes; anything above this is no list of ours.
inline constexpr qint64 kMaxWordListFileSize = 4 * 1024 * 1024;

// The file's lines: a byte-order mark chooses the encoding, without one the
// system's (UTF-8), or Latin-1 when the bytes are no valid UTF-8. Lines end
// at CR LF, LF or CR; a last line break adds no empty line. Throws EAppError
// when the file cannot be read or is larger than kMaxWordListFileSize.
QStringList ReadTextLines(const QString& path, TTextEncoding& encoding);

// Writes every line followed by a line break, through a temporary file that
// replaces the old one. Latin-1 turns into UTF-8 with byte-order mark when a
// line holds a character Latin-1 cannot carry; encoding tells what was
// written. Throws EAppError.
void WriteTextLines(const QString& path, const QStringList& lines, TTextEncoding& encoding);

// Lines split as the file reader splits them.
QStringList SplitTextLines(const QString& text);

// One process-wide word list and the file it is kept in. Reading and writing
// never throw: a failure is logged, so that it never stops start-up or
// shut-down.
class TWordList {
public:
    explicit TWordList(QString fileName);

    // The bare file name ("sorttitle.txt").
    const QString& FileName() const { return mFileName; }

    // The entries in file order; editors change them directly.
    QStringList& Lines() { return mLines; }
    const QStringList& Lines() const { return mLines; }

    // The entries joined by line breaks, and the reverse: one entry a line.
    QString Text() const;
    void SetText(const QString& text);

    // Reads the first of the files that exists: the list is cleared and
    // loaded from it. A file that exists but cannot be read is logged and the
    // next one is tried, so the program's own list stands in for a damaged
    // list of the user. Gives the path read; empty when none was, and the
    // list then keeps what it held.
    QString LoadFromFirst(const QStringList& paths);

    // Writes the list to its file in the folder (made when missing); false
    // after logging when that failed. A file at that path that could not be
    // read is left alone while the list still holds what was loaded in its
    // place, so that it is never replaced by a list that lacks its entries.
    bool SaveTo(const QString& folder);

    // The full path of the list's file in a folder (separator added when missing).
    QString PathIn(const QString& folder) const;

private:
    QString mFileName;
    QStringList mLines;
    TTextEncoding mEncoding = TTextEncoding::System;
    QStringList mLinesAtLoad;
    QStringList mUnreadPaths;
};
