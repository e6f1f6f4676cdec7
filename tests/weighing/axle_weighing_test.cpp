/*
 * Tests AxleWeighing without any widgets. Running scale readings, or numbered records, become axle
 * rows that hold each axle's highest load and an overload flag, while the sum and current-reading
 * texts follow along. Its state moves from Ready through InProgress to Finished, and this state
 * decides whether readings, records, confirm_axle and finish still take effect. Every call is
 * given an explicit time, so the waiting-time rule is checked with exact seconds and no clock.
 */
#include "core/app_settings.h"
#include "weighing/axle_weighing.h"

#include <gtest/gtest.h>

using namespace tx;

namespace {

// A fixed start time; readings are stamped with t0 plus whole seconds.
const QDateTime t0(QDate(2024, 3, 5), QTime(7, 0, 0));

struct Row {
    const char* number;
    const char* load;
    bool overload;
};

// The row count is asserted first, so the indexing below stays in range. The streamed i is the
// 1-based row number, because it is read after the post-increment.
void expect_rows(const AxleWeighing& w, std::initializer_list<Row> rows) {
    ASSERT_EQ(w.axles().size(), qsizetype(rows.size()));
    int i = 0;
    for (const Row& r : rows) {
        const AxleWeighing::Axle& a = w.axles()[i++];
        EXPECT_EQ(a.number, r.number) << i;
        EXPECT_EQ(a.load, r.load) << i;
        EXPECT_EQ(a.overload, r.overload) << i;
    }
}

// Whole-number display with Masa_w_Mg off, a 100 minimum and an 8000 limit, the same values the
// panel tests use.
AppSettings axle_settings() {
    AppSettings s;
    s.Masa_w_Mg = false;
    s.Ilosc_miejsc_dziesietnych = 0;
    s.Min_masa_osi = 100;
    s.Maks_masa_osi = 8000;
    return s;
}

} // namespace

// The readings are stamped 0 to 7 seconds after t0. Readings 3000 to 6400 make axle 1 at 6500, 80
// ends it, and 5200 with 9100 make axle 2 at 9100, an overload. The 9100 came at second 6, so the
// last axle time is t0 + 6.
TEST(AxleReading, RunningMassesBecomeAxlesWithTheirHighestLoad) {
    const AppSettings s = axle_settings();
    AxleWeighing w(s);
    int sec = 0;
    for (const char* m : {"50", "3000", "6500", "6400", "80", "5200", "9100", "40"})
        w.axle_reading(m, t0.addSecs(sec++));
    expect_rows(w, {{"1", "6500", false}, {"2", "9100", true}});
    EXPECT_EQ(w.sum_text(), "15600");
    EXPECT_EQ(w.current_text(), "40");
    EXPECT_EQ(w.state(), AxleWeighing::State::InProgress);
    // 9100 at the seventh reading was the last axle on the platform.
    EXPECT_EQ(w.last_axle_time(), t0.addSecs(6));
}

// An empty text, an overload text and letters are each refused with false, and the current text
// becomes "err". The axle 1 row keeps 3000 until the next good reading raises it to 3500.
TEST(AxleReading, UnusableReadingsShowErrAndChangeNothing) {
    const AppSettings s = axle_settings();
    AxleWeighing w(s);
    w.axle_reading("3000", t0);
    for (const char* m : {"", "OL----", "abc"}) {
        EXPECT_FALSE(w.axle_reading(m, t0));
        EXPECT_EQ(w.current_text(), "err") << m;
    }
    // An error does not end the axle: the next reading still raises its row.
    w.axle_reading("3500", t0);
    expect_rows(w, {{"1", "3500", false}});
}

// In megagrams with 2 decimals: 6500 shows as 6.50, 50 (0.05) is below the 0.1 minimum and splits
// the axles, and 9125 shows as 9.13 and is over the limit of 8. The sum text is 15.63.
TEST(AxleReading, DecimalsAndMegagrams) {
    AppSettings s = axle_settings();
    s.Masa_w_Mg = true;
    s.Ilosc_miejsc_dziesietnych = 2;
    s.Min_masa_osi = 0.1;
    s.Maks_masa_osi = 8;
    AxleWeighing w(s);
    for (const char* m : {"6500", "50", "9125"})
        w.axle_reading(m, t0);
    expect_rows(w, {{"1", "6.50", false}, {"2", "9.13", true}});
    EXPECT_EQ(w.sum_text(), "15.63");
}

// Records take an integer number, shown without leading zeros, and a load with spaces trimmed. A
// non-numeric number, an empty load or "1-2" is refused. Loads are rounded before the limit check.
TEST(AxleRecord, RecordsTableAndTheirChecks) {
    const AppSettings s = axle_settings();
    AxleWeighing w(s);
    struct Case {
        const char* number;
        const char* load;
        bool added;
    };
    const Case cases[] = {
        {"001", "  6500", true}, {"x", "6500", false},  {"2", "", false},      {"2", "1-2", false},
        {"002", "8000", true},   {"3", "8000.4", true}, {"4", "8000.6", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(w.axle_record(c.number, c.load, t0), c.added) << c.number << " " << c.load;
    // The shown load is checked: the limit itself, and 8000.4 shown as 8000, are
    // within it; 8000.6 shown as 8001 is an overload.
    expect_rows(w, {{"1", "6500", false}, {"2", "8000", false}, {"3", "8000", false}, {"4", "8001", true}});
    EXPECT_EQ(w.state(), AxleWeighing::State::InProgress);
}

// A ninth record is refused and a ninth axle by running mass is ignored, so the sum stays at 8 ×
// 1000. After discard and finish, nothing more is added, yet the current label still shows the
// last reading.
TEST(AxleWeighing, EightAxlesAtMostAndNothingAfterTheEnd) {
    const AppSettings s = axle_settings();
    AxleWeighing w(s);
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(w.axle_record(QString::number(i), "1000", t0), i <= 8) << i;
    // A ninth axle by running mass is ignored too; the label still follows.
    EXPECT_FALSE(w.axle_reading("50", t0));
    EXPECT_FALSE(w.axle_reading("7000", t0));
    EXPECT_EQ(w.current_text(), "7000");
    EXPECT_EQ(w.axles().size(), 8);
    EXPECT_EQ(w.sum_text(), "8000");

    w.discard();
    w.axle_record("1", "1000", t0);
    ASSERT_TRUE(w.finish());
    EXPECT_EQ(w.state(), AxleWeighing::State::Finished);
    EXPECT_FALSE(w.axle_record("2", "1000", t0));
    EXPECT_FALSE(w.axle_reading("50", t0));
    EXPECT_FALSE(w.axle_reading("5000", t0));
    EXPECT_FALSE(w.confirm_axle(t0));
    expect_rows(w, {{"1", "1000", false}});
    EXPECT_EQ(w.current_text(), "5000");
}

// finish succeeds only from InProgress, so it fails in Ready and fails a second time. discard
// returns to Ready with no rows and an empty sum, and the next reading starts axle 1 again.
TEST(AxleWeighing, FinishOnlyWhileInProgressAndDiscardResets) {
    const AppSettings s = axle_settings();
    AxleWeighing w(s);
    EXPECT_FALSE(w.finish());
    EXPECT_EQ(w.state(), AxleWeighing::State::Ready);
    w.axle_reading("3000", t0);
    EXPECT_TRUE(w.finish());
    EXPECT_FALSE(w.finish());
    w.discard();
    EXPECT_EQ(w.state(), AxleWeighing::State::Ready);
    EXPECT_TRUE(w.axles().isEmpty());
    EXPECT_EQ(w.sum_text(), "");
    // After a discard the first reading is a new axle again.
    w.axle_reading("3000", t0);
    expect_rows(w, {{"1", "3000", false}});
}

// With manual confirmation, readings put the weighing in progress but add no row. confirm_axle
// takes the label's load, 6600. It refuses "err", and with 2 decimals it refuses 6500.00 because
// that is not a whole number.
TEST(AxleWeighing, ManualConfirmationAddsOnlyTheLabelsLoad) {
    AppSettings s = axle_settings();
    s.Reczne_zatwierdzanie_osi = true;
    AxleWeighing w(s);
    w.axle_reading("6500", t0);
    w.axle_reading("6600", t0);
    EXPECT_TRUE(w.axles().isEmpty());
    EXPECT_EQ(w.state(), AxleWeighing::State::InProgress);
    EXPECT_TRUE(w.confirm_axle(t0));
    expect_rows(w, {{"1", "6600", false}});
    w.axle_reading("", t0);
    EXPECT_FALSE(w.confirm_axle(t0)); // "err" is no load

    AppSettings d = s;
    d.Ilosc_miejsc_dziesietnych = 2;
    AxleWeighing decimals(d);
    decimals.axle_reading("6500", t0);
    EXPECT_FALSE(decimals.confirm_axle(t0)); // 6500.00 is not a whole number
}

// The waiting time counts from the last axle row, not from the last reading. The 50 at second 9
// makes no row, so at second 10 the 10-second limit is reached. In manual mode no row exists, so
// even 60 s later nothing ends.
TEST(AxleWeighing, EndsAfterTheWaitingTime) {
    AppSettings s = axle_settings();
    s.Maks_czas_miedzy_osiami = 10;
    AxleWeighing w(s);
    w.axle_reading("3000", t0);
    EXPECT_FALSE(w.finish_if_idle(t0.addSecs(9)));
    w.axle_reading("50", t0.addSecs(9)); // below the minimum: no axle, the clock runs on
    EXPECT_TRUE(w.finish_if_idle(t0.addSecs(10)));
    EXPECT_EQ(w.state(), AxleWeighing::State::Finished);

    // Readings without a row (manual mode) do not end anything.
    s.Reczne_zatwierdzanie_osi = true;
    AxleWeighing manual(s);
    manual.axle_reading("3000", t0);
    EXPECT_FALSE(manual.finish_if_idle(t0.addSecs(60)));
    EXPECT_EQ(manual.state(), AxleWeighing::State::InProgress);
}
