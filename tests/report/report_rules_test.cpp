// The weighing report's selection, totals and outputs, without its window.

#include "core/data_file.h"
#include "core/text_util.h"
#include "report/report_output.h"
#include "report/report_rules.h"
#include "support/workspace.h"

#include <QDir>
#include <gtest/gtest.h>

// Readable failures for Qt strings.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
// Each string gets its own line, so long report lines can be compared by eye when an equality
// check on a list fails.
static void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{';
    for (const QString& s : l)
        *os << "\n  \"" << s.toStdString() << '"';
    *os << '}';
}

namespace tx::report {
namespace {

using test::BoxKind;
using test::Workspace;

// Every weighing enters on 2024-01-01, 06:00:00, so only time_out decides which report range takes
// it. The time literals must parse, since the optional results are dereferenced unchecked. A
// weight_dirty of -1 shows as an empty deduction cell.
w_record weighing(const QString& doc, const QString& time_out, int kind = kind_receipt) {
    w_record r;
    r.weight_doc = doc;
    r.registry = QStringLiteral("WA 123");
    r.time_in = *parse_record_time(QStringLiteral("2024-01-01, 06:00:00"));
    r.time_out = *parse_record_time(time_out);
    r.kind = kind;
    r.weight_in = 30000;
    r.weight_out = 12000;
    r.weight_net = 18000;
    r.client_name = QStringLiteral("Kopalnia Śląsk");
    r.material_name = QStringLiteral("Piasek");
    r.driver = QStringLiteral("Jan Nowak");
    r.price_gross = -1;
    r.total_price_gross = -1;
    r.weight_dirty = -1;
    return r;
}

// Writes one month file such as 202403.txt into the data folder with 0 decimals; a failed
// ASSERT_TRUE here ends only this helper, not the calling test.
void write_month(Workspace& ws, const QString& name, const QList<w_record>& records) {
    QStringList lines;
    for (const w_record& r : records)
        lines << format_w_record(r, 0);
    ASSERT_TRUE(write_lines_atomic(ws.ctx.data.file(name), lines));
}

// Takes data rows only: totals_row gives data() false, so the totals row never appears in the
// list.
QStringList docs(const ReportTable& table) {
    QStringList d;
    for (size_t i = 0; i < table.size(); ++i)
        if (table.rows[i].data())
            d << table.texts(i)[col_doc];
    return d;
}

// Builds rows straight from records, without month files or generate_report, so totals and outputs
// can be tested alone.
ReportTable table_of(const QList<w_record>& records, int decimals) {
    ReportTable t;
    t.mass_decimals = decimals;
    for (const w_record& r : records)
        t.rows.push_back(weighing_row(format_w_record(r, decimals), r, decimals));
    return t;
}

ReportFilter range(QDate from, QDate to) {
    ReportFilter f;
    f.from = from;
    f.to = to;
    return f;
}

// Equal dates count as in order; report_months gives the first day of each touched month, so 31
// January to 1 March yields three.
TEST(ReportDates, OrderAndMonths) {
    EXPECT_FALSE(dates_in_order(QDate(2024, 3, 31), QDate(2024, 3, 1)));
    EXPECT_TRUE(dates_in_order(QDate(2024, 3, 5), QDate(2024, 3, 5)));
    EXPECT_FALSE(dates_in_order(QDate(2024, 1, 2), QDate(2023, 12, 30)));
    EXPECT_EQ(report_months(QDate(2023, 12, 15), QDate(2024, 1, 15)),
              (std::vector<QDate>{QDate(2023, 12, 1), QDate(2024, 1, 1)}));
    EXPECT_EQ(report_months(QDate(2024, 1, 31), QDate(2024, 3, 1)).size(), 3u);
}

// Across a year end: both month files, in calendar order, each weighing
// inside the window from the first day's 00:00:00 to the last day's 23:59:59.
TEST(ReportGeneration, TimeWindowAcrossYearEnd) {
    Workspace ws;
    write_month(ws, "202312.txt",
                {weighing("before", "2023-12-14, 23:59:59"), weighing("first", "2023-12-15, 00:00:00"),
                 weighing("dec", "2023-12-31, 12:00:00")});
    write_month(ws, "202401.txt",
                {weighing("last", "2024-01-15, 23:59:59"), weighing("after", "2024-01-16, 00:00:00")});
    // 'before' is one second early and 'after' one second late. The 2024-01-01 entry times lie
    // outside the December days, showing that selection goes by time_out. The totals row follows
    // the three data rows at index 3.
    const auto result =
        generate_report(ws.ctx.data, range(QDate(2023, 12, 15), QDate(2024, 1, 15)), 0, "<brak>");
    EXPECT_EQ(docs(result.table), (QStringList{"first", "dec", "last"}));
    EXPECT_EQ(counted_rows(result.table), 3);
    EXPECT_EQ(result.table.texts(3)[col_time_out], "RAZEM:");
    // Months without a file are passed over.
    EXPECT_EQ(docs(generate_report(ws.ctx.data, range(QDate(2023, 6, 1), QDate(2024, 1, 1)), 0, {}).table),
              (QStringList{"before", "first", "dec"}));
}

// Client, registry and driver match as case-insensitive substrings, Polish letters included, so
// 'ŚLĄ' finds both spellings of the client and 'ALNIA' finds the middle of the word. Direction 1
// keeps the issue kinds, 2 the receipt kinds and 0 all; kind_single belongs to neither, and
// filters combine.
TEST(ReportGeneration, TextFiltersAndDirections) {
    Workspace ws;
    w_record lower = weighing("lower", "2024-03-05, 10:00:00", kind_issue);
    lower.client_name = QStringLiteral("kopalnia śląsk");
    w_record other = weighing("other", "2024-03-05, 11:00:00", kind_single);
    other.client_name = QStringLiteral("Żwirownia");
    other.registry = QStringLiteral("KR 55");
    w_record single_issue = weighing("single4", "2024-03-05, 12:00:00", kind_single_issue);
    w_record single_receipt = weighing("single5", "2024-03-05, 13:00:00", kind_single_receipt);
    write_month(ws, "202403.txt",
                {weighing("upper", "2024-03-05, 09:00:00"), lower, other, single_issue, single_receipt});
    struct Case {
        const char* client;
        const char* registry;
        const char* driver;
        int direction;
        QStringList expected;
    } cases[] = {
        {"ŚLĄ", "", "", 0, {"upper", "lower", "single4", "single5"}},
        {"ALNIA", "", "", 0, {"upper", "lower", "single4", "single5"}},
        {"żwir", "", "", 0, {"other"}},
        {"", "kr", "", 0, {"other"}},
        {"", "", "NOWAK", 0, {"upper", "lower", "other", "single4", "single5"}},
        {"", "", "", 1, {"lower", "single4"}},
        {"", "", "", 2, {"upper", "single5"}},
        {"ŚLĄ", "", "", 1, {"lower", "single4"}},
    };
    for (const Case& c : cases) {
        // A one-day range holds all five weighings, so only the text and direction filters decide.
        ReportFilter f = range(QDate(2024, 3, 5), QDate(2024, 3, 5));
        f.client = QString::fromUtf8(c.client);
        f.registry = QString::fromUtf8(c.registry);
        f.driver = QString::fromUtf8(c.driver);
        f.direction = c.direction;
        EXPECT_EQ(docs(generate_report(ws.ctx.data, f, 0, {}).table), c.expected) << c.client << c.direction;
    }
}

// The two-row example: a receipt and a dispatch; the signed columns subtract
// the dispatch.
TEST(ReportTotals, SignedSumsOfTheCellTexts) {
    w_record receipt = weighing("1", "2024-03-05, 09:00:00");
    receipt.weight_dirty = 100;
    receipt.total_price_gross = 50.25;
    w_record dispatch = weighing("2", "2024-03-05, 10:00:00", kind_issue);
    dispatch.weight_in = 11000;
    dispatch.weight_out = 25000;
    dispatch.weight_net = 14000;
    dispatch.total_price_gross = 20;
    const ReportTable table = table_of({receipt, dispatch}, 0);
    EXPECT_EQ(table.texts(1)[col_dirty], ""); // no deduction: an empty cell
    // Masses in and out add plainly (30000+11000, 12000+25000), while net and gross value subtract
    // the dispatch: 18000-14000=4000 and 50.25-20=30.25. The empty deduction cell adds nothing,
    // leaving 100.
    const ReportRow total = totals_row(table.rows, 0);
    EXPECT_FALSE(total.data());
    EXPECT_EQ(total.fixed[col_weight_in], "41000");
    EXPECT_EQ(total.fixed[col_weight_out], "37000");
    EXPECT_EQ(total.fixed[col_net], "4000");
    EXPECT_EQ(total.fixed[col_dirty], "100");
    EXPECT_EQ(total.fixed[col_total_gross], "30.25");
    EXPECT_EQ(total.fixed[col_time_out], "RAZEM:");
    EXPECT_EQ(total.fixed[col_doc], "");
}

// With no month file in the range, the table holds one row: the given text in the first of 17
// cells, the rest empty, and counted_rows gives 0.
TEST(ReportGeneration, NoResultsRow) {
    Workspace ws;
    const auto result = generate_report(ws.ctx.data, range(QDate(2024, 3, 1), QDate(2024, 3, 31)), 0,
                                        QStringLiteral("<brak ważeń>"));
    ASSERT_EQ(result.table.size(), 1u);
    EXPECT_EQ(result.table.texts(0), QStringList({"<brak ważeń>"}) + QStringList(16, QString()));
    EXPECT_EQ(counted_rows(result.table), 0);
}

// With the part rows shown, a multi-part weighing becomes its parts, each
// tested on its own date and client.
TEST(ReportGeneration, PartRowsReplaceTheirSummary) {
    Workspace ws;
    write_month(ws, "202403.txt",
                {weighing("multi", "2024-03-05, 12:00:00"), weighing("plain", "2024-03-05, 13:00:00")});
    w_record p1 = weighing("multi", "2024-03-05, 08:00:00");
    p1.material_name = QStringLiteral("Żwir");
    w_record p2 = weighing("multi", "2024-03-04, 09:00:00"); // before the range
    w_record p3 = weighing("multi", "2024-03-05, 10:00:00");
    p3.client_name = QStringLiteral("Inny");
    write_month(ws, "202403_p.txt", {p1, p2, p3});
    // p2 lies on the 4th and drops out, so multi shows as p1 and p3 from the '_p' file. The client
    // filter then rejects p3's 'Inny', leaving one multi row; without parts the single summary row
    // shows instead.
    ReportFilter f = range(QDate(2024, 3, 5), QDate(2024, 3, 5));
    f.show_parts = true;
    auto result = generate_report(ws.ctx.data, f, 0, {});
    ASSERT_EQ(docs(result.table), (QStringList{"multi", "multi", "plain"}));
    EXPECT_EQ(result.table.texts(0)[col_material], "Żwir");
    EXPECT_EQ(result.table.texts(1)[col_client], "Inny");
    f.client = QStringLiteral("śląsk");
    EXPECT_EQ(docs(generate_report(ws.ctx.data, f, 0, {}).table), (QStringList{"multi", "plain"}));
    f.show_parts = false;
    EXPECT_EQ(docs(generate_report(ws.ctx.data, f, 0, {}).table), (QStringList{"multi", "plain"}));
}

// February reads fine, but a folder named like the March file cannot be read: the result names it
// and the table is empty, so February's rows are not returned either.
TEST(ReportGeneration, UnreadableMonthFileStopsWithItsName) {
    Workspace ws;
    write_month(ws, "202402.txt", {weighing("feb", "2024-02-05, 12:00:00")});
    ASSERT_TRUE(QDir(ws.ctx.data.folder).mkdir("202403.txt")); // exists, cannot be read as a file
    const auto result = generate_report(ws.ctx.data, range(QDate(2024, 2, 1), QDate(2024, 3, 31)), 0, {});
    EXPECT_TRUE(result.unreadable_file.endsWith("202403.txt"));
    EXPECT_TRUE(result.table.empty());
}

// Document, registration and timestamps are longer than their columns, so the text outputs must
// cut them; the totals row is appended as the report shows it.
ReportTable sample_rows() {
    w_record r = weighing("DW-000123/2024-XYZ", "2024-03-05, 07:04:09");
    r.registry = QStringLiteral("WGM 12345XY");
    r.material_code = QStringLiteral("PIA");
    r.total_price_gross = 1234.5;
    r.price_gross = 68.58;
    r.info = QStringLiteral("uwagi");
    ReportTable table = table_of({r}, 0);
    table.rows.push_back(totals_row(table.rows, 0));
    return table;
}

ReportHeading sample_heading() {
    return {QStringLiteral("Raport ważeń końcowych przeprowadzonych w dniach: 2024-03-01 - 2024-03-05"),
            QStringLiteral("Data sporządzenia raportu: 2024-03-05, 14:07.09"),
            {QStringLiteral("Inne ograniczenia :"), QStringLiteral("Kontrahent:: ŚLĄ")},
            QStringLiteral("Koniec raportu.")};
}

TEST(ReportText, FileFormLinesWithCutsAndWidths) {
    const auto lines = report_lines(sample_heading(), report_column_titles(), sample_rows(), false);
    QStringList text;
    for (const listing_line& l : lines)
        text << l.full();
    const QString header = QStringLiteral(
        "Nr dok.     Nr rej.   Ważenie pocz.     Ważenie końc.      Masa1  Masa2  Opak.  Netto Kontrahent    "
        "       "
        "Kod mat.   Materiał           Cena b Wartość b Kierowca        Uwagi           Naz. opak.           "
        "Korekta masy              ");
    // The number titles stand right like their numbers; the times' titles stay left.
    // Cut: document 11, registration 9, times to 17 (no seconds); the uncut
    // masses padded to 6; an empty deduction as blanks.
    QString row = QStringLiteral(
        "DW-000123/2 WGM 12345 2024-01-01, 06:00 2024-03-05, 07:04  30000  12000         18000 Kopalnia "
        "Śląsk       "
        "PIA        Piasek              68.58  1234.50 Jan Nowak       uwagi                                "
        "                         ");
    // 51 blanks put 'RAZEM:' at the end of the 17-wide end-time column, columns 51 to 56; the
    // 'Opak.' total 0 prints even though the data row's cell is blank.
    const QString total = QString(51, u' ') +
                          QStringLiteral("RAZEM:  30000  12000      0  18000                                 "
                                         "                           1234.50") +
                          QString(79, u' ');
    // File form order: title, report date, the extra filter lines, a blank, the titles, a blank,
    // then the row, a line of 134 blanks, the totals, a blank and the closing line.
    EXPECT_EQ(text, (QStringList{sample_heading().title, sample_heading().report_date,
                                 "Inne ograniczenia :", "Kontrahent:: ŚLĄ", "", header, "", row,
                                 QString(134, u' '), total, "", "Koniec raportu."}));
    EXPECT_EQ(text[7].size(), 231); // no space after the last cell of a row
}

TEST(ReportText, PrinterFormIndentsAndLeavesColumnsOut) {
    // The printer form begins with four empty lines, sets the title bold behind an 8-blank prefix,
    // underlines the titles and ends in italics. It leaves out the 'Opak.', 'Kod mat.', 'Uwagi',
    // 'Naz. opak.' and 'Korekta masy' columns, so the row closes after the driver.
    const auto lines = report_lines(sample_heading(), report_column_titles(), sample_rows(), true);
    ASSERT_EQ(lines.size(), 16);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lines[i], listing_line{});
    EXPECT_TRUE(lines[4].bold);
    EXPECT_EQ(lines[4].prefix, QString(8, u' '));
    EXPECT_TRUE(lines[9].underline);
    EXPECT_EQ(lines[9].text,
              QStringLiteral("Nr dok.     Nr rej.   Ważenie pocz.     Ważenie końc.      Masa1  Masa2  Netto "
                             "Kontrahent           Materiał           Cena b Wartość b Kierowca        "));
    EXPECT_EQ(lines[11].text,
              QStringLiteral("DW-000123/2 WGM 12345 2024-01-01, 06:00 2024-03-05, 07:04  30000  "
                             "12000  18000 Kopalnia Śląsk       Piasek              68.58  "
                             "1234.50 Jan Nowak       "));
    // The totals row underlines two spans, one starting at 'RAZEM:' and one at the 'Wartość b'
    // column.
    EXPECT_EQ(lines[12].underlined, (QList<std::pair<int, int>>{{51, 78}, {126, 134}}));
    EXPECT_TRUE(lines[15].italic);
}

TEST(ReportClipboard, ThousandRowWindowAndNumbers) {
    QList<w_record> records;
    for (int i = 1; i <= 1500; ++i) {
        w_record r = weighing(QString::number(i), "2024-03-05, 07:04:09");
        r.weight_in = 24.5;
        records << r;
    }
    // 1500 weighings plus the totals row make 1501 rows, over the 1000-row clipboard limit, so the
    // start row is asked for.
    ReportTable rows = table_of(records, 1);
    rows.rows.push_back(totals_row(rows.rows, 1));
    const QString warning =
        QStringLiteral("Rozmiar tabeli (1501 wierszy) jest więszy niż pojemność schowka (1000 wierszy).\rDo "
                       "schowka zostanie "
                       "skopiowany tylko fragment tabeli, począwszy od wskazanego wiersza.");
    // Answers are one-based: '1200' starts at index 1199 and no answer starts at the first row. 0,
    // 1502 (past the last row) and text are rejected with an error.
    struct Case {
        std::optional<QString> answer;
        std::optional<int> first;
    } cases[] = {
        {"1200", 1199}, {std::nullopt, 0}, {"0", std::nullopt}, {"1502", std::nullopt}, {"x", std::nullopt}};
    for (const Case& c : cases) {
        test::ScriptedDialogs dialogs;
        dialogs.inputs.push_back(c.answer);
        EXPECT_EQ(clipboard_first_row(dialogs, 1501), c.first);
        EXPECT_EQ(dialogs.shown.front().text, warning);
        EXPECT_EQ(dialogs.texts(BoxKind::Error),
                  c.first ? QStringList() : QStringList{QStringLiteral("Błędna wartość!")});
    }
    test::ScriptedDialogs quiet;
    // At exactly 1000 rows nothing is asked and copying starts at the first row.
    EXPECT_EQ(clipboard_first_row(quiet, 1000), 0);
    EXPECT_TRUE(quiet.shown.empty());

    // Rows 1200 to 1501 give 302 lines. Cells are tab-separated with ',' as the decimal mark, and
    // the weight_in total is 24.5 times 1500, 36750,0 at one decimal.
    const QStringList lines = clipboard_text(report_column_titles(), rows, 1199, u',').split("\r\n");
    ASSERT_EQ(lines.size(), 1 + 302 + 1); // titles, rows 1200 to 1501, the empty rest after the last CR LF
    EXPECT_EQ(lines[0], report_column_titles().join(u'\t'));
    EXPECT_TRUE(
        lines[1].startsWith("1200\tWA 123\t2024-01-01, 06:00:00\t2024-03-05, 07:04:09\t24,5\t12000,0\t"));
    EXPECT_TRUE(lines[302].contains("RAZEM:\t36750,0\t"));
    EXPECT_EQ(lines[1].split(u'\t').size(), 17);
}

} // namespace
} // namespace tx::report
