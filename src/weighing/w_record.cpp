/*
 * Converts one weighing between its w_record form and the tab-separated line kept in the weighing
 * files. parse_w_record splits a line into its fields in one pass, reads the times with
 * parse_record_time and the numbers with a locale-free reader, and rejects the whole line when a
 * time, mass, money or kind field does not convert. format_w_record writes the fields back in the
 * same order, cut to the same capacities, with tabs and line breaks removed so that each text
 * stays inside its own field. append_w_record adds that line to a file.
 */
#include "weighing/w_record.h"

#include "core/app_settings.h"
#include "core/data_file.h"
#include "core/text_util.h"

#include <QList>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace tx {

namespace {

// Keeps at most n characters; a shorter text comes back whole.
QString cut(QStringView s, int n) {
    return s.size() > n ? s.left(n).toString() : s.toString();
}

// A text field as written: within its capacity and without the characters
// that would split the line into more fields or more lines.
QString clean(const QString& s, int n) {
    // An n of 0 or less leaves the length alone, which is how the VAT text, kept at any length, is
    // written.
    QString r = n > 0 && s.size() > n ? s.left(n) : s;
    r.remove(u'\t');
    r.remove(u'\r');
    r.remove(u'\n');
    return r;
}

// A number field as to_number reads it ("." or "," as the point, no blanks,
// thousands separators or letters), converted without a locale so that the
// lists stay fast with many lines.
std::optional<double> number_field(QStringView s) {
    // The characters are copied into a byte buffer for std::from_chars. An empty text, or one of
    // 64 characters or more, goes to the slower to_number instead.
    char buf[64];
    if (s.isEmpty() || s.size() >= qsizetype(sizeof buf))
        return to_number(s.toString());
    qsizetype n = 0;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        // A comma becomes the point; any other character outside digits, point, signs and exponent
        // letters (a blank, a letter, a separator) rejects the field at once.
        if (u == u',')
            buf[n++] = '.';
        else if ((u >= u'0' && u <= u'9') || u == u'.' || u == u'-' || u == u'+' || u == u'e' || u == u'E')
            buf[n++] = char(u);
        else
            return std::nullopt;
    }
    const char* first = buf;
    // std::from_chars does not take a leading '+', so a single one is skipped: "+12,5" becomes
    // "12.5" and reads as 12.5. A sign followed by another sign, as in "+-3", stays in place and
    // the conversion fails.
    if (*first == '+' && n > 1 && buf[1] != '-' && buf[1] != '+')
        ++first;
    double v = 0;
    auto res = std::from_chars(first, buf + n, v);
    // The whole buffer must be used and the value finite: "1-2" reads 1 and stops early, so it
    // fails, and "1e400" is out of range and returns an error code.
    if (res.ec != std::errc() || res.ptr != buf + n || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Money and the deduction: empty means "none" (-1).
std::optional<double> optional_number_field(QStringView s) {
    // An empty field is the -1 "none" that money_text and the formatter write back as an empty
    // field.
    if (s.isEmpty())
        return -1.0;
    return number_field(s);
}

QString money_text(double v) {
    return v == -1 ? QString() : format_fixed(v, 2, 8);
}

} // namespace

// The capacities are the ones parse_w_record cuts to and format_w_record cleans to, so a cut
// record writes back unchanged.
void cut_to_capacity(w_record& r) {
    auto c = [](QString& s, int n) {
        if (s.size() > n)
            s.truncate(n);
    };
    c(r.weight_doc, 15);
    c(r.registry, 11);
    c(r.registry2, 11);
    c(r.driver, 40);
    c(r.client_code, 15);
    c(r.client_shortname, 20);
    c(r.client_name, 255);
    c(r.client_address, 255);
    c(r.client_nip, 13);
    c(r.client_regon, 20);
    c(r.material_code, 15);
    c(r.material_name, 255);
    c(r.transport_name, 255);
    c(r.transport_address, 255);
    c(r.transport_nip, 13);
    c(r.transport_regon, 20);
    c(r.info, 60);
    c(r.operator_name, 40);
    c(r.city, 40);
    c(r.box_name, 25);
    c(r.update_info, w_record_update_info_cap);
}

std::optional<QDateTime> parse_record_time(QStringView text) {
    // Read by character position: "2024-03-05, 07:04:09".
    auto part = [&](int from, int len) -> int {
        // Positions are counted from 1. A text too short for the digits asked for gives -1, as
        // does any non-digit among them; the separator characters between the parts are not
        // checked.
        if (text.size() < from - 1 + len)
            return -1;
        int v = 0;
        for (int i = from - 1; i < from - 1 + len; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            v = v * 10 + (c - u'0');
        }
        return v;
    };
    // For "2024-03-05, 07:04:09": year 2024 from positions 1 to 4, month 3 from 6 and 7, day 5
    // from 9 and 10, then 7, 4 and 9. Anything after position 20 is ignored.
    const int y = part(1, 4), mo = part(6, 2), d = part(9, 2), h = part(13, 2), mi = part(16, 2),
              se = part(19, 2);
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || se < 0)
        return std::nullopt;
    const QDate date{y, mo, d};
    const QTime time{h, mi, se};
    // QDate and QTime reject values such as 2023-02-30 or 24:00:00 that the digit check lets
    // through.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

QString format_record_time(const QDateTime& t) {
    if (t.isNull())
        return {};
    // Built digit by digit: the lists format two times per row.
    const QDate d = t.date();
    const QTime c = t.time();
    // A year outside 0 to 9999 does not fit four digits, so the general formatter writes it.
    if (d.year() < 0 || d.year() > 9999)
        return format_datetime(t);
    char16_t buf[20];
    // Digits are written from the right with zero padding: month 3 in two digits becomes "03",
    // year 987 becomes "0987".
    auto put = [&](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            buf[at + i] = char16_t(u'0' + value % 10);
    };
    put(0, d.year(), 4);
    buf[4] = u'-';
    put(5, d.month(), 2);
    buf[7] = u'-';
    put(8, d.day(), 2);
    buf[10] = u',';
    buf[11] = u' ';
    put(12, c.hour(), 2);
    buf[14] = u':';
    put(15, c.minute(), 2);
    buf[17] = u':';
    put(18, c.second(), 2);
    // Exactly 20 characters, "YYYY-MM-DD, hh:mm:ss", the layout parse_record_time reads back.
    return QString(reinterpret_cast<const QChar*>(buf), 20);
}

std::optional<w_record> parse_w_record(QStringView line) {
    // Missing fields are empty, anything after field 34 is ignored. The
    // fields are found in one pass, without a list of them in memory: a
    // report parses a hundred thousand lines.
    std::array<QStringView, 34> f;
    size_t count = 0;
    qsizetype start = 0;
    // The index runs one past the end, so the last field (after the last tab, or the whole line
    // when there is none) is taken too; the loop stops once 34 fields are found.
    for (qsizetype i = 0; i <= line.size() && count < f.size(); ++i)
        if (i == line.size() || line[i] == u'\t') {
            f[count++] = line.sliced(start, i - start);
            start = i + 1;
        }
    // Fields are numbered from 1; a field the line does not reach stays an empty view.
    auto field = [&](int number) { return f[size_t(number - 1)]; };

    w_record r;
    r.registry = cut(field(1), 11);
    r.weight_doc = cut(field(2), 15);
    r.driver = cut(field(3), 40);
    r.info = cut(field(4), 60);
    r.material_name = cut(field(5), 255);
    r.client_name = cut(field(6), 255);
    r.client_address = cut(field(7), 255);

    // Field 8 must hold a valid time, so an empty line is rejected here.
    auto time_in = parse_record_time(field(8));
    if (!time_in)
        return std::nullopt;
    r.time_in = *time_in;
    // An empty field 9 leaves time_out null: the vehicle is still on site.
    if (!field(9).isEmpty()) {
        auto time_out = parse_record_time(field(9));
        if (!time_out)
            return std::nullopt;
        r.time_out = *time_out;
    }

    // The three masses must all convert; unlike money and the deduction they have no "none".
    auto weight_in = number_field(field(10)), weight_out = number_field(field(11)),
         weight_net = number_field(field(12));
    if (!weight_in || !weight_out || !weight_net)
        return std::nullopt;
    r.weight_in = *weight_in;
    r.weight_out = *weight_out;
    r.weight_net = *weight_net;

    r.client_code = cut(field(13), 15);
    r.client_nip = cut(field(14), 13);
    r.operator_name = cut(field(15), 40);
    auto price_net = optional_number_field(field(16));
    r.vat = field(17).toString();
    auto price_gross = optional_number_field(field(18));
    auto total_net = optional_number_field(field(19));
    auto total_vat = optional_number_field(field(20));
    auto total_gross = optional_number_field(field(21));
    if (!price_net || !price_gross || !total_net || !total_vat || !total_gross)
        return std::nullopt;
    r.price_net = *price_net;
    r.price_gross = *price_gross;
    r.total_price_net = *total_net;
    r.total_vat = *total_vat;
    r.total_price_gross = *total_gross;

    r.material_code = cut(field(22), 15);
    r.client_shortname = cut(field(23), 20);
    r.transport_name = cut(field(24), 255);
    r.transport_address = cut(field(25), 255);
    r.transport_nip = cut(field(26), 13);
    r.transport_regon = cut(field(27), 20);
    r.client_regon = cut(field(28), 20);
    r.city = cut(field(29), 40);
    r.box_name = cut(field(30), 25);
    auto dirty = optional_number_field(field(31));
    if (!dirty)
        return std::nullopt;
    r.weight_dirty = *dirty;
    r.registry2 = cut(field(32), 11);
    r.update_info = cut(field(33), w_record_update_info_cap);

    const QStringView kind = field(34);
    if (kind.isEmpty()) {
        // Lines written before the kind was stored: direction from the masses,
        // a single weighing has one time for both.
        r.kind = r.weight_in > r.weight_out ? kind_receipt : kind_issue;
        // A line without a kind is a single weighing when both times are equal, otherwise a
        // receipt when the initial mass is the larger (20000 in, 8000 out) and an issue when it is
        // not.
        if (r.time_in == r.time_out)
            r.kind = kind_single;
    } else {
        auto k = to_integer(kind.toString());
        // The integer read must also fit an int before it becomes the kind.
        if (!k || *k < std::numeric_limits<int>::min() || *k > std::numeric_limits<int>::max())
            return std::nullopt;
        r.kind = int(*k);
    }
    return r;
}

QString format_w_record(const w_record& r, int mass_decimals) {
    auto mass = [&](double v) { return format_fixed(v, mass_decimals, 8); };
    const QString tab(u'\t');
    QString line;
    line.reserve(512);
    auto add = [&](const QString& s) {
        line += s;
        line += tab;
    };
    // The order of the adds is the field order parse_w_record reads; each text is cleaned to the
    // capacity it is cut to there.
    add(clean(r.registry, 11));
    add(clean(r.weight_doc, 15));
    add(clean(r.driver, 40));
    add(clean(r.info, 60));
    add(clean(r.material_name, 255));
    add(clean(r.client_name, 255));
    add(clean(r.client_address, 255));
    add(format_record_time(r.time_in));
    add(format_record_time(r.time_out));
    add(mass(r.weight_in));
    add(mass(r.weight_out));
    add(mass(r.weight_net));
    add(clean(r.client_code, 15));
    add(clean(r.client_nip, 13));
    add(clean(r.operator_name, 40));
    add(money_text(r.price_net));
    // A capacity of 0 keeps the VAT text at any length, only line and field breaks removed.
    add(clean(r.vat, 0));
    add(money_text(r.price_gross));
    add(money_text(r.total_price_net));
    add(money_text(r.total_vat));
    add(money_text(r.total_price_gross));
    add(clean(r.material_code, 15));
    add(clean(r.client_shortname, 20));
    add(clean(r.transport_name, 255));
    add(clean(r.transport_address, 255));
    add(clean(r.transport_nip, 13));
    add(clean(r.transport_regon, 20));
    add(clean(r.client_regon, 20));
    add(clean(r.city, 40));
    add(clean(r.box_name, 25));
    // A deduction of -1 is written as an empty field, which optional_number_field reads back as
    // -1.
    add(r.weight_dirty == -1 ? QString() : mass(r.weight_dirty));
    add(clean(r.registry2, 11));
    add(clean(r.update_info, w_record_update_info_cap));
    // The kind comes last with no tab after it, so the 33 tabs above give 34 fields.
    line += QString::number(r.kind);
    return line;
}

// Uses the mass decimals configured in the settings.
QString format_w_record(const w_record& r, const AppSettings& settings) {
    return format_w_record(r, settings.Ilosc_miejsc_dziesietnych);
}

// The text passed is the line without its line end.
bool append_w_record(const w_record& r, const QString& file, int mass_decimals) {
    return append_line(file, format_w_record(r, mass_decimals));
}

} // namespace tx
