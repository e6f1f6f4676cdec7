#include "core/data_file.h"
#include "core/data_lock.h"
#include "support/workspace.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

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
    QuickLocks quick({600, 150, 30});
    test::Workspace w;
    const QString other = second_station(w);
    std::atomic<bool> released{false};
    std::atomic<bool> holding{false};
    std::thread holder([&] {
        const DataLock held(other);
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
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
