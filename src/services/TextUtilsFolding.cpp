/*
 * Decides whether a query occurs in a text once both are reduced to US-ASCII forms, so that
 * accents, ligatures and, if wished, case do not matter. The form of a code point comes from
 * blocks of 256 that are made on first use and then shared by all threads. A matcher folds its
 * query once; a text is folded while it is searched: a vector scan jumps to the next unit that
 * could start a match, and a full comparison then runs from there. Separate routines fold a whole
 * text into a byte buffer and find one byte string in another. The vector variants are chosen once
 * at program start by what the processor supports.
 */
#include "services/TextUtilsFolding.h"

#include <QVarLengthArray>

#include <array>
#include <bit>
#include <cstring>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

// Characters whose decomposition would give no ASCII form or an unwanted one, so WorkOutForm asks
// here first. The acute accent 0x00B4, for example, decomposes to a space and a combining mark and
// would otherwise become a blank. Null means no entry.
const char* PlainForm(char32_t cp)
{
    switch (cp) {
    case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032: case 0x00B4: return "'";
    case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033: case 0x00AB: case 0x00BB: return "\"";
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212: return "-";
    case 0x00D7: return "x";
    case 0x00C6: return "AE";
    case 0x00E6: return "ae";
    case 0x00D8: return "O";
    case 0x00F8: return "o";
    case 0x00DF: return "ss";
    case 0x0141: return "L";
    case 0x0142: return "l";
    case 0x0152: return "OE";
    case 0x0153: return "oe";
    default: return nullptr;
    }
}

// The result is never empty: the matcher reads the first byte of a folded query and relies on
// this. For example U+00E9 decomposes to "e" and a combining accent and gives "e", while the
// ligature U+FB01 gives "fi".
std::string WorkOutForm(char32_t cp)
{
    if (cp < 128)
        return std::string(1, static_cast<char>(cp));
    if (const char* form = PlainForm(cp))
        return form;
    // Compatibility decomposition keeps the base letters of accented
    // characters and ligatures; marks and other non-ASCII parts fall away.
    const QString decomposed = QString::fromUcs4(&cp, 1).normalized(QString::NormalizationForm_KD);
    std::string ascii;
    for (const QChar c : decomposed)
        if (c.unicode() < 128)
            ascii += static_cast<char>(c.unicode());
    return ascii.empty() ? std::string("?") : ascii;
}

// The forms of 256 code points, one after another.
struct TFormBlock {
    // The form of code point i of the block is chars from start[i] up to start[i + 1]. The 257th
    // entry closes the last form, so i = 255 needs no special case.
    std::array<std::uint32_t, 257> start{};
    std::string chars;
};

// One past the last Unicode code point, 0x10FFFF; this makes 4352 blocks.
constexpr char32_t kCodePoints = 0x110000;
constexpr std::size_t kBlocks = kCodePoints / 256;

// Makes a block on its first request only, since most texts touch few of them. call_once lets
// several threads ask for the same block at once: one builds it and the others wait. A finished
// block is not changed or replaced, so views into it stay valid while the program runs.
const TFormBlock& FormBlock(std::size_t index)
{
    static std::array<std::once_flag, kBlocks> made;
    static std::array<std::unique_ptr<TFormBlock>, kBlocks> blocks;
    std::call_once(made[index], [index] {
        auto block = std::make_unique<TFormBlock>();
        for (char32_t i = 0; i < 256; ++i) {
            block->start[i] = static_cast<std::uint32_t>(block->chars.size());
            block->chars += WorkOutForm(static_cast<char32_t>(index * 256 + i));
        }
        block->start[256] = static_cast<std::uint32_t>(block->chars.size());
        // Stored only when complete. If building throws, the flag stays unset and the next call
        // starts again.
        blocks[index] = std::move(block);
    });
    return *blocks[index];
}

// The code point at text[i] (a whole surrogate pair, or U+FFFD for a lone
// half); i moves past it.
char32_t NextCodePoint(QStringView text, qsizetype& i)
{
    // i must be below the size of the text. It grows by one or two, so loops driven by it move on
    // even over broken pairs.
    const QChar c = text[i++];
    if (c.isHighSurrogate() && i < text.size() && text[i].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[i++]);
    return c.isSurrogate() ? 0xFFFD : c.unicode();
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// The first index from i whose unit is a or b or outside US-ASCII; the size
// of the text when there is none. Most units are neither: blocks of units
// are tested at once and only a block with a hit is looked at unit by unit.
qsizetype NextCandidateUnitByUnit(const char16_t* units, qsizetype size, qsizetype i, char16_t a, char16_t b)
{
    // Also finishes the tail that is too short for a vector block in the variants below.
    for (; i < size; ++i)
        if (units[i] == a || units[i] == b || units[i] >= 0x80)
            return i;
    return size;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Allows AVX2 instructions in the marked functions alone, while the rest of the file keeps to the
// build's basic set. Such a function may run only after the processor check.
#define IK_AVX2 __attribute__((target("avx2")))

// All ones in the 16-bit lanes holding a or b or a unit outside US-ASCII.
IK_AVX2 inline __m256i CandidateLanes(const char16_t* at, __m256i wantA, __m256i wantB)
{
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    // A unit below 0x80 has none of the bits 0xFF80, so the masked lane is zero and compares as
    // all ones. The xor below turns this round to mark the units outside US-ASCII.
    const __m256i ascii =
        _mm256_cmpeq_epi16(_mm256_and_si256(v, _mm256_set1_epi16(static_cast<short>(0xFF80))), _mm256_setzero_si256());
    return _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi16(v, wantA), _mm256_cmpeq_epi16(v, wantB)),
                           _mm256_xor_si256(ascii, _mm256_set1_epi16(-1)));
}

IK_AVX2 qsizetype NextCandidateAvx2(const char16_t* units, qsizetype size, qsizetype i, char16_t a, char16_t b)
{
    const __m256i wantA = _mm256_set1_epi16(static_cast<short>(a));
    const __m256i wantB = _mm256_set1_epi16(static_cast<short>(b));
    for (; i + 64 <= size; i += 64) {
        const __m256i lanes[] = {CandidateLanes(units + i, wantA, wantB), CandidateLanes(units + i + 16, wantA, wantB),
                                 CandidateLanes(units + i + 32, wantA, wantB),
                                 CandidateLanes(units + i + 48, wantA, wantB)};
        // One test on the combined lanes dismisses 64 units, the usual outcome; the single lanes
        // matter only after a hit.
        const __m256i any = _mm256_or_si256(_mm256_or_si256(lanes[0], lanes[1]), _mm256_or_si256(lanes[2], lanes[3]));
        if (_mm256_testz_si256(any, any))
            continue;
        // Lanes are looked at in text order, so the first hit wins. The mask has two bits per
        // unit, hence the halving: a hit on unit 3 of lane 1 has its lowest bit at 6, giving i +
        // 16 + 3.
        for (int k = 0; k < 4; ++k)
            if (const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(lanes[k])); mask != 0)
                return i + 16 * k + std::countr_zero(mask) / 2;
    }
    for (; i + 16 <= size; i += 16) {
        const __m256i lanes = CandidateLanes(units + i, wantA, wantB);
        if (const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(lanes)); mask != 0)
            return i + std::countr_zero(mask) / 2;
    }
    return NextCandidateUnitByUnit(units, size, i, a, b);
}
#endif

// Without SSE2 at build time only the unit by unit search remains, so this variant can be used on
// every platform.
qsizetype NextCandidateSse2(const char16_t* units, qsizetype size, qsizetype i, char16_t a, char16_t b)
{
#ifdef __SSE2__
    const __m128i wantA = _mm_set1_epi16(static_cast<short>(a));
    const __m128i wantB = _mm_set1_epi16(static_cast<short>(b));
    const __m128i highBits = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= size; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        const __m128i wanted = _mm_or_si128(_mm_cmpeq_epi16(v, wantA), _mm_cmpeq_epi16(v, wantB));
        const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, highBits), zero);
        // Inverting also sets the upper 16 bits, which belong to no unit. Without the 0xFFFF mask
        // a block without hits would give bit 16 and so report i + 8 as a hit.
        const unsigned mask =
            static_cast<unsigned>(_mm_movemask_epi8(wanted)) | (~static_cast<unsigned>(_mm_movemask_epi8(ascii)) & 0xFFFFu);
        if (mask != 0)
            return i + std::countr_zero(mask) / 2;
    }
#endif
    return NextCandidateUnitByUnit(units, size, i, a, b);
}

using TNextCandidate = qsizetype (*)(const char16_t*, qsizetype, qsizetype, char16_t, char16_t);

// Set while the globals of this file are initialised. Global initialisers in other files may run
// earlier and find it still null, so they must not search with a matcher.
const TNextCandidate NextCandidate = [] {
#if defined(__x86_64__) && defined(__GNUC__)
    if (__builtin_cpu_supports("avx2"))
        return &NextCandidateAvx2;
#endif
    return &NextCandidateSse2;
}();

// --- Finding a byte string ---

std::size_t FindFromByteByByte(std::string_view haystack, std::string_view needle, std::size_t from)
{
    const std::size_t found = haystack.find(needle, from);
    return found;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Tests 32 starting offsets at once: the needle's first byte there and its
// last byte where it would end; only offsets with both are compared in full.
IK_AVX2 std::size_t FindFromAvx2(std::string_view haystack, std::string_view needle, std::size_t from)
{
    const std::size_t length = needle.size();
    // Must come before the subtraction below is used: sizes are unsigned, and a needle longer than
    // the haystack would wrap to a huge last start.
    if (haystack.size() < length || from > haystack.size() - length)
        return std::string_view::npos;
    const std::size_t lastStart = haystack.size() - length;
    const char* text = haystack.data();
    const __m256i first = _mm256_set1_epi8(needle.front());
    const __m256i last = _mm256_set1_epi8(needle.back());
    std::size_t i = from;
    // Keeps all 32 offsets valid starts and the second load inside the haystack. With 40 bytes and
    // a needle of 5 the last start is 35: offsets 0 to 31 are tested here, the second load reads
    // bytes 4 to 35, and offsets 32 to 35 are left to the plain search.
    for (; i + 32 <= lastStart + 1; i += 32) {
        const __m256i atFirst = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i)), first);
        const __m256i atLast =
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + length - 1)), last);
        // Each round clears the lowest set bit, so the offsets come in ascending order and the
        // first full match is the leftmost one.
        for (auto mask = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(atFirst, atLast))); mask != 0;
             mask &= mask - 1) {
            const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(mask));
            // The first byte is known to be equal, so the comparison starts at the second; a
            // needle of one byte compares nothing more.
            if (std::memcmp(text + at + 1, needle.data() + 1, length - 1) == 0)
                return at;
        }
    }
    return FindFromByteByByte(haystack, needle, i);
}
#endif

// The same method as FindFromAvx2 with 16 offsets at a time. Without SSE2 the whole search falls
// to the plain one, starting at from.
std::size_t FindFromSse2(std::string_view haystack, std::string_view needle, std::size_t from)
{
    std::size_t i = from;
#ifdef __SSE2__
    const std::size_t length = needle.size();
    if (haystack.size() < length || from > haystack.size() - length)
        return std::string_view::npos;
    const std::size_t lastStart = haystack.size() - length;
    const char* text = haystack.data();
    const __m128i first = _mm_set1_epi8(needle.front());
    const __m128i last = _mm_set1_epi8(needle.back());
    for (; i + 16 <= lastStart + 1; i += 16) {
        const __m128i atFirst = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)), first);
        const __m128i atLast =
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + length - 1)), last);
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(atFirst, atLast))); mask != 0;
             mask &= mask - 1) {
            const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(mask));
            if (std::memcmp(text + at + 1, needle.data() + 1, length - 1) == 0)
                return at;
        }
    }
#endif
    return FindFromByteByByte(haystack, needle, i);
}

using TFindFrom = std::size_t (*)(std::string_view, std::string_view, std::size_t);

const TFindFrom FindFromBest = [] {
#if defined(__x86_64__) && defined(__GNUC__)
    if (__builtin_cpu_supports("avx2"))
        return &FindFromAvx2;
#endif
    return &FindFromSse2;
}();

// For each simple case folding of a character of the first plane: whether
// every character that folds to it has the same lowered US-ASCII form.
// Worked out once, on the first query that needs it.
const std::vector<bool>& CaseClassesFoldAlike()
{
    // Asks for the form of each character of the first plane, so the first call also fills nearly
    // all the form blocks of that plane and costs far more than later ones.
    static const std::vector<bool> alike = [] {
        std::vector<bool> result(0x10000, true);
        std::vector<std::string> formOfClass(0x10000);
        std::vector<bool> seen(0x10000, false);
        for (char32_t unit = 0; unit < 0x10000; ++unit) {
            if (QChar::isSurrogate(unit))
                continue;
            const auto key = static_cast<std::size_t>(QChar::toCaseFolded(unit));
            std::string form;
            for (const char c : USASCIIForm(unit))
                form += LowerAscii(c);
            if (!seen[key]) {
                seen[key] = true;
                formOfClass[key] = std::move(form);
            } else if (formOfClass[key] != form) {
                // One differing member spoils the class for good. The small and capital sharp s
                // fold to the same character, but their forms are "ss" and "?", so a folded search
                // would not find one by the other.
                result[key] = false;
            }
        }
        return result;
    }();
    return alike;
}

} // namespace

// from and the result are byte offsets; npos when there is no match. The needle must not be empty,
// as its first and last bytes are read.
std::size_t TextFoldingDetail::FindFrom(std::string_view haystack, std::string_view needle, std::size_t from)
{
    return FindFromBest(haystack, needle, from);
}

// Keeps what out already holds and adds the lowered form of the text, the same bytes to which a
// matcher that ignores case folds its query.
void AppendFoldedLower(QStringView text, std::string& out)
{
    const char16_t* units = text.utf16();
    const auto size = static_cast<std::size_t>(text.size());
    std::size_t at = out.size();
    // Room for each unit left as one byte; a longer form makes more room.
    out.resize(at + size);
    // i counts units read and at counts bytes written. Throughout, out has room after at for one
    // byte per unit still to come, which is why the writes below need no check of their own.
    for (qsizetype i = 0; static_cast<std::size_t>(i) < size;) {
#ifdef __SSE2__
        // Sixteen units at a time while all are US-ASCII (the bulk of most
        // texts): packed to bytes and lowered in registers.
        const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
        // Only strict comparisons are used, hence the neighbours of A and Z. They are signed,
        // which suits bytes known to be below 0x80.
        const __m128i beforeA = _mm_set1_epi8('A' - 1);
        const __m128i afterZ = _mm_set1_epi8('Z' + 1);
        const __m128i caseBit = _mm_set1_epi8(0x20);
        for (; static_cast<std::size_t>(i) + 16 <= size; i += 16, at += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8));
            // A single unit outside US-ASCII ends the block loop. The code below then handles one
            // character, and the outer loop tries whole blocks again.
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(a, b), high), _mm_setzero_si128())) !=
                0xFFFF)
                break;
            const __m128i bytes = _mm_packus_epi16(a, b);
            const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(bytes, beforeA), _mm_cmplt_epi8(bytes, afterZ));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data() + at),
                             _mm_or_si128(bytes, _mm_and_si128(upper, caseBit)));
        }
        // The block loop may have used up the text, and the next line would then read past its
        // end.
        if (static_cast<std::size_t>(i) >= size)
            break;
#endif
        if (units[i] < 0x80) {
            out[at++] = LowerAscii(static_cast<char>(units[i++]));
            continue;
        }
        const std::string_view form = USASCIIForm(NextCodePoint(text, i));
        // Written bytes, this form and one byte for each unit left. For "æbc" in an empty buffer
        // that is 0 + 2 + 2 = 4, one more than the 3 reserved at first.
        const std::size_t needed = at + form.size() + (size - static_cast<std::size_t>(i));
        if (needed > out.size())
            out.resize(needed);
        for (const char c : form)
            out[at++] = LowerAscii(c);
    }
    // Drops the spare bytes, such as the one left when a surrogate pair, two units, became a
    // single "?".
    out.resize(at);
}

// The view points into the shared block, so it needs no copy. Values beyond Unicode are treated as
// U+FFFD, whose form is "?".
std::string_view USASCIIForm(char32_t codePoint)
{
    if (codePoint >= kCodePoints)
        codePoint = 0xFFFD;
    const TFormBlock& block = FormBlock(codePoint / 256);
    const std::size_t i = codePoint % 256;
    return std::string_view(block.chars).substr(block.start[i], block.start[i + 1] - block.start[i]);
}

TFoldedTextMatcher::TFoldedTextMatcher(const QString& query, bool caseSensitive)
    : mQuery(query), mCaseSensitive(caseSensitive)
{
    for (qsizetype i = 0; i < query.size();) {
        // Only the first unit of a pair is seen here, which is enough, as surrogates lie far above
        // 127.
        mQueryIsAscii = mQueryIsAscii && query[i].unicode() < 128;
        for (const char c : USASCIIForm(NextCodePoint(query, i)))
            mFolded += Folded(c);
    }
}

// Keeps one matcher per thread, so testing many texts against the same query folds it once. The
// reference holds only until the same thread asks for another query or case setting, which
// replaces the matcher in place.
const TFoldedTextMatcher& TFoldedTextMatcher::For(const QString& query, bool caseSensitive)
{
    thread_local std::optional<TFoldedTextMatcher> last;
    if (!last || last->mCaseSensitive != caseSensitive || last->mQuery != query)
        last.emplace(query, caseSensitive);
    return *last;
}

char TFoldedTextMatcher::Folded(char ascii) const
{
    return mCaseSensitive ? ascii : LowerAscii(ascii);
}

// True when the folded test alone gives the answer of Matches, so the plain comparison could add
// nothing. For a query with other characters this needs case to be ignored and each of its case
// classes to have one common form.
bool TFoldedTextMatcher::FoldedTestDecides() const
{
    if (mQueryIsAscii)
        return true;
    if (mCaseSensitive)
        return false;
    const std::vector<bool>& alike = CaseClassesFoldAlike();
    // The table covers only the first plane, so a query with a surrogate cannot be judged by it
    // and gets a no.
    for (const QChar c : mQuery)
        if (c.isSurrogate() || !alike[static_cast<std::size_t>(QChar::toCaseFolded(c.unicode()))])
            return false;
    return true;
}

bool TFoldedTextMatcher::Matches(QStringView text) const
{
    // Besides making an empty query match everything, this protects FoldedFind, which reads the
    // first byte of the folded query.
    if (mQuery.isEmpty())
        return true;
    // Every character that matches an ASCII one when case is ignored (the
    // letter in either case, the Kelvin sign, the long s) folds to the same
    // letter, so for an ASCII query the folded test covers the plain one.
    if (!mQueryIsAscii && text.contains(mQuery, mCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive))
        return true;
    return FoldedFind(text);
}

bool TFoldedTextMatcher::FoldedFind(QStringView text) const
{
    const char first = mFolded.front();
    const auto wantA = static_cast<char16_t>(static_cast<unsigned char>(first));
    // The capital of a small first letter, 'k' 0x6B giving 'K' 0x4B. When case counts or the byte
    // is no letter, both wanted units are the same.
    const auto wantB = mCaseSensitive || first < 'a' || first > 'z' ? wantA : static_cast<char16_t>(first - 32);
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = NextCandidate(units, size, 0, wantA, wantB); i < size;
         i = NextCandidate(units, size, i, wantA, wantB)) {
        if (units[i] < 0x80) {
            if (FoldedMatchAt(text, i, 0))
                return true;
            // Without this step the scan would return the same unit again and never end.
            ++i;
            continue;
        }
        // The query may start anywhere in a character's form ("ae" for "æ").
        qsizetype next = i;
        const std::string_view form = USASCIIForm(NextCodePoint(text, next));
        // For the query "ether", the text "æther" matches from offset 1 of the form "ae". The
        // comparison is given i, not next, because it reads the form again and skips offset bytes
        // of it.
        for (std::size_t offset = 0; offset < form.size(); ++offset)
            if (Folded(form[offset]) == first && FoldedMatchAt(text, i, offset))
                return true;
        // Steps over a whole pair. Stopping on its second half would read that as a lone surrogate
        // with the form "?" and could match by mistake.
        i = next;
    }
    return false;
}

// Compares the folded query with the text from offset bytes into the form of the character at
// unit, folding as it goes. The match may end inside a form: "a" is found at the start of "æ".
bool TFoldedTextMatcher::FoldedMatchAt(QStringView text, qsizetype unit, std::size_t offset) const
{
    std::size_t matched = 0;
    while (matched < mFolded.size()) {
        if (unit >= text.size())
            return false;
        const char16_t u = text[unit].unicode();
        if (u < 0x80) {
            if (Folded(static_cast<char>(u)) != mFolded[matched])
                return false;
            ++matched;
            ++unit;
            continue;
        }
        const std::string_view form = USASCIIForm(NextCodePoint(text, unit));
        for (; offset < form.size() && matched < mFolded.size(); ++offset, ++matched)
            if (Folded(form[offset]) != mFolded[matched])
                return false;
        // The offset counts for the first character only; later ones are compared from the start
        // of their forms.
        offset = 0;
    }
    return true;
}

// Answers as if the pieces were one text with nothing between them, without building it. The
// pieces are tried singly first; only then are the places where they meet.
bool TFoldedTextMatcher::MatchesJoined(std::initializer_list<QStringView> pieces) const
{
    if (mQuery.isEmpty())
        return true;
    for (const QStringView piece : pieces)
        if (Matches(piece))
            return true;
    return MatchesAcrossJoins(pieces);
}

bool TFoldedTextMatcher::MatchesAcrossJoins(std::initializer_list<QStringView> pieces) const
{
    if (mQuery.isEmpty())
        return true;
    // A match across a join lies within reach of it: at most one character
    // fewer than the query (as typed or folded) on each side. Two units per
    // character cover surrogate pairs; one more lets a cut pair be dropped.
    const qsizetype reach = 2 * (std::max<qsizetype>(mQuery.size(), static_cast<qsizetype>(mFolded.size())) - 1) + 1;
    // A query that is one character both typed and folded gives 2 * 0 + 1 = 1 and cannot span a
    // join. "æ" folds to two bytes and gives 3, since "a" may end one piece and "e" begin the
    // next.
    if (reach <= 1)
        return false;
    const QStringView* begin = pieces.begin();
    for (std::size_t join = 1; join < pieces.size(); ++join) {
        // The units before the join, gathered backwards over the pieces.
        QVarLengthArray<QStringView, 8> before;
        qsizetype wanted = reach;
        // A piece shorter than the reach passes the rest on to the one before it, so a match may
        // span several short or empty pieces.
        for (std::size_t k = join; k-- > 0 && wanted > 0;) {
            const qsizetype take = std::min(wanted, begin[k].size());
            before.append(begin[k].last(take));
            wanted -= take;
        }
        QVarLengthArray<char16_t, 256> window;
        // The parts were gathered from the join backwards, so they are added in reverse to restore
        // the text order.
        for (qsizetype k = before.size(); k-- > 0;)
            window.append(before[k].utf16(), before[k].size());
        // wanted is 0 only when the full reach was taken, so the window may begin in the middle of
        // a pair. The stray half would fold to "?" and could match a "?" in the query.
        if (!window.isEmpty() && QChar::isLowSurrogate(window.front()) && wanted == 0)
            window.erase(window.begin());
        wanted = reach;
        for (std::size_t k = join; k < pieces.size() && wanted > 0; ++k) {
            const QStringView piece = begin[k];
            const qsizetype take = std::min(wanted, piece.size());
            window.append(piece.utf16(), take);
            wanted -= take;
        }
        if (!window.isEmpty() && QChar::isHighSurrogate(window.back()) && wanted == 0)
            window.removeLast();
        // The window may also hold a match that lies within one piece. That does no harm, as it is
        // a match in the joined text as well.
        if (Matches(QStringView(window.constData(), window.size())))
            return true;
    }
    return false;
}
