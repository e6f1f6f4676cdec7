/*
 * Builds tables once per process from what the codec gives for each code page 1250 byte: the
 * byte's UTF-16 unit, its upper_pl form and its rank in UTF-16 order. Comparing, encoding and
 * searching then run on the stored bytes. UpperPlFinder's constructor picks the bytes the filter's
 * first two characters can come from. find() screens candidate starts thirty-two bytes at a time
 * with AVX2 where the processor has it, then sixteen with SSE2, and confirms each candidate
 * through matches_at. The starts left after the wide steps are tried one by one.
 */
#include "core/cp1250_text.h"

#include "core/data_file.h"
#include "core/text_util.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define TX_HAVE_AVX2_PATH 1
#endif

namespace tx {

namespace {

struct Tables {
    std::array<char16_t, 256> decoded{};
    // The byte of each character the code page has, sorted by character.
    std::vector<std::pair<char16_t, char>> encoded;
    std::array<char16_t, 256> upper{}; // upper_pl of each byte's character
    // The rank of each byte once all 256 are sorted by decoded unit; the ranks 0 to 255 are each
    // used once.
    std::array<quint8, 256> order{};
};

const Tables& tables() {
    static const Tables t = [] {
        Tables t;
        QByteArray all(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b)
            all[b] = char(b);
        const QString text = decode_1250(all);
        for (int b = 0; b < 256; ++b) {
            // A codec that does not give one unit a byte is read as Latin-1 here.
            t.decoded[size_t(b)] = text.size() == 256 ? text[b].unicode() : char16_t(b);
            t.upper[size_t(b)] = upper_pl_char(t.decoded[size_t(b)]);
        }
        std::array<int, 256> bytes;
        std::iota(bytes.begin(), bytes.end(), 0);
        // Stable, so bytes decoding to the same unit keep byte order and get adjacent ranks, the
        // lower byte first.
        std::stable_sort(bytes.begin(), bytes.end(),
                         [&](int x, int y) { return t.decoded[size_t(x)] < t.decoded[size_t(y)]; });
        for (int place = 0; place < 256; ++place) {
            const int b = bytes[size_t(place)];
            t.order[size_t(b)] = quint8(place);
            // A character two bytes decode to (a codec's replacement) has none.
            const bool shared = (place > 0 && t.decoded[size_t(bytes[size_t(place - 1)])] == t.decoded[size_t(b)]) ||
                                (place < 255 && t.decoded[size_t(bytes[size_t(place + 1)])] == t.decoded[size_t(b)]);
            if (!shared)
                t.encoded.push_back({t.decoded[size_t(b)], char(b)});
        }
        return t;
    }();
    return t;
}

} // namespace

quint8 order_1250(unsigned char byte) {
    return tables().order[byte];
}

// The first differing byte decides, by rank, which follows the decoded units. When one text is a
// prefix of the other, the shorter comes first: "ab" against "abc" gives -1.
int compare_1250(QByteArrayView a, QByteArrayView b) {
    const auto& order = tables().order;
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i])
            return order[uchar(a[i])] < order[uchar(b[i])] ? -1 : 1;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Skips n tabs and returns up to the next tab or the line end. For "a\tb\tc", n=1 gives "b" and
// n=3 gives an empty view.
QByteArrayView field_view(QByteArrayView line, int n) {
    qsizetype start = 0;
    for (int i = 0; i < n; ++i) {
        const qsizetype tab = line.indexOf('\t', start);
        if (tab < 0)
            return {};
        start = tab + 1;
    }
    const qsizetype tab = line.indexOf('\t', start);
    return line.sliced(start, (tab < 0 ? line.size() : tab) - start);
}

std::optional<QByteArray> encode_1250_exactly(QStringView text) {
    // Looked up in a table: a codec set up for each registration asked for
    // costs more than the lookup it serves.
    const auto& encoded = tables().encoded;
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        auto it = std::lower_bound(encoded.begin(), encoded.end(), c,
                                   [](const std::pair<char16_t, char>& e, char16_t u) { return e.first < u; });
        if (it == encoded.end() || it->first != c)
            return std::nullopt;
        bytes[i] = it->second;
    }
    return bytes;
}

// bytes_of counts the bytes whose upper form is c and stores the first two. A lone byte fills both
// slots, so the two-way compare in find still tests only that byte.
UpperPlFinder::UpperPlFinder(QStringView upper_filter) : filter_(upper_filter.toString()) {
    const auto& upper = tables().upper;
    auto bytes_of = [&](char16_t c, std::array<unsigned char, 2>& out) {
        int count = 0;
        for (int b = 0; b < 256; ++b)
            if (upper[size_t(b)] == c) {
                if (count < 2)
                    out[size_t(count)] = uchar(b);
                ++count;
            }
        if (count == 1)
            out[1] = out[0];
        return count;
    };
    // first_ is only scratch here and is rewritten below. A single character that no byte turns
    // into makes every search fail at once.
    for (QChar c : filter_)
        never_ = never_ || bytes_of(c.unicode(), first_) == 0;
    if (never_ || filter_.isEmpty())
        return;
    const int firsts = bytes_of(filter_[0].unicode(), first_);
    // A one-character filter has no second character and counts as vectorable on that side;
    // second_ stays unused because m > 1 guards it.
    const int seconds = filter_.size() > 1 ? bytes_of(filter_[1].unicode(), second_) : 1;
    // The wide compares test exactly two bytes for each position, so more candidates would be
    // missed.
    vectored_ = firsts <= 2 && seconds <= 2;
}

bool UpperPlFinder::matches_at(const unsigned char* p) const {
    const auto& upper = tables().upper;
    for (qsizetype k = 0; k < filter_.size(); ++k)
        if (upper[p[k]] != filter_[k].unicode())
            return false;
    return true;
}

qsizetype UpperPlFinder::find_one_by_one(const unsigned char* p, qsizetype from, qsizetype last) const {
    for (qsizetype i = from; i <= last; ++i)
        if (matches_at(p + i))
            return i;
    return -1;
}

#if defined(TX_HAVE_AVX2_PATH)
namespace {

bool has_avx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

} // namespace

// As the sixteen-byte steps of find(), thirty-two bytes at a time where the
// processor has them. Returns the match, -1 when there is none, or the first
// start it did not look at (`*rest`), with -2.
__attribute__((target("avx2"))) qsizetype UpperPlFinder::find_wide(const unsigned char* p, qsizetype n,
                                                                   qsizetype i, qsizetype* rest) const {
    const qsizetype m = filter_.size(), last = n - m;
    const __m256i a0 = _mm256_set1_epi8(char(first_[0])), a1 = _mm256_set1_epi8(char(first_[1]));
    const __m256i b0 = _mm256_set1_epi8(char(second_[0])), b1 = _mm256_set1_epi8(char(second_[1]));
    const qsizetype second_at = m > 1 ? 1 : 0;
    // second_at keeps the second load at p + i + 1 inside the text: with m = 3 and n = 40, one
    // step covers starts 0 to 31.
    for (; i + 32 + second_at <= n; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        __m256i hit = _mm256_or_si256(_mm256_cmpeq_epi8(v, a0), _mm256_cmpeq_epi8(v, a1));
        if (m > 1) {
            const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1));
            hit = _mm256_and_si256(hit, _mm256_or_si256(_mm256_cmpeq_epi8(w, b0), _mm256_cmpeq_epi8(w, b1)));
        }
        // Each set bit is a start whose first two bytes could match. Clearing the lowest bit each
        // time visits them in ascending order.
        for (unsigned bits = unsigned(_mm256_movemask_epi8(hit)); bits; bits &= bits - 1) {
            const qsizetype at = i + std::countr_zero(bits);
            // Candidates rise, so the first one past last means no later one fits either.
            if (at > last)
                return -1;
            if (matches_at(p + at))
                return at;
        }
    }
    *rest = i;
    return -2;
}
#endif

qsizetype UpperPlFinder::find(QByteArrayView text, qsizetype from) const {
    const qsizetype n = text.size(), m = filter_.size();
    // An empty filter matches at from itself, including at the text's end.
    if (m == 0)
        return from <= n ? from : -1;
    // For n = 5 and m = 3, last is 2: starts 0, 1 and 2.
    const qsizetype last = n - m; // the last position the filter fits at
    if (never_ || from > last)
        return -1;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    qsizetype i = from;
#if defined(TX_HAVE_AVX2_PATH)
    if (vectored_ && has_avx2())
        if (const qsizetype at = find_wide(p, n, i, &i); at != -2)
            return at;
#endif
#if defined(__SSE2__)
    if (vectored_) {
        const __m128i a0 = _mm_set1_epi8(char(first_[0])), a1 = _mm_set1_epi8(char(first_[1]));
        const __m128i b0 = _mm_set1_epi8(char(second_[0])), b1 = _mm_set1_epi8(char(second_[1]));
        const qsizetype second_at = m > 1 ? 1 : 0;
        // Sixteen starts at a time while their second bytes lie in the text.
        for (; i + 16 + second_at <= n; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, a0), _mm_cmpeq_epi8(v, a1));
            if (m > 1) {
                const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
                hit = _mm_and_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(w, b0), _mm_cmpeq_epi8(w, b1)));
            }
            for (unsigned bits = unsigned(_mm_movemask_epi8(hit)); bits; bits &= bits - 1) {
                const qsizetype at = i + std::countr_zero(bits);
                if (at > last)
                    return -1;
                if (matches_at(p + at))
                    return at;
            }
        }
    }
#endif
    // Tries the starts that no wide step covered, or all of them when the filter is not vectored.
    return find_one_by_one(p, i, last);
}

} // namespace tx
