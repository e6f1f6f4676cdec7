/*
 * Reads, writes and edits the material catalogue, a text file with one TAB-separated line of nine
 * fields per material, as well as the VAT rate list. parse_m_record and format_m_record convert
 * between a line and an m_record. load_material_catalog keeps the readable records together with
 * upper-cased copies of their lines, which filter_materials searches. Changes go through shared
 * catalogue helpers: appending with a free code, field-by-field line edits, line removal, and a
 * stock change done under a file lock with an atomic rewrite. gross_price_text computes gross from
 * net and rate in exact decimal integer arithmetic, and edit_material uses it to re-derive the
 * stored gross.
 */
#include "catalog/material_store.h"

#include "core/app_context.h"
#include "core/data_file.h"
#include "core/data_lock.h"
#include "core/text_lines.h"
#include "core/text_util.h"
#include "catalog/client_store.h"

#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace tx {

namespace {

// Price and VAT field numbers, equal to the header's material_field_* values.
constexpr int field_price_net = 4;
constexpr int field_vat = 5;
constexpr int field_price_gross = 6;

} // namespace

std::optional<m_record> parse_m_record(QStringView line) {
    // Splits into at most nine fields and ignores anything past the ninth. A line with fewer than
    // nine fields leaves the card-reader code empty, so it is unreadable.
    QStringView f[9];
    int n = 0;
    qsizetype start = 0;
    while (n < 9) {
        qsizetype tab = line.indexOf(u'\t', start);
        f[n++] = tab < 0 ? line.mid(start) : line.mid(start, tab - start);
        if (tab < 0)
            break;
        start = tab + 1;
    }
    auto norm = to_number(f[material_field_norm].toString());
    auto stock = to_number(f[material_field_stock].toString());
    auto net = to_number(f[field_price_net].toString());
    auto gross = to_number(f[field_price_gross].toString());
    auto pin = to_integer(f[material_field_cr_pin].toString());
    // The card-reader code must fit qint32 because it is stored narrowed to that type.
    if (!norm || !stock || !net || !gross || !pin || *pin < std::numeric_limits<qint32>::min() ||
        *pin > std::numeric_limits<qint32>::max())
        return std::nullopt;
    m_record r;
    r.name = f[material_field_name].left(m_record::name_cap).toString();
    r.norm = *norm;
    r.stock = *stock;
    // Only the exact text "T" marks a material as observed; any other value reads as not observed.
    r.observed = f[material_field_observed] == u"T";
    r.price_net = *net;
    r.vat = f[field_vat].toString();
    r.price_gross = *gross;
    r.code = f[material_field_code].left(m_record::code_cap).toString();
    r.cr_pin = qint32(*pin);
    return r;
}

QString format_m_record(const m_record& r, int mass_decimals) {
    const QChar tab = u'\t';
    // Fields are written in material_field_* order, name first and card-reader code last, so
    // parse_m_record can read the line back.
    return clean_field_text(r.name.left(m_record::name_cap)) + tab + format_fixed(r.norm, mass_decimals) +
           tab + format_fixed(r.stock, mass_decimals) + tab + (r.observed ? u'T' : u'N') + tab +
           format_fixed(r.price_net, 2) + tab + clean_field_text(r.vat) + tab +
           format_fixed(r.price_gross, 2) + tab + clean_field_text(r.code.left(m_record::code_cap)) + tab +
           QString::number(r.cr_pin);
}

int material_stock_icon(double stock, double norm) {
    // Below zero takes precedence over the minimum: stock -1 with norm 5 gives 0, stock 5 with
    // norm 5 gives 1, and stock 6 gives -1.
    if (stock < 0)
        return 0;
    if (stock <= norm)
        return 1;
    return -1;
}

std::optional<material_catalog> load_material_catalog(const QString& path) {
    const auto lines = read_text_lines(path);
    if (!lines)
        return std::nullopt;
    material_catalog c;
    c.records.reserve(lines->size());
    c.upper_lines.reserve(lines->size());
    for (qsizetype i = 0; i < lines->size(); ++i) {
        // Empty lines are skipped without being counted as unreadable.
        if (lines->line(i).isEmpty())
            continue;
        const QString l = lines->decoded_line(i);
        // A line with a damaged number cannot be shown as a material; the rest
        // of the catalogue stays usable.
        auto r = parse_m_record(l);
        if (!r) {
            ++c.unreadable;
            continue;
        }
        c.records.push_back(std::move(*r));
        // upper_lines stays index-aligned with records, because filter_materials pairs them by
        // index.
        c.upper_lines.push_back(upper_pl(l));
    }
    return c;
}

QList<m_record> filter_materials(const material_catalog& catalog, const QString& upper_text) {
    // An empty search returns every readable record. The search text is compared against the whole
    // upper-cased line, so any field, codes and prices included, can match; callers pass it
    // already upper-cased.
    if (upper_text.isEmpty())
        return catalog.records;
    QList<m_record> out;
    for (qsizetype i = 0; i < catalog.records.size(); ++i)
        if (catalog.upper_lines[i].contains(upper_text))
            out.push_back(catalog.records[i]);
    return out;
}

void sort_materials_by_name(QList<m_record>& materials) {
    // A stable sort keeps file order among materials whose names compare equal.
    std::stable_sort(materials.begin(), materials.end(),
                     [](const m_record& a, const m_record& b) { return client_name_less(a.name, b.name); });
}

long long next_material_code(const QString& path) {
    return next_numeric_code(path, material_field_code);
}

std::optional<QString> add_material(const QString& path, const m_record& r, int mass_decimals,
                                    const QString& proposed) {
    return append_with_free_code(path, format_m_record(r, mass_decimals), material_field_code, proposed);
}

namespace {

// The line a listed row came from (the name as listed is cut to capacity).
bool is_material_line(QStringView line, const QString& code, const QString& name) {
    return catalog_line_matches(line, material_field_code, code, name, m_record::name_cap);
}

} // namespace

EditOutcome edit_material(const QString& path, const QString& old_code, const QString& old_name,
                          const m_record& before, const m_record& after, int mass_decimals,
                          const ClashChooser& choose) {
    CatalogLineEdit edit;
    edit.path = path;
    edit.is_line = [&](QStringView l) { return is_material_line(l, old_code, old_name); };
    edit.before = format_m_record(before, mass_decimals);
    edit.after = format_m_record(after, mass_decimals);
    // Applied to a line before it is written: gross is recomputed from the line's own net price
    // and rate. If the new text cannot be read back, the old gross stays; an unreadable line is
    // returned unchanged.
    edit.normalize = [mass_decimals](const QString& line) {
        std::optional<m_record> r = parse_m_record(line);
        if (!r)
            return line;
        r->price_gross = to_number(gross_price_text(r->price_net, vat_percent(r->vat))).value_or(r->price_gross);
        return format_m_record(*r, mass_decimals);
    };
    // Field 6 is passed as derived, being the field normalize rewrites.
    edit.derived = {material_field_price_gross};
    return edit_catalog_line(edit, choose);
}

bool delete_material(const QString& path, const QString& code, const QString& name) {
    // A missing file has nothing to delete, which counts as success.
    if (!QFileInfo::exists(path))
        return true;
    return rewrite_lines(path, [&](const QString& l) {
        // Every matching line is dropped, not only the first.
        return is_material_line(l, code, name) ? QStringList{} : QStringList{l};
    });
}

std::optional<m_record> find_material(const QString& path, const QString& code, const QString& name) {
    // A matching line that cannot be parsed is passed over, and the search goes on.
    for (const QString& l : read_lines_or_empty(path))
        if (is_material_line(l, code, name))
            if (auto r = parse_m_record(l))
                return r;
    return std::nullopt;
}

int change_stock_in_file(const QString& path, const QString& name, double mass, int mass_decimals) {
    // Read, changed and written back under the lock: a booking of another
    // station in between would be lost.
    const DataLock lock = DataLock::for_file(path);
    // Without the lock, nothing is read or written, and the failure reports step 3.
    if (!lock)
        return 3;
    auto lines = read_lines(path);
    if (!lines)
        return 0; // a missing file stays missing
    QStringList out;
    out.reserve(lines->size());
    bool changed = false;
    for (const QString& l : *lines) {
        // Cheap test on the raw field first: most lines are other materials.
        if (get_field(l, material_field_name).left(m_record::name_cap) == name) {
            // The line must also parse, and the name is checked again on the parsed record.
            if (auto r = parse_m_record(l); r && r->name == name) {
                // Every line with this name gets the mass, not only the first; e.g. stock 10 and
                // mass -2.5 give 7.5, written with mass_decimals decimals.
                r->stock += mass;
                out.push_back(format_m_record(*r, mass_decimals));
                changed = true;
                continue;
            }
        }
        // Other materials, and a line whose numbers cannot be read, stay exactly as they are.
        out.push_back(l);
    }
    // When nothing matched, the file is not rewritten at all.
    if (!changed)
        return 0;
    // Step codes: Done gives 0, Copy gives 3, Replace gives 4; any other value falls through to 3.
    switch (write_lines_atomic_step(path, out)) {
    case AtomicWriteStep::Done:
        return 0;
    case AtomicWriteStep::Copy:
        return 3;
    case AtomicWriteStep::Replace:
        return 4;
    }
    return 3;
}

bool change_stock(AppContext& ctx, const QString& name, double mass) {
    int step = change_stock_in_file(ctx.data.material, name, mass, ctx.settings.Ilosc_miejsc_dziesietnych);
    if (step == 0)
        return true;
    ctx.dialogs->error(write_error_text(step));
    return false;
}

QString material_line_by_card_code(const QString& path, const QString& card_code) {
    for (const QString& l : read_lines_or_empty(path))
        if (get_field(l, material_field_cr_pin) == card_code)
            return l;
    return {};
}

vat_list load_vat_rates(const QString& path) {
    vat_list v;
    auto lines = read_lines(path);
    if (!lines)
        v.file_missing = true;
    else
        for (const QString& l : *lines)
            if (!l.isEmpty())
                v.rates.push_back(get_field(l, 0));
    // A file without rates gives the single choice "0", so callers always have a rate to select.
    if (v.rates.isEmpty())
        v.rates.push_back(QStringLiteral("0"));
    return v;
}

QString default_vat_rate(const QString& path) {
    auto lines = read_lines(path);
    // Only the first line counts: an empty first line gives "zw." even when later lines hold
    // rates, whereas load_vat_rates skips empty lines.
    if (!lines || lines->isEmpty() || lines->first().isEmpty())
        return QStringLiteral("zw.");
    return get_field(lines->first(), 0);
}

long long vat_percent(const QString& rate) {
    // Only an ASCII digit may start a rate, since isDigit also accepts other Unicode digits. E.g.
    // "23" gives 23, "zw." gives 0, and "8.5" gives 0 because it is not an integer as a whole.
    if (rate.isEmpty() || !rate[0].isDigit() || rate[0].unicode() > 127)
        return 0;
    return to_integer(rate).value_or(0);
}

QString gross_price_text(double net, long long rate_percent) {
    using i128 = __int128;
    // NaN and infinity are priced as 0.00.
    if (!std::isfinite(net))
        net = 0;
    // The shortest decimal text that reads back as `net` is the price the
    // operator typed or the file held: digits × 10^exponent.
    char buf[64];
    // to_chars without a precision gives the shortest text that reads back exactly; e.g. 1.5 gives
    // "1.5e+00".
    auto res = std::to_chars(buf, buf + sizeof buf, std::abs(net), std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    auto epos = sci.find('e');
    int exponent = std::stoi(sci.substr(epos + 1));
    i128 mantissa = 0;
    int digits = 0;
    for (char c : sci.substr(0, epos))
        if (c != '.') {
            mantissa = mantissa * 10 + (c - '0');
            ++digits;
        }
    // Example: "1.5e+00" gives mantissa 15 and 2 digits, so exponent 0 - 1 = -1, and net = 15 ×
    // 10^-1.
    exponent -= digits - 1; // now net = mantissa × 10^exponent
    // A zero net is never shown as negative, so -0.0 does not print a minus sign.
    const bool negative = net < 0 && mantissa != 0;
    // Rates beyond 10^6 % or prices beyond 10^15 leave exact arithmetic; they
    // are nonsense input, shown through the ordinary number formatter.
    if (rate_percent < 0 || rate_percent > 1000000 || exponent > 15)
        return format_fixed(net * (1.0 + double(rate_percent) / 100.0), 2, 17);
    // gross in grosze = mantissa × (100 + rate) × 10^exponent (÷ 100 for the
    // rate, × 100 for grosze).
    i128 value = mantissa * i128(100 + rate_percent);
    if (exponent >= 0) {
        // The guard caps this at 15 multiplications. A mantissa of up to 17 digits, times at most
        // 1000100, times 10^15 stays below the __int128 limit of about 1.7×10^38.
        for (int i = 0; i < exponent; ++i)
            value *= 10;
    } else {
        i128 divisor = 1;
        int shift = -exponent;
        if (shift > 30) // far below a grosz
            value = 0;
        else {
            for (int i = 0; i < shift; ++i)
                divisor *= 10;
            i128 q = value / divisor;
            i128 rem = value % divisor;
            // Continuing the example: 1845 / 10 gives q 184 and rem 5; since 5 × 2 ≥ 10, q becomes
            // 185 grosze, printed "1.85".
            if (rem * 2 >= divisor)
                ++q; // halves away from zero
            value = q;
        }
    }
    std::string whole;
    // value is not negative here, because the mantissa came from |net|.
    i128 units = value / 100;
    int cents = int(value % 100);
    // do-while writes at least one digit, so 5 grosze prints "0.05".
    do {
        whole.insert(whole.begin(), char('0' + int(units % 10)));
        units /= 10;
    } while (units > 0);
    QString text = QString::fromStdString(whole) + u'.' + QChar(u'0' + cents / 10) + QChar(u'0' + cents % 10);
    // The sign is added only when the rounded value is non-zero, so a tiny negative net gives
    // "0.00".
    if (negative && value != 0)
        text.prepend(u'-');
    return text;
}

QString materials_clipboard_text(const QList<m_record>& materials, int mass_decimals) {
    QString out = QStringLiteral(
        u"Info\tObserw.\tKod\tNazwa materiału\tCena netto\tVAT\tCena brutto\tNorma\tMagazyn\tKod czytn.\r\n");
    // About 90 characters per material is reserved, as a size estimate only.
    out.reserve(out.size() + materials.size() * 90);
    // With a comma separator, every "." in the numbers and in the rate text becomes ","; e.g.
    // "1.85" becomes "1,85".
    const bool comma = decimal_separator() == u',';
    auto local = [comma](QString s) { return comma ? s.replace(u'.', u',') : s; };
    const QChar tab = u'\t';
    for (const m_record& r : materials) {
        int icon = material_stock_icon(r.stock, r.norm);
        // Info column: " <0 " for stock below zero, " <n " at or below the minimum, and four
        // blanks otherwise, so each marker is four characters wide.
        out += icon == 0   ? QStringLiteral(" <0 ")
               : icon == 1 ? QStringLiteral(" <n ")
                           : QStringLiteral("    ");
        out += tab + QString(r.observed ? u'T' : u'N') + tab + r.code + tab + r.name + tab +
               local(format_fixed(r.price_net, 2)) + tab + local(r.vat) + tab +
               local(format_fixed(r.price_gross, 2)) + tab + local(format_fixed(r.norm, mass_decimals)) +
               tab + local(format_fixed(r.stock, mass_decimals)) + tab + QString::number(r.cr_pin) +
               QStringLiteral("\r\n");
    }
    return out;
}

} // namespace tx
