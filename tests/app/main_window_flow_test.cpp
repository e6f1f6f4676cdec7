// The whole road of a two-step weighing through the real main window: frames
// from the indicator port, the weighing buttons, the dialog, the files.

#include "app/main_window.h"
#include "core/data_file.h"
#include "core/text_util.h"
#include "support/workspace.h"
#include "weighing/weighing_dialog.h"
#include "weighing/weighing_lists.h"
#include "weighing/w_record.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tx;

// Readable failure output for texts.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

void weigh_with_registry(test::Workspace& w, const QString& registry) {
    w.dialogs.modal_handlers.push_back([registry](QDialog& d) {
        auto& form = static_cast<TFwazenie&>(d);
        EXPECT_EQ(form.findChild<QLabel*>("Ljednost")->text(), "kg");
        if (!registry.isEmpty())
            form.set_registry(registry);
        form.ok();
        return form.result() == QDialog::Accepted;
    });
}

} // namespace

TEST(MainWindowFlow, TwoStepWeighingFromTheIndicatorToTheMonthFile) {
    test::Workspace w;
    w.write_data("konfig.ini", "Masa_w_Mg=0\nDrukowanie_dok_wazenia=3\nDrukowanie_dok_wazenia_norvel=3\n");
    w.write_data("vat.txt", "23\n8\n5\n0\nzw.\n");
    TForm1 form(w.ctx, {"ADMINISTRATOR", "583"});
    ASSERT_TRUE(form.start_working());
    ASSERT_FALSE(w.ports.made.empty());
    test::FakeSerialPort& scale = *w.ports.made[0];
    EXPECT_EQ(scale.name, "COM1");

    scale.inject("\x02"
                 "024580\x02");
    EXPECT_EQ(form.findChild<QLabel*>("Ldisplay")->text(), "24580");
    weigh_with_registry(w, "KR12345");
    form.findChild<QPushButton*>("BBweight1")->click();
    ASSERT_TRUE(w.dialogs.errors().isEmpty()) << w.dialogs.errors().join("|").toStdString();
    auto* site = form.findChild<QTreeWidget*>("LVsite");
    ASSERT_EQ(site->topLevelItemCount(), 1);
    EXPECT_EQ(site->topLevelItem(0)->text(0), "dw-1/2024");
    EXPECT_EQ(form.findChild<QLabel*>("Lcount_lvsite")->text(), "(1)");

    scale.inject("\x02"
                 "010000\x02");
    site->setCurrentItem(site->topLevelItem(0));
    weigh_with_registry(w, {});
    form.findChild<QPushButton*>("BBweight2")->click();
    ASSERT_TRUE(w.dialogs.errors().isEmpty()) << w.dialogs.errors().join("|").toStdString();

    EXPECT_EQ(site->topLevelItemCount(), 0);
    EXPECT_TRUE(read_lines_or_empty(w.ctx.data.plac).isEmpty());
    const QStringList month = read_lines_or_empty(w.ctx.data.file("202403.txt"));
    ASSERT_EQ(month.size(), 1);
    EXPECT_EQ(get_field(month[0], 0), "KR12345");
    EXPECT_EQ(get_field(month[0], 1), "dw-1/2024");
    auto* last = form.findChild<QTreeView*>("LVlast");
    ASSERT_EQ(last->model()->rowCount(), 1);
    EXPECT_EQ(last->currentIndex().row(), 0);
    EXPECT_TRUE(last->selectionModel()->isRowSelected(0, {}));
    EXPECT_TRUE(month[0].contains("\t24580\t10000\t14580\t")) << month[0].toStdString();

    // "Raport" lists it from the month file.
    w.dialogs.modal_handlers.push_back([](QDialog& d) {
        EXPECT_EQ(d.objectName(), "Freport");
        d.show();
        d.findChild<QPushButton*>("BBreport_refresh")->click();
        const QAbstractItemModel* rows = d.findChild<QTreeView*>("LVreport")->model();
        EXPECT_EQ(rows->rowCount(), 2);
        EXPECT_EQ(rows->index(0, 0).data().toString(), "dw-1/2024");
        EXPECT_EQ(rows->index(1, 7).data().toString(), "14580");
        d.hide();
        return true;
    });
    form.findChild<QPushButton*>("BBreport")->click();
    EXPECT_TRUE(w.dialogs.modal_handlers.empty());
    EXPECT_TRUE(w.dialogs.errors().isEmpty()) << w.dialogs.errors().join("|").toStdString();
}

// A mass from the simulation buttons is stored, as the office may rely on it,
// but with a mass-correction note that the dialog, the lists and the printouts show.
TEST(MainWindowFlow, SimulatedMassCarriesAMassCorrectionNote) {
    test::Workspace w;
    w.write_data("konfig.ini", "Masa_w_Mg=0\nDrukowanie_dok_wazenia=3\nDrukowanie_dok_wazenia_norvel=3\n");
    w.write_data("vat.txt", "23\n");
    TForm1 form(w.ctx, {"ADMINISTRATOR", "583"});
    ASSERT_TRUE(form.start_working());
    auto* up = form.findChild<QPushButton*>("BBsymulup");
    for (int i = 0; i < 50; ++i)
        QTest::mouseClick(up, Qt::LeftButton);
    ASSERT_EQ(form.findChild<QLabel*>("Ldisplay")->text(), "5000");

    // The record keeps 40 characters: the reason stays whole, the operator's name gives way.
    const QString note = "2024-03-05, 07:04, ADMINISTRA, symulacja";
    QString shown_note;
    w.dialogs.modal_handlers.push_back([&](QDialog& d) {
        auto& f = static_cast<TFwazenie&>(d);
        shown_note = f.findChild<QLabel*>("Lupdate_info")->text();
        f.set_registry("KR12345");
        f.ok();
        return f.result() == QDialog::Accepted;
    });
    form.findChild<QPushButton*>("BBweight_single")->click();
    ASSERT_TRUE(w.dialogs.errors().isEmpty()) << w.dialogs.errors().join("|").toStdString();
    EXPECT_EQ(shown_note, note);
    const QStringList month = read_lines_or_empty(w.ctx.data.file("202403.txt"));
    ASSERT_EQ(month.size(), 1);
    EXPECT_EQ(get_field(month[0], 32), note);
    auto* last = form.findChild<QTreeView*>("LVlast");
    ASSERT_EQ(last->model()->rowCount(), 1);
    EXPECT_EQ(last->model()->index(0, last_col_update_info).data().toString(), note);

    // The indicator's own mass carries no note.
    w.ports.made[0]->inject("\x02"
                            "024580\x02");
    w.dialogs.modal_handlers.push_back([&](QDialog& d) {
        auto& f = static_cast<TFwazenie&>(d);
        shown_note = f.findChild<QLabel*>("Lupdate_info")->text();
        f.set_registry("KR12345");
        f.ok();
        return f.result() == QDialog::Accepted;
    });
    form.findChild<QPushButton*>("BBweight1")->click();
    EXPECT_EQ(shown_note, "");
    EXPECT_EQ(get_field(read_lines_or_empty(w.ctx.data.plac).value(0), 32), "");
}

namespace {

// Another station's write: a second process appends a line to a shared file,
// or puts a new copy in its place.
void other_station_appends(const QString& path, const QString& line) {
    ASSERT_EQ(QProcess::execute("/bin/sh", {"-c", "printf '%s\\r\\n' \"$1\" >> \"$0\"", path, line}), 0);
}
void other_station_rewrites(const QString& path, const QString& line) {
    ASSERT_EQ(QProcess::execute("/bin/sh", {"-c", "printf '%s\\r\\n' \"$1\" > \"$0.nowy\" && mv \"$0.nowy\" \"$0\"",
                                            path, line}),
              0);
}


} // namespace

// The lists follow what another station does in the shared folder, with no
// write and no "Odśwież" here: a vehicle weighed in there appears on site, one
// finished there leaves the site and shows among the finished.
TEST(MainWindowFlow, ListsFollowAnotherStationsWeighings) {
    test::Workspace w;
    w.write_data("konfig.ini", "Masa_w_Mg=0\nDrukowanie_dok_wazenia=3\nDrukowanie_dok_wazenia_norvel=3\n");
    w.write_data("vat.txt", "23\n");
    TForm1 form(w.ctx, {"ADMINISTRATOR", "583"});
    ASSERT_TRUE(form.start_working());
    test::FakeSerialPort& scale = *w.ports.made[0];
    scale.inject("\x02"
                 "024580\x02");
    weigh_with_registry(w, "KR12345");
    form.findChild<QPushButton*>("BBweight1")->click();
    auto* site = form.findChild<QTreeWidget*>("LVsite");
    auto* last = form.findChild<QTreeView*>("LVlast");
    ASSERT_EQ(site->topLevelItemCount(), 1);
    const auto mine = parse_w_record(read_lines_or_empty(w.ctx.data.plac).value(0));
    ASSERT_TRUE(mine);

    w_record other = *mine;
    other.registry = "WX55555";
    other.weight_doc = "dw-2/2024";
    const QString theirs = format_w_record(other, 0);
    other_station_appends(w.ctx.data.plac, theirs);
    EXPECT_TRUE(QTest::qWaitFor([&] { return site->topLevelItemCount() == 2; }, 3000));
    EXPECT_EQ(form.findChild<QLabel*>("Lcount_lvsite")->text(), "(2)");

    // KR12345 finished at the other station.
    w_record finished = *mine;
    finished.time_out = finished.time_in.addSecs(1800);
    finished.weight_out = 10000;
    finished.weight_net = 14580;
    other_station_appends(w.ctx.data.file("202403.txt"), format_w_record(finished, 0));
    other_station_rewrites(w.ctx.data.plac, theirs);
    EXPECT_TRUE(QTest::qWaitFor([&] { return site->topLevelItemCount() == 1; }, 3000));
    EXPECT_EQ(site->topLevelItem(0)->text(1), "WX55555");
    EXPECT_TRUE(QTest::qWaitFor([&] { return last->model()->rowCount() == 1; }, 3000));
}
