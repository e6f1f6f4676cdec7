// The page "Raport wg. szablonu" and the template editor driven as the
// operator uses them, offscreen; the reports read back by openpyxl.

#include "catalog/client_store.h"
#include "catalog/material_store.h"
#include "core/data_file.h"
#include "report/calendar_window.h"
#include "report/spreadsheet_engine.h"
#include "report/template_editor.h"
#include "report/template_page.h"
#include "report/workbook_probe.h"
#include "support/workspace.h"
#include "weighing/w_record.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

// Google Test uses these overloads to print a QString as quoted UTF-8 text in a failed
// expectation, so Polish messages show readably rather than as raw bytes.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
// Each string of a list goes on its own line, so a mismatch in the long lists of dialog messages
// shows which message differs.
static void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{';
    for (const QString& s : l)
        *os << "\n  \"" << s.toStdString() << '"';
    *os << '}';
}

namespace tx {
namespace {

using test::BoxKind;
using test::cell_of;
using test::read_workbook;
using test::sheet_names;
using test::sheet_of;
using test::Workspace;

// The line is made by the program's own catalogue formatter, so the fixture's client file has the
// layout the editor reads; passing an empty short name makes a client without a code.
QString client_line(const char* name, const char* short_name) {
    client_record c;
    c.name = QString::fromUtf8(name);
    c.short_name = QString::fromUtf8(short_name);
    return format_client_record(c);
}
// Materials go through the program's formatter the same way; an empty code gives the material the
// editor must refuse.
QString material_line(const char* name, const char* code) {
    m_record m;
    m.name = QString::fromUtf8(name);
    m.code = QString::fromUtf8(code);
    return format_m_record(m, 0);
}
// Every weighing is a receipt with the same document number and, unless given, registry "WA 1";
// prices and the dirty weight are set to -1, and only time, client, material, net weight and
// registry vary between tests.
QString weighing(const char* time_out, const char* client, const char* material, double net,
                 const char* registry = "WA 1") {
    w_record r;
    r.weight_doc = QStringLiteral("1/2024");
    r.registry = QString::fromUtf8(registry);
    // The parser's result is dereferenced directly, so the text must have the form "2024-03-02,
    // 10:00:00"; the same time then serves as the exit time.
    r.time_in = *parse_record_time(QString::fromUtf8(time_out));
    r.time_out = r.time_in;
    r.kind = kind_receipt;
    r.weight_net = net;
    r.client_shortname = QString::fromUtf8(client);
    r.material_code = QString::fromUtf8(material);
    r.price_gross = r.price_net = r.weight_dirty = -1;
    return format_w_record(r, 0);
}

// Template Balast in the file's tab-separated form: the @szablon line holds name, description,
// first and second header, and each material and client line repeats the template name before its
// code and caption. Lines end in a bare newline here, while the page writes them back with CRLF.
const char* const balast =
    "@szablon\tBalast\tKruszywa\tŻwirownia Sp. z o.o.\tDostawy\n"
    "@materiał\tBalast\t10\tPiasek\t\n@materiał\tBalast\t11\tŻwir\t\n"
    "@kontrahent\tBalast\tKOP\tKopalnia Piasku\t\n@kontrahent\tBalast\tZWIR\tŻwirownia\t\n";

// Members are built in declaration order, so the workspace and calendar exist before the page
// takes them; the calendar fixes today at 2024-03-05, and `editor` refers to the editor owned by
// the page, valid while the page lives.
struct TemplatePageFixture : ::testing::Test {
    Workspace ws;
    report::SpreadsheetEngine engine;
    TFcalendar calendar{QDate(2024, 3, 5)};
    // The page asks for its report directory through this lambda, which points under the workspace
    // directory.
    TemplateReportPage page{ws.ctx, calendar, [this] { return ws.dir() + "/raporty"; }};
    TFreport2_layout& editor = *page.Freport2_layout;

    // Wersja_excel 1 makes the page propose .xlsx files; the legacy test sets 0 for .xls. Clients
    // and materials are written out of order and each list has one entry without a code, which the
    // editor tests rely on for sorting and for the refusal errors.
    TemplatePageFixture() {
        ws.ctx.spreadsheets = &engine;
        ws.ctx.settings.Wersja_excel = 1;
        EXPECT_TRUE(write_lines_atomic(ws.ctx.data.klient,
                                       {client_line("Żwirownia", "ZWIR"), client_line("Bez skrótu", ""),
                                        client_line("Kopalnia Piasku", "KOP"), client_line("Kopiec", "KPC"),
                                        client_line("Agro", "AGR")}));
        EXPECT_TRUE(write_lines_atomic(
            ws.ctx.data.material,
            {material_line("Żwir", "11"), material_line("Piasek", "10"), material_line("Bez kodu", "")}));
    }
    // The page must be visible and the active window for key clicks and focus checks to reach its
    // widgets.
    void show_page() {
        page.resize(1000, 600);
        page.show();
        QApplication::setActiveWindow(&page);
    }
    // Ticks row `row` of a list with the space key, as the operator does.
    static void tick(QTreeView* view, int row) {
        // Focus and the current index come first so that the Space key toggles that row's check
        // state; a second tick unticks it again.
        view->setFocus();
        view->setCurrentIndex(view->model()->index(row, 0));
        QTest::keyClick(view, Qt::Key_Space);
    }
    // Column 0 holds the short name or code, the text the tests search by; -1 means no row has
    // that caption.
    static int row_of(QTreeView* view, const QString& caption) {
        for (int r = 0; r < view->model()->rowCount(); ++r)
            if (view->model()->index(r, 0).data().toString() == caption)
                return r;
        return -1;
    }
    static bool ticked(QTreeView* view, const QString& caption) {
        // A caption not listed gives an invalid index, whose data converts to 0, so it reads as
        // not ticked.
        return view->model()->index(row_of(view, caption), 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }
    QString selected_template() const {
        const auto s = page.LVreport2_layout->selectedItems();
        // Only the first selected item counts, and an empty string stands for no selection.
        return s.isEmpty() ? QString() : s.first()->text(0);
    }
};

// The empty template file leaves the list empty, so Edit has nothing to open and reports the
// missing choice; Add then opens the editor, which the queued handler fills in with one mistake
// after another, each OK producing the next check's error until the template is valid.
TEST_F(TemplatePageFixture, NewTemplateThroughTheEditorChecksInOrderAndKeepsTheChoiceAcrossSearches) {
    ws.write_data("szablon.txt", "");
    show_page();
    EXPECT_EQ(page.Lday_from2->text(), "2024-03-05");
    EXPECT_EQ(page.LVreport2_layout->topLevelItemCount(), 0);
    QTest::mouseClick(page.BBedit, Qt::LeftButton);
    EXPECT_EQ(ws.dialogs.errors(), QStringList{"Nie wskazano szablonu!"});

    bool accepted_early = false;
    // The handler receives the editor's dialog when the page opens it modally and returns whether
    // the dialog ended accepted.
    ws.dialogs.modal_handlers.push_back([&](QDialog& d) {
        d.show();
        QApplication::setActiveWindow(&d);
        EXPECT_FALSE(editor.Ename->isReadOnly());
        EXPECT_EQ(QApplication::focusWidget(), editor.Ename);
        // Clients sorted by name, materials by code.
        EXPECT_EQ(editor.LVclient->model()->index(0, 1).data().toString(), "Agro");
        // Sorting by code puts the material without a code before "10".
        EXPECT_EQ(editor.LVmaterial->model()->index(0, 0).data().toString(), "");
        EXPECT_EQ(editor.LVmaterial->model()->index(1, 0).data().toString(), "10");

        // The first OK comes with an empty name, the second with "Balast?", whose question mark is
        // a special character.
        QTest::mouseClick(editor.BBok, Qt::LeftButton);
        QTest::keyClicks(editor.Ename, "Balast?");
        QTest::mouseClick(editor.BBok, Qt::LeftButton);
        // Backspace removes the question mark, leaving "Balast 2" once the suffix is typed.
        QTest::keyClick(editor.Ename, Qt::Key_Backspace);
        QTest::keyClicks(editor.Ename, " 2");
        QTest::keyClick(editor.Ename, Qt::Key_Return); // Enter moves on
        EXPECT_EQ(QApplication::focusWidget(), editor.Edesc);
        QTest::keyClicks(editor.Edesc, "Opis");
        QTest::keyClicks(editor.Eheader1, "Naglowek 1");
        // No client is ticked yet, so this OK gives the missing-client error.
        QTest::mouseClick(editor.BBok, Qt::LeftButton);

        // A search of three characters narrows the list; what is ticked there stays chosen.
        QTest::keyClicks(editor.Esearch_cli, "ko");
        EXPECT_FALSE(editor.Lsearch_cli_enable->isVisibleTo(&d));
        // Two characters do not filter: all five clients stay listed.
        EXPECT_EQ(editor.LVclient->model()->rowCount(), 5);
        QTest::keyClicks(editor.Esearch_cli, "pa");
        // Typed lower-case letters read back in upper case.
        EXPECT_EQ(editor.Esearch_cli->text(), "KOPA");
        EXPECT_TRUE(editor.Lsearch_cli_enable->isVisibleTo(&d));
        EXPECT_EQ(editor.LVclient->model()->rowCount(), 1);
        tick(editor.LVclient, 0);
        EXPECT_EQ(editor.Lcount_lvclient->text(), "1");
        // "KOP" still has three characters, so the filter stays on; the next Backspace leaves "KO"
        // and turns it off.
        QTest::keyClick(editor.Esearch_cli, Qt::Key_Backspace);
        EXPECT_TRUE(editor.Lsearch_cli_enable->isVisibleTo(&d));
        QTest::keyClick(editor.Esearch_cli, Qt::Key_Backspace);
        EXPECT_FALSE(editor.Lsearch_cli_enable->isVisibleTo(&d));
        EXPECT_EQ(editor.LVclient->model()->rowCount(), 5);
        EXPECT_TRUE(ticked(editor.LVclient, "KOP"));

        QTest::mouseClick(editor.BBok, Qt::LeftButton); // no material yet
        // A material without a code is ticked so that the material check has something to refuse
        // later.
        tick(editor.LVmaterial, row_of(editor.LVmaterial, ""));
        tick(editor.LVclient, row_of(editor.LVclient, ""));
        tick(editor.LVclient, row_of(editor.LVclient, "AGR"));
        tick(editor.LVclient, row_of(editor.LVclient, "AGR")); // ticked and unticked again
        QTest::mouseClick(editor.BBok, Qt::LeftButton);        // the client without a short name first
        // The failed check also moves the current row onto the offending client.
        EXPECT_EQ(editor.LVclient->currentIndex().row(), row_of(editor.LVclient, ""));
        tick(editor.LVclient, row_of(editor.LVclient, ""));
        QTest::mouseClick(editor.BBok, Qt::LeftButton); // then the material without a code
        tick(editor.LVmaterial, row_of(editor.LVmaterial, ""));
        tick(editor.LVmaterial, row_of(editor.LVmaterial, "11"));
        tick(editor.LVmaterial, row_of(editor.LVmaterial, "10"));
        // Counts the ticked materials 10 and 11, the code-less one having been unticked.
        EXPECT_EQ(editor.Lcount_lvmaterial->text(), "2");
        // Read before the final OK, this shows that none of the refused OKs closed the dialog.
        accepted_early = d.result() == QDialog::Accepted;
        QTest::mouseClick(editor.BBok, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    });
    QTest::mouseClick(page.BBdodaj, Qt::LeftButton);
    EXPECT_FALSE(accepted_early);
    EXPECT_EQ(
        ws.dialogs.errors(),
        (QStringList{"Nie wskazano szablonu!", "Błąd! Nazwa szablonu nie może być pusta.",
                     "Błąd! Nazwa szablonu nie może zawiera znaków specjalnych.",
                     "Błąd! Szablon nie zawiera żadnego kontrahenta.",
                     "Błąd! Szablon nie zawiera żadnego materiału.",
                     "Błąd! Nie można zaznaczyć kontrahenta nie posiadającego skrótu.\rOdznacz kontrahenta i "
                     "wprowadź mu kod w bazie kontrahentów.",
                     "Błąd! Nie można zaznaczyć materiału nie posiadającego kodu.\rOdznacz materiał i "
                     "wprowadź mu kod w bazie materiałów."}));
    // The new template is stored with CRLF endings, materials in code order (10 before 11, though
    // 11 was ticked first), and the unused second header as an empty field before the trailing
    // tab.
    EXPECT_EQ(ws.read_data("szablon.txt"), "@szablon\tBalast 2\tOpis\tNaglowek 1\t\r\n"
                                           "@materiał\tBalast 2\t10\tPiasek\t\r\n"
                                           "@materiał\tBalast 2\t11\tŻwir\t\r\n"
                                           "@kontrahent\tBalast 2\tKOP\tKopalnia Piasku\t\r\n");
    // After saving, the page selects the template just written.
    EXPECT_EQ(selected_template(), "Balast 2");
}

// Balast's client ZWIR is swapped for USUN, a short name the client catalogue lacks, and a second
// template Aaa follows it; editing Balast must drop USUN, and saving rewrites Balast after Aaa.
TEST_F(TemplatePageFixture, EditingDropsARemovedClientAndMovesTheTemplateToTheEndDeletingAsks) {
    ws.write_data("szablon.txt", QString::fromUtf8(balast).replace("ZWIR\tŻwirownia", "USUN\tUsunięty") +
                                     "@szablon\tAaa\tDrugi\t\t\n@kontrahent\tAaa\tKOP\tKopalnia Piasku\t\n");
    show_page();
    ASSERT_EQ(page.LVreport2_layout->topLevelItemCount(), 2);
    EXPECT_EQ(selected_template(), "Aaa"); // sorted, the first selected
    // Selects Balast, the second row after sorting.
    page.LVreport2_layout->setCurrentItem(page.LVreport2_layout->topLevelItem(1));

    ws.dialogs.modal_handlers.push_back([&](QDialog& d) {
        d.show();
        // An existing template's name cannot be changed in the editor.
        EXPECT_TRUE(editor.Ename->isReadOnly());
        EXPECT_EQ(editor.Ename->text(), "Balast");
        EXPECT_EQ(editor.Eheader1->text(), "Żwirownia Sp. z o.o.");
        // Only KOP counts as chosen: USUN is not in the catalogue, so it is not ticked.
        EXPECT_EQ(editor.Lcount_lvclient->text(), "1");
        EXPECT_EQ(editor.Lcount_lvmaterial->text(), "2");
        EXPECT_TRUE(ticked(editor.LVclient, "KOP"));
        QTest::keyClicks(editor.Eheader2, " nowe");
        QTest::mouseClick(editor.BBok, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    });
    // A double click edits, as the button does.
    const QRect r = page.LVreport2_layout->visualItemRect(page.LVreport2_layout->topLevelItem(1));
    // The first click selects the row; the double click on the same spot opens the editor.
    QTest::mouseClick(page.LVreport2_layout->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(page.LVreport2_layout->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_TRUE(ws.dialogs.errors().isEmpty()) << ws.dialogs.errors().join('|').toStdString();
    // The saved Balast now follows Aaa with its second header extended, and the USUN line is gone.
    EXPECT_EQ(ws.read_data("szablon.txt"),
              "@szablon\tAaa\tDrugi\t\t\r\n@kontrahent\tAaa\tKOP\tKopalnia Piasku\t\r\n"
              "@szablon\tBalast\tKruszywa\tŻwirownia Sp. z o.o.\tDostawy nowe\r\n"
              "@materiał\tBalast\t10\tPiasek\t\r\n@materiał\tBalast\t11\tŻwir\t\r\n"
              "@kontrahent\tBalast\tKOP\tKopalnia Piasku\t\r\n");
    EXPECT_EQ(selected_template(), "Balast");

    QTest::mouseClick(page.BBusun, Qt::LeftButton); // No keeps it
    // The second press gets a queued Yes and deletes Balast.
    ws.dialogs.answers.push_back(Answer::Yes);
    QTest::mouseClick(page.BBusun, Qt::LeftButton);
    // Both presses asked the same question, naming the selected template.
    EXPECT_EQ(ws.dialogs.texts(BoxKind::YesNo),
              QStringList(2, "Czy napewno usunąć szablon raportu: Balast ?"));
    EXPECT_EQ(ws.read_data("szablon.txt"),
              "@szablon\tAaa\tDrugi\t\t\r\n@kontrahent\tAaa\tKOP\tKopalnia Piasku\t\r\n");
    // With Balast gone, the remaining template is selected.
    EXPECT_EQ(selected_template(), "Aaa");
}

// With no szablon.txt the page warns when shown; the editor can still be filled in validly, but
// saving reports the missing file and does not create it.
TEST_F(TemplatePageFixture, MissingTemplateFileWarnsAndSavingIntoItFails) {
    show_page();
    EXPECT_EQ(ws.dialogs.texts(BoxKind::Warning), QStringList{"Nie znaleziono pliku z szablonami!"});
    ws.dialogs.modal_handlers.push_back([&](QDialog& d) {
        d.show();
        QTest::keyClicks(editor.Ename, "Nowy");
        tick(editor.LVclient, row_of(editor.LVclient, "KOP"));
        tick(editor.LVmaterial, row_of(editor.LVmaterial, "10"));
        QTest::mouseClick(editor.BBok, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    });
    QTest::mouseClick(page.BBdodaj, Qt::LeftButton);
    EXPECT_EQ(ws.dialogs.errors(),
              QStringList{"Plik z szablonami nie istnieje !?!?!? Błąd systemu lub uszkodzony dysk?!?!?"});
    EXPECT_FALSE(QFileInfo::exists(ws.ctx.data.szablon));
}

// Every report test starts with Balast as the only template, written before the page is shown so
// that it is listed and selected.
struct ReportFiles : TemplatePageFixture {
    ReportFiles() {
        ws.write_data("szablon.txt", QString::fromUtf8(balast));
        show_page();
    }
    // Picks a date in the calendar window for one of the two date fields.
    void pick(QToolButton* button, QDate date) {
        // The handler stands in for the calendar window: it sets the date in the shared calendar
        // and returns true, as if the operator confirmed the pick.
        ws.dialogs.modal_handlers.push_back([this, date](QDialog&) {
            calendar.MC->setSelectedDate(date);
            return true;
        });
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The file chosen in the save dialog; the workbook read back from `written`
    // (the chosen name when empty).
    QJsonObject generate(const QString& file, QString written = {}) {
        // The queued name answers the save dialog that the generate button opens.
        ws.dialogs.file_names.push_back(file);
        QTest::mouseClick(page.BBreport2_generate_xls, Qt::LeftButton);
        if (written.isEmpty())
            written = file;
        // A report that was not written reads back as an empty object, so tests can call this even
        // where generation is refused.
        return QFileInfo::exists(written) ? read_workbook(written) : QJsonObject();
    }
    QString month_file_name_for_test(QDate d) const {
        // Weighings live in one file per month, named like 202403.txt for March 2024.
        return ws.ctx.data.file(d.toString("yyyyMM") + ".txt");
    }
    QJsonValue value(const QJsonObject& sheet, const char* cell) { return cell_of(sheet, cell)["value"]; }
};

// Of five weighings, the one with material 12 is not in the template, so four are counted; the
// month button sets the period from 2024-03-01 to today, 2024-03-05.
TEST_F(ReportFiles, SummaryHasDailySumsPerKeyAndTheTotalRow) {
    ASSERT_TRUE(write_lines_atomic(ws.ctx.data.file("202403.txt"),
                                   {weighing("2024-03-02, 10:00:00", "KOP", "10", 1000),
                                    weighing("2024-03-04, 09:00:00", "ZWIR", "10", 7000),
                                    weighing("2024-03-02, 12:00:00", "KOP", "10", 250),
                                    weighing("2024-03-04, 08:00:00", "KOP", "10", 3000),
                                    weighing("2024-03-04, 08:00:00", "KOP", "12", 9999)}));
    QTest::mouseClick(page.BBmiesiac2, Qt::LeftButton);
    const QString file = ws.dir() + "/zbiorczy";
    const QJsonObject book = generate(file, file + ".xlsx"); // the extension added
    // The proposed name joins the prefix zbio, the template name and both dates.
    EXPECT_EQ(ws.dialogs.texts(BoxKind::SaveFile), QStringList{"zbio_Balast_2024-03-01__2024-03-05.xlsx"});
    EXPECT_EQ(ws.dialogs.texts(BoxKind::Information),
              QStringList{"Raport zbiorczy został zapisany.\rIlość ważeń: 4"});
    EXPECT_EQ(sheet_names(book), QStringList{"Raport_zbiorczy"});
    const QJsonObject s = sheet_of(book, 0);
    // Rows 1 to 3 hold the template's first and second header and the period.
    EXPECT_EQ(value(s, "B1"), "Żwirownia Sp. z o.o.");
    EXPECT_EQ(value(s, "B2"), "Dostawy");
    EXPECT_EQ(value(s, "B3"), "Raport za okres: 2024-03-01 - 2024-03-05");
    // Two keys on one vehicle: the registry is shown in the first column only.
    const std::pair<const char*, QJsonValue> cells[] = {
        {"A5", "Klient:"},     {"A6", "Nr. rej.:"}, {"A7", "Materiał:"}, {"A8", "Data"}, {"B5", "KOP"},
        {"B6", "WA 1"},        {"B7", "10"},        {"C5", "ZWIR"},      {"C7", "10"},   {"A9", "2024-03-02"},
        {"A10", "2024-03-04"}, {"A11", "Razem:"},   {"B9", 1250},        {"B10", 3000},  {"B11", 4250},
        {"C10", 7000},         {"C11", 7000}};
    // The 2024-03-02 row sums KOP's 1000 and 250 to 1250; days with no weighing get no row, so
    // 2024-03-04 follows directly and the total comes in row 11.
    for (const auto& [name, expected] : cells)
        EXPECT_EQ(value(s, name), expected) << name;
    EXPECT_FALSE(s["cells"].toObject().contains("C6"));
    // ZWIR weighed nothing on 2024-03-02, so its cell there stays empty rather than holding zero.
    EXPECT_FALSE(s["cells"].toObject().contains("C9"));
    EXPECT_EQ(cell_of(s, "B9")["format"], "#,##0.00");
    EXPECT_EQ(cell_of(s, "C11")["format"], "#,##0.00");
    EXPECT_TRUE(cell_of(s, "A11")["bold"].toBool());
    EXPECT_TRUE(cell_of(s, "B5")["bold"].toBool());
    EXPECT_FALSE(cell_of(s, "A10")["bold"].toBool());
    EXPECT_NEAR(s["widths"].toObject()["A"].toDouble(), 10.71, 0.01);
}

// Twenty-one weighings on 2024-03-03 with nets 100 to 120, two on 2024-03-01 under different
// materials, and one on 2024-03-05 by another vehicle: 24 in all, with one sheet per day that has
// weighings.
TEST_F(ReportFiles, DetailedHasASheetPerDayAndLongDaysPushTheTotalDown) {
    QStringList lines;
    for (int i = 0; i < 21; ++i)
        lines << weighing(qPrintable(QString("2024-03-03, 10:%1:00").arg(i, 2, 10, QChar('0'))), "KOP", "10",
                          100 + i);
    lines << weighing("2024-03-01, 10:00:00", "KOP", "10", 5)
          << weighing("2024-03-01, 11:00:00", "KOP", "11", 6)
          << weighing("2024-03-05, 10:00:00", "ZWIR", "11", 7, "WB 2");
    ASSERT_TRUE(write_lines_atomic(ws.ctx.data.file("202403.txt"), lines));
    QTest::mouseClick(page.BBmiesiac2, Qt::LeftButton);
    page.detailed_kind->click();
    const QJsonObject book = generate(ws.dir() + "/szcz.xlsx");
    EXPECT_EQ(ws.dialogs.texts(BoxKind::SaveFile), QStringList{"szcz_Balast_2024-03-01__2024-03-05.xlsx"});
    EXPECT_FALSE(ws.dialogs.shown.front().dialog_asks_overwrite); // the page asks its own question
    EXPECT_EQ(ws.dialogs.texts(BoxKind::Information),
              QStringList{"Raport szczegółowy został zapisany.\rIlość ważeń: 24"});
    // Days without weighings, 2024-03-02 and 2024-03-04, get no sheet.
    EXPECT_EQ(sheet_names(book), (QStringList{"2024-03-01", "2024-03-03", "2024-03-05"}));

    const QJsonObject first = sheet_of(book, 0);
    // A day sheet numbers rows 9 to 28 as 1 to 20 even when only two weighings fill them, so the
    // total sits in row 29; material 11 gets its own column C.
    const std::pair<const char*, QJsonValue> cells[] = {{"B3", "Raport za dzień: 2024-03-01"},
                                                        {"A8", "Lp."},
                                                        {"A9", "1"},
                                                        {"A28", "20"},
                                                        {"A29", "Razem:"},
                                                        {"B5", "KOP"},
                                                        {"B6", "WA 1"},
                                                        {"B7", "10"},
                                                        {"C7", "11"},
                                                        {"B9", 5},
                                                        {"B29", 5},
                                                        {"C29", 6}};
    for (const auto& [name, expected] : cells)
        EXPECT_EQ(value(first, name), expected) << name;
    EXPECT_TRUE(cell_of(first, "A29")["bold"].toBool());
    EXPECT_EQ(cell_of(first, "B9")["format"], "#,##0.00");

    // 21 weighings of one key: all listed, the total one row lower.
    const QJsonObject busy = sheet_of(book, 1);
    // Row 29 holds the 21st weighing, 100 + 20.
    EXPECT_EQ(value(busy, "B29"), 120);
    EXPECT_EQ(value(busy, "A29"), "21");
    EXPECT_EQ(value(busy, "A30"), "Razem:");
    // The sum of 100 through 120 is 21 × 100 plus 0 + 1 + … + 20 = 210, giving 2310.
    EXPECT_EQ(value(busy, "B30"), 21 * 100 + 210);
    EXPECT_TRUE(cell_of(busy, "B30")["bold"].toBool());
}

// One weighing a day from 2024-01-01 to 2024-03-03, spread over three month files, with net equal
// to the day of the month; 2024 being a leap year, this is 31 + 29 + 3 = 63 days, which the period
// check still accepts.
TEST_F(ReportFiles, A63rdDayGetsNoSheetAndTheOperatorIsTold) {
    const QDate first(2024, 1, 1), last(2024, 3, 3); // 62 days apart: 63 days
    for (QDate d = first; d <= last; d = d.addDays(1))
        ASSERT_TRUE(
            append_line(month_file_name_for_test(d),
                        weighing(qPrintable(d.toString("yyyy-MM-dd, 10:00:00")), "KOP", "10", d.day())));
    pick(page.SBcalendar_from2, first);
    pick(page.SBcalendar_to2, last);
    page.detailed_kind->click();
    const QJsonObject book = generate(ws.dir() + "/dni.xlsx");
    const QStringList names = sheet_names(book);
    // Only 62 sheets are made and 2024-03-03 is left out, though all 63 weighings are counted and
    // a second message reports one skipped day.
    ASSERT_EQ(names.size(), 62);
    EXPECT_EQ(names.first(), "2024-01-01");
    EXPECT_EQ(names.last(), "2024-03-02");
    EXPECT_EQ(ws.dialogs.texts(BoxKind::Information),
              (QStringList{
                  "Raport szczegółowy został zapisany.\rIlość ważeń: 63",
                  "Uwaga! Raport nie obejmuje wszystkich ważeń.\rPominięto dni ponad limit 62 arkuszy: 1."}));
}

// Three refusals in order: a period of 63 days, a start after the end, and a period with no
// matching weighing; none of them writes the file.
TEST_F(ReportFiles, PeriodTemplateAndEmptyResultErrorsWriteNothing) {
    pick(page.SBcalendar_from2, QDate(2024, 1, 1));
    pick(page.SBcalendar_to2, QDate(2024, 3, 4));
    EXPECT_EQ(page.Lday_from2->text(), "2024-01-01");
    // From 2024-01-01 to 2024-03-04 is 63 days apart, one over the limit.
    generate(ws.dir() + "/a.xlsx");
    // The start now follows the end date 2024-03-04.
    pick(page.SBcalendar_from2, QDate(2024, 3, 6));
    generate(ws.dir() + "/a.xlsx");
    // The today button sets both dates to 2024-03-05, and no month file exists.
    QTest::mouseClick(page.BBdzis2, Qt::LeftButton);
    generate(ws.dir() + "/a.xlsx"); // nothing weighed today
    EXPECT_EQ(ws.dialogs.errors(),
              (QStringList{"Raport może być wygenerowany za okres maksymalnie za 62 dni.",
                           "Data początkowa musi być wcześniejsza od końcowej!"}));
    EXPECT_EQ(ws.dialogs.texts(BoxKind::Information), QStringList{"Brak ważeń spełniających kryteria."});
    EXPECT_FALSE(QFileInfo::exists(ws.dir() + "/a.xlsx"));

    // With no template selected, generating stops at the template check.
    page.LVreport2_layout->clearSelection();
    generate(ws.dir() + "/a.xlsx");
    EXPECT_EQ(ws.dialogs.errors().back(), "Nie wskazano szablonu!");
}

// With Wersja_excel 0 the page proposes .xls, and an existing target file is replaced only after a
// Yes.
TEST_F(ReportFiles, LegacyFileTypeAndAnExistingFileKeptOnNo) {
    ASSERT_TRUE(write_lines_atomic(ws.ctx.data.file("202403.txt"),
                                   {weighing("2024-03-05, 10:00:00", "KOP", "10", 1500)}));
    ws.ctx.settings.Wersja_excel = 0;
    const QString file = ws.dir() + "/zb.xls";
    ASSERT_TRUE(write_lines_atomic(file, {"stary"}));
    ws.dialogs.file_names.push_back(file);
    QTest::mouseClick(page.BBreport2_generate_xls, Qt::LeftButton); // No: the old file stays
    // write_lines_atomic wrote the line with CRLF, and the refused report left it unchanged.
    EXPECT_EQ(ws.read_bytes(file), "stary\r\n");
    ws.dialogs.answers.push_back(Answer::Yes);
    // The same name again, now with a queued Yes, overwrites the old file.
    const QJsonObject s = sheet_of(generate(file), 0);
    EXPECT_EQ(ws.dialogs.errors(), QStringList());
    EXPECT_EQ(ws.dialogs.texts(BoxKind::SaveFile).back(), "zbio_Balast_2024-03-05__2024-03-05.xls");
    EXPECT_EQ(s["name"], "Raport_zbiorczy");
    // One day gives one data row, 9, so the total lands in row 10.
    EXPECT_EQ(value(s, "B10"), 1500);
    EXPECT_EQ(value(s, "A10"), "Razem:");
}

} // namespace
} // namespace tx
