#pragma once
// The weighing report's outputs: the text lines of the printout and the text
// file, the clipboard copy and the spreadsheet export.

#include "report/report_rules.h"
#include "ui/table_listing.h"

#include <QList>
#include <optional>

namespace tx {

struct AppContext;

class Dialogs;
namespace ui {
class Spreadsheet;
}

namespace report {

// What the report says above and below its table.
struct ReportHeading {
    QString title;       // "Raport ważeń końcowych przeprowadzonych w dniach: " + dates
    QString report_date; // "Data sporządzenia raportu: 2024-03-05, 14:07.09"
    // The caption of the other filters and one line per non-empty filter;
    // empty when no text filter is set.
    QStringList filter_lines;
    QString end_label; // "Koniec raportu."
};

// The report's lines. The printer form starts with four empty lines, indents
// every non-empty line by 8 and leaves out the columns Opak., Kod mat., Uwagi,
// Naz. opak. and Korekta masy; the text file form has no indent, all columns
// and no space after a row's last cell.
QList<listing_line> report_lines(const ReportHeading& heading, const QStringList& titles,
                                 const ReportTable& table, bool printer_form);

// The most rows one clipboard copy takes.
inline constexpr int clipboard_row_limit = 1000;
// The first row (from 0) of a clipboard copy: 0 for a list of up to 1000 rows;
// otherwise the operator is warned and asked (a cancelled question starts at
// the first row); nullopt after "Błędna wartość!".
std::optional<int> clipboard_first_row(Dialogs& dialogs, int row_count);
// The titles and then up to 1000 rows from `first`, TAB-separated, CR LF
// after each line; masses and money with `decimal` as their decimal point.
QString clipboard_text(const QStringList& titles, const ReportTable& table, int first, QChar decimal);

// Fills the active sheet: the titles in row 1, list row i in row i + 2;
// masses and money as numbers shown with the list's decimals, the rest as text.
void fill_report_sheet(ui::Spreadsheet& sheet, const QStringList& titles, const ReportTable& table);

} // namespace report
} // namespace tx
