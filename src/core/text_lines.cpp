#include "core/text_lines.h"

#include "core/data_file.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <limits>

namespace tx {

QString TextLines::decoded_line(qsizetype i) const {
    return decode_1250(line(i));
}

qsizetype TextLines::line_at(qsizetype pos) const {
    auto it = std::upper_bound(starts_.begin(), starts_.end() - 1, quint32(pos));
    return qsizetype(it - starts_.begin()) - 1;
}

qsizetype TextLines::line_at_from(qsizetype pos, qsizetype from) const {
    const qsizetype lines = size();
    qsizetype lo = from, step = 1;
    while (lo + step < lines && starts_[size_t(lo + step)] <= pos) {
        lo += step;
        step *= 2;
    }
    // The line lies in [lo, lo + step).
    auto first = starts_.begin() + lo;
    auto last = starts_.begin() + std::min(lo + step, lines);
    return qsizetype(std::upper_bound(first, last, quint32(pos)) - starts_.begin()) - 1;
}

std::optional<TextLines> read_text_lines(const QString& path, QByteArray reuse) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    constexpr qint64 too_large = std::numeric_limits<quint32>::max();
    const qint64 size = f.size();
    if (size >= too_large)
        return std::nullopt;
    TextLines lines;
    // Memory far larger than the file would stay with it as long as it lives.
    if (reuse.isDetached() && reuse.capacity() >= size && reuse.capacity() <= 2 * size)
        lines.bytes_ = std::move(reuse);
    else // room for the lines other stations append before the next reading
        lines.bytes_.reserve(size + size / 32);
    // Read until the end: the file may have grown since its size was taken.
    qsizetype length = 0;
    // One byte more than the file: the read that finds its end needs no growing.
    lines.bytes_.resize(std::max<qsizetype>(lines.bytes_.capacity(), size + 1));
    while (true) {
        if (length == lines.bytes_.size())
            lines.bytes_.resize(length * 2);
        const qint64 n = f.read(lines.bytes_.data() + length, lines.bytes_.size() - length);
        if (n < 0 || length + n >= too_large)
            return std::nullopt;
        if (n == 0)
            break;
        length += qsizetype(n);
    }
    lines.bytes_.truncate(length);
    lines.starts_.reserve(size_t(length / 80 + 2));
    const char* d = lines.bytes_.constData();
    for (const char* p = d; (p = static_cast<const char*>(std::memchr(p, '\n', size_t(d + length - p))));)
        lines.starts_.push_back(quint32(++p - d));
    // A last line without its line end ends where one would have been.
    if (lines.starts_.back() < quint32(length))
        lines.starts_.push_back(quint32(length + 1));
    return lines;
}

} // namespace tx
