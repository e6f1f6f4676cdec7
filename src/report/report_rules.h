#pragma once
// The weighing report's rules, apart from its window: which finished
// weighings a date range and the filters select, the 17 texts of each list
// row, the totals row, and the report's text, clipboard and spreadsheet forms.

#include "weighing/w_record.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace tx {

struct DataFolder;

namespace report {

// Columns of LVreport: the caption and the sixteen sub-items.
enum ReportColumn : int {
    col_doc = 0,
    col_registry,
    col_time_in,
    col_time_out,
    col_weight_in,
    col_weight_out,
    col_dirty,
    col_net,
    col_client,
    col_material_code,
    col_material,
    col_price_gross,
    col_total_gross,
    col_driver,
    col_info,
    col_box_name,
    col_update_info,
    report_column_count
};

QStringList report_column_titles();
// Masses and money: right-aligned in the list, numbers in the clipboard and the spreadsheet.
bool is_number_column(int column);

// The values of the filter controls.
struct ReportFilter {
    QDate from;
    QDate to;
    QString client;
    QString material;
    QString registry;
    QString driver;
    int direction = 0; // 0 every kind, 1 issues (kinds 1, 4), 2 receipts (kinds 2, 5)
    bool show_parts = false;
};

// False when the end date lies before the start date.
bool dates_in_order(QDate from, QDate to);
// The first day of each month from the start date's month to the end date's, in order.
std::vector<QDate> report_months(QDate from, QDate to);

// A filter prepared once per generation: its texts upper-cased.
class RecordTest {
public:
    explicit RecordTest(const ReportFilter& f);
    // The final weighing falls from `from` 00:00:00 to `to` 23:59:59, each
    // non-empty text filter occurs in its field (Polish-aware, any case) and
    // the kind matches the direction.
    bool passes(const w_record& r) const;

private:
    QDate from_, to_;
    QString client_, material_, registry_, driver_;
    int direction_;
};

struct ReportRow {
    w_record rec;
    QStringList texts; // report_column_count texts
    bool data = true;  // false for the totals row and the "<brak ważeń>" row
};

QStringList report_row_texts(const w_record& r, int mass_decimals);
// The totals row over the data rows, from their cell texts: Masa1 and Masa2
// plain sums; Opak., Netto and Wartość b added for a row whose Masa1 is
// greater than its Masa2 and subtracted otherwise; empty cells count nothing.
ReportRow totals_row(const std::vector<ReportRow>& rows, int mass_decimals);
// The single row of an empty report.
ReportRow no_results_row(const QString& text);

struct ReportResult {
    std::vector<ReportRow> rows; // data rows, then the totals or "<brak ważeń>" row
    QString unreadable_file;     // set when a month file could not be read: the generation stopped
};

// Reads the month files of the range in calendar order (missing months are
// skipped), lists the records that pass (or, with show_parts, the part rows of
// a multi-part weighing, each tested on its own) in file order and ends with
// the totals row. `progress` (may be empty) hears of each month begun (index,
// count).
ReportResult generate_report(const DataFolder& data, const ReportFilter& filter, int mass_decimals,
                             const QString& no_results_text,
                             const std::function<void(int, int)>& progress = {});

// The number of the list's rows that are weighings (the last row is not).
inline int counted_rows(const std::vector<ReportRow>& rows) {
    return rows.empty() ? 0 : int(rows.size()) - 1;
}

} // namespace report
} // namespace tx
