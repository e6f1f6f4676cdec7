#pragma once
// The weighing report's rules, apart from its window: which finished
// weighings a date range and the filters select, the 17 texts of each list
// row, the totals row, and the report's text, clipboard and spreadsheet forms.

#include "core/unit_history.h"
#include "weighing/w_record.h"

#include <QDate>
#include <QHash>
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
    // A look at the raw line's few fields the filter reads, before the whole
    // line is parsed: false only for a line passes() would refuse too.
    bool may_pass(QStringView line) const;

private:
    QDate from_, to_;
    QString from_text_, to_text_; // the dates as the line writes them
    QString client_, material_, registry_, driver_;
    int direction_;
};

// One list row. A weighing keeps its file line and what the totals need; its
// texts are made from the line when they are shown, so a year of weighings
// fills the list without formatting rows nobody looks at.
struct ReportRow {
    QString line;      // the weighing's line; empty for the totals and "<brak ważeń>" rows
    QStringList fixed; // the texts of those two rows
    int kind = 0;
    // The values the totals add: masses and the gross value as their cells show them.
    double weight_in = 0, weight_out = 0, dirty = 0, net = 0, total_gross = 0;
    double price_gross = -1; // the unit price as shown; -1 when absent

    bool data() const { return !line.isEmpty(); }
};

// The row of a weighing parsed from `line`.
ReportRow weighing_row(const QString& line, const w_record& r, int mass_decimals);
QStringList report_row_texts(const w_record& r, int mass_decimals);

// The rows of a generated report and the decimals of their masses.
struct ReportTable {
    std::vector<ReportRow> rows;
    int mass_decimals = 0;
    // Each weighing is shown in today's unit, from the unit it was stored in.
    UnitHistory units;

    size_t size() const { return rows.size(); }
    bool empty() const { return rows.empty(); }
    // The 17 texts of row i (a weighing's line that no longer parses gives empty texts).
    QStringList texts(size_t i) const;
};

// The totals row over the data rows, from the values their cells show: Masa1
// and Masa2 plain sums; Opak., Netto and Wartość b added for a row whose Masa1
// is greater than its Masa2 and subtracted otherwise; empty cells count nothing.
ReportRow totals_row(const std::vector<ReportRow>& rows, int mass_decimals);
// For the columns sized to their content (document number, masses, money):
// the row whose text in that column is the longest, found from the rows'
// values without making their texts; -1 for the other columns and an empty table.
std::vector<int> widest_rows(const ReportTable& table);
// The single row of an empty report.
ReportRow no_results_row(const QString& text);

// The part rows of one month by document and registration, read once.
class MonthParts {
public:
    explicit MonthParts(const QString& month_file);
    // The part lines of a weighing, or nullptr when it has none.
    const QStringList* of(const w_record& r) const;

private:
    static QString key(const QString& doc, const QString& registry) { return doc + u'\t' + registry; }
    QHash<QString, QStringList> by_key_;
};

struct ReportResult {
    ReportTable table;       // data rows, then the totals or "<brak ważeń>" row
    QString unreadable_file; // set when a month file could not be read: the generation stopped
};

// Reads the month files of the range in calendar order (missing months are
// skipped), lists the records that pass (or, with show_parts, the part rows of
// a multi-part weighing, each tested on its own) in file order and ends with
// the totals row. `progress` (may be empty) hears of each month begun (index,
// count).
// Masses and unit prices are shown, summed and filtered in today's unit of
// `units`, each weighing converted from the unit it was stored in.
ReportResult generate_report(const DataFolder& data, const ReportFilter& filter, int mass_decimals,
                             const QString& no_results_text,
                             const std::function<void(int, int)>& progress = {},
                             const UnitHistory& units = UnitHistory());

// The number of the list's rows that are weighings (the last row is not).
inline int counted_rows(const ReportTable& table) {
    return table.empty() ? 0 : int(table.size()) - 1;
}

} // namespace report
} // namespace tx
