#include "core/text_lines.h"

#include "core/data_file.h"

#include <QFile>

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tx {

TextLines::TextLines(QString text) : text_(std::move(text)) {
    const QStringView all = text_;
    const qsizetype size = all.size();
    // About 80 characters a catalogue line: one allocation for most files.
    spans_.reserve(size_t(size / 80 + 1));
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = all.indexOf(u'\n', start);
        if (end < 0)
            end = size;
        qsizetype stop = end;
        if (stop > start && all[stop - 1] == u'\r')
            --stop;
        spans_.push_back({start, stop - start});
        start = end + 1;
    }
}

qsizetype TextLines::line_at(qsizetype pos) const {
    auto it = std::upper_bound(spans_.begin(), spans_.end(), pos,
                               [](qsizetype p, const Span& s) { return p < s.start; });
    return qsizetype(it - spans_.begin()) - 1;
}

namespace {

// The code page as a table of one UTF-16 unit per byte, taken from the
// codec once; `usable` is false when the codec does not give that.
struct ByteTable {
    char16_t to_utf16[256] = {};
    bool usable = false;
    bool ascii = false; // bytes below 128 decode to themselves
};

const ByteTable& byte_table() {
    static const ByteTable table = [] {
        ByteTable t;
        QByteArray all(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b)
            all[b] = char(b);
        const QString text = decode_1250(all);
        if (text.size() != 256)
            return t;
        t.usable = true;
        t.ascii = true;
        for (int b = 0; b < 256; ++b) {
            t.to_utf16[b] = text[b].unicode();
            if (b < 128 && t.to_utf16[b] != char16_t(b))
                t.ascii = false;
            // Only LF and CR may decode to LF and CR, or lines would not lie where the bytes say.
            if ((t.to_utf16[b] == u'\n' || t.to_utf16[b] == u'\r') && b != '\n' && b != '\r')
                t.usable = false;
        }
        return t;
    }();
    return table;
}

// Decodes `n` bytes into `out`. Text files are mostly ASCII: sixteen bytes
// at a time are widened as they are, then the few above 127 are looked up.
void decode_into(const ByteTable& t, const char* bytes, qsizetype n, char16_t* out) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes);
    qsizetype i = 0;
#if defined(__SSE2__)
    if (t.ascii) {
        const __m128i zero = _mm_setzero_si128();
        for (; i + 16 <= n; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(v, zero));
            for (unsigned high = unsigned(_mm_movemask_epi8(v)); high; high &= high - 1) {
                const int k = std::countr_zero(high);
                out[i + k] = t.to_utf16[s[i + k]];
            }
        }
    }
#endif
    for (; i < n; ++i)
        out[i] = t.to_utf16[s[i]];
}

} // namespace

std::optional<TextLines> read_text_lines(const QString& path, QString reuse) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const ByteTable& table = byte_table();
    if (!table.usable) {
        const QByteArray all = f.readAll();
        return TextLines(decode_1250(all));
    }
    // Read in blocks, each decoded straight onto the one text and split at
    // its line ends: no copy of the whole file's bytes is kept beside the
    // text. One character per byte, and only the bytes of LF and CR decode to
    // them, so the lines lie where the bytes say.
    TextLines lines;
    qsizetype length = 0;
    const qsizetype size = qsizetype(f.size());
    // Memory far larger than the text would stay with it as long as it lives.
    if (reuse.isDetached() && reuse.capacity() >= size && reuse.capacity() <= 2 * size)
        lines.text_ = std::move(reuse);
    else // room for the lines other stations append before the next reading
        lines.text_.reserve(size + size / 32);
    lines.text_.resize(size);
    lines.spans_.reserve(size_t(size / 80 + 1));
    QByteArray block(qsizetype(1) << 20, Qt::Uninitialized);
    qsizetype line_start = 0;
    auto add_line = [&](qsizetype end) {
        qsizetype stop = end;
        if (stop > line_start && lines.text_[stop - 1] == u'\r')
            --stop;
        lines.spans_.push_back({line_start, stop - line_start});
        line_start = end + 1;
    };
    while (true) {
        const qint64 n = f.read(block.data(), block.size());
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        // The file may have grown since its size was taken.
        if (length + n > lines.text_.size())
            lines.text_.resize(std::max(length + qsizetype(n), lines.text_.size() * 2));
        decode_into(table, block.constData(), qsizetype(n), reinterpret_cast<char16_t*>(lines.text_.data()) + length);
        const qsizetype at = length;
        length += qsizetype(n);
        const char* d = block.constData();
        for (const char* p = d; (p = static_cast<const char*>(std::memchr(p, '\n', size_t(d + n - p)))); ++p)
            add_line(at + (p - d));
    }
    lines.text_.truncate(length);
    if (line_start < length)
        add_line(length);
    return lines;
}

} // namespace tx
