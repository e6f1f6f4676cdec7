// The report window's waste card pages driven as the operator uses them,
// offscreen. With TARVOMEX_SHOTS set to a folder, both pages are saved there
// as PNGs at 1024 x 768 for a look by eye.

#include "catalog/material_store.h"
#include "core/data_file.h"
#include "print/weighing_printing.h"
#include "report/report_window.h"
#include "report/spreadsheet_engine.h"
#include "report/waste_record_page.h"
#include "report/waste_transfer_page.h"
#include "report/workbook_probe.h"
#include "support/workspace.h"
#include "weighing/weighing_context.h"
#include "weighing/weighing_dialog.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

// Readable failures for Qt strings.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
// Prints one string per line, so differing lists are readable in failures.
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

// Only the code and name are set. The pages need nothing else from a material.
QString material_line(const QString& code, const QString& name) {
    m_record m;
    m.code = code;
    m.name = name;
    return format_m_record(m, 0);
}

// Every weighing is dated 2 March 2024 at 10:00, so all fall in the month the pages open on.
QString weighing_line(const QString& registry, const QString& client_code, const QString& client_name,
                      const QString& material, int kind, double net) {
    w_record r;
    r.weight_doc = QStringLiteral("1/2024");
    r.registry = registry;
    r.time_in = r.time_out = *parse_record_time(QStringLiteral("2024-03-02, 10:00:00"));
    r.kind = kind;
    r.weight_in = 30000;
    r.weight_out = 30000 - net;
    r.weight_net = net;
    r.client_code = client_code;
    r.client_name = client_name;
    r.material_code = material;
    r.material_name = QStringLiteral("Gruz ") + material;
    r.price_net = r.price_gross = r.weight_dirty = -1;
    return format_w_record(r, 0);
}

// Typing with Polish letters, which QTest::keyClicks cannot send.
void type(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

// The pages share one folder. It holds three materials, one without a code, and March weighings:
// K002 receives 12000 kg, K001 issues 3000 and 1000 kg, and K003 has a single weighing.
struct WastePages : ::testing::Test {
    Workspace ws;
    report::SpreadsheetEngine engine;
    WeighingContext wctx;
    TFwazenie weighing{ws.ctx, wctx};
    WeighingPrinter printer{ws.ctx};
    std::unique_ptr<TFreport> window;
    QString out;

    WastePages() {
        // The window reaches the engine through the context. The engine is declared before the
        // window, so it is destroyed after it.
        ws.ctx.spreadsheets = &engine;
        ws.ctx.settings.Wersja_excel = 1;
        // Masses are stored in kg, so cards divide by 1000.
        ws.ctx.settings.Masa_w_Mg = false;
        ws.ctx.operator_name = QStringLiteral("Jan Kowalski");
        for (const char* form : {"WZOR_karty_ewidencji_odpadu.xlsx", "WZOR_karty_przekazania_odpadu.xlsx"})
            QFile::copy(QStringLiteral(TARVOMEX_SOURCE_DIR "/data/dane/") + form,
                        ws.ctx.data.file(QString::fromLatin1(form)));
        EXPECT_TRUE(write_lines_atomic(ws.ctx.data.material,
                                       {material_line("20", "żwir"), material_line("10/2", "Gruz 10/2"),
                                        material_line("", "Bez kodu")}));
        EXPECT_TRUE(
            write_lines_atomic(ws.ctx.data.file("202403.txt"),
                               {weighing_line("WA 1", "K002", "Żwirownia", "10/2", kind_receipt, 12000),
                                weighing_line("WA 2", "K001", "Baza", "10/2", kind_issue, 3000),
                                weighing_line("WA 3", "K001", "Baza", "10/2", kind_issue, 1000),
                                weighing_line("WA 3", "K003", "Cegielnia", "20", kind_single, 1000)}));
        out = ws.dir() + QStringLiteral("/karty");
        QDir().mkpath(out);
        // The window is built only after the data is written, so its pages load this folder when
        // first shown.
        window = std::make_unique<TFreport>(ws.ctx, wctx, weighing, printer);
        window->show();
    }
    WasteRecordPage& record() { return *window->TSreport3; }
    WasteTransferPage& transfer() { return *window->TSreport4; }
    static QStringList column(QTreeView* view, int c) {
        QStringList texts;
        for (int i = 0; i < view->model()->rowCount(); ++i)
            texts << view->model()->index(i, c).data().toString();
        return texts;
    }
    // A row is ticked when its first column reports Qt::Checked.
    static bool ticked(QTreeView* view, int row) {
        return view->model()->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }
    // The space key on a row, as the operator ticks it.
    static void tick_with_space(QTreeView* view, int row) {
        // Focus and a current row are needed first, otherwise the space key reaches no row.
        view->setFocus();
        view->setCurrentIndex(view->model()->index(row, 0));
        QTest::keyClick(view, Qt::Key_Space);
    }
};

TEST_F(WastePages, RecordCardsFromTheTickedMaterials) {
    window->PCreport_type->setCurrentWidget(&record());
    EXPECT_EQ(window->PCreport_type->tabText(window->PCreport_type->indexOf(&record())),
              "Karty ewidencji odpadu");
    EXPECT_EQ(record().SEreport3_year->value(), 2024);
    QTreeView* list = record().LVreport3_material;
    // Codes follow material names: "Bez kodu", "Gruz 10/2", "żwir".
    EXPECT_EQ(column(list, 0), (QStringList{"", "10/2", "20"})); // by name, any case
    EXPECT_EQ(list->currentIndex().row(), 0);

    // Ticking all includes the material without a code, so generation is refused before any folder
    // is asked for.
    QTest::mouseClick(record().SBreport3_check_all_material, Qt::LeftButton);
    EXPECT_EQ(record().Lcount_lvreport3_material->text(), "3");
    QTest::mouseClick(record().BBreport3_generate_xls, Qt::LeftButton);
    EXPECT_EQ(ws.dialogs.errors(), QStringList{"Błąd! Nie można zaznaczyć materiału nie posiadającego kodu.\r"
                                               "Odznacz materiał lub wprowadź mu kod w bazie materiałów."});
    // A second click on the same button unticks every row.
    QTest::mouseClick(record().SBreport3_check_all_material, Qt::LeftButton);
    EXPECT_EQ(record().Lcount_lvreport3_material->text(), "0");
    ws.dialogs.shown.clear();
    QTest::mouseClick(record().BBreport3_generate_xls, Qt::LeftButton);
    EXPECT_EQ(ws.dialogs.errors(), QStringList{"Błąd! Nie zaznaczono żadnego materiału."});

    tick_with_space(list, 1);
    EXPECT_TRUE(ticked(list, 1));
    EXPECT_EQ(record().Lcount_lvreport3_material->text(), "1");
    ws.dialogs.shown.clear();
    // The queued folder answers the "Wskaż katalog docelowy:" dialog.
    ws.dialogs.file_names.push_back(out);
    QTest::mouseClick(record().BBreport3_generate_xls, Qt::LeftButton);
    EXPECT_EQ(ws.dialogs.shown.front().caption, "Wskaż katalog docelowy:");
    EXPECT_EQ(ws.dialogs.last_text(), "Karty ewidencji odpadu zostały zapisane.");
    EXPECT_FALSE(record().PBreport3->isVisible());
    const QJsonObject sheet = test::sheet_of(test::read_workbook(out + "/KEO_2024_10@2.xlsx"), 0);
    EXPECT_EQ(test::cell_of(sheet, "H24")["value"].toDouble(), 12);
    // K001's two issues in March, 3000+1000 kg, give 4 t in P24.
    EXPECT_EQ(test::cell_of(sheet, "P24")["value"].toDouble(), 4);
    EXPECT_EQ(test::cell_of(sheet, "T24")["value"].toString(), "Jan Kowalski");

    // Without the form of the file type nothing is asked.
    QFile::remove(ws.ctx.data.file("WZOR_karty_ewidencji_odpadu.xlsx"));
    ws.dialogs.shown.clear();
    QTest::mouseClick(record().BBreport3_generate_xls, Qt::LeftButton);
    EXPECT_EQ(ws.dialogs.errors(),
              QStringList{"Błąd! Brak pliku ze wzorem raportu \"" +
                          QDir::toNativeSeparators(ws.ctx.data.file("WZOR_karty_ewidencji_odpadu.xlsx")) +
                          "\"."});
}

TEST_F(WastePages, TransferClientsSearchSelectionAndCards) {
    window->PCreport_type->setCurrentWidget(&transfer());
    EXPECT_EQ(transfer().SEreport4_year->value(), 2024);
    EXPECT_EQ(transfer().SEreport4_month->value(), 3);
    QTreeView* list = transfer().LVreport4_client;
    // Column 2 holds client names. K003 has only a single weighing, so it is not listed.
    EXPECT_EQ(column(list, 2), (QStringList{"Baza", "Żwirownia"})); // no single weighings

    tick_with_space(list, 1);
    EXPECT_EQ(transfer().Lcount_lvreport4_client->text(), "1");
    // The search narrows the rows; the selection stays.
    type(transfer().Ereport4_search_cli, "baz");
    EXPECT_TRUE(transfer().Lreport4_search_cli_enable->isVisible());
    EXPECT_EQ(column(list, 0), QStringList{"K001"});
    QTest::mouseClick(transfer().SBreport4_check_all_client, Qt::LeftButton);
    EXPECT_EQ(transfer().Lcount_lvreport4_client->text(), "2");
    transfer().Ereport4_search_cli->clear();
    EXPECT_FALSE(transfer().Lreport4_search_cli_enable->isVisible());
    EXPECT_TRUE(ticked(list, 0) && ticked(list, 1));

    // Another month starts afresh.
    QTest::keyClick(transfer().SEreport4_month, Qt::Key_Up);
    EXPECT_EQ(transfer().Lcount_lvreport4_client->text(), "0");
    EXPECT_EQ(list->model()->rowCount(), 0);
    QTest::mouseClick(transfer().BBrepor4_generate_xls, Qt::LeftButton);
    EXPECT_EQ(ws.dialogs.errors(), QStringList{"Błąd! Nie zaznaczono żadnego kontrahenta."});
    QTest::keyClick(transfer().SEreport4_month, Qt::Key_Down);

    // "Nr": the question, then the next number; only an integer is taken.
    list->setCurrentIndex(list->model()->index(0, 0));
    ws.dialogs.shown.clear();
    // First click: Yes, then "x1" is rejected as not an integer. Second click: Yes, then "10" is
    // stored. Third click: No changes nothing. The prompt offers 1, the next number before the
    // change.
    ws.dialogs.answers = {Answer::Yes, Answer::Yes, Answer::No};
    ws.dialogs.inputs = {QStringLiteral("x1"), QStringLiteral("10")};
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(transfer().SBreport4_set_num, Qt::LeftButton);
    EXPECT_TRUE(ws.dialogs.shown[0].text.startsWith(
        "Wybrano zmianę numeru następnej karty dla kontrahenta o kodzie [K001]."));
    EXPECT_EQ(ws.dialogs.shown[1].caption, "Zmiana numeru");
    EXPECT_EQ(ws.dialogs.errors(), QStringList{"Błędna wartość!"});
    EXPECT_EQ(ws.dialogs.last_input_initial, "1");
    // The marker stores 10-1 = 9 for month 3, so K001's next card is number 10.
    EXPECT_EQ(read_lines_or_empty(ws.ctx.data.file("2024_kpo_num.txt")),
              QStringList{"3\tK001\tzmiana_num\t9"});

    // Both clients ticked, one card each; K001's first card is number 10.
    QTest::mouseClick(transfer().SBreport4_check_all_client, Qt::LeftButton);
    // Space on the check box turns on aggregated cards, hence the "KPOz" file names below.
    transfer().CBaggregated->setFocus();
    QTest::keyClick(transfer().CBaggregated, Qt::Key_Space);
    ws.dialogs.shown.clear();
    ws.dialogs.file_names.push_back(out);
    QTest::mouseClick(transfer().BBrepor4_generate_xls, Qt::LeftButton);
    EXPECT_EQ(ws.dialogs.last_text(), "Karty przekazania odpadu zostały zapisane.")
        << ws.dialogs.errors().join(u'\n').toStdString();
    const QJsonObject baza = test::sheet_of(test::read_workbook(out + "/Baza/KPOz_2024-3_K001_10@2.xlsx"), 0);
    EXPECT_EQ(test::cell_of(baza, "P3")["value"].toDouble(), 10);
    // Baza's aggregated card carries 3000+1000 kg as 4 t.
    EXPECT_EQ(test::cell_of(baza, "L18")["value"].toDouble(), 4);
    EXPECT_TRUE(QFileInfo::exists(out + "/Żwirownia/KPOz_2024-3_K002_10@2.xlsx"));
}

TEST_F(WastePages, PagesFitTheScreen) {
    // Each visible direct child of both pages must lie within its page at this size and be no
    // narrower than its minimum size hint.
    window->resize(1024 - 16, 768 - 60);
    const QString shots = qEnvironmentVariable("TARVOMEX_SHOTS");
    for (QWidget* page : {static_cast<QWidget*>(&record()), static_cast<QWidget*>(&transfer())}) {
        window->PCreport_type->setCurrentWidget(page);
        // Processing events lets the layout settle after the page switch, before geometry is
        // measured.
        QCoreApplication::processEvents();
        for (QWidget* c : page->findChildren<QWidget*>()) {
            if (!c->isVisible() || c->parentWidget() != page)
                continue;
            const QRect r(c->mapTo(page, QPoint(0, 0)), c->size());
            EXPECT_TRUE(page->rect().contains(r)) << c->objectName().toStdString();
            EXPECT_GE(c->width(), c->minimumSizeHint().width()) << c->objectName().toStdString();
        }
        if (!shots.isEmpty())
            window->grab().save(shots + QStringLiteral("/report_%1.png").arg(page->objectName()));
    }
}

TEST(WastePagesStart, MissingMaterialCatalogueWarns) {
    Workspace ws;
    WeighingContext wctx;
    TFwazenie weighing{ws.ctx, wctx};
    WeighingPrinter printer{ws.ctx};
    TFreport window{ws.ctx, wctx, weighing, printer};
    window.show();
    // The workspace has no material catalogue, so showing the window must give exactly this one
    // warning.
    EXPECT_EQ(ws.dialogs.texts(BoxKind::Warning), QStringList{"Nie znaleziono pliku z materiałami!"});
}

} // namespace
} // namespace tx
