#pragma once
// A data file held as it lies on disk, code page 1250 bytes, with the
// positions of its lines: half a million catalogue lines take one byte a
// character and four bytes of position each, and are decoded only where a
// field is shown or compared as text.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

namespace tx {

class TextLines {
public:
    TextLines() = default;

    qsizetype size() const { return qsizetype(starts_.size()) - 1; }
    bool isEmpty() const { return size() <= 0; }
    // A line without its line end, a view into the bytes, valid as long as
    // this object lives (moving it keeps the bytes where they are).
    QByteArrayView line(qsizetype i) const {
        const qsizetype start = starts_[size_t(i)];
        qsizetype stop = starts_[size_t(i) + 1] - 1;
        if (stop > start && bytes_[stop - 1] == '\r')
            --stop;
        return QByteArrayView(bytes_).sliced(start, stop - start);
    }
    QString decoded_line(qsizetype i) const;
    // The whole file's bytes, line ends included, and where a position of it
    // lies: the line holding it (or the line end after it), and where that
    // line's text ends.
    QByteArrayView bytes() const { return bytes_; }
    qsizetype line_at(qsizetype pos) const;
    // The same for a position at or after the start of line `from`: found by
    // steps that double from there, so a pass over the file that moves a
    // little at a time does not search all of it each time.
    qsizetype line_at_from(qsizetype pos, qsizetype from) const;
    qsizetype line_end(qsizetype i) const {
        const QByteArrayView l = line(i);
        return l.data() + l.size() - bytes_.constData();
    }
    // The bytes of the file this copy was read from, and the last of them
    // (up to 64): what a later reading checks to know that the file only grew.
    qint64 bytes_read() const { return bytes_.size(); }
    QByteArray last_bytes() const { return bytes_.right(64); }
    // Gives up the memory, for read_text_lines to reuse; no line is left.
    QByteArray release() {
        starts_.assign(1, 0);
        return std::move(bytes_);
    }

private:
    friend std::optional<TextLines> read_text_lines(const QString& path, QByteArray reuse);
    QByteArray bytes_;
    // Where each line starts, then one past the end of the last line's line
    // end (a missing final line end counted as if it were there).
    std::vector<quint32> starts_{0};
};

// The lines of a code page 1250 file, split as read_lines splits it (CR LF, LF
// or a missing final line end; a file ending in a line end has no empty last
// line); nullopt for a missing or unreadable file, or one of 4 GiB or more.
// `reuse`, the released bytes of an older copy of the file, lends its memory
// when its size fits: writing half a million lines into fresh memory costs
// more in page faults than the reading itself.
std::optional<TextLines> read_text_lines(const QString& path, QByteArray reuse = {});

} // namespace tx
