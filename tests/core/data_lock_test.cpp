#include "core/data_file.h"
#include "core/data_lock.h"
#include "support/workspace.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

using namespace tx;

namespace {

// Short times, so that waiting and stale takeovers are quick to see.
struct QuickLocks {
    explicit QuickLocks(DataLockTiming t = {300, 200, 50}) : saved_(data_lock_timing()) {
        set_data_lock_timing(t);
    }
    ~QuickLocks() { set_data_lock_timing(saved_); }
    DataLockTiming saved_;
};

QString lock_path(const test::Workspace& w) {
    return w.ctx.data.file(data_lock_file_name());
}

// A second name for the data folder. Locks taken through it are kept apart
// inside this process, so two names act as two stations on one folder.
QString second_station(const test::Workspace& w) {
    const QString link = w.dir() + QStringLiteral("/station2");
    EXPECT_TRUE(QFile::link(w.ctx.data.folder, link));
    return link;
}

} // namespace

TEST(DataLock, HeldWhileInScopeReentrantAndGoneAfter) {
    test::Workspace w;
    {
        const DataLock outer(w.ctx.data.folder);
        ASSERT_EQ(outer.state(), DataLock::State::held);
        EXPECT_TRUE(QFile::exists(lock_path(w)));
        {
            const DataLock inner = DataLock::for_file(w.ctx.data.plac);
            EXPECT_TRUE(inner);
            ASSERT_TRUE(append_line(w.ctx.data.plac, "a")); // the helpers take it again
        }
        EXPECT_TRUE(QFile::exists(lock_path(w)));
    }
    EXPECT_FALSE(QFile::exists(lock_path(w)));
    EXPECT_EQ(DataLock(w.dir() + QStringLiteral("/missing")).state(), DataLock::State::failed);
}

// Another station holds the folder for the whole wait: the write is refused,
// the file is untouched and the message says the folder is busy.
TEST(DataLock, BusyFolderRefusesTheWriteWithAClearMessage) {
    QuickLocks quick;
    test::Workspace w;
    w.write_data("plac.txt", "a\n");
    const QByteArray before = w.read_bytes(w.ctx.data.plac);
    const QString other = second_station(w);
    const DataLock held(other);
    ASSERT_TRUE(held);
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(append_line(w.ctx.data.plac, "b"));
    EXPECT_GE(t.elapsed(), 250);
    EXPECT_EQ(write_error_text(), data_lock_busy_text());
    EXPECT_FALSE(write_lines_atomic(w.ctx.data.plac, {"c"}));
    EXPECT_FALSE(rewrite_lines(w.ctx.data.plac, [](const QString& l) { return QStringList{l, l}; }));
    EXPECT_EQ(w.read_bytes(w.ctx.data.plac), before);

    // A write that fails for another reason keeps the plain text.
    EXPECT_FALSE(append_line(w.dir() + QStringLiteral("/missing/x.txt"), "b"));
    EXPECT_NE(write_error_text(), data_lock_busy_text());
}

// A station that crashed left its lock behind: another takes it over once it
// has stayed unchanged for the stale age, within one wait.
TEST(DataLock, LockOfACrashedStationIsTakenOverAfterTheStaleAge) {
    QuickLocks quick({1000, 200, 50});
    test::Workspace w;
    for (const QByteArray content : {QByteArray("other-host 4242 feed 0\n"), QByteArray()}) {
        QFile left(lock_path(w));
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.write(content);
        left.close();
        QElapsedTimer t;
        t.start();
        ASSERT_TRUE(append_line(w.ctx.data.plac, "a"));
        EXPECT_GE(t.elapsed(), 190);
        EXPECT_FALSE(QFile::exists(lock_path(w)));
        EXPECT_EQ(QDir(w.ctx.data.folder).entryList(QDir::Files), QStringList{"plac.txt"});
    }
}

// A living station that holds the lock longer than the stale age keeps it:
// its beats show the lock changing.
TEST(DataLock, LongHoldOfALivingStationIsNotTakenOver) {
    // The hold lasts several stale ages; the margins leave room for a busy machine's scheduling.
    QuickLocks quick({4000, 400, 40});
    test::Workspace w;
    const QString other = second_station(w);
    std::atomic<bool> released{false};
    std::atomic<bool> holding{false};
    std::thread holder([&] {
        const DataLock held(other);
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        released = true;
    });
    while (!holding)
        std::this_thread::yield();
    const DataLock mine(w.ctx.data.folder);
    EXPECT_TRUE(mine);
    EXPECT_TRUE(released.load());
    holder.join();
}

// Threads of one process take turns; nested use in each thread is free.
TEST(DataLock, ThreadsOfOneProcessTakeTurns) {
    test::Workspace w;
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    auto work = [&] {
        for (int i = 0; i < 50; ++i) {
            const DataLock lock(w.ctx.data.folder);
            ASSERT_TRUE(lock);
            most = std::max(most.load(), ++inside);
            ASSERT_TRUE(append_line(w.ctx.data.plac, "x"));
            --inside;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(most.load(), 1);
    EXPECT_EQ(read_lines_or_empty(w.ctx.data.plac).size(), 100);
}

namespace {

void put_lock(const test::Workspace& w, const QByteArray& content) {
    QFile left(lock_path(w));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write(content);
}

QByteArray this_host() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// The pid of a process that has ended.
qint64 ended_pid() {
    QProcess p;
    p.start(QStringLiteral("true"));
    p.waitForFinished();
    return p.processId() > 0 ? p.processId() : 999999;
}

} // namespace

// A lock left by a process of this computer that no longer runs is taken over
// at once; one of another computer only after the stale age.
TEST(DataLock, LockOfAnEndedProcessOfThisComputerIsTakenOverAtOnce) {
    QuickLocks quick({5000, 3000, 50});
    test::Workspace w;
    QProcess child;
    child.start(QStringLiteral("true"));
    ASSERT_TRUE(child.waitForFinished());
    const qint64 pid = child.processId() > 0 ? child.processId() : ended_pid();
    put_lock(w, this_host() + ' ' + QByteArray::number(pid) + " feed 3 Waga wjazdowa\n");
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(append_line(w.ctx.data.plac, "a"));
    EXPECT_LT(t.elapsed(), 2500);
    EXPECT_FALSE(QFile::exists(lock_path(w)));
}

// A lock file that is no plain file (a pipe would block a reader, a folder is
// never released) or that cannot be removed is reported at once, naming the
// file; nothing is written and nothing waits forever.
TEST(DataLock, ALockFileNoStationCanRemoveIsReportedAsStuck) {
    QuickLocks quick({3000, 200, 50});
    test::Workspace w;
    w.write_data("plac.txt", "a\n");
    const QByteArray before = w.read_bytes(w.ctx.data.plac);
    auto refused_as_stuck = [&](const char* what) {
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(append_line(w.ctx.data.plac, "b")) << what;
        EXPECT_LT(t.elapsed(), 2000) << what;
        EXPECT_EQ(data_lock_last_failure(), DataLockFailure::stuck) << what;
        EXPECT_TRUE(write_error_text().contains(QDir::toNativeSeparators(lock_path(w)))) << what;
        EXPECT_EQ(w.read_bytes(w.ctx.data.plac), before) << what;
    };
    ASSERT_EQ(::mkfifo(QFile::encodeName(lock_path(w)).constData(), 0644), 0);
    refused_as_stuck("pipe");
    ASSERT_TRUE(QFile::remove(lock_path(w)));
    ASSERT_TRUE(QDir(w.ctx.data.folder).mkdir(data_lock_file_name()));
    refused_as_stuck("folder");
    ASSERT_TRUE(QDir(w.ctx.data.folder).rmdir(data_lock_file_name()));

    // Immutable (where this file system and this user can make it so).
    put_lock(w, "other-host 4242 feed 0\n");
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), lock_path(w)}) != 0)
        GTEST_SKIP() << "chattr +i is not available here: the immutable lock file is not tried";
    refused_as_stuck("immutable");
    // Met again, the same stuck lock is reported without another stale wait.
    QElapsedTimer again;
    again.start();
    EXPECT_FALSE(append_line(w.ctx.data.plac, "b"));
    EXPECT_LT(again.elapsed(), 150);
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), lock_path(w)});
}

// A station whose lock was taken over while it stood still writes nothing
// more: neither an append nor a rewrite commits, and the message says why.
TEST(DataLock, AHolderWhoseLockWasTakenOverWritesNothing) {
    test::Workspace w;
    w.write_data("plac.txt", "a\n");
    const QByteArray before = w.read_bytes(w.ctx.data.plac);
    const DataLock held(w.ctx.data.folder);
    ASSERT_TRUE(held);
    // What a station that judged this one gone does: moves the lock aside and
    // makes its own.
    ASSERT_TRUE(QFile::rename(lock_path(w), lock_path(w) + ".aside"));
    put_lock(w, "other-host 4242 feed 0\n");
    EXPECT_FALSE(held.still_held());
    EXPECT_FALSE(append_line(w.ctx.data.plac, "b"));
    EXPECT_EQ(write_error_text(), data_lock_lost_text());
    EXPECT_FALSE(write_lines_atomic(w.ctx.data.plac, {"c"}));
    EXPECT_EQ(write_error_text(), data_lock_lost_text());
    EXPECT_EQ(w.read_bytes(w.ctx.data.plac), before);
    EXPECT_EQ(w.read_bytes(lock_path(w)), "other-host 4242 feed 0\n"); // the other's lock stays
    QFile::remove(lock_path(w) + ".aside");
}

// On the thread that set the hook, the wait is handed to it (the program keeps
// its windows alive there) with the name of the station holding the folder;
// the hook hears when the wait is over. Work asked for from within the wait
// is refused rather than deadlocked.
TEST(DataLock, AWaitIsHandedToTheHookWithTheHoldersName) {
    QuickLocks quick({2000, 1000, 50});
    test::Workspace w;
    const QString other = second_station(w);
    QStringList holders;
    int done = 0;
    bool nested_refused = false;
    set_data_lock_wait_hook({[&](const QString& holder, int, int pause_ms) {
                                 holders << holder;
                                 EXPECT_TRUE(data_lock_waiting());
                                 if (holders.size() == 3)
                                     nested_refused = !append_line(w.ctx.data.plac, "nested");
                                 QThread::msleep(pause_ms);
                             },
                             [&] { ++done; }});
    std::atomic<bool> holding{false};
    std::thread holder([&] {
        set_data_lock_station_name(QStringLiteral("Waga  wyjazdowa"));
        const DataLock held(other);
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    while (!holding)
        std::this_thread::yield();
    EXPECT_TRUE(append_line(w.ctx.data.plac, "mine"));
    holder.join();
    set_data_lock_wait_hook({});
    set_data_lock_station_name({});
    ASSERT_FALSE(holders.isEmpty());
    EXPECT_EQ(holders.front(), "Waga wyjazdowa");
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(data_lock_waiting());
    EXPECT_TRUE(nested_refused);
    EXPECT_EQ(read_lines_or_empty(w.ctx.data.plac), QStringList{"mine"});
}
