// Weighing by card over two real serial lines: the indicator simulator's
// trucks drive on and stand on scale 1, the card reader simulator plays the
// driver's card and keypad on the reader's port, and the main window weighs
// the truck in and out with nobody at the desk. A truck still driving on is
// refused; the standing one is weighed.

#include "app/main_window.h"
#include "core/data_file.h"
#include "core/text_util.h"
#include "support/simulator.h"
#include "support/workspace.h"
#include "ui/qt_serial_port.h"
#include "weighing/w_record.h"

#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#if defined(TARVOMEX_INDICATOR_SIM) && defined(TARVOMEX_CARD_READER_SIM)

using namespace tx;

namespace {

constexpr int patience_ms = 90000; // an upper bound for a slow machine, never a measured time
constexpr int panel_event = 18;

} // namespace

TEST(CardEndToEnd, DriverWeighsInAndOutWithCardAndKeypadOnlyWhileTheTruckStands) {
    // Trucks of 24000 kg, then 25000 kg: 3 s empty, 4 s driving on, 8 s standing, 3 s off.
    test::Simulator scale(TARVOMEX_INDICATOR_SIM,
                          {"--profile", "truck", "--mass", "24000", "--step", "1000"});
    ASSERT_FALSE(scale.slave.isEmpty()) << scale.errors();
    // Each --wait holds the reader until the test writes a line.
    test::Simulator reader(TARVOMEX_CARD_READER_SIM,
                           {"--wait", "--card", "1234", "--key", "55", "--wait", "--card", "1234", "--key",
                            "55", "--wait", "--card", "1234"});
    ASSERT_FALSE(reader.slave.isEmpty()) << reader.errors();

    test::Workspace w;
    SystemClock clock;
    w.ctx.clock = &clock;
    set_decimal_separator(u'.');
    test::map_ports(w.dir(), {{1, scale.slave}, {4, reader.slave}});
    ui::QtSerialPortFactory factory(w.dir());
    w.ctx.ports = &factory;
    w.write_data("konfig.ini", "Masa_w_Mg=0\nNumer_portu_czytnika_kart=4\nCzytnik_dzwiek_ok=1\n"
                               "Czytnik_dzwiek_blad=1\n");
    w.write_data("vat.txt", "23\n8\nzw.\n");
    w.write_data("pojazdy.txt", "WA777\tJan\tFirma\tul. Polna 1\tK1\t\t\t\t1234\n");
    w.write_data("material.txt", "Piasek\t0\t100000\t0\t10.00\t23\t12.30\tPIA\t55\n");

    TForm1 form(w.ctx, {"ADMINISTRATOR", "583"});
    ASSERT_TRUE(form.start_working());
    auto* display = form.findChild<QLabel*>("Ldisplay");
    auto* site = form.findChild<QTreeWidget*>("LVsite");
    auto* last = form.findChild<QTreeView*>("LVlast");
    auto shown = [&] { return display->text().toInt(); };
    auto event = [&] { return form.panel_text(panel_event); };
    // The reader's next frames; true once the event panel says `expected`.
    auto next_step = [&](const char* expected) {
        reader.next();
        return QTest::qWaitFor([&] { return event() == QString::fromUtf8(expected); }, patience_ms);
    };
    // A truck of `mass` that has stood for longer than the steady time.
    auto standing = [&](int mass) {
        if (!QTest::qWaitFor([&] { return shown() == mass; }, patience_ms))
            return false;
        QTest::qWait(2500);
        return shown() == mass;
    };

    // The first truck still driving on: card and keypad are refused.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown() > 2000 && shown() < 20000; }, patience_ms));
    ASSERT_TRUE(next_step("Błąd! Masa niestabilna")) << event().toStdString();
    EXPECT_FALSE(QFile::exists(w.ctx.data.plac));

    // Standing: the initial weighing.
    ASSERT_TRUE(standing(24000));
    ASSERT_TRUE(next_step("Zdarzenie: ważenie początkowe")) << event().toStdString();
    const QStringList on_site = read_lines_or_empty(w.ctx.data.plac);
    ASSERT_EQ(on_site.size(), 1);
    const w_record in = parse_w_record(on_site[0]).value();
    EXPECT_EQ(in.kind, kind_single);
    EXPECT_EQ(in.weight_in, 24000);
    EXPECT_EQ(in.material_name, "Piasek");
    EXPECT_EQ(site->topLevelItemCount(), 1);

    // The next truck, 1000 kg heavier, stands: the card alone finishes it.
    ASSERT_TRUE(standing(25000));
    ASSERT_TRUE(next_step("Zdarzenie: ważenie końcowe")) << event().toStdString();
    const QString month = w.ctx.data.file(QDate::currentDate().toString("yyyyMM") + ".txt");
    const QStringList finished = read_lines_or_empty(month);
    ASSERT_EQ(finished.size(), 1);
    const w_record out = parse_w_record(finished[0]).value();
    EXPECT_EQ(out.weight_doc, in.weight_doc);
    EXPECT_EQ(out.kind, kind_issue);
    EXPECT_EQ(out.weight_out, 25000);
    EXPECT_EQ(out.weight_net, 1000);
    EXPECT_TRUE(read_lines_or_empty(w.ctx.data.plac).isEmpty());
    EXPECT_EQ(site->topLevelItemCount(), 0);
    EXPECT_EQ(last->model()->rowCount(), 1);
    EXPECT_TRUE(w.dialogs.errors().isEmpty()) << w.dialogs.errors().join("|").toStdString();
}

#endif
