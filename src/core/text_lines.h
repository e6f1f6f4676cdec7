#pragma once
// A data file held as one decoded text with the positions of its lines: a
// catalogue of half a million lines is read in one pass over one buffer
// instead of one string per line.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace tx {

class TextLines {
public:
    TextLines() = default;
    // The text split as read_lines splits a file: CR LF, LF or a missing final
    // line end; a text ending in a line end has no empty last line.
    explicit TextLines(QString text);

    qsizetype size() const { return qsizetype(spans_.size()); }
    bool isEmpty() const { return spans_.empty(); }
    // A view into the text, valid as long as this object lives (moving it keeps
    // the text where it is).
    QStringView line(qsizetype i) const {
        const Span s = spans_[size_t(i)];
        return QStringView(text_).sliced(s.start, s.length);
    }
    // The whole text, line ends included, and where a position of it lies:
    // the line holding it (or the line end after it), and where that line ends.
    QStringView text() const { return text_; }
    qsizetype line_at(qsizetype pos) const;
    qsizetype line_end(qsizetype i) const { return spans_[size_t(i)].start + spans_[size_t(i)].length; }
    // The bytes of the file this text was read from, and the last of them
    // (up to 64): what a later reading checks to know that the file only grew.
    qint64 bytes_read() const { return bytes_read_; }
    const QByteArray& last_bytes() const { return last_bytes_; }
    // Gives up the text's memory, for read_text_lines to reuse; no line is left.
    QString release() {
        spans_.clear();
        return std::move(text_);
    }

private:
    friend std::optional<TextLines> read_text_lines(const QString& path, QString reuse);
    struct Span {
        qsizetype start;
        qsizetype length;
    };
    QString text_;
    std::vector<Span> spans_;
    qint64 bytes_read_ = 0;
    QByteArray last_bytes_;
};

// The lines of a code page 1250 file; nullopt for a missing or unreadable file.
// `reuse`, the released text of an older copy of the file, lends its memory
// when its size fits: writing the text of half a million lines into fresh
// memory costs more in page faults than the reading itself.
std::optional<TextLines> read_text_lines(const QString& path, QString reuse = {});

} // namespace tx
