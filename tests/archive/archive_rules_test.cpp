// The archive's name, its folder, when the daily archive is due and which old
// archives the clean-up deletes.

#include "archive/archive_fixture.h"
#include "archive/archive_rules.h"
#include "core/app_settings.h"
#include "core/data_folder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

using namespace tx;

// The name is the 14-character prefix, 8 date digits, an underscore, 6 time digits and ".zip":
// 14+8+1+6+4 = 33.
TEST(ArchiveName, IsTheStartMomentIn33Characters) {
    for (const auto& [moment, name] :
         {std::pair{QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0)), "Arch_tarvomex_20240305_100000.zip"},
          std::pair{QDateTime(QDate(2024, 12, 31), QTime(23, 59, 7, 999)),
                    "Arch_tarvomex_20241231_235907.zip"},
          std::pair{QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0)), "Arch_tarvomex_20250101_000000.zip"}}) {
        EXPECT_EQ(archive_file_name(moment), name);
        EXPECT_EQ(archive_file_name(moment).size(), 33);
    }
}

// The other folder is used only with type 1 and only when it exists. A missing trailing slash is
// added. Type 0, a missing folder and an empty path all give the data folder.
TEST(ArchiveFolder, OtherFolderOnlyWhenChosenAndPresent) {
    QTemporaryDir tmp;
    const DataFolder data = DataFolder::at(tmp.path() + "/dane/");
    const QString other = tmp.path() + "/archiwa";
    QDir().mkpath(other);
    struct Case {
        int type;
        QString folder;
        QString expected;
    } cases[] = {
        {0, other + "/", data.folder},           {1, other + "/", other + "/"}, {1, other, other + "/"},
        {1, tmp.path() + "/brak/", data.folder}, {1, "", data.folder},
    };
    for (const Case& c : cases) {
        AppSettings s;
        s.Archiwizacja_auto_folder_typ = c.type;
        s.Archiwizacja_auto_folder = c.folder;
        EXPECT_EQ(automatic_archive_folder(s, data), c.expected) << c.type << " " << c.folder.toStdString();
    }
}

namespace {

struct Tick {
    // Day offsets let a case cross midnight without writing a full date.
    int day; // days after 2024-03-05
    const char* time;
};

QDateTime moment(Tick t) {
    // The time text must carry milliseconds, because of the "hh:mm:ss.zzz" format.
    return QDateTime(QDate(2024, 3, 5).addDays(t.day), QTime::fromString(t.time, "hh:mm:ss.zzz"));
}

struct ScheduleCase {
    const char* what;
    Tick start;
    QTime at;
    bool enabled;
    std::vector<Tick> ticks;
    // Indexes into ticks, in increasing order.
    std::vector<int> fired; // indexes of the ticks that start an archive
};

} // namespace

TEST(ArchiveSchedule, FiresOncePerDayWhenTheSetTimeIsPassed) {
    const QTime ten(10, 0);
    // Worked example, case 1: the tick at 09:59:59.700 is before 10:00, and 10:00:00.200 is the
    // first tick past it, so it fires (index 1). The later ticks that day fire nothing. In case 2
    // the program starts one second before the set time, so that day's archive is skipped. Index 4
    // (09:59:59.900 the next day) is still early, and index 5 fires.
    const ScheduleCase cases[] = {
        {"two ticks inside the set second make one archive",
         {0, "08:00:00.000"},
         ten,
         true,
         {{0, "09:59:59.700"}, {0, "10:00:00.200"}, {0, "10:00:00.700"}, {0, "10:00:01.200"}},
         {1}},
        {"started at 09:59:59: too close to start-up, no archive that day, the next day's comes",
         {0, "09:59:59.000"},
         ten,
         true,
         {{0, "09:59:59.500"},
          {0, "10:00:00.000"},
          {0, "10:00:00.500"},
          {0, "10:00:01.000"},
          {1, "09:59:59.900"},
          {1, "10:00:00.400"}},
         {5}},
        {"a late tick jumps over the set second and still makes the day's archive",
         {0, "08:00:00.000"},
         ten,
         true,
         {{0, "09:59:59.600"}, {0, "10:00:01.400"}, {0, "10:00:01.900"}},
         {1}},
        {"switched off", {0, "08:00:00.000"}, ten, false, {{0, "09:59:59.700"}, {0, "10:00:00.200"}}, {}},
        {"set to midnight, the tick crosses into the next day",
         {0, "08:00:00.000"},
         QTime(0, 0),
         true,
         {{0, "23:59:59.800"}, {1, "00:00:00.300"}, {1, "00:00:00.800"}},
         {1}},
        {"the clock set back over the set time does not make a second archive that day",
         {0, "08:00:00.000"},
         ten,
         true,
         {{0, "09:59:59.800"},
          {0, "10:00:00.300"},
          {0, "09:30:00.000"},
          {0, "09:59:59.900"},
          {0, "10:00:00.400"}},
         {1}},
        {"every day while the program runs",
         {0, "08:00:00.000"},
         ten,
         true,
         {{0, "09:59:59.800"},
          {0, "10:00:00.300"},
          {1, "09:59:59.800"},
          {1, "10:00:00.300"},
          {2, "09:59:59.800"},
          {2, "10:00:00.300"}},
         {1, 3, 5}},
    };
    for (const ScheduleCase& c : cases) {
        // Each case gets a fresh schedule that starts at its own start moment. tick returns true
        // exactly when an archive should start.
        ArchiveSchedule schedule(moment(c.start));
        std::vector<int> fired;
        for (size_t i = 0; i < c.ticks.size(); ++i)
            if (schedule.tick(moment(c.ticks[i]), c.enabled, c.at))
                fired.push_back(int(i));
        EXPECT_EQ(fired, c.fired) << c.what;
    }
}

// Cutoff: 2024-03-15 minus 10 kept days is 2024-03-05. Names dated before that day are deleted;
// that day itself and later ones stay.
TEST(ArchiveCleanup, DeletesOnlyAutomaticArchivesOlderThanTheKeptDays) {
    QTemporaryDir tmp;
    const QString folder = tmp.path() + "/";
    const QStringList expired = {"Arch_tarvomex_20231231_235959.zip", "Arch_tarvomex_20240304_100000.zip",
                                 "Arch_tarvomex_20240304_235959.zip",
                                 "Arch_tarvomex_20240101_100000.zip.part"}; // left by a killed run
    // The names that stay cover a wrong length, wrong case, a non-digit in the date and another
    // 33-character name, so deletion needs the exact name pattern, not only the length.
    const QStringList kept = {
        "Arch_tarvomex_20240305_000000.zip",      // the cutoff day itself
        "Arch_tarvomex_20240305_100000.zip",      //
        "Arch_tarvomex_20240315_100000.zip",      //
        "Arch_tarvomex_20240101_100000 (1).zip",  // a copy: other length
        "Arch_tarvomex_20240315_100000.zip.part", // may be in progress elsewhere
        "Arch_tarvomexOLD_ARCHIVE_COPY1.zip",     // 33 characters, but not a name we make
        "arch_tarvomex_20240101_100000.zip",      //
        "Arch_tarvomex_2024010x_100000.zip",      //
    };
    for (const QString& name : expired + kept)
        test::write_file(folder + name, "PK");
    // A folder with a valid archive name must survive, so only files are deleted.
    QDir(folder).mkdir("Arch_tarvomex_20240101_100000.zip");

    QStringList deleted = delete_expired_archives(folder, QDate(2024, 3, 15), 10);

    QStringList expected_deleted = expired;
    // The returned names are sorted before comparing, because no order is checked.
    deleted.sort();
    expected_deleted.sort();
    EXPECT_EQ(deleted, expected_deleted);
    // AllEntries also counts the folder, which must still be there.
    QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QStringList expected_left = kept + QStringList{"Arch_tarvomex_20240101_100000.zip"};
    left.sort();
    expected_left.sort();
    EXPECT_EQ(left, expected_left);
}
