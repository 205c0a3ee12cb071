#pragma once
// Texts folded to US-ASCII one code point at a time, and the quick search's
// test on them: a query found in a text either as typed or once both are
// folded. Everything here may be called from any thread.
#include <QString>
#include <QStringView>
#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

// The US-ASCII form of one code point, as ConvertToUSASCII writes it: the
// character itself below 128, else its plain form, its base letters, or "?"
// (never empty). Forms are worked out once per block of 256 code points.
std::string_view USASCIIForm(char32_t codePoint);

// Appends the text's US-ASCII form with its letters lowered: the form a
// case-insensitive quick search compares (see TFoldedTextMatcher).
void AppendFoldedLower(QStringView text, std::string& out);

// Every offset of needle in haystack, in order: found is handed an offset
// and answers where to go on looking (past the end to stop). An empty needle
// finds nothing. Blocks of bytes are tested at once (AVX2 or SSE2).
template <typename TFound>
void FindEachOffset(std::string_view haystack, std::string_view needle, TFound&& found);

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

    // The query's US-ASCII form, lowered unless case counts.
    const std::string& FoldedQuery() const { return mFolded; }
    // Whether a text matches exactly when its folded form holds the folded
    // query: always for a query of US-ASCII ignoring case; for another one
    // ignoring case, when every character that equals one of the query's
    // ignoring case also folds the same. Then a search over folded texts
    // alone gives Matches' answers.
    bool FoldedTestDecides() const;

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

// --- Finding every offset ---

namespace TextFoldingDetail {
// The first offset from `from` where needle starts in haystack; npos when
// there is none. The needle is not empty.
std::size_t FindFrom(std::string_view haystack, std::string_view needle, std::size_t from);
} // namespace TextFoldingDetail

template <typename TFound>
void FindEachOffset(std::string_view haystack, std::string_view needle, TFound&& found)
{
    if (needle.empty())
        return;
    for (std::size_t at = TextFoldingDetail::FindFrom(haystack, needle, 0); at != std::string_view::npos;) {
        const std::size_t next = found(at);
        if (next >= haystack.size())
            return;
        at = TextFoldingDetail::FindFrom(haystack, needle, std::max(next, at + 1));
    }
}
