// Axle weighing over a real serial line: the indicator simulator rolls a
// three-axle vehicle over an axle scale on a pseudo-terminal, the main window
// finds the axles in the running mass, ends the weighing after the waiting
// time, and a single weighing stores the axle sum with its axles.

#include "app/main_window.h"
#include "core/data_file.h"
#include "core/text_util.h"
#include "support/simulator.h"
#include "support/workspace.h"
#include "ui/qt_serial_port.h"
#include "weighing/axle_file.h"
#include "weighing/w_record.h"
#include "weighing/weighing_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#ifdef TARVOMEX_INDICATOR_SIM

using namespace tx;

namespace {

constexpr int patience_ms = 90000; // an upper bound for a slow machine, never a measured time

} // namespace

TEST(AxleEndToEnd, ThreeAxlesFromTheRunningMassAreWeighedAsTheirSum) {
    // three-times fast: each axle 1 s, a 1.7 s pause between vehicles
    test::Simulator sim(TARVOMEX_INDICATOR_SIM, {"--profile", "axles", "--axles", "3", "--mass", "18010",
                                                 "--speed", "3", "--rate", "30"});
    ASSERT_FALSE(sim.slave.isEmpty()) << sim.errors();

    test::Workspace w;
    SystemClock clock;
    w.ctx.clock = &clock;
    set_decimal_separator(u'.');
    test::map_ports(w.dir(), {{1, sim.slave}});
    ui::QtSerialPortFactory factory(w.dir());
    w.ctx.ports = &factory;
    w.write_data("konfig.ini", "Masa_w_Mg=0\nDrukowanie_dok_wazenia=3\nDrukowanie_dok_wazenia_norvel=3\n"
                               "Rodzaj_wazenia_pojedynczego=3\nMaks_czas_miedzy_osiami=1\n");
    w.write_data("vat.txt", "23\n8\nzw.\n");
    w.write_data("pojazdy_tara.txt", "WA777\t\t9000\t2024-03-01, 10:00:00\n");

    TForm1 form(w.ctx, {"ADMINISTRATOR", "583"});
    ASSERT_TRUE(form.start_working());
    auto* top = form.findChild<QLabel*>("Pa_wheels_top");
    auto* list = form.findChild<QTreeWidget*>("LVwheels");
    auto finished = [&] { return top->text() == QStringLiteral("Ważenie zakończone"); };
    // The window may have met the first vehicle halfway: such a weighing is
    // discarded and the next vehicle weighed whole.
    for (int vehicle = 0; vehicle < 3; ++vehicle) {
        ASSERT_TRUE(QTest::qWaitFor(finished, patience_ms));
        if (list->topLevelItemCount() == 3 && list->topLevelItem(0)->text(1) == "6000")
            break;
        w.dialogs.answers.push_back(Answer::Yes);
        QTest::mouseClick(form.findChild<QPushButton*>("BBwheels_delete"), Qt::LeftButton);
        ASSERT_FALSE(finished());
    }
    sim.stop();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(2)->text(1), "6010");
    EXPECT_EQ(form.findChild<QLabel*>("Ldisplay")->text(), "18010");

    w.dialogs.modal_handlers.push_back([](QDialog& d) {
        auto& f = static_cast<TFwazenie&>(d);
        f.set_registry("WA777");
        f.ok();
        return f.result() == QDialog::Accepted;
    });
    form.findChild<QPushButton*>("BBweight_single")->click();
    ASSERT_TRUE(w.dialogs.errors().isEmpty()) << w.dialogs.errors().join("|").toStdString();
    const QString month = w.ctx.data.file(QDate::currentDate().toString("yyyyMM") + ".txt");
    const QStringList stored = read_lines_or_empty(month);
    ASSERT_EQ(stored.size(), 1);
    const w_record rec = parse_w_record(stored[0]).value();
    EXPECT_EQ(rec.weight_in, 18010);
    // the axles kept with it add up to the stored mass
    const AxleData axles = read_axles(month, rec);
    ASSERT_EQ(axles.final_masses.size(), 3);
    EXPECT_EQ(axles.final_masses[0] + axles.final_masses[1] + axles.final_masses[2], rec.weight_in);
    EXPECT_TRUE(axles.first.isEmpty());
}

#endif
