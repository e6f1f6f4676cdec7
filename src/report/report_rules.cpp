/*
 * Selects finished weighings from the month files and turns them into report rows. generate_report
 * walks the months from report_months and uses RecordTest::may_pass as a cheap check on each raw
 * line. Lines that survive are parsed; with show_parts a weighing's part lines from MonthParts
 * replace it, and each candidate must pass RecordTest::passes. A ReportRow keeps only the line and
 * its rounded numbers. totals_row sums those numbers, widest_rows compares them to find the
 * longest cells, and ReportTable::texts builds the 17 display texts from the line only when asked.
 */
#include "report/report_rules.h"

#include "core/data_file.h"
#include "core/data_folder.h"
#include "core/text_util.h"
#include "weighing/record_units.h"
#include "weighing/weighing_files.h"

#include <QFileInfo>
#include <QHash>
#include <array>
#include <cmath>

namespace tx::report {

namespace {

QString money_or_empty(double v) {
    // -1 marks an absent value, which shows as an empty cell.
    return v == -1 ? QString() : format_fixed(v, 2, 8);
}
QString mass_or_empty(double v, int decimals) {
    return v == -1 ? QString() : format_fixed(v, decimals, 8);
}

// A value as its cell shows it: rounded to the cell's decimals.
double shown(double v, int decimals) {
    // For example, 12.3456 with 2 decimals scales to 1234.56, rounds to 1235 and gives 12.35.
    // Totals and widths therefore use what the cell shows, not the stored value.
    const double scale = std::pow(10.0, decimals);
    return std::round(v * scale) / scale;
}

bool contains_upper(QStringView field, const QString& upper_filter) {
    // An empty filter matches every field.
    return upper_filter.isEmpty() || contains_upper_pl(field, upper_filter);
}

} // namespace

MonthParts::MonthParts(const QString& month_file) {
    // A missing part file gives no lines, so the month simply has no parts.
    for (const QString& line : read_lines_or_empty(part_file_name(month_file))) {
        if (line.isEmpty())
            continue;
        // Field 1 is the document and field 0 the registration, the same pairing that of() builds
        // from weight_doc and registry.
        auto& parts = by_key_[key(get_field(line, 1), get_field(line, 0))];
        // More than 100 parts of one weighing are beyond what the list shows.
        if (parts.size() >= 100)
            continue;
        // Parts stay in their file order, which is the order generate_report lists them.
        parts.push_back(line);
    }
}

const QStringList* MonthParts::of(const w_record& r) const {
    const auto it = by_key_.constFind(key(r.weight_doc, r.registry));
    // Both an absent key and an empty list give nullptr, so the caller shows the weighing itself.
    return it == by_key_.cend() || it->empty() ? nullptr : &*it;
}

QStringList report_column_titles() {
    return {QStringLiteral("Nr dok."),       QStringLiteral("Nr rej."),     QStringLiteral("Ważenie pocz."),
            QStringLiteral("Ważenie końc."), QStringLiteral("Masa1"),       QStringLiteral("Masa2"),
            QStringLiteral("Opak."),         QStringLiteral("Netto"),       QStringLiteral("Kontrahent"),
            QStringLiteral("Kod mat."),      QStringLiteral("Materiał"),    QStringLiteral("Cena b"),
            QStringLiteral("Wartość b"),     QStringLiteral("Kierowca"),    QStringLiteral("Uwagi"),
            QStringLiteral("Naz. opak."),    QStringLiteral("Korekta masy")};
}

bool is_number_column(int column) {
    // Columns 4 to 7 (Masa1, Masa2, Opak., Netto) and the two money columns.
    return (column >= col_weight_in && column <= col_net) || column == col_price_gross ||
           column == col_total_gross;
}

bool dates_in_order(QDate from, QDate to) {
    return from <= to;
}

std::vector<QDate> report_months(QDate from, QDate to) {
    std::vector<QDate> months;
    // The loop starts on the 1st of the start month, so the end month is always reached. From the
    // 15th of one month to the 2nd of the month two later, the loop gives three dates, each the
    // 1st.
    for (QDate m(from.year(), from.month(), 1); m <= to; m = m.addMonths(1))
        months.push_back(m);
    return months;
}

RecordTest::RecordTest(const ReportFilter& f)
    : from_(f.from), to_(f.to), from_text_(f.from.toString(Qt::ISODate)), to_text_(f.to.toString(Qt::ISODate)),
      client_(upper_pl(f.client)), material_(upper_pl(f.material)), registry_(upper_pl(f.registry)),
      driver_(upper_pl(f.driver)), direction_(f.direction) {}

bool RecordTest::may_pass(QStringView line) const {
    // Fields 1 to 9: the registration, the driver, the material, the client
    // and the final weighing's time ("yyyy-MM-dd, hh:mm:ss").
    std::array<QStringView, 9> f;
    // Once a field has no TAB after it, `at` jumps to the line's end, so the fields after it
    // become empty views.
    qsizetype at = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        const qsizetype tab = line.indexOf(u'\t', at);
        f[i] = tab < 0 ? line.mid(at) : line.mid(at, tab - at);
        if (tab < 0) {
            at = line.size();
            continue;
        }
        at = tab + 1;
    }
    // yyyy-MM-dd text sorts the same way as the dates it writes, so plain text comparison checks
    // the range.
    const QStringView day = f[8].left(10);
    // A field not shaped like a date skips this check and leaves the decision to passes().
    const bool iso_day = day.size() == 10 && day[4] == u'-' && day[7] == u'-';
    if (iso_day && (day < QStringView(from_text_) || day > QStringView(to_text_)))
        return false;
    // A text found in the whole field may still lie beyond the part of it
    // the record keeps; passes() decides those.
    return contains_upper(f[5], client_) && contains_upper(f[4], material_) && contains_upper(f[2], driver_) &&
           contains_upper(f[0], registry_);
}

bool RecordTest::passes(const w_record& r) const {
    // Whole seconds only: a date test is the window 00:00:00 to 23:59:59.
    const QDate day = r.time_out.date();
    // A record with no valid final weighing date is never listed.
    if (!day.isValid() || day < from_ || day > to_)
        return false;
    // Direction 1 keeps only the two issue kinds, direction 2 only the two receipt kinds, and 0
    // keeps all.
    if (direction_ == 1 && r.kind != kind_issue && r.kind != kind_single_issue)
        return false;
    if (direction_ == 2 && r.kind != kind_receipt && r.kind != kind_single_receipt)
        return false;
    return contains_upper(r.client_name, client_) && contains_upper(r.material_name, material_) &&
           contains_upper(r.driver, driver_) && contains_upper(r.registry, registry_);
}

QStringList report_row_texts(const w_record& r, int mass_decimals) {
    // The order matches ReportColumn. Opak. and both prices go through the -1 check and show empty
    // when absent.
    return {r.weight_doc,
            r.registry,
            format_record_time(r.time_in),
            format_record_time(r.time_out),
            format_fixed(r.weight_in, mass_decimals),
            format_fixed(r.weight_out, mass_decimals),
            mass_or_empty(r.weight_dirty, mass_decimals),
            format_fixed(r.weight_net, mass_decimals),
            r.client_name,
            r.material_code,
            r.material_name,
            money_or_empty(r.price_gross),
            money_or_empty(r.total_price_gross),
            r.driver,
            r.info,
            r.box_name,
            r.update_info};
}

ReportRow weighing_row(const QString& line, const w_record& r, int mass_decimals) {
    ReportRow row;
    row.line = line;
    row.kind = r.kind;
    row.weight_in = shown(r.weight_in, mass_decimals);
    row.weight_out = shown(r.weight_out, mass_decimals);
    // An absent Opak. or gross value is stored as 0 so it adds nothing to the totals. price_gross
    // keeps -1 so widest_rows can skip it.
    row.dirty = r.weight_dirty == -1 ? 0 : shown(r.weight_dirty, mass_decimals);
    row.net = shown(r.weight_net, mass_decimals);
    row.total_gross = r.total_price_gross == -1 ? 0 : shown(r.total_price_gross, 2);
    row.price_gross = r.price_gross == -1 ? -1 : shown(r.price_gross, 2);
    return row;
}

QStringList ReportTable::texts(size_t i) const {
    const ReportRow& row = rows[i];
    // The totals and no-results rows return their stored texts.
    if (!row.data())
        return row.fixed;
    // Each call parses the line again and converts it with shown_now, so callers that ask often
    // should cache the result.
    const auto rec = parse_w_record(row.line);
    return rec ? report_row_texts(shown_now(*rec, units), mass_decimals)
               : QStringList(report_column_count, QString());
}

ReportRow totals_row(const std::vector<ReportRow>& rows, int mass_decimals) {
    // For example, rows (Masa1 30, Masa2 12, Netto 18) and (Masa1 10, Masa2 25, Netto 15) give
    // Masa1 40, Masa2 37 and Netto 18 − 15 = 3. When the two masses are equal, the row subtracts.
    double in = 0, out = 0, dirty = 0, net = 0, value = 0;
    for (const ReportRow& row : rows) {
        if (!row.data())
            continue;
        // The vehicle left lighter: a receipt adds, anything else subtracts.
        const double sign = row.weight_in > row.weight_out ? 1 : -1;
        in += row.weight_in;
        out += row.weight_out;
        dirty += sign * row.dirty;
        net += sign * row.net;
        value += sign * row.total_gross;
    }
    ReportRow total;
    total.fixed = QStringList(report_column_count, QString());
    // The totals row keeps an empty `line`, so data() is false and it is never summed again or
    // given an icon.
    total.fixed[col_time_out] = QStringLiteral("RAZEM:");
    total.fixed[col_weight_in] = format_fixed(in, mass_decimals);
    total.fixed[col_weight_out] = format_fixed(out, mass_decimals);
    total.fixed[col_dirty] = format_fixed(dirty, mass_decimals);
    total.fixed[col_net] = format_fixed(net, mass_decimals);
    total.fixed[col_total_gross] = format_fixed(value, 2);
    return total;
}

std::vector<int> widest_rows(const ReportTable& table) {
    // -1 stays for every column not handled below.
    std::vector<int> widest(report_column_count, -1);
    if (table.empty())
        return widest;
    struct Column {
        ReportColumn column;
        double ReportRow::*value;
        int decimals;
    };
    const Column numbers[] = {{col_weight_in, &ReportRow::weight_in, table.mass_decimals},
                              {col_weight_out, &ReportRow::weight_out, table.mass_decimals},
                              {col_dirty, &ReportRow::dirty, table.mass_decimals},
                              {col_net, &ReportRow::net, table.mass_decimals},
                              {col_price_gross, &ReportRow::price_gross, 2},
                              {col_total_gross, &ReportRow::total_gross, 2}};
    // A number's text is longest at the largest or the smallest (negative)
    // value: only those two are formatted and compared, with the fixed rows' texts.
    for (const Column& c : numbers) {
        // low and high are row indexes, not values; the first eligible row sets both.
        int low = -1, high = -1;
        for (int i = 0; i < int(table.size()); ++i) {
            const ReportRow& row = table.rows[size_t(i)];
            // Fixed rows are compared by their texts later. A missing unit price has no text and
            // is left out.
            if (!row.data() || (c.column == col_price_gross && row.price_gross == -1))
                continue;
            if (low < 0 || row.*c.value < table.rows[size_t(low)].*c.value)
                low = i;
            if (high < 0 || row.*c.value > table.rows[size_t(high)].*c.value)
                high = i;
        }
        int best = -1;
        qsizetype best_length = -1;
        // Only a strictly longer text wins, so on equal lengths the earlier candidate stays.
        auto consider = [&](int i, qsizetype length) {
            if (i >= 0 && length > best_length) {
                best = i;
                best_length = length;
            }
        };
        for (int i : {low, high})
            if (i >= 0)
                consider(i, format_fixed(table.rows[size_t(i)].*c.value, c.decimals).size());
        for (int i = 0; i < int(table.size()); ++i)
            if (!table.rows[size_t(i)].data())
                consider(i, table.rows[size_t(i)].fixed.value(c.column).size());
        widest[c.column] = best;
    }
    qsizetype doc_length = -1;
    for (int i = 0; i < int(table.size()); ++i) {
        const ReportRow& row = table.rows[size_t(i)];
        // The document number is the line's second field, cut like the record's.
        const qsizetype length =
            row.data() ? std::min<qsizetype>(get_field(row.line, 1).size(), 15) : row.fixed.value(col_doc).size();
        if (length > doc_length) {
            doc_length = length;
            widest[col_doc] = i;
        }
    }
    return widest;
}

ReportRow no_results_row(const QString& text) {
    // Only col_doc holds text, and the empty line makes this row not data, so counted_rows leaves
    // it out.
    ReportRow row;
    row.fixed = QStringList(report_column_count, QString());
    row.fixed[col_doc] = text;
    return row;
}

ReportResult generate_report(const DataFolder& data, const ReportFilter& filter, int mass_decimals,
                             const QString& no_results_text, const std::function<void(int, int)>& progress,
                             const UnitHistory& units) {
    ReportResult result;
    std::vector<ReportRow>& rows = result.table.rows;
    result.table.mass_decimals = mass_decimals;
    result.table.units = units;
    const RecordTest test(filter);
    const auto months = report_months(filter.from, filter.to);
    // Every candidate, whole weighing or part, goes through passes().
    auto add = [&](const QString& line, const w_record& r) {
        if (!test.passes(r))
            return;
        // A record stored in today's unit is shown as it is, without a copy.
        rows.push_back(units.differs_at(stored_time(r)) ? weighing_row(line, shown_now(r, units), mass_decimals)
                                                        : weighing_row(line, r, mass_decimals));
    };
    for (int m = 0; m < int(months.size()); ++m) {
        // `progress` hears indexes 0 to count − 1, each before its month is read, never the count
        // itself.
        if (progress)
            progress(m, int(months.size()));
        const QString file = month_file_name(data, months[m]);
        // A month with no file is skipped without an error.
        if (!QFileInfo::exists(file))
            continue;
        const auto lines = read_lines(file);
        // An unreadable month drops everything read so far and returns without a totals row, so
        // the table comes back empty.
        if (!lines) {
            result.unreadable_file = file;
            rows.clear();
            return result;
        }
        std::optional<MonthParts> parts;
        // Part files are read only with show_parts, one month at a time.
        if (filter.show_parts)
            parts.emplace(file);
        for (const QString& line : *lines) {
            // Only lines the filter may take are parsed whole (the parts of
            // a weighing have their own client and material: they are
            // tested one by one).
            if (!parts && !test.may_pass(line))
                continue;
            // Empty lines and lines that fail to parse are skipped silently.
            const auto rec = line.isEmpty() ? std::nullopt : parse_w_record(line);
            if (!rec)
                continue;
            const QStringList* part_lines = parts ? parts->of(*rec) : nullptr;
            // A weighing with parts is listed only as its parts. A part line that does not parse
            // is skipped.
            if (!part_lines) {
                add(line, *rec);
                continue;
            }
            for (const QString& p : *part_lines)
                if (const auto part = parse_w_record(p))
                    add(p, *part);
        }
    }
    // After a successful read the table always ends with one non-data row, which counted_rows and
    // generate in the window rely on.
    if (rows.empty())
        rows.push_back(no_results_row(no_results_text));
    else
        rows.push_back(totals_row(rows, mass_decimals));
    return result;
}

} // namespace tx::report
