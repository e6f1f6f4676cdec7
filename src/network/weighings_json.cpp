/*
 * Builds the service's JSON answers by appending, in a fixed order, into one QByteArray. head
 * opens the object with the station, and the caller then adds its own members and opens the
 * weighings array. append_file parses each line of a data file and writes every kept record
 * through append_record_json. finish then closes the array and the object with the count and
 * damaged totals. read_range checks a query's from and to before any file is read.
 */
#include "network/weighings_json.h"

#include "core/data_folder.h"
#include "core/text_lines.h"
#include "weighing/record_fields.h"
#include "weighing/w_record.h"
#include "weighing/weighing_files.h"

#include <QFileInfo>

#include <charconv>
#include <cmath>

namespace tx::network {

namespace {

// JSON string of `s` in UTF-8, written straight into `out` (no temporary
// UTF-8 copy per field: a month's answer has a third of a million of them).
void append_string(QByteArray& out, QStringView s) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x80) {
            if (c == u'"' || c == u'\\') {
                out += '\\';
                out += char(c);
            } else if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xf];
            } else {
                out += char(c);
            }
        } else if (c < 0x800) {
            // U+0080 to U+07FF take two bytes: U+0142 becomes 0xC5 0x82.
            out += char(0xc0 | (c >> 6));
            out += char(0x80 | (c & 0x3f));
        } else if (QChar::isHighSurrogate(c) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) {
            const char32_t u = QChar::surrogateToUcs4(c, s[++i].unicode());
            out += char(0xf0 | (u >> 18));
            out += char(0x80 | ((u >> 12) & 0x3f));
            out += char(0x80 | ((u >> 6) & 0x3f));
            out += char(0x80 | (u & 0x3f));
        } else if (QChar::isSurrogate(c)) {
            out += "\xef\xbf\xbd"; // a lone surrogate: the replacement character
        } else {
            out += char(0xe0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3f));
            out += char(0x80 | (c & 0x3f));
        }
    }
    out += '"';
}

// The shortest text that reads back as the same number.
void append_number(QByteArray& out, double v) {
    if (!std::isfinite(v)) {
        out += "null"; // JSON has no infinity
        return;
    }
    char buf[32];
    // std::to_chars with no format gives the shortest form that reads back as the same value, e.g.
    // 0.1 as "0.1"; that form fits in 32 bytes for any double.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr - buf);
}

// A price, value or deduction: -1 means none.
void append_optional(QByteArray& out, double v) {
    // Only exactly -1 means none. Another negative is written as a number, and a NaN or an
    // infinity becomes null in append_number.
    if (v == -1)
        out += "null";
    else
        append_number(out, v);
}

struct Member {
    QByteArray& out;
    bool first = true;
    // The name is written without escaping, so it must be a plain field name. A comma goes before
    // every member except the first.
    void name(const char* n) {
        out += first ? "\"" : ",\"";
        first = false;
        out += n;
        out += "\":";
    }
    void text(const char* n, QStringView v) {
        name(n);
        append_string(out, v);
    }
};

// Reads `path` and appends the records of its lines that `keep` accepts.
// Returns false when the file exists and cannot be read.
template <class Keep>
bool append_file(QByteArray& out, const QString& path, int& count, int& damaged, Keep&& keep) {
    // A file that does not exist adds nothing and is not a failure, as for a month with no
    // weighings yet.
    if (!QFileInfo::exists(path))
        return true;
    const auto lines = read_text_lines(path);
    if (!lines)
        return false;
    // About one and a half times the text: the JSON names of the fields.
    out.reserve(out.size() + lines->bytes().size() * 3 / 2);
    for (qsizetype i = 0; i < lines->size(); ++i) {
        const QString line = lines->decoded_line(i);
        // Blank lines are skipped without being counted. A line that does not parse counts as
        // damaged even if keep would have rejected it, since parsing comes first.
        if (line.trimmed().isEmpty())
            continue;
        const auto rec = parse_w_record(line);
        if (!rec) {
            ++damaged;
            continue;
        }
        if (!keep(*rec))
            continue;
        // count runs across all files of one answer, so only the very first record has no comma
        // before it.
        if (count++ > 0)
            out += ',';
        append_record_json(out, *rec);
    }
    return true;
}

QByteArray head(const QString& station) {
    QByteArray out = "{\"station\":";
    append_string(out, station);
    return out;
}

void finish(QByteArray& out, int count, int damaged) {
    out += "],\"count\":" + QByteArray::number(count) + ",\"damaged\":" + QByteArray::number(damaged) + "}";
}

std::optional<QDate> iso_date(const QString& text) {
    // Only the ten-character form is accepted, so a date written without leading zeros is refused.
    if (text.size() != 10)
        return std::nullopt;
    const QDate d = QDate::fromString(text, Qt::ISODate);
    return d.isValid() ? std::optional(d) : std::nullopt;
}

} // namespace

RangeReading read_range(const QMap<QString, QString>& query) {
    RangeReading r;
    const auto from = iso_date(query.value(QStringLiteral("from")));
    const auto to = iso_date(query.value(QStringLiteral("to")));
    if (!from || !to) {
        r.error = QStringLiteral("Podaj from i to jako daty RRRR-MM-DD.");
        return r;
    }
    if (*to < *from) {
        r.error = QStringLiteral("Data to jest wcześniejsza niż from.");
        return r;
    }
    // Both days count: from equal to to is one day. A daysTo of 91 gives 92 days, the most
    // allowed, while 92 is refused.
    if (from->daysTo(*to) + 1 > max_range_days) {
        r.error = QStringLiteral("Zakres dat jest za długi (najwyżej %1 dni).").arg(max_range_days);
        return r;
    }
    r.range = DateRange{*from, *to};
    return r;
}

void append_record_json(QByteArray& out, const w_record& r) {
    // Written straight into `out`, field by field.
    struct Writer {
        Member m;
        void text(const char* n, QStringView v) { m.text(n, v); }
        void time(const char* n, const QDateTime& t) {
            m.name(n);
            if (t.isNull())
                m.out += "null";
            else
                append_string(m.out, format_record_time(t));
        }
        void integer(const char* n, int v) {
            m.name(n);
            m.out += QByteArray::number(v);
        }
        void number(const char* n, double v) {
            m.name(n);
            append_number(m.out, v);
        }
        void optional(const char* n, double v) {
            m.name(n);
            append_optional(m.out, v);
        }
    } writer{Member{out}};
    out += '{';
    visit_record_fields(r, writer);
    out += '}';
}

std::optional<QByteArray> finished_weighings_json(const DataFolder& data, const QString& station,
                                                  const DateRange& range) {
    QByteArray out = head(station);
    out += ",\"from\":\"" + range.from.toString(Qt::ISODate).toLatin1() + "\",\"to\":\"" +
           range.to.toString(Qt::ISODate).toLatin1() + "\",\"weighings\":[";
    int count = 0, damaged = 0;
    auto in_range = [&](const w_record& r) {
        const QDate d = r.time_out.date();
        return d >= range.from && d <= range.to;
    };
    // Starts at the first day of from's month and goes on while that day is not past to, so the
    // month holding to is read as well. in_range then drops the records of those months that fall
    // outside the range. One unreadable month file discards the whole answer built so far.
    for (QDate month(range.from.year(), range.from.month(), 1); month <= range.to; month = month.addMonths(1))
        if (!append_file(out, month_file_name(data, month), count, damaged, in_range))
            return std::nullopt;
    finish(out, count, damaged);
    return out;
}

std::optional<QByteArray> site_json(const DataFolder& data, const QString& station) {
    QByteArray out = head(station) + ",\"weighings\":[";
    int count = 0, damaged = 0;
    // Every record on site is kept, and this answer has no from or to members.
    if (!append_file(out, data.plac, count, damaged, [](const w_record&) { return true; }))
        return std::nullopt;
    finish(out, count, damaged);
    return out;
}

} // namespace tx::network
