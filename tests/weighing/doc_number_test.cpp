#include "support/workspace.h"
#include "weighing/doc_number.h"

#include <gtest/gtest.h>

using namespace tx;

TEST(DocNumber, LoadAppliesTheRestartModeWithoutWritingTheFile) {
    struct Case {
        const char* file; // nullptr: no file
        int mode;
        int counter_before;
        QDate today;
        int expected;
    } cases[] = {
        {nullptr, 1, 5, QDate(2024, 3, 5), 5},
        {"57\n2024-03-04\n", 1, 1, QDate(2024, 3, 5), 1}, // yesterday, daily restart
        {"57\n2024-03-05\n", 1, 1, QDate(2024, 3, 5), 57},
        {"57\n2024-03-04\n", 0, 1, QDate(2024, 3, 5), 57},
        {"57\n2023-05-20\n", 2, 1, QDate(2024, 5, 2), 57}, // only the month digits compared
        {"57\n2024-04-30\n", 2, 1, QDate(2024, 5, 2), 1},
        {"57\n2023-12-31\n", 3, 1, QDate(2024, 1, 1), 1},
        {"57\n2024-01-01\n", 3, 1, QDate(2024, 12, 31), 57},
        {"57\n2024-3-4\n", 1, 1, QDate(2024, 3, 5), 57},   // not 10 characters: no restart
        {"57\n", 1, 1, QDate(2024, 3, 5), 57},             // no date line
        {"abc\n2024-03-05\n", 0, 9, QDate(2024, 3, 5), 9}, // not a number: unchanged
        {"abc\n2024-03-01\n", 1, 9, QDate(2024, 3, 5), 1}, // ...but the restart still applies
        {"", 1, 9, QDate(2024, 3, 5), 9},
    };
    for (const Case& c : cases) {
        test::Workspace w;
        if (c.file)
            w.write_data("nast_dok.txt", c.file);
        const QByteArray before = w.read_bytes(w.ctx.data.nast_dok);
        EXPECT_EQ(read_next_doc_number(w.ctx.data.nast_dok, c.counter_before, c.mode, c.today), c.expected)
            << (c.file ? c.file : "(none)") << " mode " << c.mode;
        EXPECT_EQ(w.read_bytes(w.ctx.data.nast_dok), before);
    }
}

TEST(DocNumber, FormatFillsTheFirstOccurrenceOfEachPlaceholderInAnyCase) {
    const QDateTime march5(QDate(2024, 3, 5), QTime(7, 4, 9));
    struct Case {
        const char* pattern;
        int counter;
        QDateTime time;
        const char* expected;
    } cases[] = {
        {"dw-%n%/%y%", 15, march5, "dw-15/2024"},
        {"dw-%N%/%Y%", 15, march5, "dw-15/2024"},
        {"%n%-%n%", 7, march5, "7-%n%"},
        {"dok %n%/%y%-%m%-%d%", 10, QDateTime(QDate(2012, 3, 15), QTime(9, 0)), "dok 10/2012-03-15"},
        {"%D%.%M%.%y% nr %n%", 3, march5, "05.03.2024 nr 3"},
        {"bez znaczników", 3, march5, "bez znaczników"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_doc_number(QString::fromUtf8(c.pattern), c.counter, c.time),
                  QString::fromUtf8(c.expected))
            << c.pattern;
}

TEST(DocNumber, CounterAdvancesAndIsSavedOnlyAfterANewDocumentIsStored) {
    test::Workspace w;
    w.ctx.settings.Nowa_numeracja_dokumentu_wagowego = restart_daily;
    w.write_data("nast_dok.txt", "57\n2024-03-04\n");
    const QByteArray yesterday = w.read_bytes(w.ctx.data.nast_dok);

    // Start-up and a cancelled dialog: the restart is applied in memory only.
    load_next_doc_number(w.ctx);
    EXPECT_EQ(w.ctx.next_doc_number, 1);
    EXPECT_EQ(w.read_bytes(w.ctx.data.nast_dok), yesterday);
    w.ctx.next_doc_number = 40; // whatever the memory held, the next load restarts again
    load_next_doc_number(w.ctx);
    EXPECT_EQ(w.ctx.next_doc_number, 1);
    EXPECT_EQ(format_doc_number(w.ctx, w.clock.now()), "dw-1/2024");

    // The first document of the day takes its number: the file holds 2 and today.
    const auto first = take_doc_number(w.ctx);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->number, 1);
    EXPECT_TRUE(first->saved);
    EXPECT_EQ(w.read_bytes(w.ctx.data.nast_dok), QByteArray("2\r\n2024-03-05\r\n"));
    load_next_doc_number(w.ctx);
    EXPECT_EQ(w.ctx.next_doc_number, 2);

    // The counter set in the settings is saved as it is.
    w.ctx.settings.Nowa_numeracja_dokumentu_wagowego = restart_never;
    w.ctx.next_doc_number = 15;
    ASSERT_TRUE(save_next_doc_number(w.ctx));
    load_next_doc_number(w.ctx);
    EXPECT_EQ(format_doc_number(w.ctx, w.clock.now()), "dw-15/2024");
}

// Two stations share nast_dok.txt: the number is read again when the document
// is stored, so the second station does not issue the number the first one
// showed and stored meanwhile.
TEST(DocNumber, NumberIsTakenFromTheFileAsItStandsWhenStored) {
    test::Workspace a;
    a.write_data("nast_dok.txt", "7\n2024-03-05\n");
    AppContext b = a.ctx; // the second station, on the same folder
    load_next_doc_number(a.ctx);
    load_next_doc_number(b);
    EXPECT_EQ(a.ctx.next_doc_number, 7);
    EXPECT_EQ(b.next_doc_number, 7);
    EXPECT_EQ(take_doc_number(a.ctx)->number, 7);
    EXPECT_EQ(take_doc_number(b)->number, 8);
    EXPECT_EQ(take_doc_number(a.ctx)->number, 9);

    // A number given back is taken again only while no later one was taken.
    return_doc_number(a.ctx, 9);
    EXPECT_EQ(take_doc_number(b)->number, 9);
    return_doc_number(a.ctx, 8);
    EXPECT_EQ(take_doc_number(a.ctx)->number, 10);
    EXPECT_EQ(a.read_bytes(a.ctx.data.nast_dok), QByteArray("11\r\n2024-03-05\r\n"));
}

// When the advanced counter cannot be saved, this station keeps it and saves
// it with the next document; the same number is never issued twice here.
TEST(DocNumber, CounterThatCouldNotBeSavedIsKeptAndSavedWithTheNextDocument) {
    test::Workspace w;
    w.write_data("nast_dok.txt", "7\n2024-03-05\n");
    const QString saved_path = w.ctx.data.nast_dok;
    w.ctx.data.nast_dok = w.dir() + QStringLiteral("/missing/nast_dok.txt"); // reads nothing, saves nothing
    w.ctx.next_doc_number = 7;
    const auto first = take_doc_number(w.ctx);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->number, 7);
    EXPECT_FALSE(first->saved);
    w.ctx.data.nast_dok = saved_path; // the file still holds 7
    load_next_doc_number(w.ctx);
    EXPECT_EQ(w.ctx.next_doc_number, 8);
    const auto second = take_doc_number(w.ctx);
    EXPECT_EQ(second->number, 8);
    EXPECT_TRUE(second->saved);
    EXPECT_EQ(w.read_bytes(w.ctx.data.nast_dok), QByteArray("9\r\n2024-03-05\r\n"));
    EXPECT_FALSE(w.ctx.next_doc_number_unsaved_on.isValid());

    // Kept in memory across a restart day, the unsaved counter restarts too.
    w.ctx.settings.Nowa_numeracja_dokumentu_wagowego = restart_daily;
    w.ctx.next_doc_number = 40;
    w.ctx.next_doc_number_unsaved_on = QDate(2024, 3, 4);
    w.write_data("nast_dok.txt", "3\n2024-03-05\n");
    load_next_doc_number(w.ctx);
    EXPECT_EQ(w.ctx.next_doc_number, 3);
}
