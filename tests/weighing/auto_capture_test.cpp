// Automatic capture: which displayed masses become lines of auto_waga.txt,
// the on/off switch with its marker file and its daily schedule, and a
// capture the file cannot take yet.

#include "core/data_file.h"
#include "core/text_util.h"
#include "scale/scale_reading.h"
#include "support/disk_full.h"
#include "support/workspace.h"
#include "weighing/auto_capture.h"
#include "weighing/weighing_context.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tx;

namespace {

// A fresh workspace per rig, so each case starts with an empty data folder, capture off and the
// clock at 07:04:09.
struct Rig {
    test::Workspace w;
    WeighingContext wctx;
    ScaleReading reading;
    std::unique_ptr<AutoCapture> capture;

    Rig() {
        set_decimal_separator(u'.');
        // Kilograms with no decimals unless a case overrides them. The detector cases change these
        // after the capture is built and the Mg case is still read as 18004 kg, so the capture
        // reads them from the context after construction.
        w.ctx.settings.Masa_w_Mg = false;
        w.ctx.settings.Ilosc_miejsc_dziesietnych = 0;
        w.ctx.station_name = QStringLiteral("Waga wjazdowa");
        capture = std::make_unique<AutoCapture>(w.ctx, wctx, reading);
    }
    // Each text is shown `step_ms` after the one before.
    void show(const QStringList& texts, int step_ms = 200) {
        for (const QString& t : texts) {
            // The clock moves before each feed, so the first text is stamped step_ms after the
            // current time: five texts at 1000 ms from 07:04:09 end at 07:04:14.
            w.clock.set(w.clock.now().addMSecs(step_ms));
            capture->feed_capture(t);
        }
    }
    QStringList file() const { return read_lines_or_empty(w.ctx.data.auto_waga); }
    // Only the file's presence is checked here; its lines name the stations that have capture on.
    bool marker() const { return QFile::exists(w.ctx.data.auto_waga_wl); }
};

QStringList repeat(const QString& text, int n) {
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << text;
    return out;
}

// Thirty readings of one standing vehicle, within a band of 8 kg.
QStringList standing(int base) {
    QStringList out;
    for (int i = 0; i < 30; ++i)
        out << QString::number(base + (i * 7) % 9);
    return out;
}

// One scenario: display settings, whether capture is switched on first, the texts with the gap
// between them, and what the file and the detector hold at the end. last_mass is in kilograms even
// in the Mg case.
struct DetectorCase {
    const char* name;
    bool in_mg;
    int decimals;
    bool capture_on;
    QStringList texts;
    int step_ms;
    QStringList masses; // field 1 of the lines written
    double last_mass;   // the detector's last capture afterwards
};

} // namespace

TEST(AutoCaptureDetector, CasesOfStableMasses) {
    // Thirty readings within a narrow band make one capture, and the same vehicle standing on adds
    // nothing. A jump of 15 kg breaks the window: after 18015, 29 readings of 18010 give nothing
    // and 30 give one line. A reading of 0 or 150 marks the scale empty, so the same mass after it
    // is written again. A heavier mass with no fall below the first leaves only the heavier line,
    // while a fall to 5000 keeps both. Texts that are no mass neither count nor break the window.
    const DetectorCase cases[] = {
        // the thirtieth reading is 18000 + (29 * 7) % 9 = 18005
        {"one line for a vehicle standing, none for its next readings",
         false,
         0,
         true,
         QStringList{"100"} + standing(18000) + standing(18000),
         200,
         {"18005"},
         18005},
        {"a reading 15 kg off restarts the window",
         false,
         0,
         true,
         repeat("18000", 10) + QStringList{"18015"} + repeat("18010", 29),
         200,
         {},
         0},
        {"the restarted window completes thirty readings later",
         false,
         0,
         true,
         repeat("18000", 10) + QStringList{"18015"} + repeat("18010", 30),
         200,
         {"18010"},
         18010},
        {"Mg on the display, kilograms inside", true, 3, true, repeat("18.004", 30), 200, {"18.004"}, 18004},
        {"the empty scale's 0 between two vehicles of one mass: both captured",
         false,
         0,
         true,
         repeat("18004", 30) + QStringList{"0"} + repeat("18004", 30) + QStringList{"0"} +
             repeat("18004", 30),
         200,
         {"18004", "18004", "18004"},
         18004},
        {"a stop on the way on is replaced by the whole vehicle",
         false,
         0,
         true,
         QStringList{"100"} + repeat("12000", 30) + QStringList{"15000", "21000"} + repeat("24000", 30),
         200,
         {"24000"},
         24000},
        {"a heavier mass after the scale fell below the first is another vehicle",
         false,
         0,
         true,
         QStringList{"100"} + repeat("12000", 30) + QStringList{"5000"} + repeat("24000", 31),
         200,
         {"12000", "24000"},
         24000},
        {"a reading below the minimum is",
         false,
         0,
         true,
         repeat("18004", 30) + QStringList{"150"} + repeat("18010", 30),
         200,
         {"18004", "18010"},
         18010},
        {"a new vehicle within 4.04 s of the last capture waits",
         false,
         0,
         true,
         repeat("18004", 30) + QStringList{"150"} + repeat("18010", 30),
         10,
         {"18004"},
         0},
        {"texts that are no mass are passed over",
         false,
         0,
         true,
         repeat("18004", 15) + QStringList{"", "- - - - -", "abc"} + repeat("18004", 15),
         200,
         {"18004"},
         18004},
        {"capture off: the detector goes on, the file stays",
         false,
         0,
         false,
         repeat("18004", 30),
         200,
         {},
         18004},
    };
    // In the 10 ms case the second vehicle's thirtieth reading comes 31 readings, 310 ms, after
    // the first capture, well inside 4.04 s, so no second line is written and the detector's last
    // mass is left at 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.w.ctx.settings.Masa_w_Mg = c.in_mg;
        r.w.ctx.settings.Ilosc_miejsc_dziesietnych = c.decimals;
        // Capture starts off, so without this only the detector runs: the off case ends with
        // last_mass 18004 and no lines in the file.
        if (c.capture_on)
            ASSERT_TRUE(r.capture->set_capture(true));
        r.show(c.texts, c.step_ms);
        QStringList masses;
        // Field 1 is the mass as displayed, so the Mg case compares "18.004" while last_mass holds
        // 18004.
        for (const QString& line : r.file())
            masses << get_field(line, 1);
        EXPECT_EQ(masses, c.masses);
        EXPECT_DOUBLE_EQ(r.capture->detector().last_mass(), c.last_mass);
    }
}

TEST(AutoCaptureDetector, LineHoldsTheTimeOfTheCompletingReadingTheStationAndTheScale) {
    Rig r;
    // Five readings complete a capture here, instead of the thirty the other cases need with this
    // setting left as it is.
    r.w.ctx.settings.Auto_waga_ilosc = 5;
    r.capture->select_scale(2);
    ASSERT_TRUE(r.capture->set_capture(true));
    r.show(repeat("24380", 5), 1000); // from 07:04:09, one a second
    // Tab-separated fields: the time of the fifth reading, the mass, the station name and the
    // scale number, then CR LF.
    EXPECT_EQ(r.w.read_data("auto_waga.txt"), "2024-03-05, 07:04:14\t24380\tWaga wjazdowa\t2\r\n");
    // Reading the file back gives the station and the scale from fields 2 and 3.
    const QList<CapturedWeight> read = read_captured_weights(r.w.ctx.data.auto_waga);
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].station, "Waga wjazdowa");
    EXPECT_EQ(read[0].scale, 2);
}

TEST(AutoCaptureSwitch, MarkerFileFollowsTheStateAndARestartRestoresIt) {
    Rig r;
    QSignalSpy switched(r.capture.get(), &AutoCapture::capture_switched);
    // Switching on writes this station's name as the marker's only line; switching off with no
    // other station listed removes the file.
    ASSERT_TRUE(r.capture->set_capture(true));
    EXPECT_TRUE(r.marker());
    EXPECT_EQ(r.w.read_bytes(r.w.ctx.data.auto_waga_wl), QByteArray("Waga wjazdowa\r\n"));
    // Switching on forgets the last capture: the vehicle standing now is captured.
    r.show(repeat("18004", 30));
    ASSERT_TRUE(r.capture->set_capture(false));
    EXPECT_FALSE(r.marker());
    ASSERT_TRUE(r.capture->set_capture(true));
    r.show(repeat("18004", 30));
    EXPECT_EQ(r.file().size(), 2);

    // A second capture object over the same context stands for a restart: restore_capture reads
    // the marker, turns capture on and emits capture_switched(true) once.
    AutoCapture after_restart(r.w.ctx, r.wctx, r.reading);
    QSignalSpy restored(&after_restart, &AutoCapture::capture_switched);
    after_restart.restore_capture();
    EXPECT_TRUE(after_restart.capture_on());
    ASSERT_EQ(restored.size(), 1);
    EXPECT_TRUE(restored[0][0].toBool());

    ASSERT_TRUE(after_restart.set_capture(false));
    // The switch-off removed the marker, so the next run restores to off.
    AutoCapture third_run(r.w.ctx, r.wctx, r.reading);
    third_run.restore_capture();
    EXPECT_FALSE(third_run.capture_on());
}

// Two stations on one folder: each one's switch is its own, and the empty
// marker an older copy leaves is on for both.
TEST(AutoCaptureSwitch, EachStationSwitchesOnlyItself) {
    test::Workspace w;
    const QString& marker = w.ctx.data.auto_waga_wl;
    // mark_capture keeps one line per station, with names matched ignoring letter case and outer
    // blanks. Marking a listed station again moves it to the end in the new spelling, trimmed.
    ASSERT_TRUE(mark_capture(marker, "Waga wjazdowa", true));
    ASSERT_TRUE(mark_capture(marker, "Waga wyjazdowa", true));
    ASSERT_TRUE(mark_capture(marker, "waga WJAZDOWA ", true)); // the same station: listed once
    EXPECT_EQ(w.read_bytes(marker), QByteArray("Waga wyjazdowa\r\nwaga WJAZDOWA\r\n"));

    // Switching off removes the matching line whatever its letter case; the other station stays
    // on.
    ASSERT_TRUE(mark_capture(marker, "Waga wjazdowa", false));
    EXPECT_FALSE(capture_marked_on(marker, "Waga wjazdowa"));
    EXPECT_TRUE(capture_marked_on(marker, "Waga wyjazdowa"));
    ASSERT_TRUE(mark_capture(marker, "Waga wyjazdowa", false));
    // Switching the last station off removes the file instead of leaving it empty, which matters
    // because an empty marker reads as on for both stations checked.
    EXPECT_FALSE(QFile::exists(marker));

    w.write_data("auto_waga_wl.txt", "");
    EXPECT_TRUE(capture_marked_on(marker, "Waga wjazdowa"));
    EXPECT_TRUE(capture_marked_on(marker, "Waga wyjazdowa"));
    // Switching one station off from the empty marker removes the file, so the other station reads
    // as off afterwards too.
    ASSERT_TRUE(mark_capture(marker, "Waga wjazdowa", false));
    EXPECT_FALSE(QFile::exists(marker));
}

namespace {

// expected is what tick returns: nullopt for no change, true to switch on, false to switch off.
struct Tick {
    const char* at; // hh:mm:ss.zzz, the day given by `day`
    int day;        // days after 2024-03-05
    bool capture_on;
    std::optional<bool> expected;
};

QDateTime moment(const Tick& t) {
    return QDateTime(QDate(2024, 3, 5).addDays(t.day), QTime::fromString(t.at, "hh:mm:ss.zzz"));
}

} // namespace

TEST(AutoCaptureSchedule, SwitchesOnceWhenTheTimeLiesBetweenTwoTicks) {
    AppSettings s;
    s.Auto_waga_auto_wl = true;
    s.Auto_waga_auto_wyl = true; // 17:00 on, 07:00 off by default
    const Tick ticks[] = {
        {"16:59:59.800", 0, false, std::nullopt},
        {"17:00:00.300", 0, false, true},
        // the same second seen again, capture switched off by hand meanwhile
        {"17:00:00.800", 0, false, std::nullopt},
        {"17:00:01.300", 0, true, std::nullopt},
        // a busy machine: the tick jumps over 07:00:00
        {"06:59:59.000", 1, true, std::nullopt},
        {"07:00:02.000", 1, true, false},
        // off time with capture already off: nothing to do
        {"16:59:58.000", 1, false, std::nullopt},
        {"17:00:03.000", 1, false, true},
        {"06:59:59.900", 2, false, std::nullopt},
        {"07:00:00.400", 2, false, std::nullopt},
    };
    // The schedule starts from 16:30, taken as the previous tick. A switch is due when a set time
    // lies between the previous tick and this one, and only if it changes the state: 17:00 lies
    // between 16:59:59.800 and 17:00:00.300, so on. The tick at 17:00:00.800 crosses no time even
    // with capture off by hand, and 07:00 on day 2 is crossed with capture already off, so nothing
    // happens.
    CaptureSchedule schedule(QDateTime(QDate(2024, 3, 5), QTime(16, 30)));
    for (const Tick& t : ticks) {
        SCOPED_TRACE(std::string(t.at) + " day " + std::to_string(t.day));
        // The settings go in with each tick, so a changed time applies at the next tick.
        EXPECT_EQ(schedule.tick(moment(t), s, t.capture_on), t.expected);
    }
}

TEST(AutoCaptureSchedule, NothingWhenSwitchedOffOrStartedAfterTheTime) {
    AppSettings s;
    const QDateTime five(QDate(2024, 3, 5), QTime(17, 0));
    // With neither switch enabled, crossing 17:00 gives nothing.
    CaptureSchedule off(five.addSecs(-1));
    EXPECT_EQ(off.tick(five.addMSecs(300), s, false), std::nullopt);

    s.Auto_waga_auto_wl = true;
    // Started at 17:01, that day's 17:00 lies before the first tick and is never acted on.
    CaptureSchedule late(five.addSecs(60));
    EXPECT_EQ(late.tick(five.addSecs(61), s, false), std::nullopt);
    // other times of day by the settings
    s.Auto_waga_auto_wl_czas = QTime(5, 30);
    // The previous tick was 17:01:01 and this one is 05:30:00.100 the next day; 05:30 lies between
    // them, across midnight, so capture goes on.
    EXPECT_EQ(late.tick(QDateTime(QDate(2024, 3, 6), QTime(5, 30, 0, 100)), s, false), true);
}

TEST(AutoCaptureSwitch, TicksSwitchAndTheMarkerFollows) {
    Rig r;
    r.w.ctx.settings.Auto_waga_auto_wl = true;
    r.w.ctx.settings.Auto_waga_auto_wyl = true;
    // AutoCapture::tick runs the time through its schedule, switches, and writes or removes the
    // marker to match. This tick crosses 17:00, and the next day's 07:00:00.200 crosses the off
    // time.
    r.capture->tick(QDateTime(QDate(2024, 3, 5), QTime(16, 59, 59, 900)));
    r.capture->tick(QDateTime(QDate(2024, 3, 5), QTime(17, 0, 0, 400)));
    EXPECT_TRUE(r.capture->capture_on());
    EXPECT_TRUE(r.marker());
    r.capture->tick(QDateTime(QDate(2024, 3, 6), QTime(7, 0, 0, 200)));
    EXPECT_FALSE(r.capture->capture_on());
    EXPECT_FALSE(r.marker());
}

TEST(AutoCaptureFile, FailedAppendIsKeptAndWrittenWhenTheDiskFrees) {
    Rig r;
    r.w.write_data("auto_waga.txt", "2024-03-05, 06:00:00\t12000\n");
    ASSERT_TRUE(r.capture->set_capture(true));
    QSignalSpy unsaved(r.capture.get(), &AutoCapture::unsaved_changed);
    {
        // While this object lives, appends fail; the capture keeps each line it could not write
        // and reports their count through unsaved_changed.
        test::DiskFull full;
        r.show(repeat("18004", 30));
        EXPECT_EQ(r.capture->unsaved_count(), 1);
        // A tick while the disk is still full leaves the pending line waiting. The 150 then marks
        // the scale empty, and thirty more readings, 6.2 s after the first capture, add the second
        // line.
        r.capture->tick(r.w.clock.now());
        r.show(QStringList{"150"} + repeat("24000", 30));
        EXPECT_EQ(r.capture->unsaved_count(), 2);
    }
    ASSERT_FALSE(unsaved.isEmpty());
    EXPECT_EQ(unsaved.back()[0].toInt(), 2);
    // the file is as it was: no half line to glue the next one onto
    EXPECT_EQ(r.file(), QStringList{"2024-03-05, 06:00:00\t12000"});

    // With the disk free again, the next tick appends both pending lines in order and the count
    // drops to 0.
    r.capture->tick(r.w.clock.now());
    EXPECT_EQ(r.capture->unsaved_count(), 0);
    EXPECT_EQ(unsaved.back()[0].toInt(), 0);
    const QStringList lines = r.file();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(get_field(lines[1], 1), "18004");
    EXPECT_EQ(get_field(lines[2], 1), "24000");
    // The time text sorts as time does, so the older capture comes first.
    EXPECT_LT(get_field(lines[1], 0), get_field(lines[2], 0));
}

TEST(AutoCapturePicked, HoldsTheDisplayUntilReturnedToTheLiveMass) {
    Rig r;
    r.reading.set_text("15020");
    QSignalSpy changed(r.capture.get(), &AutoCapture::captured_weight_changed);
    // use_captured shows the picked mass on the reading and flags it in the weighing context,
    // keeping the live text 15020 to go back to.
    r.capture->use_captured({"2024-03-04, 23:10:05", "24380"});
    EXPECT_TRUE(r.wctx.captured_weight_in_use);
    EXPECT_EQ(r.wctx.captured_time, "2024-03-04, 23:10:05");
    EXPECT_EQ(r.reading.text(), "24380");
    // a second pick replaces the first, the live mass stays the one to go back to
    r.capture->use_captured({"2024-03-04, 23:30:00", "18000"});
    r.capture->return_to_live();
    EXPECT_FALSE(r.wctx.captured_weight_in_use);
    EXPECT_EQ(r.reading.text(), "15020");
    // One signal for each pick and one for the return, the last carrying false.
    ASSERT_EQ(changed.size(), 3);
    EXPECT_FALSE(changed.back()[0].toBool());
}
