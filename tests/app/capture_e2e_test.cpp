// A night of automatic capture over a real serial line: the indicator
// simulator's trucks drive on, stand and drive off on a pseudo-terminal, the
// main window captures each standing truck once, and in the morning one
// captured mass is picked and registered as a single weighing.

#include "app/main_window.h"
#include "core/data_file.h"
#include "core/text_util.h"
#include "support/simulator.h"
#include "support/workspace.h"
#include "ui/qt_serial_port.h"
#include "weighing/autoadd_weights_window.h"
#include "weighing/w_record.h"
#include "weighing/weighing_dialog.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

#ifdef TARVOMEX_INDICATOR_SIM

using namespace tx;

namespace {

constexpr int patience_ms = 90000; // an upper bound for a slow machine, never a measured time

} // namespace

TEST(CaptureEndToEnd, EachStandingTruckOnceThenOnePickedAndRegistered) {
    // three-times fast trucks of 24000 kg, 25000 kg, ...: 1 s empty, 1.3 s
    // driving on, 2.7 s standing, 1 s driving off, 30 frames a second
    test::Simulator sim(TARVOMEX_INDICATOR_SIM, {"--profile", "truck", "--mass", "24000", "--step", "1000",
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
                               "Rodzaj_wazenia_pojedynczego=3\n");
    w.write_data("vat.txt", "23\n8\nzw.\n");
    w.write_data("pojazdy_tara.txt", "WA777\t\t9000\t2024-03-01, 10:00:00\n");

    TForm1 form(w.ctx, {"ADMINISTRATOR", "583"});
    ASSERT_TRUE(form.start_working());
    QTest::mouseClick(form.findChild<QToolButton*>("SBautoadd_enabled"), Qt::LeftButton);

    auto captured = [&] { return read_captured_weights(w.ctx.data.auto_waga); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return captured().size() >= 3; }, patience_ms));
    QTest::mouseClick(form.findChild<QToolButton*>("SBautoadd_enabled"), Qt::LeftButton);
    const QList<CapturedWeight> night = captured();
    // one line per standing truck, none of a truck driving on or off
    // (on a slow machine the first truck may have left before capture was on)
    QList<int> masses;
    QList<QDateTime> times;
    for (const CapturedWeight& c : night) {
        masses << c.mass.toInt();
        times << parse_datetime(c.time).value();
    }
    ASSERT_GE(masses[0], 24000);
    EXPECT_EQ(masses[0] % 1000, 0);
    for (qsizetype i = 1; i < masses.size(); ++i)
        EXPECT_EQ(masses[i], masses[i - 1] + 1000) << "line " << i;

    // the morning: the second capture picked from the list, a single weighing
    w.dialogs.modal_handlers.push_back([](QDialog& d) {
        auto& list = static_cast<TFautoadd_weights&>(d);
        list.LVweights->setCurrentIndex(list.model().index(1, 0));
        QTest::mouseClick(list.BBok, Qt::LeftButton);
        return list.result() == QDialog::Accepted;
    });
    QTest::mouseClick(form.findChild<QToolButton*>("SBautoadd_weights"), Qt::LeftButton);
    w.dialogs.modal_handlers.push_back([](QDialog& d) {
        auto& f = static_cast<TFwazenie&>(d);
        f.set_registry("WA777");
        f.ok();
        return f.result() == QDialog::Accepted;
    });
    form.findChild<QPushButton*>("BBweight_single")->click();
    ASSERT_TRUE(w.dialogs.errors().isEmpty()) << w.dialogs.errors().join("|").toStdString();

    const QString month = w.ctx.data.file(times[1].toString("yyyyMM") + ".txt");
    const QStringList finished = read_lines_or_empty(month);
    ASSERT_EQ(finished.size(), 1);
    const w_record r = parse_w_record(finished[0]).value();
    EXPECT_EQ(r.weight_in, masses[1]);
    EXPECT_EQ(r.weight_net, masses[1] - 9000);
    EXPECT_EQ(r.time_out, times[1]);
    QList<CapturedWeight> left = captured();
    ASSERT_EQ(left.size(), night.size() - 1);
    for (const CapturedWeight& c : left)
        EXPECT_NE(c.time, night[1].time);
}

#endif
