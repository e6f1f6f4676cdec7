#include "core/data_file.h"

#include "core/text_util.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace tx {

namespace {

// Code page 1250 is one byte per character without state, so the codec's
// answer for each of the 256 bytes, asked once, decodes any text the same way
// the codec would, without setting up a converter for every file read (a
// converter costs more than decoding a catalogue of ten thousand lines).
struct Cp1250Table {
    char16_t to_utf16[256] = {};
    // False when the codec does not give exactly one UTF-16 unit per byte, or
    // some byte other than LF and CR decodes to them: the codec is then used
    // as it is.
    bool usable = false;
};

const Cp1250Table& cp1250_table() {
    static const Cp1250Table table = [] {
        Cp1250Table t;
        QByteArray all(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b)
            all[b] = char(b);
        QStringDecoder dec("windows-1250");
        const QString text = dec(all);
        if (!dec.isValid() || dec.hasError() || text.size() != 256)
            return t;
        for (int b = 0; b < 256; ++b) {
            const char16_t c = text[b].unicode();
            if ((c == u'\n' || c == u'\r') && b != '\n' && b != '\r')
                return t;
            t.to_utf16[b] = c;
        }
        t.usable = t.to_utf16[int('\n')] == u'\n' && t.to_utf16[int('\r')] == u'\r';
        return t;
    }();
    return table;
}

QString decode_with_table(const Cp1250Table& t, const char* bytes, qsizetype size) {
    QString out(size, Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes);
    for (qsizetype i = 0; i < size; ++i)
        d[i] = t.to_utf16[s[i]];
    return out;
}

} // namespace

QString decode_1250(const QByteArray& bytes) {
    const Cp1250Table& t = cp1250_table();
    if (t.usable)
        return decode_with_table(t, bytes.constData(), bytes.size());
    QStringDecoder dec("windows-1250");
    return dec(bytes);
}

QByteArray encode_1250(const QString& text) {
    QStringEncoder enc("windows-1250");
    return enc(text);
}

std::optional<QStringList> read_lines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    QStringList lines;
    const Cp1250Table& t = cp1250_table();
    if (t.usable) {
        // Split the bytes and decode each line straight into its own string:
        // LF and CR are single bytes that no other byte decodes to, so the
        // lines are those of the decoded text.
        const char* d = bytes.constData();
        const qsizetype size = bytes.size();
        lines.reserve(size / 64 + 1);
        qsizetype start = 0;
        while (start < size) {
            const char* nl = static_cast<const char*>(std::memchr(d + start, '\n', size_t(size - start)));
            const qsizetype end = nl ? nl - d : size;
            qsizetype stop = end;
            if (stop > start && d[stop - 1] == '\r')
                --stop;
            lines.append(decode_with_table(t, d + start, stop - start));
            if (!nl)
                break;
            start = end + 1;
        }
        return lines;
    }
    const QString text = decode_1250(bytes);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype nl = text.indexOf(u'\n', start);
        qsizetype end = nl < 0 ? text.size() : nl;
        qsizetype stop = end;
        if (stop > start && text[stop - 1] == u'\r')
            --stop;
        lines.append(text.mid(start, stop - start));
        if (nl < 0)
            break;
        start = nl + 1;
    }
    return lines;
}

QStringList read_lines_or_empty(const QString& path) { return read_lines(path).value_or(QStringList{}); }

std::optional<QStringList> read_last_nonempty_lines(const QString& path, int count) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (count <= 0)
        return QStringList{};
    const qint64 size = f.size();
    // Find where the count-th non-empty line from the end starts, reading
    // ever larger blocks backwards. `tail` holds the bytes [pos, size). In
    // code page 1250 every byte is one character, so LF and CR are found in
    // the bytes exactly where the decoded text has them.
    QByteArray tail;
    qint64 pos = size;
    qint64 block = 64 * 1024;
    qint64 scan = size;     // the bytes from `scan` on have been looked at
    qint64 line_end = size; // end of the line whose start is sought (before its LF)
    qint64 start = -1;      // start of the first line to return
    int found = 0;
    auto nonempty = [&](qint64 from, qint64 to) {
        if (to > from && tail.at(to - 1 - pos) == '\r')
            --to;
        return to > from;
    };
    while (start < 0) {
        if (scan == pos) {
            if (pos == 0) {
                start = 0; // the file holds no more lines than asked for
                break;
            }
            const qint64 from = std::max<qint64>(0, pos - block);
            if (!f.seek(from))
                return std::nullopt;
            const QByteArray part = f.read(pos - from);
            if (part.size() != pos - from)
                return std::nullopt;
            tail.prepend(part);
            pos = from;
            block = std::min<qint64>(block * 2, qint64(8) << 20);
        }
        const char* d = tail.constData();
        qint64 i = scan;
        while (i > pos && d[i - 1 - pos] != '\n')
            --i;
        if (i == pos) {
            scan = pos; // the line goes on before the bytes read so far
            continue;
        }
        // The byte at i - 1 is the LF before the line [i, line_end).
        if (nonempty(i, line_end) && ++found == count)
            start = i;
        line_end = scan = i - 1;
    }
    // Start 0: fewer lines than asked for, the first line (never counted, no
    // LF before it) is returned with the rest.
    const QString text = decode_1250(QByteArray::fromRawData(tail.constData() + (start - pos), size - start));
    QStringList lines;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype nl = text.indexOf(u'\n', from);
        const qsizetype end = nl < 0 ? text.size() : nl;
        qsizetype stop = end;
        if (stop > from && text[stop - 1] == u'\r')
            --stop;
        if (stop > from)
            lines.append(text.mid(from, stop - from));
        if (nl < 0)
            break;
        from = nl + 1;
    }
    return lines;
}

namespace {

QByteArray join_crlf(const QStringList& lines) {
    QByteArray out;
    for (const QString& l : lines) {
        out += encode_1250(l);
        out += "\r\n";
    }
    return out;
}

bool append_bytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    const qint64 size_before = f.size();
    if (f.write(bytes) != bytes.size()) {
        // Never leave half a line behind: the next append would glue onto it.
        f.resize(size_before);
        return false;
    }
    // The line must survive a power cut once the operator saw it stored.
    ::fsync(f.handle());
    return true;
}

} // namespace

bool append_line(const QString& path, const QString& line) { return append_bytes(path, join_crlf({line})); }

bool append_lines(const QString& path, const QStringList& lines) {
    return lines.isEmpty() || append_bytes(path, join_crlf(lines));
}

bool append_line_if_absent(const QString& path, const QString& line) {
    if (line.isEmpty())
        return true;
    if (read_lines_or_empty(path).contains(line))
        return true;
    return append_line(path, line);
}

namespace {

AtomicWriteStep write_bytes_atomic_step(const QString& path, const QByteArray& bytes) {
    // Unbuffered, so a short write (a full disk) is seen here and the old file
    // is kept instead of being replaced by a truncated copy.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return AtomicWriteStep::Copy;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return AtomicWriteStep::Copy;
    }
    return f.commit() ? AtomicWriteStep::Done : AtomicWriteStep::Replace;
}

} // namespace

bool write_bytes_atomic(const QString& path, const QByteArray& bytes) {
    return write_bytes_atomic_step(path, bytes) == AtomicWriteStep::Done;
}

bool write_lines_atomic(const QString& path, const QStringList& lines) {
    return write_bytes_atomic(path, join_crlf(lines));
}

AtomicWriteStep write_lines_atomic_step(const QString& path, const QStringList& lines) {
    return write_bytes_atomic_step(path, join_crlf(lines));
}

QString find_line_by_field(const QString& path, const QString& value, int n) {
    for (const QString& l : read_lines_or_empty(path))
        if (get_field(l, n) == value)
            return l;
    return {};
}

QString find_line_by_two_fields(const QString& path, const QString& a_value, int a_field, int b_field,
                                const QString& b_value) {
    for (const QString& l : read_lines_or_empty(path))
        if (get_field(l, a_field) == a_value && get_field(l, b_field) == b_value)
            return l;
    return {};
}

int count_nonempty_lines(const QString& path) {
    int count = 0;
    for (const QString& l : read_lines_or_empty(path))
        if (!l.isEmpty())
            ++count;
    return count;
}

bool rewrite_lines(const QString& path, const std::function<QStringList(const QString&)>& edit) {
    auto lines = read_lines(path);
    if (!lines)
        return false;
    QStringList out;
    out.reserve(lines->size());
    for (const QString& l : *lines)
        out += edit(l);
    return write_lines_atomic(path, out);
}

bool delete_lines_by_field(const QString& path, const QString& value, int n) {
    if (!QFileInfo::exists(path))
        return true;
    return rewrite_lines(path, [&](const QString& l) {
        return get_field(l, n) == value ? QStringList{} : QStringList{l};
    });
}

bool delete_lines_by_two_fields(const QString& path, const QString& a_value, int a_field, int b_field,
                                const QString& b_value) {
    if (!QFileInfo::exists(path))
        return true;
    return rewrite_lines(path, [&](const QString& l) {
        bool match = get_field(l, a_field) == a_value && get_field(l, b_field) == b_value;
        return match ? QStringList{} : QStringList{l};
    });
}

bool replace_lines_by_two_fields(const QString& path, const QString& a_value, int a_field,
                                 const QString& new_line, int b_field, const QString& b_value) {
    return rewrite_lines(path, [&](const QString& l) {
        bool match = get_field(l, a_field) == a_value && get_field(l, b_field) == b_value;
        return QStringList{match ? new_line : l};
    });
}

bool replace_line_safe(const QString& path, const QString& new_line, int a_field, const QString& a_value,
                       int b_field, const QString& b_value) {
    return !replace_lines_by_two_fields(path, a_value, a_field, new_line, b_field, b_value);
}

bool delete_line_safe(const QString& path, int a_field, const QString& a_value, int b_field,
                      const QString& b_value) {
    return !delete_lines_by_two_fields(path, a_value, a_field, b_field, b_value);
}

QString write_error_text(int step) {
    if (step <= 0)
        return QStringLiteral("Błąd zapisu do pliku! Dysk zabezpieczony przed zapisem lub brak wolnego miejsca");
    return QStringLiteral("Błąd zapisu do pliku (%1)! Dysk zabezpieczony przed zapisem lub brak wolnego miejsca")
        .arg(step);
}

} // namespace tx
