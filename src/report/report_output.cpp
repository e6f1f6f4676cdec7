/*
 * Turns a ReportTable into its output forms: text lines for the printout and the text file,
 * TAB-separated clipboard text, and a filled spreadsheet sheet. report_lines calls table_line once
 * for the titles and once per row, and both read the per-column layouts table. A separator goes
 * before the last row, which generate_report makes the totals row or the no-results row.
 * clipboard_first_row is called before clipboard_text to pick the start row when the table is over
 * the clipboard limit. is_number_column decides which cells get a converted decimal point or a
 * numeric spreadsheet value.
 */
#include "report/report_output.h"

#include "core/text_util.h"
#include "core/dialogs.h"
#include "ui/spreadsheet.h"

namespace tx::report {

namespace {

// One entry per ReportColumn, in the enum's order; `width` is the character width given to
// listing_cell.
struct ColumnLayout {
    int width;
    bool right;        // rows right-aligned
    bool title_right;  // the title right-aligned too (the numbers'; the times' titles stay left)
    bool cut;          // a longer row cell is cut to the width
    bool printed;      // part of the printer form
};

// Indexed by ReportColumn. The entries with printed false are 6, 9, 14, 15 and 16: Opak., Kod
// mat., Uwagi, Naz. opak. and Korekta masy. The mass and money columns (4 to 7, 11, 12) are the
// only ones with cut false and a right-aligned title.
constexpr ColumnLayout layouts[report_column_count] = {
    {11, false, false, true, true},  {9, false, false, true, true},   {17, true, false, true, true},
    {17, true, false, true, true},   {6, true, true, false, true},    {6, true, true, false, true},
    {6, true, true, false, false},   {6, true, true, false, true},    {20, false, false, true, true},
    {10, false, false, true, false}, {18, false, false, true, true},  {6, true, true, false, true},
    {8, true, true, false, true},    {15, false, false, true, true},  {15, false, false, true, false},
    {20, false, false, true, false}, {25, false, false, true, false},
};

// Used only in the printer form; the text file form has no indent.
constexpr int indent_width = 8;
constexpr int empty_lines_before = 4;

// The line of cells: each padded to its column and followed by one space,
// except the last in the text file form when `trailing` is false.
QString table_line(const QStringList& cells, bool printer_form, bool header, bool trailing) {
    QString line;
    // In the printer form the last column kept is the last one printed. Entries 16, 15 and 14 are
    // not printed, so `last` steps down to 13 (Kierowca). The no-trailing-space rule then applies
    // to that column.
    int last = report_column_count - 1;
    while (printer_form && !layouts[last].printed)
        --last;
    for (int c = 0; c <= last; ++c) {
        const ColumnLayout& l = layouts[c];
        if (printer_form && !l.printed)
            continue;
        // A short list of cells pads the missing columns with empty text instead of reading past
        // the end.
        const QString& text = c < cells.size() ? cells[c] : QString();
        // Titles use title_right and are never cut; rows use the column's own alignment and cut
        // rule.
        line += header ? listing_cell(text, listing_column{l.width, l.title_right, false})
                       : listing_cell(text, listing_column{l.width, l.right, l.cut});
        // The header is always built with trailing true, and rows get `printer_form`. So in the
        // text file only the data rows drop the space after their last cell; the title line keeps
        // it.
        if (c < last || trailing)
            line += u' ';
    }
    return line;
}

// Before the last row: blanks with two underlined stretches, under the masses
// and under the value column of the printout.
listing_line separator_line(const QString& indent) {
    // 134 blanks in all. The underlines run from 51 to 78 and from 126 to 134.
    listing_line l{indent, QString(51 + 27 + 48 + 8, u' ')};
    l.underlined = {{51, 51 + 27}, {51 + 27 + 48, 51 + 27 + 48 + 8}};
    return l;
}

} // namespace

// Rows come from table.texts(i), so each weighing's texts are built here once per call and not
// kept.
QList<listing_line> report_lines(const ReportHeading& heading, const QStringList& titles,
                                 const ReportTable& table, bool printer_form) {
    const QString indent = printer_form ? QString(indent_width, u' ') : QString();
    QList<listing_line> lines;
    if (printer_form)
        for (int i = 0; i < empty_lines_before; ++i)
            lines.append(listing_line{});
    lines.append(listing_line{indent, heading.title, true});
    lines.append(listing_line{indent, heading.report_date});
    for (const QString& f : heading.filter_lines)
        lines.append(listing_line{indent, f});
    lines.append(listing_line{});
    lines.append(listing_line{indent, table_line(titles, printer_form, true, true), false, true});
    lines.append(listing_line{});
    // The extra 3 covers the separator, the empty line and the end label that follow the rows.
    lines.reserve(lines.size() + int(table.size()) + 3);
    for (size_t i = 0; i < table.size(); ++i) {
        // The separator goes before whatever row is last. In a report with no weighings it comes
        // before the single no-results row.
        if (i + 1 == table.size()) {
            listing_line sep = separator_line(indent);
            if (!printer_form)
                sep.underlined.clear();
            lines.append(sep);
        }
        lines.append(listing_line{indent, table_line(table.texts(i), printer_form, false, printer_form)});
    }
    lines.append(listing_line{});
    lines.append(listing_line{indent, heading.end_label, false, false, true});
    return lines;
}

// For example, with 2500 rows and the answer "1200", the result is 1199. An answer of "0", "2600"
// or a non-number shows the error and gives nullopt, so the caller copies nothing.
std::optional<int> clipboard_first_row(Dialogs& dialogs, int row_count) {
    if (row_count <= clipboard_row_limit)
        return 0;
    dialogs.warning(QStringLiteral("Rozmiar tabeli (") + QString::number(row_count) +
                    QStringLiteral(" wierszy) jest więszy niż pojemność schowka (") +
                    QString::number(clipboard_row_limit) + QStringLiteral(" wierszy).") + u'\r' +
                    QStringLiteral("Do schowka zostanie skopiowany tylko fragment tabeli, począwszy od "
                                   "wskazanego wiersza."));
    const auto answer =
        dialogs.input(QStringLiteral("Wiersz początkowy"),
                      QStringLiteral("Podaj numer pierwszego kopiowanego wiersza:"), QString());
    if (!answer)
        return 0;
    // to_integer gives no value for text that is not an integer, and that takes the error branch
    // below.
    const auto n = to_integer(*answer);
    if (!n || *n < 1 || *n > row_count) {
        dialogs.error(QStringLiteral("Błędna wartość!"));
        return std::nullopt;
    }
    // The operator counts rows from 1; the return value counts from 0.
    return int(*n - 1);
}

QString clipboard_text(const QStringList& titles, const ReportTable& table, int first, QChar decimal) {
    QString out = titles.join(u'\t') + QStringLiteral("\r\n");
    // With 2500 rows and first 1199, `end` is 2199, so rows 1199 to 2198 are copied. The totals
    // row is included only when the range reaches the table's end.
    const int end = std::min<int>(int(table.size()), first + clipboard_row_limit);
    // A negative `first` starts at row 0.
    for (int i = std::max(0, first); i < end; ++i) {
        const QStringList t = table.texts(size_t(i));
        for (int c = 0; c < t.size(); ++c) {
            if (c > 0)
                out += u'\t';
            // Only number columns get the replacement: "12.50" with ',' becomes "12,50". Text
            // columns keep their dots.
            out += is_number_column(c) ? QString(t[c]).replace(u'.', decimal) : t[c];
        }
        out += QStringLiteral("\r\n");
    }
    return out;
}

// Sheet rows and columns count from 1, so list column c goes to sheet column c + 1.
void fill_report_sheet(ui::Spreadsheet& sheet, const QStringList& titles, const ReportTable& table) {
    const int mass_decimals = table.mass_decimals;
    // For example, 3 decimals give "0.000" and 0 decimals give "0".
    const QString mass_format =
        mass_decimals > 0 ? QStringLiteral("0.") + QString(mass_decimals, u'0') : QStringLiteral("0");
    const QString money_format = QStringLiteral("0.00");
    for (int c = 0; c < titles.size(); ++c)
        sheet.set_text(1, c + 1, titles[c]);
    for (size_t i = 0; i < table.size(); ++i) {
        const int row = int(i) + 2;
        const QStringList t = table.texts(i);
        for (int c = 0; c < t.size(); ++c) {
            // Absent values, such as a missing Opak. or price, leave the cell untouched rather
            // than writing an empty text.
            if (t[c].isEmpty())
                continue;
            // A number column whose text does not parse, and every other column, is written as
            // text.
            const auto number = is_number_column(c) ? to_number(t[c]) : std::nullopt;
            if (!number) {
                sheet.set_text(row, c + 1, t[c]);
                continue;
            }
            sheet.set_number(row, c + 1, *number);
            const bool money = c == col_price_gross || c == col_total_gross;
            sheet.set_number_format(row, c + 1, money ? money_format : mass_format);
        }
    }
}

} // namespace tx::report
