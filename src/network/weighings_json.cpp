#include "network/weighings_json.h"

#include "core/data_folder.h"
#include "core/text_lines.h"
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
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr - buf);
}

// A price, value or deduction: -1 means none.
void append_optional(QByteArray& out, double v) {
    if (v == -1)
        out += "null";
    else
        append_number(out, v);
}

struct Member {
    QByteArray& out;
    bool first = true;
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
    if (!QFileInfo::exists(path))
        return true;
    const auto lines = read_text_lines(path);
    if (!lines)
        return false;
    // About one and a half times the text: the JSON names of the fields.
    out.reserve(out.size() + lines->text().size() * 3 / 2);
    for (qsizetype i = 0; i < lines->size(); ++i) {
        const QStringView line = lines->line(i);
        if (line.trimmed().isEmpty())
            continue;
        const auto rec = parse_w_record(line);
        if (!rec) {
            ++damaged;
            continue;
        }
        if (!keep(*rec))
            continue;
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
    if (from->daysTo(*to) + 1 > max_range_days) {
        r.error = QStringLiteral("Zakres dat jest za długi (najwyżej %1 dni).").arg(max_range_days);
        return r;
    }
    r.range = DateRange{*from, *to};
    return r;
}

void append_record_json(QByteArray& out, const w_record& r) {
    out += '{';
    Member m{out};
    m.text("weight_doc", r.weight_doc);
    m.text("time_in", format_record_time(r.time_in));
    m.name("time_out");
    if (r.time_out.isNull())
        out += "null";
    else
        append_string(out, format_record_time(r.time_out));
    m.name("kind");
    out += QByteArray::number(r.kind);
    m.name("weight_in");
    append_number(out, r.weight_in);
    m.name("weight_out");
    append_number(out, r.weight_out);
    m.name("weight_net");
    append_number(out, r.weight_net);
    m.text("registry", r.registry);
    m.text("registry2", r.registry2);
    m.text("driver", r.driver);
    m.text("client_code", r.client_code);
    m.text("client_shortname", r.client_shortname);
    m.text("client_name", r.client_name);
    m.text("client_address", r.client_address);
    m.text("client_nip", r.client_nip);
    m.text("client_regon", r.client_regon);
    m.text("material_code", r.material_code);
    m.text("material_name", r.material_name);
    m.text("transport_name", r.transport_name);
    m.text("transport_address", r.transport_address);
    m.text("transport_nip", r.transport_nip);
    m.text("transport_regon", r.transport_regon);
    m.text("info", r.info);
    m.text("operator", r.operator_name);
    m.name("price_net");
    append_optional(out, r.price_net);
    m.text("vat", r.vat);
    m.name("price_gross");
    append_optional(out, r.price_gross);
    m.name("total_price_net");
    append_optional(out, r.total_price_net);
    m.name("total_vat");
    append_optional(out, r.total_vat);
    m.name("total_price_gross");
    append_optional(out, r.total_price_gross);
    m.text("city", r.city);
    m.text("box_name", r.box_name);
    m.name("weight_dirty");
    append_optional(out, r.weight_dirty);
    m.text("update_info", r.update_info);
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
    for (QDate month(range.from.year(), range.from.month(), 1); month <= range.to; month = month.addMonths(1))
        if (!append_file(out, month_file_name(data, month), count, damaged, in_range))
            return std::nullopt;
    finish(out, count, damaged);
    return out;
}

std::optional<QByteArray> site_json(const DataFolder& data, const QString& station) {
    QByteArray out = head(station) + ",\"weighings\":[";
    int count = 0, damaged = 0;
    if (!append_file(out, data.plac, count, damaged, [](const w_record&) { return true; }))
        return std::nullopt;
    finish(out, count, damaged);
    return out;
}

} // namespace tx::network
