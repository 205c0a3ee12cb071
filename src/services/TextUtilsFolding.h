#pragma once
// Texts folded to US-ASCII one code point at a time, and the quick search's
// test on them: a query found in a text either as typed or once both are
// folded. Everything here may be called from any thread.
#include <QString>
#include <QStringView>
#include <initializer_list>
#include <string>
#include <string_view>

// The US-ASCII form of one code point, as ConvertToUSASCII writes it: the
// character itself below 128, else its plain form, its base letters, or "?"
// (never empty). Forms are worked out once per block of 256 code points.
std::string_view USASCIIForm(char32_t codePoint);

// Finds one query in many texts, as quick search does over a walk of items:
// a text holds the query when it contains it as typed (case-insensitive
// unless caseSensitive), or when the text's US-ASCII form (ConvertToUSASCII,
// lowered unless caseSensitive) contains the query's. Made once per walk: the
// query is folded here, the texts are read in place and never copied.
class TFoldedTextMatcher {
public:
    TFoldedTextMatcher(const QString& query, bool caseSensitive);

    // A walk over the items asks every item with the same query: this
    // thread's matcher for the query, made again only when the query or the
    // case rule changes.
    static const TFoldedTextMatcher& For(const QString& query, bool caseSensitive);

    const QString& Query() const { return mQuery; }
    bool CaseSensitive() const { return mCaseSensitive; }

    bool Matches(QStringView text) const;
    // As Matches on the pieces joined into one text, without joining them.
    // The pieces must not split a surrogate pair between them.
    bool MatchesJoined(std::initializer_list<QStringView> pieces) const;
    // Whether the joined text holds the query reaching over a join: with
    // Matches on each piece, the same answer as MatchesJoined.
    bool MatchesAcrossJoins(std::initializer_list<QStringView> pieces) const;

private:
    bool FoldedFind(QStringView text) const;
    // Whether the folded query starts at byte offset of the folded form of
    // the code point at text[unit].
    bool FoldedMatchAt(QStringView text, qsizetype unit, std::size_t offset) const;
    char Folded(char ascii) const;

    QString mQuery;
    bool mCaseSensitive = false;
    // A query of US-ASCII only: whatever the plain test finds, the folded
    // test finds too, so the folded test alone decides.
    bool mQueryIsAscii = true;
    std::string mFolded;
};
