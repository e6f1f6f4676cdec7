#include "core/data_file.h"
#include "core/file_watch.h"
#include "support/workspace.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace tx;

// Whatever changes a file (an append, a rewrite by rename, its removal, or the
// name itself moving on with the date), the watch says so once per change, on
// its timer as on a share without file events.
TEST(FileWatch, EveryKindOfChangeIsSeenOnce) {
    test::Workspace w;
    const QString a = w.ctx.data.file("a.txt"), b = w.ctx.data.file("b.txt");
    ASSERT_TRUE(append_line(a, "1"));
    QString current = a;
    int seen = 0;
    FileWatch watch(std::chrono::milliseconds(3600 * 1000));
    watch.watch([&] { return current; }, [&] { ++seen; });
    watch.check();
    EXPECT_EQ(seen, 0) << "nothing changed yet";

    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"append", [&] { ASSERT_TRUE(append_line(a, "2")); }},
        {"rewrite of the same size", [&] { ASSERT_TRUE(write_lines_atomic(a, {"1", "3"})); }},
        {"removal", [&] { ASSERT_TRUE(QFile::remove(a)); }},
        {"the name moves on", [&] {
             ASSERT_TRUE(append_line(b, "x"));
             current = b;
         }},
    };
    for (const Step& s : steps) {
        const int before = seen;
        s.change();
        watch.check();
        EXPECT_EQ(seen, before + 1) << s.what;
        watch.check();
        EXPECT_EQ(seen, before + 1) << s.what << ": seen twice";
    }
}

// On a local folder the file events bring the change without waiting for the timer.
TEST(FileWatch, FileEventsBringAChangeBeforeTheTimer) {
    test::Workspace w;
    const QString a = w.ctx.data.file("a.txt");
    ASSERT_TRUE(append_line(a, "1"));
    int seen = 0;
    FileWatch watch(std::chrono::milliseconds(3600 * 1000));
    watch.watch(a, [&] { ++seen; });
    ASSERT_TRUE(append_line(a, "2"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen == 1; }, 3000));
}
