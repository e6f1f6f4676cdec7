// The archive as the operator meets it: "Archiwizuj teraz" with its folder
// choice and result boxes, and the silent daily archive with its clean-up.

#include "archive/archive_fixture.h"
#include "archive/archive_runner.h"
#include "core/data_lock.h"
#include "support/disk_full.h"
#include "support/workspace.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tx;
using test::BoxKind;

namespace {

// Polls every 10 ms, processing events so the runner's work can go on. It gives up after 60
// seconds without failing; the expectations that follow catch an unfinished archive.
void wait_idle(const ArchiveRunner& runner) {
    QElapsedTimer t;
    t.start();
    while (runner.busy() && t.elapsed() < 60000)
        QTest::qWait(10);
}

// The expected start of the failure box, built from the archive's path, with '\r' between its
// lines.
QString failure_text(const QString& path) {
    return "Błąd podczas tworzenia pliku archiwum: " + path +
           "\rMożliwe przyczyny błędu to:\r- brak miejsca na lokalnym dysku\r"
           "- brak praw do zapisu na lokalnym dysku\r- brak miejsca na docelowym dysku\r"
           "- brak praw do zapisu na docelowym dysku\r- brak pliku dane\\zip.exe\r";
}

} // namespace

// The workspace clock gives the 07:04:09 moment in the archive's name.
TEST(ArchiveRunner, ManualArchiveIntoTheChosenFolder) {
    test::Workspace w;
    const auto texts = test::fill_data_folder(w.ctx.data.folder);
    const QString target = w.dir() + "/pendrive";
    QDir().mkpath(target);
    ArchiveRunner runner(w.ctx);

    // The queued name answers the next folder choice. Once the queue is empty, the choice counts
    // as cancelled.
    w.dialogs.file_names.push_back(target); // chosen without a separator at its end
    runner.run_manual();

    const QString path = target + "/Arch_tarvomex_20240305_070409.zip";
    // Two boxes are shown: the folder choice, then the information box.
    ASSERT_EQ(w.dialogs.shown.size(), 2u);
    EXPECT_EQ(w.dialogs.shown[0].kind, BoxKind::Folder);
    EXPECT_EQ(w.dialogs.shown[0].caption, "Wskaż katalog docelowy:");
    EXPECT_EQ(w.dialogs.texts(BoxKind::Information), QStringList{"Utworzono plik archiwum: " + path});
    QString error;
    // Only the four text files come back. The ini, the xls and the subfolder stay out of the
    // archive.
    EXPECT_EQ(test::extract_independently(path, w.dir() + "/out", &error), texts) << error.toStdString();

    // Cancelling the folder choice does nothing.
    w.dialogs.shown.clear();
    // The queue is now empty, so this run is the cancelled choice: one box, and still only the
    // first archive.
    runner.run_manual();
    ASSERT_EQ(w.dialogs.shown.size(), 1u);
    EXPECT_EQ(w.dialogs.shown[0].kind, BoxKind::Folder);
    EXPECT_EQ(QDir(target).entryList(QDir::Files).size(), 1);
}

// The operator watches the progress over the settings window and stops the
// archive with "Anuluj": nothing is told and no file stays.
TEST(ArchiveRunner, ManualArchiveShowsProgressAndCanBeCancelled) {
    test::Workspace w;
    // 400,000 lines keep the archive running long enough for the 100 ms timer to find its progress
    // dialog.
    test::fill_data_folder(w.ctx.data.folder, 400000);
    const QString target = w.dir() + "/cel";
    QDir().mkpath(target);
    QWidget settings_window;
    settings_window.show();
    ArchiveRunner runner(w.ctx);
    w.dialogs.file_names.push_back(target);
    QString shown_label;
    // The timer fires while run_manual is still running. The progress dialog must be a child of
    // the window passed in, with the target path as its label.
    QTimer::singleShot(100, [&] {
        auto* progress = settings_window.findChild<QProgressDialog*>();
        ASSERT_TRUE(progress && progress->isVisible());
        shown_label = progress->findChild<QLabel*>()->text();
        auto* cancel = progress->findChild<QPushButton*>();
        ASSERT_TRUE(cancel);
        EXPECT_EQ(cancel->text(), "Anuluj");
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    runner.run_manual(&settings_window);

    EXPECT_EQ(shown_label, target + "/Arch_tarvomex_20240305_070409.zip");
    // After cancelling, no box follows the folder choice, and the target holds nothing, not even a
    // partial file.
    ASSERT_EQ(w.dialogs.shown.size(), 1u); // the folder choice only
    EXPECT_TRUE(QDir(target).isEmpty()) << QDir(target).entryList().join(",").toStdString();
}

TEST(ArchiveRunner, ManualArchiveOnAFullDiskSaysWhyAndLeavesNoFile) {
    test::Workspace w;
    test::fill_data_folder(w.ctx.data.folder);
    const auto before = test::folder_files(w.ctx.data.folder);
    const QString target = w.dir() + "/cel/";
    QDir().mkpath(target);
    ArchiveRunner runner(w.ctx);
    w.dialogs.file_names.push_back(target);
    {
        // The full disk lasts only for this scope, that is, for the one run.
        test::DiskFull full(4096);
        runner.run_manual();
    }
    const QStringList errors = w.dialogs.errors();
    ASSERT_EQ(errors.size(), 1);
    const QString expected_start = failure_text(target + "Arch_tarvomex_20240305_070409.zip");
    EXPECT_TRUE(errors[0].startsWith(expected_start)) << errors[0].toStdString();
    // The system's own cause is appended after the fixed list, so the message is longer than the
    // expected start.
    EXPECT_GT(errors[0].size(), expected_start.size()) << "the system's cause follows the usual ones";
    EXPECT_TRUE(w.dialogs.texts(BoxKind::Information).isEmpty());
    EXPECT_TRUE(QDir(target).isEmpty()) << QDir(target).entryList().join(",").toStdString();
    // A failed archive changes nothing in the data folder, byte for byte.
    EXPECT_EQ(test::folder_files(w.ctx.data.folder), before);
}

// Another station holds the data folder for longer than the archive waits:
// the archive fails with the busy message and leaves no file; once the folder
// is free the next attempt succeeds.
TEST(ArchiveRunner, ManualArchiveOfABusyDataFolderSaysSo) {
    // The lock timing is process-wide, so it is saved here and put back at the end.
    const DataLockTiming saved = data_lock_timing();
    set_data_lock_timing({200, 5000, 1000});
    test::Workspace w;
    test::fill_data_folder(w.ctx.data.folder, 100);
    // The symbolic link lets the lock be taken under another path to the same folder, the way
    // another station would take it.
    const QString other_station = w.dir() + "/station2"; // another name for the same folder
    ASSERT_TRUE(QFile::link(w.ctx.data.folder, other_station));
    const QString target = w.dir() + "/cel/";
    QDir().mkpath(target);
    ArchiveRunner runner(w.ctx);
    // Two queued names, one for each run below.
    w.dialogs.file_names = {target, target};
    {
        // The lock is held only inside this scope and is released before the second run.
        const DataLock held(other_station);
        ASSERT_TRUE(held);
        runner.run_manual();
    }
    const QStringList errors = w.dialogs.errors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].endsWith(data_lock_busy_text())) << errors[0].toStdString();
    EXPECT_TRUE(QDir(target).isEmpty()) << QDir(target).entryList().join(",").toStdString();

    runner.run_manual();
    EXPECT_EQ(w.dialogs.texts(BoxKind::Information).size(), 1);
    EXPECT_EQ(QDir(target).entryList(QDir::Files).size(), 1);
    // Restores the timing for later tests.
    set_data_lock_timing(saved);
}

// 2024-03-15, archive at 10:00, ten days kept: one archive although two ticks
// fall into 10:00:00, then the clean-up of the archive folder; nothing shown.
TEST(ArchiveRunner, DailyArchiveAndCleanUpRunSilently) {
    struct Case {
        const char* what;
        int folder_type;
        bool other_exists;
        bool into_other;
    } cases[] = {
        {"data folder", 0, true, false},
        {"other folder", 1, true, true},
        {"other folder missing: the data folder", 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::Workspace w;
        const auto texts = test::fill_data_folder(w.ctx.data.folder, 2000);
        const QString other = w.dir() + "/archiwa/";
        if (c.other_exists)
            QDir().mkpath(other);
        const QString folder = c.into_other ? other : w.ctx.data.folder;
        // Of these, only the 2024-03-04 archive is older than the cutoff 2024-03-05, so it alone
        // is deleted. The "(1)" copy has a different name length and stays.
        for (const char* old : {"Arch_tarvomex_20240304_100000.zip", "Arch_tarvomex_20240305_100000.zip",
                                "Arch_tarvomex_20240101_100000 (1).zip"})
            test::write_file(folder + old, "PK");
        w.ctx.settings.Archiwizacja_auto_czas = QTime(10, 0);
        w.ctx.settings.Archiwizacja_auto_usun_dni = 10;
        w.ctx.settings.Archiwizacja_auto_folder_typ = c.folder_type;
        w.ctx.settings.Archiwizacja_auto_folder = other;
        // The runner is created two minutes before the set time, so the day's archive is not
        // skipped for starting too close to it.
        w.clock.set(QDateTime(QDate(2024, 3, 15), QTime(9, 58, 0)));
        ArchiveRunner runner(w.ctx);

        // Two of the ticks fall after 10:00:00, but the day's archive starts once, and its name
        // takes 100000.
        for (const char* t : {"09:59:59.700", "10:00:00.200", "10:00:00.700"}) {
            w.clock.set(QDateTime(QDate(2024, 3, 15), QTime::fromString(t, "hh:mm:ss.zzz")));
            runner.tick();
        }
        wait_idle(runner);

        QStringList archives = QDir(folder).entryList({"Arch_tarvomex*"}, QDir::Files, QDir::Name);
        // Listed by name: the two archives that stay beside the new one.
        EXPECT_EQ(archives,
                  (QStringList{"Arch_tarvomex_20240101_100000 (1).zip", "Arch_tarvomex_20240305_100000.zip",
                               "Arch_tarvomex_20240315_100000.zip"}));
        QString error;
        EXPECT_EQ(test::extract_independently(folder + "Arch_tarvomex_20240315_100000.zip", w.dir() + "/out",
                                              &error),
                  texts)
            << error.toStdString();
        EXPECT_TRUE(w.dialogs.shown.empty());
    }
}

// The set time comes while the operator's archive is still being written: the
// daily archive follows it instead of being lost.
TEST(ArchiveRunner, DailyArchiveDueDuringAManualOneFollowsIt) {
    test::Workspace w;
    // 200,000 lines keep the manual archive busy when the timer fires at 50 ms.
    test::fill_data_folder(w.ctx.data.folder, 200000);
    const QString target = w.dir() + "/cel/";
    QDir().mkpath(target);
    w.clock.set(QDateTime(QDate(2024, 3, 15), QTime(9, 59, 0)));
    ArchiveRunner runner(w.ctx);
    w.dialogs.file_names.push_back(target);
    // The set time passes and ticks while the manual archive is still busy.
    QTimer::singleShot(50, [&] {
        EXPECT_TRUE(runner.busy());
        w.clock.set(QDateTime(QDate(2024, 3, 15), QTime(10, 0, 0, 200)));
        runner.tick();
    });
    runner.run_manual();
    wait_idle(runner);

    // The manual archive takes its 09:59:00 start moment as its name, and goes into the chosen
    // folder.
    EXPECT_EQ(QDir(target).entryList({"Arch_tarvomex*"}, QDir::Files),
              QStringList{"Arch_tarvomex_20240315_095900.zip"});
    // The daily archive follows into the data folder, type 0 being the default here.
    EXPECT_EQ(QDir(w.ctx.data.folder).entryList({"Arch_tarvomex*"}, QDir::Files),
              QStringList{"Arch_tarvomex_20240315_100000.zip"});
    // Only the manual archive reports its result.
    EXPECT_EQ(w.dialogs.texts(BoxKind::Information).size(), 1);
}

// A failed daily archive does not delete the older ones: they are then the
// only copies.
TEST(ArchiveRunner, FailedDailyArchiveKeepsOldArchives) {
    test::Workspace w;
    test::fill_data_folder(w.ctx.data.folder);
    const QString old = w.ctx.data.file("Arch_tarvomex_20240101_100000.zip");
    test::write_file(old, "PK");
    w.clock.set(QDateTime(QDate(2024, 3, 15), QTime(9, 58, 0)));
    ArchiveRunner runner(w.ctx);
    {
        // The daily archive starts and finishes within the full-disk scope.
        test::DiskFull full(4096);
        w.clock.set(QDateTime(QDate(2024, 3, 15), QTime(10, 0, 0, 200)));
        runner.tick();
        wait_idle(runner);
    }
    // With the new archive failed, the old one is kept and no new archive is left. No box is
    // shown, since the daily archive is silent.
    EXPECT_TRUE(QFile::exists(old));
    EXPECT_EQ(QDir(w.ctx.data.folder).entryList({"Arch_tarvomex*"}, QDir::Files),
              QStringList{"Arch_tarvomex_20240101_100000.zip"});
    EXPECT_TRUE(w.dialogs.shown.empty());
}

// Closing the program during an archive: the archive is either complete and
// sound or absent, and no temporary file stays.
TEST(ArchiveRunner, AbandonedArchiveLeavesNoPartialFile) {
    test::Workspace w;
    // 400,000 lines keep the archive running when abandon is called 50 ms in.
    test::fill_data_folder(w.ctx.data.folder, 400000);
    w.clock.set(QDateTime(QDate(2024, 3, 15), QTime(9, 58, 0)));
    ArchiveRunner runner(w.ctx);
    w.clock.set(QDateTime(QDate(2024, 3, 15), QTime(10, 0, 0, 200)));
    runner.tick();
    ASSERT_TRUE(runner.busy());
    QTest::qWait(50);
    // After abandon, the runner is no longer busy.
    runner.abandon();
    EXPECT_FALSE(runner.busy());

    const QStringList left = QDir(w.ctx.data.folder).entryList({"Arch_tarvomex*"}, QDir::Files);
    // An archive may or may not remain. If one does, it must carry the tick's name and extract
    // without error.
    for (const QString& name : left) {
        EXPECT_EQ(name, "Arch_tarvomex_20240315_100000.zip");
        QString error;
        EXPECT_FALSE(test::extract_independently(w.ctx.data.file(name), w.dir() + "/out", &error).isEmpty())
            << error.toStdString();
    }
    // No temporary ".part" file may remain in the data folder.
    EXPECT_TRUE(QDir(w.ctx.data.folder).entryList({"*.part*"}, QDir::Files).isEmpty());
}
