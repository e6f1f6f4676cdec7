// The shared data folder's check: a folder that goes away, or comes back empty,
// is unreachable until it is back as it was.

#include "network/folder_health.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <QTest>
#include <gtest/gtest.h>

using namespace tx::network;

namespace {
constexpr int patience_ms = 30000; // an upper bound for slow machines, never a measured time
}

TEST(FolderHealth, OneCheckWritesAndReadsTheMarkerAndNeverWritesIntoAnEmptiedFolder) {
    QTemporaryDir tmp;
    const QString folder = tmp.filePath("dane");
    const QString marker = marker_file_name(QString::fromUtf8("Waga wjazdowa/1"));
    EXPECT_EQ(marker, "stacja_Waga_wjazdowa_1.znacznik");

    EXPECT_TRUE(check_folder_once(folder, marker, "a\r\n", false).contains("nie istnieje"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // A new, empty folder of a first start is taken.
    EXPECT_EQ(check_folder_once(folder, marker, "a\r\n", false), "");
    EXPECT_TRUE(QFile::exists(folder + "/" + marker));
    // The marker gone with everything else: an empty mount point, not written to.
    QFile::remove(folder + "/" + marker);
    EXPECT_TRUE(check_folder_once(folder, marker, "b\r\n", true).contains("pusty"));
    EXPECT_FALSE(QFile::exists(folder + "/" + marker));
    // Other files there: only the marker was removed; it is written again.
    QFile other(folder + "/plac.txt");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    EXPECT_EQ(check_folder_once(folder, marker, "c\r\n", true), "");
}

TEST(FolderHealth, ShowsTheFolderLostAndFoundAgain) {
    QTemporaryDir tmp;
    const QString folder = tmp.filePath("dane");
    const QString away = tmp.filePath("dane_away");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile data(folder + "/plac.txt");
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.close();

    FolderHealth health(folder + "/", "W1");
    QSignalSpy changes(&health, &FolderHealth::changed);
    health.start();
    // The first check passes and says nothing: the folder was reachable all along.
    QTest::qWait(FolderHealth::interval_ms / 2);
    EXPECT_TRUE(health.reachable());

    ASSERT_TRUE(QDir().rename(folder, away));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !health.reachable(); }, patience_ms));
    // The share falls away and leaves its empty mount point behind.
    ASSERT_TRUE(QDir().mkpath(folder));
    QTest::qWait(2 * FolderHealth::interval_ms + 500);
    EXPECT_FALSE(health.reachable());
    EXPECT_TRUE(health.reason().contains("pusty")) << health.reason().toStdString();
    EXPECT_TRUE(QDir(folder).isEmpty());

    ASSERT_TRUE(QDir().rmdir(folder));
    ASSERT_TRUE(QDir().rename(away, folder));
    ASSERT_TRUE(QTest::qWaitFor([&] { return health.reachable(); }, patience_ms));
    ASSERT_GE(changes.size(), 2);
    EXPECT_FALSE(changes.first()[0].toBool());
    EXPECT_TRUE(changes.last()[0].toBool());
}

TEST(FolderHealth, ACheckThatHangsPastItsDeadlineCountsAsUnreachable) {
    QTemporaryDir tmp;
    std::atomic<bool> hang{true};
    auto check = [&hang](const QString&, const QString&, const QByteArray&, bool) {
        // A share that stopped answering: the file call returns only when it comes back.
        while (hang)
            QThread::msleep(10);
        return QString();
    };
    FolderHealth health(tmp.path(), "W1", check);
    health.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !health.reachable(); }, patience_ms));
    EXPECT_TRUE(health.reason().contains("nie odpowiada")) << health.reason().toStdString();
    hang = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return health.reachable(); }, patience_ms));
}
