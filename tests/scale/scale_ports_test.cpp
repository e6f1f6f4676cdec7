/*
 * Tests ScalePorts over fake serial ports: bytes injected into a port are cut into frames at each
 * STX (0x02), parsed into the shared ScaleReading, logged behind a 12-character time, passed on
 * through frame_shown and partly forwarded to the remote display. A query cycle advanced by
 * query_tick sends a query once the response delay has passed and, when 201 ticks go by without an
 * answer, logs a time-out and shows "- - - - -". Most tests call the ticks directly instead of
 * running the timer, so tick counts are exact. The Rig holds the state the tests share; port
 * panels, reopening of lost adapters, simulated and typed masses and the saved log are checked as
 * well.
 */
#include "core/data_file.h"
#include "core/text_util.h"
#include "scale/port_rules.h"
#include "scale/scale_ports.h"
#include "scale/scale_reading.h"
#include "support/fake_serial_port.h"
#include "support/workspace.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tx;

namespace {

// A context with port doubles, a scale reading and a capture, and the ports
// object under test; scale 1 on COM1 with 0 decimals and masses in kg.
struct Rig {
    // Supplies the context and records the dialogs ScalePorts reports through.
    test::Workspace w;
    // Installed as the context's port factory before ScalePorts is built, so the ports it opens
    // are fakes the tests can feed and inspect.
    test::FakeSerialPortFactory factory;
    ScaleReading reading;
    // Returned through set_display_hold; when true, frames still reach the log but not the
    // reading.
    bool held = false; // a picked captured mass holds the display
    // Set from frame_shown, so it holds the last text passed on to capture.
    QString last_fed;  // what the capture detector would be fed
    std::unique_ptr<ScalePorts> ports;
    // Keyed by the panel index panel_text sends; later texts overwrite earlier ones, so each entry
    // is that panel's current text.
    std::map<int, QString> panels;

    Rig() {
        // Fixed to a point so formatted masses such as "1234.00" do not depend on the locale.
        set_decimal_separator(u'.');
        w.ctx.ports = &factory;
        w.ctx.settings.Masa_w_Mg = false;
        w.ctx.settings.Ilosc_miejsc_dziesietnych = 0;
        // Built after the factory and settings are in place, so the ports it opens come from the
        // fake factory.
        ports = std::make_unique<ScalePorts>(w.ctx, reading);
        ports->set_display_hold([this] { return held; });
        QObject::connect(ports.get(), &ScalePorts::frame_shown, [this](const QString& t) { last_fed = t; });
        QObject::connect(ports.get(), &ScalePorts::panel_text,
                         [this](int i, const QString& t) { panels[i] = t; });
    }
    // The cast holds because the factory above hands out FakeSerialPort objects.
    test::FakeSerialPort& port(PortRole r) { return static_cast<test::FakeSerialPort&>(ports->port(r)); }
    QStringList log() const { return ports->scale_log().lines(); }
    // Log lines without their time.
    QStringList log_tail() const {
        // Each log line starts with a 12-character time such as "07-04-09.000"; mid(12) keeps the
        // marker and the frame, e.g. " << 000001".
        QStringList r;
        for (const QString& l : log())
            r << l.mid(12);
        return r;
    }
    // One query_tick per tick, so tests count ticks exactly without waiting on the timer.
    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            ports->query_tick();
    }
};

} // namespace

// The running cycle sleeps until its next tick that does something: a look
// at the ports when nothing is attached, the answer time-out while waiting
// for an indicator; a frame counts the ticks slept through before it.
TEST(ScalePorts, TheRunningCycleWakesOnlyWhenSomethingIsDue) {
    Rig r;
    QTimer& timer = r.ports->query_timer();
    r.ports->start_query_timer();
    QTest::qWait(60);
    // No port is open, so the timer sleeps idle_interval_ticks ticks at a time.
    EXPECT_EQ(timer.interval(), ScalePorts::idle_interval_ticks * ScalePorts::query_interval_ms);

    r.ports->open_all_ports();
    // The second STX completes frame "012340", after which the cycle waits for its delay.
    r.port(PortRole::Scale1).inject("\x02" "012340\x02");
    // the delay (10 ticks) passes, the empty query goes out, and the cycle
    // then sleeps as long as it may: the answer is late only after 201 ticks
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.ports->query_state().phase == 1; }, 2000));
    // Gives the timer time to rearm after phase 1 is entered, before its interval is read.
    QTest::qWait(30);
    // While an answer is awaited the timer sleeps poll_interval_ticks ticks per wake.
    EXPECT_EQ(timer.interval(), ScalePorts::poll_interval_ticks * ScalePorts::query_interval_ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.reading.text() == "- - - - -"; }, 5000));
    // The last two log lines are the query and its time-out.
    EXPECT_EQ(r.log_tail().mid(r.log().size() - 2), (QStringList{" >> ", " !! timeout"}));
}

TEST(ScalePorts, FramesFromScaleOneReachTheDisplayAndTheLog) {
    Rig r;
    r.ports->open_all_ports();
    // The three STX bytes split this into an empty frame, "045670kg\r\n" and " -4580 ST"; the last
    // one is shown trimmed to "-4580".
    r.port(PortRole::Scale1)
        .inject("\x02"
                "045670kg\r\n\x02"
                " -4580 ST\x02");
    EXPECT_EQ(r.reading.text(), "-4580");
    EXPECT_EQ(r.last_fed, "-4580");
    // The empty frame before the first STX is logged too, as a bare " << ".
    EXPECT_EQ(r.log_tail(), (QStringList{" << ", " << 045670kg", " <<  -4580 ST"}));
    EXPECT_EQ(r.log().first().left(12), "07-04-09.000");
    // After a frame the query state sits in phase 101, as later tests also expect after an answer.
    EXPECT_EQ(r.ports->query_state().phase, 101);
}

TEST(ScalePorts, EmptyMalformedAndCapturedFrames) {
    Rig r;
    r.ports->open_all_ports();
    auto& scale = r.port(PortRole::Scale1);
    scale.inject("\x02"
                 "045670\x02");
    // With 0 decimals the leading zero goes: "045670" shows as "45670".
    ASSERT_EQ(r.reading.text(), "45670");
    scale.inject("\x02"); // empty frame: logged, display unchanged
    EXPECT_EQ(r.reading.text(), "45670");
    // Three lines: the empty frame before the first STX, "045670" and this empty one.
    EXPECT_EQ(r.log().size(), 3);
    scale.inject("OL----\x02"); // malformed: the display is emptied, not kept
    EXPECT_EQ(r.reading.text(), "");
    EXPECT_FALSE(r.reading.usable());

    // A captured mass the operator picked.
    r.reading.set_text("18.000");
    r.held = true;
    scale.inject("012345\x02");
    EXPECT_EQ(r.reading.text(), "18.000");
    // A held display still logs the frame it ignores.
    EXPECT_TRUE(r.log().last().endsWith("012345"));
}

TEST(ScalePorts, AxleFramesAreSignalledAndLeaveTheDisplayAndCaptureAlone) {
    Rig r;
    QStringList axles;
    QObject::connect(r.ports.get(), &ScalePorts::axle_record_received,
                     [&](const QString& n, const QString& l) { axles << "R" + n + "|" + l; });
    QObject::connect(r.ports.get(), &ScalePorts::axle_mass_received,
                     [&](const QString& l) { axles << "B" + l; });
    r.ports->open_all_ports();
    auto& scale = r.port(PortRole::Scale1);
    // Frames: "", "001200", "#OSB#  6400\r\n" and "#OSR#002  9100"; "#OSB#" signals the rest as an
    // axle mass, "#OSR#" signals "002" as the number and the rest as the line.
    scale.inject("\x02"
                 "001200\x02#OSB#  6400\r\n\x02#OSR#002  9100\x02");
    EXPECT_EQ(axles, (QStringList{"B  6400\r\n", "R002|  9100"}));
    // Axle frames change neither the reading nor the capture feed, so the last plain frame stays
    // on both.
    EXPECT_EQ(r.reading.text(), "1200");
    EXPECT_EQ(r.last_fed, "1200");
    EXPECT_TRUE(r.log().last().endsWith("#OSR#002  9100"));

    // A picked captured mass holds the display, not the axle scale.
    r.held = true;
    // Axle frames are signalled even while the display is held.
    scale.inject("#OSB#50\x02");
    EXPECT_EQ(axles.last(), "B50");
}

TEST(ScalePorts, FileLogWhenSwitchedOn) {
    Rig r;
    // Logging is off by default, so this frame creates no file.
    r.ports->parse_frame("000100");
    EXPECT_FALSE(QFile::exists(r.w.ctx.data.log));
    r.w.ctx.settings.log = true;
    r.ports->parse_frame("000200kg\r\n");
    r.ports->parse_frame("");
    // The file starts with a header line, then each frame as a date-time, a tab and the raw text;
    // an empty frame still gives a line.
    EXPECT_EQ(read_lines_or_empty(r.w.ctx.data.log),
              (QStringList{"hh:mm;ss,sss;gprotocol;strdisp", "2024-03-05 07:040\t000200kg",
                           "2024-03-05 07:040\t"}));
}

TEST(ScalePorts, OpeningReportsInThePanels) {
    Rig r;
    auto& s = r.w.ctx.settings;
    s.Numer_portu = 3;
    s.Predkosc_transmisji = 9600;
    s.Numer_portu2 = 4;
    s.Predkosc_transmisji2 = 19200;
    s.Numer_portu_drukarki = port_switched_off;
    s.Numer_portu_czytnika_kart = 6;
    s.Numer_portu_wyswietlacz = 7;
    // Opening COM4 and COM7 fails, so scale 2 and the display stay closed.
    r.factory.refused = {"COM4", "COM7"};
    QSignalSpy selector(r.ports.get(), &ScalePorts::scale_selector_visible);
    r.ports->open_all_ports();
    // Panel 1 is scale 1, 3 scale 2, 5 the printer and 11 the card reader; a failed port shows its
    // name and speed behind the failure text.
    EXPECT_EQ(r.panels[1], "COM3, 9600bps");
    EXPECT_EQ(r.panels[3], "Brak połączenia! (COM4, 19200bps)");
    EXPECT_EQ(r.panels[5], "<brak>");
    // No speed is set for the card reader here, and its panel shows 9600.
    EXPECT_EQ(r.panels[11], "COM6, 9600bps");
    EXPECT_EQ(r.panels.size(), 4u); // the display has no panel, even when it fails
    EXPECT_TRUE(r.ports->is_connected(PortRole::Scale1));
    EXPECT_FALSE(r.ports->is_connected(PortRole::Scale2));
    EXPECT_FALSE(r.ports->is_connected(PortRole::Printer));
    EXPECT_FALSE(r.ports->is_connected(PortRole::Display));
    // The scale selector is shown once because scale 2 has a port number, even though opening it
    // failed.
    ASSERT_EQ(selector.size(), 1);
    EXPECT_TRUE(selector[0][0].toBool());

    r.ports->close_all_ports();
    EXPECT_FALSE(r.ports->is_connected(PortRole::Scale1));
    EXPECT_FALSE(r.ports->is_connected(PortRole::CardReader));
    s.Numer_portu2 = port_switched_off;
    r.ports->open_all_ports();
    EXPECT_EQ(r.panels[3], "<brak>");
    // With scale 2 switched off, the next opening hides the selector.
    EXPECT_FALSE(selector.last()[0].toBool());
}

TEST(ScalePorts, OpeningAPortEmptiesTheFrameBuffer) {
    Rig r;
    r.ports->open_all_ports();
    // No STX yet, so the four bytes wait in the frame buffer.
    r.port(PortRole::Scale1).inject("0456");
    ASSERT_EQ(r.ports->frame_buffer().buffer(), "0456");
    QSignalSpy reset(r.ports.get(), &ScalePorts::frame_buffers_reset);
    r.ports->open_device_port(PortRole::Scale1, 1, 9600);
    EXPECT_TRUE(r.ports->frame_buffer().buffer().isEmpty());
    // Reopening empties the buffer and signals once, so a half frame from before never joins bytes
    // that arrive after.
    EXPECT_EQ(reset.size(), 1);
}

TEST(ScalePorts, EveryOtherChunkOfScaleOneGoesToTheRemoteDisplay) {
    Rig r;
    // COM5 gives the display role a port, which open_all_ports opens.
    r.w.ctx.settings.Numer_portu_wyswietlacz = 5;
    r.ports->open_all_ports();
    auto& scale = r.port(PortRole::Scale1);
    for (int i = 1; i <= 6; ++i)
        scale.inject(QByteArray("\x02") + QByteArray::number(i));
    EXPECT_EQ(r.port(PortRole::Display).writes, (std::vector<QByteArray>{"\x02"
                                                                         "1",
                                                                         "\x02"
                                                                         "3",
                                                                         "\x02"
                                                                         "5"}));
}

TEST(ScalePorts, OnlyTheSelectedScaleIsReadAndScaleTwoIsNeverForwarded) {
    Rig r;
    r.w.ctx.settings.Numer_portu2 = 2;
    r.w.ctx.settings.Numer_portu_wyswietlacz = 5;
    r.ports->open_all_ports();
    auto& one = r.port(PortRole::Scale1);
    auto& two = r.port(PortRole::Scale2);
    one.inject("\x02"
               "000111");
    // Switching scales drops scale 1's buffered "000111".
    r.ports->select_scale(2); // discards the half frame of scale 1
    EXPECT_TRUE(r.ports->frame_buffer().buffer().isEmpty());
    // While scale 2 is selected, scale 1's bytes are read and thrown away so they do not pile up
    // in the port.
    one.inject("\x02"
               "000222\x02"); // not parsed, not forwarded, and drained from the port
    EXPECT_TRUE(one.pending.isEmpty());
    two.inject("\x02"
               "000333\x02");
    EXPECT_EQ(r.reading.text(), "333");
    // Only the chunk sent before the switch reached the display; scale 2's bytes are never
    // forwarded.
    EXPECT_EQ(r.port(PortRole::Display).writes, (std::vector<QByteArray>{"\x02"
                                                                         "000111"}));
    r.ports->select_scale(1);
    // Scale 2's frame is ignored once scale 1 is selected again.
    two.inject("\x02"
               "000444\x02");
    one.inject("000555\x02");
    EXPECT_EQ(r.reading.text(), "555");
}

TEST(ScalePorts, QueryCycleTimesOutOncePerSilenceAndShowsNoSignal) {
    Rig r;
    // A response delay of 10 ticks before each query.
    r.w.ctx.settings.Czas_reakcji_opoznienie = 10;
    r.ports->open_all_ports();
    // The trailing "0123" stays in the buffer as a half frame.
    r.port(PortRole::Scale1)
        .inject("\x02"
                "012340\x02"
                "0123");
    ASSERT_EQ(r.reading.text(), "12340");
    const int before = int(r.log().size());

    // 9 ticks are one short of the delay, so no query goes out yet.
    r.ticks(9);
    EXPECT_EQ(r.log().size(), before); // the delay has not passed
    // The tenth tick sends an empty query, logged as " >> ", and phase 1 then waits for an answer.
    r.ticks(1);
    EXPECT_EQ(r.log_tail().mid(before), QStringList{" >> "});
    EXPECT_EQ(r.ports->query_state().phase, 1);
    r.ticks(200);
    EXPECT_EQ(r.reading.text(), "12340"); // exactly 200 silent ticks are not yet a time-out
    // Tick 201 of silence is the time-out: one log line, the no-signal text and an unusable
    // reading.
    r.ticks(1);
    EXPECT_EQ(r.log_tail().mid(before), (QStringList{" >> ", " !! timeout"}));
    EXPECT_EQ(r.reading.text(), "- - - - -");
    EXPECT_FALSE(r.reading.usable());
    // The half frame "0123" is thrown away with the time-out, so it cannot prefix the next frame.
    EXPECT_TRUE(r.ports->frame_buffer().buffer().isEmpty());
    // The next query waits the delay again; each silent cycle gives one time-out.
    r.ticks(9);
    EXPECT_EQ(r.log().size(), before + 2);
    r.ticks(1 + 201);
    EXPECT_EQ(r.log_tail().mid(before), (QStringList{" >> ", " !! timeout", " >> ", " !! timeout"}));

    // The next frame ends the no-signal display.
    r.port(PortRole::Scale1).inject("012360\x02");
    EXPECT_EQ(r.reading.text(), "12360");
    EXPECT_EQ(r.ports->query_state().phase, 101);
}

TEST(ScalePorts, SilenceShowsZeroWhenConfiguredAndSparesManualAndCapturedMasses) {
    Rig r;
    r.w.ctx.settings.Ilosc_miejsc_dziesietnych = 2;
    // With this setting silence shows a zero mass instead of "- - - - -".
    r.w.ctx.settings.Wyswietl_0_gdy_brak_polaczenia = true;
    r.ports->open_all_ports();
    // Shows the simulated mass, zero here, with 2 decimals.
    r.ports->show_simulated_mass();
    ASSERT_EQ(r.reading.text(), "0.00");
    r.port(PortRole::Scale1)
        .inject("\x02"
                "001234\x02");
    ASSERT_EQ(r.reading.text(), "1234.00");
    // 10 ticks of delay plus 201 of silence make one time-out, shown as "0.00".
    r.ticks(10 + 201);
    EXPECT_EQ(r.reading.text(), "0.00");

    // A simulated or typed mass is the operator's own: silence keeps it.
    r.ports->step_simulated_mass(100);
    r.ticks(10 + 201);
    EXPECT_EQ(r.reading.text(), "100.00");
    // A typed frame is parsed as a received one and, like a simulated mass, survives silence.
    r.ports->parse_typed_frame("000777");
    r.ticks(10 + 201);
    EXPECT_EQ(r.reading.text(), "777.00");

    // A picked captured mass stays too.
    r.port(PortRole::Scale1).inject("001234\x02");
    r.held = true;
    r.reading.set_text("18.00");
    r.ticks(10 + 201);
    EXPECT_EQ(r.reading.text(), "18.00");
    // Each of the four silent stretches logged its time-out, even where the display was spared.
    EXPECT_EQ(r.log().filter("timeout").size(), 4);
}

TEST(ScalePorts, StartupReadingGoesStaleWhenTheIndicatorNeverSends) {
    Rig r;
    r.ports->open_all_ports();
    // Shows the start-up "0" before any frame.
    r.ports->show_simulated_mass();
    ASSERT_EQ(r.reading.text(), "0");
    // No frame ever arrives, so one silent cycle turns the start-up zero into the no-signal text.
    r.ticks(10 + 201);
    EXPECT_EQ(r.reading.text(), "- - - - -");
}

TEST(ScalePorts, ALostPortShowsNoSignalAndNoConnectionInItsPanel) {
    Rig r;
    r.w.ctx.settings.Numer_portu_drukarki = 3;
    r.w.ctx.settings.Numer_portu_czytnika_kart = 6;
    r.w.ctx.settings.Predkosc_transmisji_czytnika_kart = 19200;
    r.ports->open_all_ports();
    r.port(PortRole::Scale1)
        .inject("\x02"
                "001234\x02");
    ASSERT_EQ(r.reading.text(), "1234");
    // The devices vanished under the open ports (the port closes itself then).
    r.port(PortRole::Scale1).close();
    r.port(PortRole::CardReader).close();
    // One tick is enough: the reading and the panels of both lost ports change, while the
    // printer's panel does not.
    r.ticks(1);
    EXPECT_EQ(r.reading.text(), "- - - - -");
    EXPECT_EQ(r.panels[1], "Brak połączenia! (COM1, 9600bps)");
    EXPECT_EQ(r.panels[11], "Brak połączenia! (COM6, 19200bps)");
    EXPECT_EQ(r.panels[5], "COM3, 9600bps");
    // Ports the program closes itself are not lost lines.
    r.ports->close_all_ports();
    r.ticks(1);
    EXPECT_EQ(r.panels[5], "COM3, 9600bps");
}

// An adapter unplugged, or missing when the ports were opened, is tried again
// every few seconds and works as soon as it is back on its path; the panel
// says nothing new meanwhile. Ports the program closed itself stay closed.
TEST(ScalePorts, AMissingAdapterIsOpenedAgainByItselfWhenItIsBack) {
    for (const bool lost : {true, false}) {
        SCOPED_TRACE(lost ? "unplugged" : "missing at start");
        Rig r;
        r.w.ctx.settings.Numer_portu_drukarki = 3;
        // In this pass both ports fail from the first opening.
        if (!lost)
            r.factory.refused = {"COM1", "COM3"};
        r.ports->open_all_ports();
        if (lost) {
            r.port(PortRole::Scale1).inject("\x02"
                                            "001234\x02");
            r.port(PortRole::Scale1).close();
            r.port(PortRole::Printer).close();
            // Refused after the unplug, so retries fail until the list is cleared.
            r.factory.refused = {"COM1", "COM3"};
        }
        // Records only the panel texts sent from the retries on.
        QSignalSpy panel_texts(r.ports.get(), &ScalePorts::panel_text);
        // Three intervals of failed retries: the ports stay closed and each panel text sent is a
        // failure text.
        r.ticks(3 * ScalePorts::reopen_interval_ticks);
        EXPECT_FALSE(r.port(PortRole::Scale1).is_open());
        EXPECT_EQ(r.panels[1], "Brak połączenia! (COM1, 9600bps)");
        EXPECT_EQ(r.panels[5], "Brak połączenia! (COM3, 9600bps)");
        for (const auto& args : panel_texts)
            EXPECT_TRUE(args.at(1).toString().startsWith("Brak połączenia!"));

        r.factory.refused.clear();
        // One more interval after the adapters return opens both ports and restores the plain
        // panel texts.
        r.ticks(ScalePorts::reopen_interval_ticks);
        ASSERT_TRUE(r.port(PortRole::Scale1).is_open());
        EXPECT_TRUE(r.port(PortRole::Printer).is_open());
        EXPECT_EQ(r.panels[1], "COM1, 9600bps");
        EXPECT_EQ(r.panels[5], "COM3, 9600bps");
        r.port(PortRole::Scale1).inject("\x02"
                                        "002500\x02");
        EXPECT_EQ(r.reading.text(), "2500");

        r.ports->close_all_ports();
        // After close_all_ports no retry reopens the ports.
        r.ticks(2 * ScalePorts::reopen_interval_ticks);
        EXPECT_FALSE(r.port(PortRole::Scale1).is_open());
    }
}

TEST(ScalePorts, NoQueriesWithoutScaleOnePortAndTimeoutLineOnlyForScaleOne) {
    Rig r;
    // Scale 1 gets no port.
    r.factory.refused = {"COM1"};
    r.ports->open_all_ports();
    r.ports->show_simulated_mass();
    // 10 plus 200 ticks leave the start-up "0"; the next tick makes it stale as a silent indicator
    // would.
    r.ticks(10 + 200);
    EXPECT_EQ(r.reading.text(), "0");
    r.ticks(1);
    // No indicator can refresh the start-up reading: it goes stale as a silent
    // indicator's does, so no weighing takes a mass nobody measured.
    EXPECT_EQ(r.reading.text(), "- - - - -");
    // Without scale 1 no query goes out: the log stays at one line, the tick count stays 0 and
    // nothing is written.
    r.ticks(500);
    EXPECT_EQ(r.log().size(), 1);
    EXPECT_EQ(r.ports->query_state().ticks, 0);
    EXPECT_EQ(r.port(PortRole::Scale1).write_calls, 0);

    Rig q;
    q.w.ctx.settings.Numer_portu2 = 2;
    q.ports->open_all_ports();
    q.ports->select_scale(2);
    q.port(PortRole::Scale2)
        .inject("\x02"
                "000050\x02");
    // With scale 2 selected no time-out line is logged, yet its silence still makes the reading
    // stale.
    q.ticks(10 + 201);
    EXPECT_EQ(q.log().filter("timeout").size(), 0);
    EXPECT_EQ(q.reading.text(), "- - - - -"); // the selected scale is silent all the same
}

TEST(ScalePorts, ScaleTwoKeepsTheReadingLiveWhileScaleOneHasNoPort) {
    for (const bool lost : {false, true}) {
        Rig r;
        r.w.ctx.settings.Numer_portu2 = 2;
        // Scale 1 has no port either because opening it was refused or, in the second pass,
        // because it closed under an open port and retries are refused.
        if (!lost)
            r.factory.refused = {"COM1"};
        r.ports->open_all_ports();
        if (lost) {
            r.port(PortRole::Scale1).close(); // scale 1's adapter unplugged
            r.factory.refused = {"COM1"};     // and not back
        }
        r.ports->select_scale(2);
        for (int i = 1; i <= 5; ++i) {
            // Each chunk starts with STX, so it completes the previous chunk's frame: after chunk
            // i the reading shows (i - 1) * 100, and the start-up "0" for i = 1.
            r.port(PortRole::Scale2).inject("\x02" + QByteArray::number(i * 100).rightJustified(6, '0'));
            // 100 ticks between frames stay under the 10 plus 201 that make the reading stale, so
            // scale 2 keeps it live without scale 1.
            r.ticks(100);
            EXPECT_EQ(r.reading.text(), QString::number((i - 1) * 100)) << "lost " << lost << " frame " << i;
        }
        // Silence from scale 2 still makes the reading stale.
        r.ticks(10 + 201);
        EXPECT_EQ(r.reading.text(), "- - - - -") << "lost " << lost;
    }
}

TEST(ScalePorts, BytesDeliveredAfterThePortClosedAreDropped) {
    Rig r;
    r.w.ctx.settings.Numer_portu_wyswietlacz = 5;
    r.ports->open_all_ports();
    auto& scale = r.port(PortRole::Scale1);
    const QByteArray first = "\x02"
                             "001000\x02";
    scale.inject(first);
    ASSERT_EQ(r.reading.text(), "1000");
    const auto lines = r.log().size();
    // Bytes injected after close model a receive event that arrives once the port is closed.
    scale.close(); // the scale line is being closed...
    scale.inject("\x02"
                 "002000\x02"); // ...when a late receive event arrives
    EXPECT_EQ(r.reading.text(), "1000");
    // The late frame changes neither the reading nor the log.
    EXPECT_EQ(r.log().size(), lines);
    // The late chunk did not count as a chunk of the line either: the next
    // one after reopening is the second, which the display does not repeat.
    r.ports->open_device_port(PortRole::Scale1, 1, 9600);
    scale.inject("\x02"
                 "003000\x02");
    EXPECT_EQ(r.reading.text(), "3000");
    EXPECT_EQ(r.port(PortRole::Display).writes, std::vector<QByteArray>{first});
}

TEST(ScalePorts, FailedQueryIsLoggedAndQueryKindsReturnToReading) {
    Rig r;
    // No delay, so a query can go out on each tick.
    r.w.ctx.settings.Czas_reakcji_opoznienie = 0;
    r.ports->open_all_ports();
    // Kind 10 is used for one query; once it goes out the next kind is back to 1.
    r.ports->set_next_query_kind(10);
    r.ticks(1);
    EXPECT_EQ(r.ports->query_state().next_kind, 1);
    EXPECT_EQ(r.port(PortRole::Scale1).write_calls, 1);
    // The empty frame answers the query and ends the wait.
    r.port(PortRole::Scale1).inject("\x02\x02");
    // The next query's write fails: an error line is logged and the state goes to phase 101, not
    // phase 1.
    r.port(PortRole::Scale1).fail_writes = true;
    r.ticks(1);
    EXPECT_EQ(r.log_tail().last(), " !! błąd wysyłania danych: ");
    EXPECT_EQ(r.ports->query_state().phase, 101);
}

TEST(ScalePorts, SimulationButtonsAndTypedFrame) {
    Rig r;
    r.w.ctx.settings.Ilosc_miejsc_dziesietnych = 2;
    // No port is opened: the buttons change the simulated mass alone.
    for (int i = 0; i < 3; ++i)
        r.ports->step_simulated_mass(100);
    EXPECT_EQ(r.reading.text(), "300.00");
    r.ports->step_simulated_mass(-5);
    EXPECT_EQ(r.reading.text(), "295.00");
    // The mass may go below zero: 295 - 400 = -105.
    r.ports->step_simulated_mass(-400);
    EXPECT_EQ(r.reading.text(), "-105.00");
    EXPECT_EQ(r.ports->simulated_mass(), -105);
    EXPECT_TRUE(r.reading.simulated()) << "a weighing taking this mass must say so";
    // Masses in Mg: the parser divides by 1000 and reads six characters only.
    r.w.ctx.settings.Masa_w_Mg = true;
    r.w.ctx.settings.Ilosc_miejsc_dziesietnych = 3;
    // -105 + 12555 = 12450 kg.
    r.ports->step_simulated_mass(12450 + 105);
    EXPECT_EQ(r.reading.text(), "12.450"); // "12450.000" -> "12450." -> 12.450
    const auto lines = r.log().size();
    // An empty typed frame is ignored entirely, not even logged.
    r.ports->parse_typed_frame("");
    EXPECT_EQ(r.log().size(), lines);
    // In Mg "045670" gives 45.670, and a typed frame clears the simulated flag.
    r.ports->parse_typed_frame("045670");
    EXPECT_EQ(r.reading.text(), "45.670");
    EXPECT_FALSE(r.reading.simulated());
}

TEST(ScalePorts, LogIsClearedPastTwoThousandLinesAndSavedUnderHeadings) {
    Rig r;
    QSignalSpy cleared(r.ports.get(), &ScalePorts::log_cleared);
    // 2001 lines pass the limit, yet the log is only cleared when the next frame is logged.
    for (int i = 0; i < 2001; ++i)
        r.ports->log_traffic(mark_received, QString::number(i));
    EXPECT_EQ(r.log().size(), 2001);
    r.ports->parse_frame("000001");
    // Clearing happens before the new line, so the frame is the only line left.
    EXPECT_EQ(r.log_tail(), QStringList{" << 000001"});
    EXPECT_EQ(cleared.size(), 1);

    // The card reader keeps a log of its own, saved after the scale's.
    r.ports->log_card_traffic(mark_received, "A1");
    const QString file = r.w.dir() + "/out.txt";
    // The dialog double answers the next save dialog with this path.
    r.w.dialogs.file_names.push_back(file);
    r.ports->save_logs();
    EXPECT_EQ(r.w.dialogs.shown.back().caption, "Zapisz plik transmisji RS232");
    EXPECT_EQ(r.w.dialogs.shown.back().text, "rs232_log.txt");
    EXPECT_TRUE(r.w.dialogs.shown.back().dialog_asks_overwrite);
    // The scale log comes first, then the card reader's, each under its heading line.
    EXPECT_EQ(read_lines_or_empty(file), (QStringList{"------ Waga ------ ", "07-04-09.000 << 000001",
                                                      "------ Czytnik ------ ", "07-04-09.000 << A1"}));
    // No path is queued, so the dialog counts as cancelled.
    r.ports->save_logs(); // cancelled: nothing happens
    EXPECT_TRUE(r.w.dialogs.errors().isEmpty());
    // A path in a directory that does not exist makes the write fail, reported as one error
    // dialog.
    r.w.dialogs.file_names.push_back(r.w.dir() + "/missing/dir/out.txt");
    r.ports->save_logs();
    EXPECT_EQ(r.w.dialogs.errors().size(), 1);
}

TEST(ScaleReading, UsableOnlyWithAMass) {
    ScaleReading r;
    // A new reading shows "0" in kg.
    EXPECT_EQ(r.text(), "0");
    EXPECT_EQ(r.unit(), "kg");
    set_decimal_separator(u',');
    r.set_text("45.60");
    // "45.60" reads as 45.6 even with the separator set to a comma.
    EXPECT_EQ(r.mass(), 45.6);
    set_decimal_separator(u'.');
    for (const char* t : {"", "- - - - -"}) {
        // The empty and no-signal texts are unusable and give a zero mass.
        r.set_text(t);
        EXPECT_FALSE(r.usable());
        EXPECT_FALSE(r.mass());
    }
    AppSettings s;
    s.Masa_w_Mg = true;
    // The unit is "Mg" when masses are in Mg, otherwise the configured Jednostka.
    EXPECT_EQ(ScaleReading::unit_for(s), "Mg");
    s.Masa_w_Mg = false;
    s.Jednostka = "t";
    EXPECT_EQ(ScaleReading::unit_for(s), "t");
}
