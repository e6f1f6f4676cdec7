#pragma once
// The two spreadsheet reports of a template, written on a spreadsheet the
// caller has started and saves: the summary (one sheet of daily net sums per
// vehicle, client and material) and the detailed report (one sheet per day
// listing the single weighings).

#include "report/template_rules.h"

namespace tx {
namespace ui {
class Spreadsheet;
}

namespace report {

// What the layout had to leave out, for the operator.
struct WorkbookCuts {
    int skipped_keys = 0; // column keys beyond 200 on a sheet
    int skipped_days = 0; // days beyond 62 sheets
};

// The number format of the masses ("1 234,50" in a Polish spreadsheet).
inline const QString mass_format = QStringLiteral("#,##0.00");

// Sheet "Raport_zbiorczy": header lines in B1 and B2, the period in B3, the
// column of each key from B (client, registry and material in rows 5 to 7, the
// first two only where they change), a row per day from row 9 and "Razem:" below.
WorkbookCuts write_summary_workbook(ui::Spreadsheet& book, const ReportTemplate& t, QDate from, QDate to,
                                    const std::vector<CollectedWeighing>& weighings);

// One sheet per day with weighings (at most 62), named by the date, in date
// order: the weighings of each key listed from row 9, numbered in column A,
// and "Razem:" in row 29 — lower when a key has more than 20 weighings that
// day, so none is lost.
WorkbookCuts write_detailed_workbook(ui::Spreadsheet& book, const ReportTemplate& t,
                                     const std::vector<CollectedWeighing>& weighings);

} // namespace report
} // namespace tx
