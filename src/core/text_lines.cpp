#include "core/text_lines.h"

#include "core/data_file.h"

#include <QFile>

#include <algorithm>
#include <cstring>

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
constexpr qsizetype last_bytes_kept = 64;
}

std::optional<TextLines> read_text_lines(const QString& path, QString reuse) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (!decodes_1250_byte_for_byte()) {
        const QByteArray all = f.readAll();
        TextLines lines(decode_1250(all));
        lines.bytes_read_ = all.size();
        lines.last_bytes_ = all.right(last_bytes_kept);
        return lines;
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
        decode_1250_into(block.constData(), qsizetype(n),
                         reinterpret_cast<char16_t*>(lines.text_.data()) + length);
        const qsizetype at = length;
        length += qsizetype(n);
        lines.last_bytes_.append(block.constData(), qsizetype(n));
        lines.last_bytes_ = lines.last_bytes_.right(last_bytes_kept);
        const char* d = block.constData();
        for (const char* p = d; (p = static_cast<const char*>(std::memchr(p, '\n', size_t(d + n - p)))); ++p)
            add_line(at + (p - d));
    }
    lines.text_.truncate(length);
    lines.bytes_read_ = length;
    if (line_start < length)
        add_line(length);
    return lines;
}

} // namespace tx
