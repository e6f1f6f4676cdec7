// The report window driven as the operator uses it, offscreen.

#include "core/data_file.h"
#include "print/print_preview.h"
#include "print/weighing_printing.h"
#include "report/calendar_window.h"
#include "report/report_window.h"
#include "report/spreadsheet_engine.h"
#include "report/workbook_probe.h"
#include "support/workspace.h"
#include "weighing/weighing_context.h"
#include "weighing/weighing_dialog.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>
#include <map>

// Readable failures for Qt strings.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
// Gives gtest a printer for string lists with one quoted item per line, so a failed comparison of
// dialog texts shows each message on its own line.
static void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{';
    for (const QString& s : l)
        *os << "\n  \"" << s.toStdString() << '"';
    *os << '}';
}

namespace tx {
namespace {

using test::BoxKind;
using test::Workspace;

// Builds one month-file line for a weighing that came in at 2024-03-01, 06:00:00 and went out at
// time_out. A receipt gets 30000 in and 12000 out, net 18000; any other kind gets 11000 in and
// 25000 out, net 14000. The report totals checked below are traced from these two nets.
QString record_line(const QString& doc, const QString& time_out, const QString& client, int kind) {
    w_record r;
    r.weight_doc = doc;
    r.registry = QStringLiteral("WA 1");
    // The literal is in the record time format, so the optional returned by parse_record_time
    // holds a value and can be dereferenced.
    r.time_in = *parse_record_time(QStringLiteral("2024-03-01, 06:00:00"));
    r.time_out = *parse_record_time(time_out);
    r.kind = kind;
    r.weight_in = kind == kind_receipt ? 30000 : 11000;
    r.weight_out = kind == kind_receipt ? 12000 : 25000;
    r.weight_net = kind == kind_receipt ? 18000 : 14000;
    r.client_name = client;
    r.material_name = QStringLiteral("Piasek");
    r.price_gross = 10;
    r.total_price_gross = 180.5;
    r.weight_dirty = -1;
    return format_w_record(r, 0);
}

// Members are built in declaration order, and that order is needed: the weighing dialog and the
// printer take the workspace context, and the report window takes all of them by reference, so
// declaring window earlier would hand it objects not yet constructed.
struct ReportFixture : ::testing::Test {
    Workspace ws;
    report::SpreadsheetEngine engine;
    WeighingContext wctx;
    TFwazenie weighing{ws.ctx, wctx};
    WeighingPrinter printer{ws.ctx};
    TFreport window{ws.ctx, wctx, weighing, printer};

    ReportFixture() {
        // The engine is attached after the window is built but before any export is clicked;
        // PrintTextAndSpreadsheet sets the pointer back to null to reach the missing-program
        // error.
        ws.ctx.spreadsheets = &engine;
        // With the printer name PDF, printing writes a PDF file under the workspace's wydruki
        // directory, which the print test lists.
        ws.ctx.settings.Nazwa_drukarki = QStringLiteral("PDF");
        // Three March 2024 weighings: a receipt and an issue for two spellings of the same client,
        // and an issue for another client. The file is written before show() so the window has
        // data when it opens.
        EXPECT_TRUE(write_lines_atomic(
            ws.ctx.data.file("202403.txt"),
            {record_line("1/2024", "2024-03-02, 10:00:00", "Kopalnia Śląsk", kind_receipt),
             record_line("2/2024", "2024-03-04, 11:00:00", "Żwirownia", kind_issue),
             record_line("3/2024", "2024-03-05, 12:00:00", "kopalnia śląsk", kind_issue)}));
        window.show();
    }
    QAbstractItemModel& model() { return *window.LVreport->model(); }
    QString cell(int row, int column) { return model().index(row, column).data().toString(); }
    // Makes the row current and selects all its columns, replacing any earlier selection, as a
    // click on a row does.
    void select(int row) {
        window.LVreport->selectionModel()->setCurrentIndex(
            model().index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Typing with Polish letters, which QTest::keyClicks cannot send.
    static void type(QWidget* w, const QString& text) {
        // Each character is sent as a bare KeyPress that carries its text, with no key code and no
        // release, and the line edit inserts that text as typed input.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
        }
    }
    // Sets the dates to the current month, types into the client filter and refreshes. An empty
    // string sends no keys, so the filter keeps whatever text it already had.
    void generate_month_for_client(const char* typed) {
        QTest::mouseClick(window.BBdate_current_month, Qt::LeftButton);
        type(window.Eklient, QString::fromUtf8(typed));
        QTest::mouseClick(window.BBreport_refresh, Qt::LeftButton);
    }
};

TEST_F(ReportFixture, DatesFiltersAndGeneration) {
    // The workspace clock reads 2024-03-05, as the text report's header shows, so both dates start
    // on that day.
    EXPECT_EQ(window.Lday_from->text(), "2024-03-05");
    EXPECT_EQ(window.Lday_to->text(), "2024-03-05");
    // One day forward puts the start on 2024-03-06, after the end date, so the refresh shows the
    // date error and the report stays empty.
    QTest::mouseClick(window.BBnext_day_from, Qt::LeftButton);
    QTest::mouseClick(window.BBreport_refresh, Qt::LeftButton);
    EXPECT_EQ(ws.dialogs.errors(), QStringList{"Data początkowa musi być wcześniejsza od końcowej!"});
    EXPECT_EQ(model().rowCount(), 0);

    generate_month_for_client("śląsk");
    EXPECT_EQ(window.Lday_from->text(), "2024-03-01");
    // Typed letters are upper-cased as they arrive, Polish letters included.
    EXPECT_EQ(window.Eklient->text(), "ŚLĄSK");
    // Enter in a filter field moves on, like Tab.
    QApplication::setActiveWindow(&window);
    window.Eklient->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), window.Eklient);
    QTest::keyClick(window.Eklient, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), window.Ematerial);
    // The filter matches both spellings of the client regardless of case, so the rows are 1/2024,
    // 3/2024 and the totals row. The total in column 7 is the receipt net minus the issue net,
    // 18000 - 14000 = 4000, and the count label counts only the two weighings.
    ASSERT_EQ(model().rowCount(), 3);
    EXPECT_EQ(cell(0, 0), "1/2024");
    EXPECT_EQ(cell(1, 0), "3/2024");
    EXPECT_EQ(cell(2, 3), "RAZEM:");
    EXPECT_EQ(cell(2, 7), "4000");
    EXPECT_EQ(window.Lcount_lvreport->text(), "2");
    // Weighing rows carry an icon and the totals row has none.
    EXPECT_FALSE(model().index(0, 0).data(Qt::DecorationRole).isNull());
    EXPECT_TRUE(model().index(2, 0).data(Qt::DecorationRole).isNull());

    // "<<" carries over the month end; the direction filter comes back to
    // "wszystkie" each time the window is shown.
    QTest::mouseClick(window.BBprev_day_from, Qt::LeftButton);
    // 2024 is a leap year, so one day back from 2024-03-01 gives 2024-02-29.
    EXPECT_EQ(window.Lday_from->text(), "2024-02-29");
    window.CBweight_type->setCurrentIndex(2);
    window.hide();
    window.show();
    EXPECT_EQ(window.CBweight_type->currentIndex(), 0);
    // With the client filter cleared the other client's issue comes back, and all three weighings
    // fall between 2024-02-29 and 2024-03-05.
    QTest::mouseClick(window.SBdel_client, Qt::LeftButton);
    QTest::mouseClick(window.BBreport_refresh, Qt::LeftButton);
    EXPECT_EQ(window.Lcount_lvreport->text(), "3");

    // The calendar's date is taken only on OK; the client window's pick fills the filter.
    ws.dialogs.modal_handlers.push_back([&](QDialog& d) {
        EXPECT_EQ(d.objectName(), "Fcalendar");
        // The handler sets a date inside the dialog and then accepts it.
        window.Fcalendar->MC->setSelectedDate(QDate(2024, 2, 10));
        return true;
    });
    // This first calendar uses the only queued handler, so the date set there becomes the end
    // date.
    QTest::mouseClick(window.SBcalendar_to, Qt::LeftButton);
    EXPECT_EQ(window.Lday_to->text(), "2024-02-10");
    // No handler is left for this second calendar, so it closes rejected and the start date stays.
    QTest::mouseClick(window.SBcalendar_from, Qt::LeftButton); // rejected: unchanged
    EXPECT_EQ(window.Lday_from->text(), "2024-02-29");
    // A picked client or material fills its filter upper-cased, as typing does.
    window.pick_client_name = [] { return std::optional<QString>(QStringLiteral("Kopalnia Śląsk")); };
    QTest::mouseClick(window.BBclient, Qt::LeftButton);
    EXPECT_EQ(window.Eklient->text(), "KOPALNIA ŚLĄSK");
    window.pick_material_name = [] { return std::optional<QString>(QStringLiteral("Piasek żółty")); };
    QTest::mouseClick(window.BBmaterial, Qt::LeftButton);
    EXPECT_EQ(window.Ematerial->text(), "PIASEK ŻÓŁTY");
}

TEST_F(ReportFixture, PrintTextAndSpreadsheet) {
    // With no report generated yet, both printing and the text export stop with the empty-report
    // error.
    QTest::mouseClick(window.BBreport_print, Qt::LeftButton);
    QTest::mouseClick(window.BBreport_generate_txt, Qt::LeftButton);
    EXPECT_EQ(ws.dialogs.errors(), QStringList({"Raport jest pusty!", "Raport jest pusty!"}));
    ws.dialogs.shown.clear();

    // Empty typed text leaves the client filter blank, so all three weighings of the month are
    // listed.
    generate_month_for_client("");
    // One Yes is queued for the question the print asks before it sends the report.
    ws.dialogs.answers.push_back(Answer::Yes);
    QTest::mouseClick(window.BBreport_print, Qt::LeftButton);
    // Exactly one PDF is written, named after the report date.
    const QStringList pdfs = QDir(ws.dir() + "/wydruki").entryList(QDir::Files);
    ASSERT_EQ(pdfs.size(), 1);
    EXPECT_TRUE(pdfs[0].startsWith("Raport ważeń 2024-03-05"));
    EXPECT_TRUE(ws.read_bytes(ws.dir() + "/wydruki/" + pdfs[0]).startsWith("%PDF"));
    EXPECT_EQ(ws.dialogs.texts(BoxKind::Information), QStringList{"Raport wysłano do drukarki."});

    const QString reports = ws.dir() + "/raporty";
    const QString txt = reports + "/raport";
    // The name has no extension, so the export appends .txt to it.
    ws.dialogs.file_names.push_back(txt);
    QTest::mouseClick(window.BBreport_generate_txt, Qt::LeftButton);
    const QByteArray bytes = ws.read_bytes(txt + ".txt");
    // The file is encoded in Windows-1250 with CRLF line ends. Its header names the date range and
    // the time the report was made, which the workspace clock fixes.
    EXPECT_TRUE(bytes.startsWith(
        encode_1250("Raport ważeń końcowych przeprowadzonych w dniach: 2024-03-01 - "
                    "2024-03-05\r\nData sporządzenia raportu: 2024-03-05, 07:04.09\r\n\r\n")));
    EXPECT_TRUE(bytes.endsWith("\r\n\r\nKoniec raportu.\r\n"));
    EXPECT_EQ(ws.dialogs.shown.back().text,
              "Raport zapisano do pliku: " + QDir::toNativeSeparators(txt + ".txt"));
    // The save dialog proposes this default name.
    EXPECT_EQ(ws.dialogs.texts(BoxKind::SaveFile).back(), "raport ważeń.txt");
    // Saving over it again replaces it without a question, in the dialog or after it.
    ws.dialogs.shown.clear();
    // This time the name carries the extension and points at the file just written.
    ws.dialogs.file_names.push_back(txt + ".txt");
    QTest::mouseClick(window.BBreport_generate_txt, Qt::LeftButton);
    // Only the save dialog and the information box appear, so the existing text file is replaced
    // without any overwrite question.
    ASSERT_EQ(ws.dialogs.shown.size(), 2);
    EXPECT_FALSE(ws.dialogs.shown[0].dialog_asks_overwrite);
    EXPECT_EQ(ws.dialogs.shown[1].kind, BoxKind::Information);

    // Setting 1 selects the .xlsx export.
    ws.ctx.settings.Wersja_excel = 1;
    const QString xlsx = reports + "/raport ważeń.xlsx";
    ws.dialogs.file_names.push_back(xlsx);
    QTest::mouseClick(window.BBreport_generate_xls, Qt::LeftButton);
    // Row 1 holds the 17 headers A to Q, rows 2 to 4 hold the three weighings in file order, and
    // row 5 holds the totals.
    const QJsonObject sheet = test::sheet_of(test::read_workbook(xlsx), 0);
    EXPECT_EQ(test::cell_of(sheet, "A1")["value"].toString(), "Nr dok.");
    EXPECT_EQ(test::cell_of(sheet, "Q1")["value"].toString(), "Korekta masy");
    EXPECT_EQ(test::cell_of(sheet, "A2")["value"].toString(), "1/2024");
    EXPECT_EQ(test::cell_of(sheet, "I3")["value"].toString(), "Żwirownia");
    // Masses are written as numbers, not as text.
    EXPECT_EQ(test::cell_of(sheet, "E2")["type"].toString(), "number");
    EXPECT_EQ(test::cell_of(sheet, "E2")["value"].toDouble(), 30000);
    EXPECT_EQ(test::cell_of(sheet, "M2")["value"].toDouble(), 180.5);
    EXPECT_EQ(test::cell_of(sheet, "M2")["format"].toString(), "0.00");
    EXPECT_EQ(test::cell_of(sheet, "D5")["value"].toString(), "RAZEM:");
    // Column H holds the net masses, and the total follows the same rule as the window's totals
    // row: 18000 - 14000 - 14000 = -10000.
    EXPECT_EQ(test::cell_of(sheet, "H5")["value"].toDouble(), -10000);

    // An existing file is kept when the operator says No; the question is
    // asked once, after the save dialog, which asks none of its own.
    const QByteArray before = ws.read_bytes(xlsx);
    ws.dialogs.shown.clear();
    ws.dialogs.file_names.push_back(xlsx);
    // No answer is queued for the overwrite question here, and the unchanged bytes show that the
    // file was not rewritten.
    QTest::mouseClick(window.BBreport_generate_xls, Qt::LeftButton);
    ASSERT_EQ(ws.dialogs.shown.size(), 2);
    EXPECT_FALSE(ws.dialogs.shown[0].dialog_asks_overwrite);
    EXPECT_EQ(ws.dialogs.shown[1].text, "Plik docelowy już istnieje, czy nadpisać go?");
    EXPECT_EQ(ws.read_bytes(xlsx), before);

    // No engine for the old format: the operator hears that the spreadsheet program is missing.
    ws.ctx.spreadsheets = nullptr;
    ws.dialogs.file_names.push_back(reports + "/inny.xlsx");
    QTest::mouseClick(window.BBreport_generate_xls, Qt::LeftButton);
    EXPECT_EQ(ws.dialogs.errors().back(), "Błąd! Brak zainstalowanego programu Excel.");
}

// The default spreadsheet version writes the 97-2003 type through the office
// suite; a name typed without extension gets it. A text file that cannot be
// written is reported and leaves nothing behind.
TEST_F(ReportFixture, XlsExportAndUnwritableTextFile) {
    generate_month_for_client("");
    // Setting 0 selects the .xls export.
    ws.ctx.settings.Wersja_excel = 0;
    const QString base = ws.dir() + "/raporty/miesiąc";
    // The name has no extension, so .xls is appended to it.
    ws.dialogs.file_names.push_back(base);
    QTest::mouseClick(window.BBreport_generate_xls, Qt::LeftButton);
    ASSERT_EQ(ws.dialogs.texts(BoxKind::SaveFile).back(), "raport ważeń.xls");
    const QJsonObject sheet = test::sheet_of(test::read_workbook(base + ".xls"), 0);
    // Column B holds the registry and column H the first receipt's net, 30000 - 12000 = 18000,
    // stored as a number.
    EXPECT_EQ(test::cell_of(sheet, "B2")["value"].toString(), "WA 1");
    EXPECT_EQ(test::cell_of(sheet, "H2")["type"].toString(), "number");
    EXPECT_EQ(test::cell_of(sheet, "H2")["value"].toDouble(), 18000);

    // The brak directory does not exist, so writing there fails.
    const QString nowhere = ws.dir() + "/brak/raport.txt";
    ws.dialogs.file_names.push_back(nowhere);
    QTest::mouseClick(window.BBreport_generate_txt, Qt::LeftButton);
    EXPECT_EQ(ws.dialogs.errors().back(), write_error_text());
    // The failed write leaves no partial file behind.
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

TEST_F(ReportFixture, ClipboardCopy) {
    generate_month_for_client("");
    QTest::mouseClick(window.BBreport_copy, Qt::LeftButton);
    // The copied text is split at CRLF. Piece 0 is the header, and piece 1 is the first weighing
    // in tab-separated columns, starting with document and registry.
    const QStringList lines = ws.clipboard.text().split("\r\n");
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[1].startsWith("1/2024\tWA 1\t"));
    EXPECT_EQ(ws.dialogs.texts(BoxKind::Information), QStringList{"Raport skopiowano do schowka."});
}

// With decimals, long document numbers and a month of big trucks the texts
// outgrow the columns' first widths: each document, mass and money cell, the
// totals included, is shown whole; a later report of small numbers gives the
// room back.
TEST_F(ReportFixture, NumberColumnsTakeTheRoomOfTheirLongestText) {
    // With three decimals every mass and money text gets longer.
    ws.ctx.settings.Ilosc_miejsc_dziesietnych = 3;
    QStringList lines;
    // Forty receipts with document numbers WZ/50/12/1000 to WZ/50/12/1039, all in one month.
    for (int i = 0; i < 40; ++i) {
        w_record r = *parse_w_record(record_line(QStringLiteral("WZ/50/12/%1").arg(1000 + i),
                                                 "2024-03-02, 10:00:00", "K", kind_receipt));
        r.weight_in = 45123.125;
        r.weight_out = 12000.5;
        // Net is 45123.125 - 12000.5 = 33122.625.
        r.weight_net = r.weight_in - r.weight_out;
        r.weight_dirty = 1250.25;
        r.price_gross = 1234.56;
        r.total_price_gross = 41056.78;
        // The record is formatted with 3, matching the decimal setting above.
        lines << format_w_record(r, 3);
    }
    ASSERT_TRUE(write_lines_atomic(ws.ctx.data.file("202403.txt"), lines));
    generate_month_for_client("");
    // Forty weighings plus the totals row.
    ASSERT_EQ(model().rowCount(), 41);
    // Column 4 totals the in masses: 40 × 45123.125 = 1804925, shown with three decimals.
    EXPECT_EQ(cell(40, 4), "1804925.000");
    // The columns checked here are the document, mass and money columns, each sized to its longest
    // text.
    const int sized[] = {0, 4, 5, 6, 7, 11, 12};
    std::map<int, int> first_widths;
    for (int c : sized) {
        // Rows 0 and 39 are the first and last weighing and row 40 is the totals; each cell's size
        // hint must fit within its column.
        for (int row : {0, 39, 40})
            EXPECT_LE(window.LVreport->sizeHintForIndex(model().index(row, c)).width(),
                      window.LVreport->columnWidth(c))
                << "column " << c << " row " << row << ": " << cell(row, c).toStdString();
        first_widths[c] = window.LVreport->columnWidth(c);
    }

    // A report of one small record with no decimals must narrow columns 4, 7 and 12 below their
    // first widths, so the widths are worked out again on each refresh rather than only grown.
    ws.ctx.settings.Ilosc_miejsc_dziesietnych = 0;
    ASSERT_TRUE(write_lines_atomic(ws.ctx.data.file("202403.txt"),
                                   {record_line("1/2024", "2024-03-02, 10:00:00", "K", kind_receipt)}));
    QTest::mouseClick(window.BBreport_refresh, Qt::LeftButton);
    ASSERT_EQ(model().rowCount(), 2);
    for (int c : {4, 7, 12})
        EXPECT_LT(window.LVreport->columnWidth(c), first_widths[c]) << c;
}

TEST_F(ReportFixture, ReprintAndEditOfARow) {
    generate_month_for_client("");
    // With no row selected, reprint and edit each stop with their own error.
    QTest::mouseClick(window.BBprint_weight_doc, Qt::LeftButton);
    QTest::mouseClick(window.SBedit_last, Qt::LeftButton);
    EXPECT_EQ(ws.dialogs.errors(),
              QStringList(
                  {"Nie zaznaczono żadnego dokumentu wagowego.\rNajpierw zaznacz odpowiednie ważenie "
                   "(wiersz w tabeli raportu).",
                   "Nie wybrano żadnego ważenia zakończonego.\rWskaż najpierw ważenie zakończone z listy."}));
    ws.dialogs.shown.clear();

    // Row 1 is 2/2024, since all three weighings are listed.
    select(1);
    ws.dialogs.answers.push_back(Answer::No); // no A4 document
    QTest::mouseClick(window.BBprint_weight_doc, Qt::LeftButton);
    EXPECT_EQ(ws.dialogs.texts(BoxKind::YesNo),
              QStringList{"Czy wydrukować dokument ważenia na drukarce A4?"});

    // The totals row is no weighing.
    select(3);
    QTest::mouseClick(window.SBedit_last, Qt::LeftButton);
    EXPECT_EQ(ws.dialogs.errors().size(), 1);

    select(1);
    // Yes confirms the question asking whether to edit a finished weighing.
    ws.dialogs.answers.push_back(Answer::Yes);
    bool opened = false;
    // The handler records whether the weighing dialog was the one opened, then accepts it.
    ws.dialogs.modal_handlers.push_back([&](QDialog& d) {
        opened = d.objectName() == "Fwazenie";
        return true;
    });
    QTest::mouseClick(window.SBedit_last, Qt::LeftButton);
    EXPECT_TRUE(opened);
    // The edit loads the selected weighing into the weighing context: edit-finished mode, the
    // issue's out mass 25000 as the current weight, and document 2/2024.
    EXPECT_EQ(wctx.weighing_mode, mode_edit_finished);
    EXPECT_EQ(wctx.current_weight, 25000);
    EXPECT_EQ(wctx.sel_w_record.weight_doc, "2/2024");
    EXPECT_EQ(ws.dialogs.texts(BoxKind::YesNo).back(),
              "Czy napewno edtować ważenie zakończone?\rnr dok.: 2/2024\rczas: 2024-03-01, 06:00:00");
    // The selection stays on row 1 after the dialog closes.
    EXPECT_EQ(window.LVreport->selectionModel()->selectedRows().value(0).row(), 1);
}

// A weighing kept with its axles is printed again with them: the receipt's
// preview gets the loads of both steps from the axle file of its month.
TEST_F(ReportFixture, ReprintShowsTheAxlesKeptWithTheWeighing) {
    ws.ctx.settings.Drukowanie_dok_wazenia = 0;
    ws.ctx.settings.Drukowanie_dok_wazenia_norvel = 3;
    // The axle file is named after the month, like the month file. Its lines are keyed by document
    // number and entry time, which match record_line's 2024-03-01, 06:00:00.
    ws.write_data("202403_osie.txt", "1/2024\t2024-03-01, 06:00:00\t1\t8000\t2\t7000\t9100\n"
                                     "1/2024\t2024-03-01, 06:00:00\t2\t8000\t1\t3000\n");
    generate_month_for_client("");
    select(0);
    ws.dialogs.answers.push_back(Answer::Yes);
    AxleData shown;
    // The handler copies the axles from the preview and then closes it rejected; the printer still
    // holds the document afterwards.
    ws.dialogs.modal_handlers.push_back([&](QDialog& d) {
        EXPECT_EQ(d.objectName(), "Fprint_preview");
        shown = printer.preview().document().axles;
        return false;
    });
    QTest::mouseClick(window.BBprint_weight_doc, Qt::LeftButton);
    EXPECT_EQ(printer.preview().document().rec.weight_doc, "1/2024");
    // The first line gives the first step a limit of 8000 and loads 7000 and 9100. The second
    // line's single load of 3000 becomes the final masses.
    EXPECT_EQ(shown.limit_first, 8000);
    EXPECT_EQ(shown.first, (QList<double>{7000, 9100}));
    EXPECT_EQ(shown.final_masses, QList<double>{3000});
}

} // namespace
} // namespace tx
