// Which unit a stored mass was written in, from the recorded switches.

#include "core/data_folder.h"
#include "core/unit_history.h"
#include "support/workspace.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace tx;

namespace {
QDateTime at(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd, HH:mm:ss"));
}
} // namespace

TEST(UnitHistory, EachTimeIsReadInTheUnitOfTheLastSwitchBeforeIt) {
    // kg until 1 March, Mg until 1 June, kg since; the lines need not be in order
    const UnitHistory h = UnitHistory::from_lines({"2024-06-01, 08:00:00\tkg", "2024-03-01, 06:30:00\tMg",
                                                   "nonsense", "2024-04-01, 08:00:00\tlb"},
                                                  false);
    const struct {
        const char* time;
        bool mg;
    } cases[] = {{"2024-02-29, 23:59:59", false}, {"2024-03-01, 06:30:00", true}, {"2024-05-31, 12:00:00", true},
                 {"2024-06-01, 07:59:59", true},  {"2024-06-01, 08:00:00", false}, {"2025-01-01, 00:00:00", false}};
    for (const auto& c : cases)
        EXPECT_EQ(h.stored_in_mg(at(c.time)), c.mg) << c.time;
    // a record's time (kept in UTC as written) reads the same as the clock's local one
    const QDateTime utc(QDate(2024, 3, 1), QTime(6, 30), QTimeZone::utc());
    EXPECT_TRUE(h.stored_in_mg(utc));
    EXPECT_FALSE(h.stored_in_mg(utc.addSecs(-1)));
    // without a known switch, and for a time nobody knows, everything is today's
    EXPECT_TRUE(UnitHistory(true).stored_in_mg(at("2020-01-01, 00:00:00")));
    EXPECT_FALSE(h.stored_in_mg(QDateTime()));

    EXPECT_DOUBLE_EQ(h.mass_now(24380, at("2024-02-01, 10:00:00")), 24380);
    EXPECT_DOUBLE_EQ(h.mass_now(19.2, at("2024-04-01, 10:00:00")), 19200);
    EXPECT_DOUBLE_EQ(h.price_now(150, at("2024-04-01, 10:00:00")), 0.15);
}

TEST(UnitHistory, ASwitchIsAppendedToTheDataFolderAndReadBack) {
    test::Workspace w;
    ASSERT_TRUE(record_unit_switch(w.ctx.data, at("2024-03-05, 07:04:09"), true));
    ASSERT_TRUE(record_unit_switch(w.ctx.data, at("2024-09-01, 12:00:00"), false));
    EXPECT_EQ(w.read_data(unit_switches_file_name),
              "2024-03-05, 07:04:09\tMg\r\n2024-09-01, 12:00:00\tkg\r\n");
    const UnitHistory h = UnitHistory::read(w.ctx.data, false);
    EXPECT_FALSE(h.stored_in_mg(at("2024-03-05, 07:04:08")));
    EXPECT_TRUE(h.stored_in_mg(at("2024-08-31, 23:00:00")));
}
