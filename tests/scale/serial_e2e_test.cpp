// The scale ports over real serial devices: pseudo-terminals stand in for the
// indicator and the remote display, opened through the [porty] mapping.

#include "core/text_util.h"
#include "scale/pty.h"
#include "scale/scale_ports.h"
#include "scale/scale_reading.h"
#include "scale/weight_display_panel.h"
#include "support/workspace.h"
#include "ui/qt_serial_port.h"

#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace tx;

namespace {

constexpr int patience_ms = 30000; // an upper bound for slow machines, never a measured time

struct SerialRig {
    test::Workspace w;
    test::PtyPair indicator;
    test::PtyPair display_line;
    std::unique_ptr<ui::QtSerialPortFactory> factory;
    ScaleReading reading;
    bool held = false;    // a picked captured mass holds the display
    QString last_fed;     // what the capture detector would be fed
    std::unique_ptr<ScalePorts> ports;
    std::unique_ptr<WeightDisplayPanel> panel;
    std::map<int, QString> panels;

    SerialRig() {
        set_decimal_separator(u'.');
        QFile ini(w.dir() + "/konfig.ini");
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[porty]\r\nCOM1=" + indicator.slave() + "\r\nCOM5=" + display_line.slave() +
                   "\r\nCOM9=" + w.dir() + "/no-such-device\r\n")
                      .toLocal8Bit());
        ini.close();
        factory = std::make_unique<ui::QtSerialPortFactory>(w.dir());
        w.ctx.ports = factory.get();
        w.ctx.settings.Masa_w_Mg = false;
        w.ctx.settings.Ilosc_miejsc_dziesietnych = 0;
        ports = std::make_unique<ScalePorts>(w.ctx, reading);
        ports->set_display_hold([this] { return held; });
        QObject::connect(ports.get(), &ScalePorts::frame_shown, [this](const QString& t) { last_fed = t; });
        QObject::connect(ports.get(), &ScalePorts::panel_text,
                         [this](int i, const QString& t) { panels[i] = t; });
        panel = std::make_unique<WeightDisplayPanel>(*ports);
    }
    QString shown() const { return panel->findChild<QLabel*>("Ldisplay")->text(); }
    int received_lines() const { return int(ports->scale_log().lines().filter(" << ").size()); }
    bool wait_for(const std::function<bool()>& done) { return QTest::qWaitFor(done, patience_ms); }
};

} // namespace

TEST(SerialEndToEnd, FramesFromTheIndicatorAppearInTheDisplay) {
    SerialRig r;
    ASSERT_TRUE(r.indicator.ok());
    r.ports->open_all_ports();
    EXPECT_EQ(r.panels[1], "COM1, 9600bps");
    ASSERT_TRUE(r.ports->is_connected(PortRole::Scale1));

    ASSERT_TRUE(r.indicator.write("\x02"
                                  "045670kg\r\n\x02"));
    EXPECT_TRUE(r.wait_for([&] { return r.shown() == "45670"; })) << r.shown().toStdString();
    // A frame split over several writes is completed by the next STX.
    ASSERT_TRUE(r.indicator.write(" -45"));
    QTest::qWait(20);
    ASSERT_TRUE(r.indicator.write("80 ST\r\n\x02"));
    EXPECT_TRUE(r.wait_for([&] { return r.shown() == "-4580"; })) << r.shown().toStdString();
    EXPECT_EQ(r.last_fed, "-4580");
}

TEST(SerialEndToEnd, OddChunksOfScaleOneReachTheRemoteDisplay) {
    SerialRig r;
    ASSERT_TRUE(r.indicator.ok() && r.display_line.ok());
    r.w.ctx.settings.Numer_portu_wyswietlacz = 5;
    r.ports->open_all_ports();
    ASSERT_TRUE(r.ports->is_connected(PortRole::Display));

    QByteArray expected;
    for (int i = 1; i <= 6; ++i) {
        // One STX per chunk: each chunk completes one frame, so the log shows
        // when the program has read it before the next one is sent.
        const QByteArray chunk = "\x02"
                                 "00" +
                                 QByteArray::number(i) + "00kg";
        ASSERT_TRUE(r.indicator.write(chunk));
        ASSERT_TRUE(r.wait_for([&] { return r.received_lines() == i; })) << "chunk " << i;
        if (i % 2 == 1)
            expected += chunk;
    }
    QByteArray got;
    EXPECT_TRUE(r.wait_for([&] {
        got += r.display_line.read_available();
        return got.size() >= expected.size();
    }));
    QTest::qWait(50);
    got += r.display_line.read_available();
    EXPECT_EQ(got, expected);
}

TEST(SerialEndToEnd, EachSilentTimeoutGivesOneLineAndTheNoSignalDisplay) {
    SerialRig r;
    r.w.ctx.settings.Czas_reakcji_opoznienie = 2;
    r.ports->open_all_ports();
    r.ports->show_simulated_mass();
    ASSERT_TRUE(r.indicator.write("\x02"
                                  "001500\x02"));
    ASSERT_TRUE(r.wait_for([&] { return r.shown() == "1500"; }));

    r.ports->start_query_timer();
    auto timeouts = [&] { return r.ports->scale_log().lines().filter("timeout").size(); };
    ASSERT_TRUE(r.wait_for([&] { return timeouts() == 2; }));
    r.ports->query_timer().stop();
    EXPECT_EQ(r.shown(), "- - - - -");
    EXPECT_FALSE(r.reading.usable());
    // Every time-out answers one unanswered query: the traffic alternates.
    QStringList kinds;
    for (const QString& l : r.ports->scale_log().lines())
        if (!l.contains(" << "))
            kinds << l.mid(12);
    EXPECT_EQ(kinds, (QStringList{" >> ", " !! timeout", " >> ", " !! timeout"}));

    // The indicator speaks again: the display follows at once.
    ASSERT_TRUE(r.indicator.write("\x02"
                                  "001600\x02"));
    EXPECT_TRUE(r.wait_for([&] { return r.shown() == "1600"; }));
}

TEST(SerialEndToEnd, AnIndicatorLineThatGoesAwayLeavesNoMassOnTheDisplay) {
    SerialRig r;
    r.ports->open_all_ports();
    ASSERT_TRUE(r.indicator.write("\x02"
                                  "001500\x02"));
    ASSERT_TRUE(r.wait_for([&] { return r.shown() == "1500"; }));
    r.indicator.hang_up();
    // A hung-up line keeps failing every read; the port must let it go rather
    // than spin on the failures.
    EXPECT_TRUE(r.wait_for([&] { return !r.ports->is_connected(PortRole::Scale1); }));
    r.ports->start_query_timer();
    EXPECT_TRUE(r.wait_for([&] { return r.shown() == "- - - - -"; })) << r.shown().toStdString();
    // At once, not after a silent time-out, and the status bar tells why.
    EXPECT_TRUE(r.ports->scale_log().lines().filter("timeout").isEmpty());
    EXPECT_EQ(r.panels[1], "Brak połączenia! (COM1, 9600bps)");
}

TEST(SerialEndToEnd, APortThatCannotBeOpenedIsReportedInItsPanel) {
    SerialRig r;
    r.w.ctx.settings.Numer_portu = 9;
    r.w.ctx.settings.Numer_portu_czytnika_kart = 9;
    r.w.ctx.settings.Predkosc_transmisji_czytnika_kart = 19200;
    r.ports->open_all_ports();
    EXPECT_EQ(r.panels[1], "Brak połączenia! (COM9, 9600bps)");
    EXPECT_EQ(r.panels[11], "Brak połączenia! (COM9, 19200bps)");
    EXPECT_FALSE(r.ports->is_connected(PortRole::Scale1));
    EXPECT_TRUE(r.w.dialogs.shown.empty());
}

TEST(SerialEndToEnd, ComNamesMapThroughTheWorkingDirectoryIni) {
    test::Workspace w;
    QFile ini(w.dir() + "/konfig.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[serwer]\r\nfolder_dane=\r\n[porty]\r\nCOM3=/dev/ttyUSB0\r\n");
    ini.close();
    EXPECT_EQ(ui::serial_device_for(w.dir(), "COM3"), "/dev/ttyUSB0");
    EXPECT_EQ(ui::serial_device_for(w.dir(), "com3"), "/dev/ttyUSB0");
    EXPECT_EQ(ui::serial_device_for(w.dir(), "COM1"), "/dev/ttyS0");
    EXPECT_EQ(ui::serial_device_for(w.dir(), "COM16"), "/dev/ttyS15");
}
