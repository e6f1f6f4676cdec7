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

std::optional<TextLines> read_text_lines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Read in blocks, each split at its line ends and decoded onto the one
    // text: no copy of the whole file's bytes is kept beside the text. Code
    // page 1250 gives one character per byte, and only the bytes of LF and CR
    // decode to them, so the lines lie where the bytes say.
    TextLines lines;
    lines.text_.reserve(qsizetype(f.size()));
    lines.spans_.reserve(size_t(f.size() / 80 + 1));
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
        const qsizetype at = lines.text_.size();
        const QString decoded = decode_1250(QByteArray::fromRawData(block.constData(), qsizetype(n)));
        if (decoded.size() != n) {
            // Not one character per byte: decode the whole file at once.
            f.seek(0);
            return TextLines(decode_1250(f.readAll()));
        }
        lines.text_.append(decoded);
        const char* d = block.constData();
        for (const char* p = d; (p = static_cast<const char*>(std::memchr(p, '\n', size_t(d + n - p)))); ++p)
            add_line(at + (p - d));
    }
    if (line_start < lines.text_.size())
        add_line(lines.text_.size());
    return lines;
}

} // namespace tx
