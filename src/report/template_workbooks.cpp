/*
 * Writes the summary and detailed template reports through ui::Spreadsheet, with rows, columns and
 * sheets numbered from 1. Both layouts put the template headers and the period in rows 1 to 3, the
 * column captions from column_keys in rows 5 to 7, a label in row 8, and data from row 9, followed
 * by a bold "Razem:" total row. The summary is a single sheet with one row per date and one column
 * per key over the whole period. The detailed workbook adds one sheet per day, each with its own
 * keys and that day's masses listed down each column, and both writers return what they left out.
 */
#include "report/template_workbooks.h"

#include "ui/spreadsheet.h"

#include <QHash>
#include <algorithm>

namespace tx::report {

namespace {

constexpr int first_data_row = 9;
constexpr int detailed_rows = 20; // numbered rows of a day sheet before its total row

// A new workbook left with a single sheet of this name.
void start_single_sheet(ui::Spreadsheet& book, const QString& name) {
    // Deleting sheet 1 repeatedly removes the leading sheets until one is left, and that sheet is
    // then renamed and selected.
    book.new_workbook();
    while (book.sheet_count() > 1)
        book.delete_sheet(1);
    book.set_sheet_name(1, name);
    book.select_sheet(1);
}

void write_heading(ui::Spreadsheet& book, const ReportTemplate& t, const QString& period_line) {
    book.set_text(1, 2, t.header1);
    book.set_text(2, 2, t.header2);
    book.set_text(3, 2, period_line);
}

// Rows 5 to 7 of each key's column; a client or registry equal to the previous
// column's is shown once.
void write_key_captions(ui::Spreadsheet& book, const std::vector<ColumnKey>& keys) {
    // Column 1 holds the row labels, hence the +2. A client or registry is written only when it
    // changes, which depends on the keys already being sorted by client and then registry.
    for (size_t i = 0; i < keys.size(); ++i) {
        const int column = int(i) + 2;
        if (i == 0 || keys[i].client != keys[i - 1].client)
            book.set_text(5, column, keys[i].client);
        if (i == 0 || keys[i].registry != keys[i - 1].registry)
            book.set_text(6, column, keys[i].registry);
        book.set_text(7, column, keys[i].material);
    }
    // The range runs from column A to IV across row 5.
    book.set_bold(QStringLiteral("A5:IV5"));
}

void write_row_labels(ui::Spreadsheet& book, const QString& row8, int total_row) {
    book.set_text(5, 1, QStringLiteral("Klient:"));
    book.set_text(6, 1, QStringLiteral("Nr. rej.:"));
    book.set_text(7, 1, QStringLiteral("Materiał:"));
    book.set_text(8, 1, row8);
    book.set_text(total_row, 1, QStringLiteral("Razem:"));
    book.set_bold(QStringLiteral("A%1:IV%1").arg(total_row));
}

void write_mass(ui::Spreadsheet& book, int row, int column, double value) {
    book.set_number(row, column, value);
    book.set_number_format(row, column, mass_format);
}

} // namespace

// Keys are computed over the whole period, so every date row shares the same columns. Example:
// weighings on three dates fill rows 9 to 11 and put the total on row 12. With no weighings
// last_row stays 8 and the total row is 9.
WorkbookCuts write_summary_workbook(ui::Spreadsheet& book, const ReportTemplate& t, QDate from, QDate to,
                                    const std::vector<CollectedWeighing>& weighings) {
    start_single_sheet(book, QStringLiteral("Raport_zbiorczy"));
    const QString f = QStringLiteral("yyyy-MM-dd");
    const ColumnKeys keys = column_keys(weighings, from.toString(f), to.toString(f));
    write_heading(book, t,
                  QStringLiteral("Raport za okres: ") + from.toString(f) + QStringLiteral(" - ") +
                      to.toString(f));
    book.set_column_width(1, 10.71);

    // The weighings come in time order: each new date opens the next row.
    QHash<QString, int> date_rows;
    int last_row = first_data_row - 1;
    for (const CollectedWeighing& w : weighings) {
        const QString d = w.date();
        if (!date_rows.contains(d)) {
            date_rows.insert(d, ++last_row);
            book.set_text(last_row, 1, d);
        }
    }
    write_key_captions(book, keys.keys);
    for (size_t i = 0; i < keys.keys.size(); ++i) {
        const int column = int(i) + 2;
        // Both vectors are indexed directly by sheet row, so indices 0 to 8 stay unused.
        std::vector<double> daily(size_t(last_row + 1), 0.0);
        std::vector<bool> used(size_t(last_row + 1), false);
        double total = 0;
        for (const CollectedWeighing& w : weighings)
            if (keys.keys[i].matches(w)) {
                const int row = date_rows.value(w.date());
                daily[size_t(row)] += w.weight_net;
                used[size_t(row)] = true;
                total += w.weight_net;
            }
        // Only days with weighings of this key get a cell, so other days stay blank rather than
        // showing 0.
        for (int row = first_data_row; row <= last_row; ++row)
            if (used[size_t(row)])
                write_mass(book, row, column, daily[size_t(row)]);
        write_mass(book, last_row + 1, column, total);
    }
    write_row_labels(book, QStringLiteral("Data"), last_row + 1);
    // The summary never drops a day, so skipped_days is 0.
    return {keys.skipped, 0};
}

namespace {

// One day sheet, the active one, from that day's weighings; the number of
// keys left out.
int write_day_sheet(ui::Spreadsheet& book, const ReportTemplate& t, const QString& date,
                    const std::vector<CollectedWeighing>& weighings) {
    // Keys come from this day's weighings alone, so each day sheet has its own columns. Rows 9 to
    // 28 are always numbered, and the total row is never above row 29. Example: a key with 25
    // weighings moves the total to row 34 and numbers rows 1 to 25.
    const ColumnKeys keys = column_keys(weighings, date, date);
    write_heading(book, t, QStringLiteral("Raport za dzień: ") + date);
    write_key_captions(book, keys.keys);
    std::vector<std::vector<double>> masses(keys.keys.size());
    size_t longest = detailed_rows;
    for (size_t i = 0; i < keys.keys.size(); ++i) {
        for (const CollectedWeighing& w : weighings)
            if (keys.keys[i].matches(w))
                masses[i].push_back(w.weight_net);
        longest = std::max(longest, masses[i].size());
    }
    // More than 20 weighings of one key move the total row down rather than
    // overwrite it.
    const int total_row = first_data_row + int(longest);
    for (size_t i = 0; i < masses.size(); ++i) {
        const int column = int(i) + 2;
        double total = 0;
        for (size_t n = 0; n < masses[i].size(); ++n) {
            write_mass(book, first_data_row + int(n), column, masses[i][n]);
            total += masses[i][n];
        }
        write_mass(book, total_row, column, total);
    }
    for (int row = first_data_row; row < total_row; ++row)
        book.set_text(row, 1, QString::number(row - first_data_row + 1));
    write_row_labels(book, QStringLiteral("Lp."), total_row);
    return keys.skipped;
}

} // namespace

// The "pusty" sheet stays last while each day sheet is inserted in front of it. Days beyond 62 get
// no sheet and are only counted.
WorkbookCuts write_detailed_workbook(ui::Spreadsheet& book, const ReportTemplate& t,
                                     const std::vector<CollectedWeighing>& weighings) {
    start_single_sheet(book, QStringLiteral("pusty"));
    WorkbookCuts cuts;
    // The weighings come in time order: each new date starts the next day.
    std::vector<std::pair<QString, std::vector<CollectedWeighing>>> days;
    for (const CollectedWeighing& w : weighings) {
        const QString d = w.date();
        if (days.empty() || days.back().first != d)
            days.push_back({d, {}});
        days.back().second.push_back(w);
    }
    for (int k = 1; k <= int(days.size()); ++k) {
        if (k > day_sheet_limit) {
            cuts.skipped_days += 1;
            continue;
        }
        const auto& [date, of_day] = days[size_t(k - 1)];
        // The new sheet goes before the placeholder, which stays last.
        book.select_sheet(k);
        book.add_sheet();
        book.set_sheet_name(k, date);
        cuts.skipped_keys += write_day_sheet(book, t, date, of_day);
    }
    // The placeholder sits just after the last day sheet. It is removed only when a day sheet
    // exists, so a report with no weighings keeps the single "pusty" sheet.
    if (book.sheet_count() > 1)
        book.delete_sheet(std::min(int(days.size()), day_sheet_limit) + 1);
    // The first day sheet is left active.
    book.select_sheet(1);
    return cuts;
}

} // namespace tx::report
