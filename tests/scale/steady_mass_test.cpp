/*
 * Drives SteadyMass directly with readings spaced 100 ms apart and asks its state at chosen times,
 * then drives LiveMassWatch through ScalePorts frames on a test clock. A mass counts as steady
 * only after its readings stay within the band passed to state for two seconds. A silent gap or a
 * reset starts that count again. A held display, a typed frame or a simulated step gives
 * no_reading.
 */
#include "core/text_util.h"
#include "scale/scale_ports.h"
#include "scale/scale_reading.h"
#include "scale/steady_mass.h"
#include "support/workspace.h"

#include <gtest/gtest.h>

using namespace tx;
using State = SteadyMass::State;

namespace {
// Fixed start of every fed series; the tests compare only times offset from it.
const QDateTime t0(QDate(2024, 3, 5), QTime(7, 0));

// Readings every 100 ms from `from_ms` for `count` readings, each `mass(i)`.
template <typename F> void feed(SteadyMass& s, int from_ms, int count, F mass) {
    for (int i = 0; i < count; ++i)
        s.feed(mass(i), t0.addMSecs(from_ms + 100 * i));
}
} // namespace

TEST(SteadyMass, OnlyAMassWithinTheBandForTwoSecondsIsSteady) {
    struct Case {
        const char* name;
        int readings; // every 100 ms from t0
        double (*mass)(int i);
        int ask_ms; // when the state is asked
        State expected;
    };
    // Worked numbers: 26 readings cover 0 to 2500 ms, so asking at 2500 ms sees 2.5 s of standing,
    // while 16 readings end at 1500 ms, short of two seconds. Alternating 18000 and 18010 with
    // band 10 still counts as steady. One 18020 at 1500 ms leaves only 1 s of standing by 2500 ms.
    const Case cases[] = {
        {"standing 2.5 s", 26, [](int) { return 18000.0; }, 2500, State::steady},
        {"within the band", 26, [](int i) { return 18000.0 + (i % 2) * 10; }, 2500, State::steady},
        {"standing only 1.5 s", 16, [](int) { return 18000.0; }, 1500, State::moving},
        {"rocking 1 s ago", 26, [](int i) { return i == 15 ? 18020.0 : 18000.0; }, 2500, State::moving},
        {"rocking 3 s ago, standing since", 41, [](int i) { return i < 10 ? 17000.0 + 100 * i : 18000.0; },
         4000, State::steady},
        {"driving on", 26, [](int i) { return 1000.0 * i; }, 2500, State::moving},
        {"silent for 1.5 s", 26, [](int) { return 18000.0; }, 4000, State::no_reading},
    };
    for (const Case& c : cases) {
        SteadyMass s;
        feed(s, 0, c.readings, c.mass);
        EXPECT_EQ(s.state(t0.addMSecs(c.ask_ms), 10), c.expected) << c.name;
    }
    // A fresh SteadyMass with no readings reports no_reading, not moving.
    EXPECT_EQ(SteadyMass().state(t0, 10), State::no_reading);
}

TEST(SteadyMass, ASilentSpellOrAResetStartsTheTwoSecondsAgain) {
    SteadyMass s;
    feed(s, 0, 30, [](int) { return 18000.0; });
    ASSERT_EQ(s.state(t0.addMSecs(2900), 10), State::steady);
    // 1.6 s without a frame, then the same mass again
    feed(s, 4500, 5, [](int) { return 18000.0; });
    // The last reading before the gap was at 2900 ms and the next at 4500 ms, 1.6 s later; the run
    // restarts, so 400 ms of standing is still moving.
    EXPECT_EQ(s.state(t0.addMSecs(4900), 10), State::moving);
    feed(s, 5000, 20, [](int) { return 18000.0; });
    // Standing counts from 4500 ms, giving 2.4 s by 6900 ms; counting only from 5000 ms would give
    // 1.9 s and moving.
    EXPECT_EQ(s.state(t0.addMSecs(6900), 10), State::steady);
    s.reset();
    EXPECT_EQ(s.state(t0.addMSecs(6900), 10), State::no_reading);
}

namespace {
// Wires a test workspace, its clock and its settings to ScalePorts and LiveMassWatch, so frames
// are parsed as if they came from the indicator.
struct Rig {
    test::Workspace w;
    ScaleReading reading;
    ScalePorts ports{w.ctx, reading};
    LiveMassWatch watch{ports};
    bool held = false;

    Rig() {
        set_decimal_separator(u'.');
        w.ctx.settings.Masa_w_Mg = false;
        w.ctx.settings.Ilosc_miejsc_dziesietnych = 0;
        w.ctx.settings.Auto_waga_delta = 10;
        // The hold callback reads `held` on each call, so a test can flip it between queries.
        ports.set_display_hold([this] { return held; });
    }
    // Indicator frames of `kg` every 100 ms for `ms`.
    void stand(const char* frame, int ms) {
        for (int t = 0; t < ms; t += 100) {
            ports.parse_frame(QString::fromLatin1(frame));
            w.clock.set(w.clock.now().addMSecs(100));
        }
        // The frame after the loop lands exactly `ms` after the first, so a call with 2500 sends
        // 26 frames spanning 2.5 s, and the next call starts at that same instant.
        ports.parse_frame(QString::fromLatin1(frame));
    }
};
} // namespace

TEST(LiveMassWatch, TakesOnlyWhatTheIndicatorShowsOnTheDisplay) {
    Rig r;
    r.stand("018000", 2500);
    LiveMass live = r.watch.current();
    EXPECT_EQ(live.state, State::steady);
    EXPECT_EQ(live.mass, 18000);

    // a picked captured mass holds the display
    r.held = true;
    EXPECT_EQ(r.watch.current().state, State::no_reading);
    r.held = false;

    // a typed test frame and the simulation buttons are not the indicator
    r.ports.parse_typed_frame(QStringLiteral("018000"));
    EXPECT_EQ(r.watch.current().state, State::no_reading);
    r.stand("018000", 2500);
    r.ports.step_simulated_mass(10);
    EXPECT_EQ(r.watch.current().state, State::no_reading);

    // the indicator again: steady only after two more seconds
    r.stand("018000", 1000);
    // The 2.5 s run before the simulated step does not count: after 1 s of new indicator frames
    // the state is moving, and only 1 s plus 1.5 s reaches steady.
    EXPECT_EQ(r.watch.current().state, State::moving);
    r.stand("018000", 1500);
    EXPECT_EQ(r.watch.current().state, State::steady);
}
