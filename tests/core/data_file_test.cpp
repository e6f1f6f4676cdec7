/*
 * Tests the line helpers for tab-separated data files. Writing encodes each line as CP1250 and
 * ends it with CRLF. Reading accepts LF or CRLF endings and a last line with no ending. Field
 * lookups, counts and rewrites work line by line, and an append cuts off an unfinished last line
 * first. Each test gets a fresh test::Workspace whose data folder holds its files. DiskFull, or
 * sync and close calls swapped in through set_file_sync_calls, make writes fail, and the tests
 * then check that the file is byte-for-byte as before and that no extra file is left in the
 * folder.
 */
#include "core/data_file.h"
#include "support/disk_full.h"
#include "support/workspace.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace tx;

namespace {
// Resolves a bare name against the workspace's data folder, so each test's files stay inside its
// own Workspace.
QString file_in(const test::Workspace& w, const char* name) { return w.ctx.data.file(name); }
} // namespace

TEST(DataFile, LinesAreCp1250WithCrLfAndReadingToleratesLfAndNoFinalEnd) {
    test::Workspace w;
    QString f = file_in(w, "a.txt");
    ASSERT_TRUE(append_line(f, QString::fromUtf8("Łódź\tżwir")));
    // Only the CP1250 bytes of the text followed by CR LF pass; a UTF-8 write or a bare LF ending
    // would not compare equal.
    EXPECT_EQ(w.read_bytes(f), QByteArray("\xA3\xF3" "d\x9F\t\xBFwir\r\n"));

    QFile raw(file_in(w, "b.txt"));
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    // This covers three endings in one file: LF, CRLF, and a last line with none. All three come
    // back as lines, without their CR and with no empty line after the last.
    raw.write("one\ntwo\r\nthree");
    raw.close();
    EXPECT_EQ(read_lines_or_empty(raw.fileName()), (QStringList{"one", "two", "three"}));
    // read_lines reports a missing file by returning no value at all, rather than an empty list.
    EXPECT_FALSE(read_lines(file_in(w, "missing.txt")).has_value());
}

// Decoding is table-driven; the table must give exactly what the codec gives
// for every byte, whole texts and lines read from a file alike.
TEST(DataFile, DecodingMatchesTheWindows1250CodecForEveryByte) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, char(b));
        // The byte is streamed into the failure message, so a wrong table entry names itself.
        EXPECT_EQ(decode_1250(one), QStringDecoder("windows-1250")(one)) << b;
        all += one;
    }
    EXPECT_EQ(decode_1250(all), QStringDecoder("windows-1250")(all));
    EXPECT_EQ(decode_1250(QByteArray()), QString());

    test::Workspace w;
    QFile raw(file_in(w, "all.txt"));
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    // The 256 bytes include LF and CR themselves, so line splitting and decoding are tested on the
    // same bytes. In "last\rline\r" the second CR is followed by the tail bytes and not by LF, so
    // it stays inside its line.
    const QByteArray text = all + "\r\n\r\nlast\rline\r" + all.right(128);
    raw.write(text);
    raw.close();
    const QString decoded = QStringDecoder("windows-1250")(text);
    QStringList expected;
    // The expected lines split only on LF and drop one CR right before it. Every other CR stays in
    // the text.
    for (QString l : decoded.split(u'\n')) {
        if (l.endsWith(u'\r'))
            l.chop(1);
        expected.append(l);
    }
    EXPECT_EQ(read_lines_or_empty(raw.fileName()), expected);
}

TEST(DataFile, FindCountAndAppendIfAbsent) {
    test::Workspace w;
    // The blank line lies between the two "2" records. count_nonempty_lines skips it, giving 3,
    // and find_line_by_field returns the first match, the B line.
    w.write_data("k.txt", "1\tA\tx\n2\tB\ty\n\n2\tC\ty\n");
    QString f = file_in(w, "k.txt");
    EXPECT_EQ(find_line_by_field(f, "2", 0), "2\tB\ty");
    EXPECT_EQ(find_line_by_two_fields(f, "2", 0, 1, "C"), "2\tC\ty");
    // A field value that no line has gives an empty string, not an error.
    EXPECT_EQ(find_line_by_field(f, "9", 0), "");
    EXPECT_EQ(count_nonempty_lines(f), 3);
    EXPECT_EQ(count_nonempty_lines(file_in(w, "none.txt")), 0);

    w.write_data("d.txt", "x\nx\n");
    QByteArray before = w.read_bytes(file_in(w, "d.txt"));
    // "x" is already present, and the empty line is not added either, so the LF-ended bytes are
    // untouched.
    ASSERT_TRUE(append_line_if_absent(file_in(w, "d.txt"), "x"));
    ASSERT_TRUE(append_line_if_absent(file_in(w, "d.txt"), ""));
    EXPECT_EQ(w.read_bytes(file_in(w, "d.txt")), before);
    // A missing file is created holding just the one CRLF-ended line.
    ASSERT_TRUE(append_line_if_absent(file_in(w, "new.txt"), "y"));
    EXPECT_EQ(w.read_bytes(file_in(w, "new.txt")), QByteArray("y\r\n"));
}

TEST(DataFile, RewritesReplaceAndDeleteMatchingLines) {
    test::Workspace w;
    w.write_data("r.txt", "1\tA\n2\tB\n2\tC\n1\tA\n");
    QString f = file_in(w, "r.txt");
    // The arguments are the field-0 value, its index, the replacement, the second index and its
    // value. Both "1\tA" lines match and are replaced where they stand.
    ASSERT_TRUE(replace_lines_by_two_fields(f, "1", 0, "1\tZ", 1, "A"));
    EXPECT_EQ(read_lines_or_empty(f), (QStringList{"1\tZ", "2\tB", "2\tC", "1\tZ"}));
    ASSERT_TRUE(delete_lines_by_field(f, "2", 0));
    EXPECT_EQ(read_lines_or_empty(f), (QStringList{"1\tZ", "1\tZ"}));
    // Both remaining lines match here. delete_line_safe returns false, yet the read below finds no
    // lines left.
    EXPECT_FALSE(delete_line_safe(f, 0, "1", 1, "Z"));
    EXPECT_EQ(read_lines_or_empty(f), QStringList{});
    // Deleting from a missing file succeeds, and the file is not created.
    EXPECT_TRUE(delete_lines_by_field(file_in(w, "missing.txt"), "1", 0));
    EXPECT_FALSE(QFile::exists(file_in(w, "missing.txt")));
}

TEST(DataFile, FailingRewriteLeavesTheFileExactlyAsItWas) {
    test::Workspace w;
    w.write_data("p.txt", "1\tAAAAAAAAAAAAAAAAAAAA\n2\tBBBBBBBBBBBBBBBBBBBB\n");
    QString f = file_in(w, "p.txt");
    QByteArray before = w.read_bytes(f);
    {
        test::DiskFull full(16);
        EXPECT_TRUE(replace_line_safe(f, "1\tX", 0, "1", 1, "AAAAAAAAAAAAAAAAAAAA"));
        // Even a delete that matches no line reports failure while the disk is full.
        EXPECT_FALSE(delete_lines_by_field(f, "3", 0));
        EXPECT_FALSE(append_line(f, QString(40, u'x')));
    }
    EXPECT_EQ(w.read_bytes(f), before);
    // No temporary copy is left beside the file.
    EXPECT_EQ(QDir(w.ctx.data.folder).entryList(QDir::Files), QStringList{"p.txt"});
}

TEST(DataFile, WriteErrorTexts) {
    EXPECT_EQ(write_error_text(), QString::fromUtf8(
        "Błąd zapisu do pliku! Dysk zabezpieczony przed zapisem lub brak wolnego miejsca"));
    // A code, when given, goes in parentheses before the exclamation mark. The rest of the text is
    // the same.
    EXPECT_EQ(write_error_text(2), QString::fromUtf8(
        "Błąd zapisu do pliku (2)! Dysk zabezpieczony przed zapisem lub brak wolnego miejsca"));
}

// An append killed half-way leaves half a line; the next append must not glue
// onto it. The unfinished tail is cut off into the `.torn` file instead.
TEST(DataFile, AppendCutsAnUnfinishedLastLineIntoTheTornFile) {
    struct Case {
        QByteArray before, after, torn; // torn: nullptr when no .torn file is made
    } cases[] = {
        {"whole line\r\npartial li", "whole line\r\nnext record\r\n", "partial li\r\n"},
        {"partial", "next record\r\n", "partial\r\n"},
        {"a\r\nb\r", "a\r\nnext record\r\n", "b\r\r\n"},
        {"a\r\nb\r\n", "a\r\nb\r\nnext record\r\n", QByteArray()},
        {"a\nb\n", "a\nb\nnext record\r\n", QByteArray()}, // whole lines ending in LF alone stay
        {"", "next record\r\n", QByteArray()},
    };
    // For "a\r\nb\r" the lone CR does not end a line. "b\r" is therefore the torn tail and gets
    // CRLF appended, giving "b\r\r\n". Whole lines ending in LF are kept as they are.
    for (const Case& c : cases) {
        test::Workspace w;
        const QString f = file_in(w, "plac.txt");
        QFile raw(f);
        ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
        raw.write(c.before);
        raw.close();
        // The streamed before-bytes show which case failed.
        ASSERT_TRUE(append_line(f, "next record")) << c.before.constData();
        EXPECT_EQ(w.read_bytes(f), c.after) << c.before.constData();
        EXPECT_EQ(w.read_bytes(f + ".torn"), c.torn) << c.before.constData();
    }

    // Torn tails gather in one file, each on its own line.
    test::Workspace w;
    const QString f = file_in(w, "k.txt");
    w.write_data("k.txt", "x\n");
    QFile raw(f);
    ASSERT_TRUE(raw.open(QIODevice::Append));
    raw.write("half");
    raw.close();
    // The file now ends "x\nhalf". append_lines cuts "half" off before writing "y".
    ASSERT_TRUE(append_lines(f, {"y"}));
    ASSERT_TRUE(raw.open(QIODevice::Append));
    raw.write(QByteArray(10000, 'z')); // longer than one block read backwards
    raw.close();
    ASSERT_TRUE(append_line(f, "w"));
    EXPECT_EQ(read_lines_or_empty(f), (QStringList{"x", "y", "w"}));
    // The second tail follows the first in the .torn file, each ended with CRLF.
    EXPECT_EQ(w.read_bytes(f + ".torn"), "half\r\n" + QByteArray(10000, 'z') + "\r\n");
}

namespace {
// The descriptor really is closed, so nothing leaks, but the call reports EIO the way a lost write
// seen at close would.
int failing_call(int fd) {
    ::close(fd);
    errno = EIO;
    return -1;
}
// Reports EIO without syncing anything.
int failing_sync(int) {
    errno = EIO;
    return -1;
}
std::vector<bool> synced_folders; // one entry per sync: whether it was of a folder
// Records whether the descriptor is a folder, then does a real fsync, so the write still reaches
// the disk.
int recording_sync(int fd) {
    struct stat st {};
    synced_folders.push_back(::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode));
    return ::fsync(fd);
}

// The default calls are restored at scope end, even when an assertion returns early.
struct SyncCallsSwap {
    explicit SyncCallsSwap(FileSyncCalls calls) { set_file_sync_calls(calls); }
    ~SyncCallsSwap() { set_file_sync_calls(default_file_sync_calls()); }
};
} // namespace

// A share may report a lost write only when the file is synced or closed:
// either failing is a failed write, and the file stays as it was.
TEST(DataFile, FailedSyncOrCloseIsAFailedWrite) {
    // Each case fails one step and leaves the other real: first the sync, then the close.
    const FileSyncCalls cases[] = {{failing_sync, ::close}, {::fsync, failing_call}};
    for (const FileSyncCalls& calls : cases) {
        test::Workspace w;
        w.write_data("p.txt", "1\tA\n");
        const QString f = file_in(w, "p.txt");
        const QByteArray before = w.read_bytes(f);
        {
            SyncCallsSwap swap(calls);
            EXPECT_FALSE(append_line(f, "2\tB"));
            // Creating a new file under the failing call must fail too.
            EXPECT_FALSE(append_line(file_in(w, "new.txt"), "x"));
        }
        EXPECT_EQ(w.read_bytes(f), before);
        EXPECT_EQ(w.read_bytes(file_in(w, "new.txt")), QByteArray());
    }
    test::Workspace w;
    w.write_data("p.txt", "1\tA\n");
    const QString f = file_in(w, "p.txt");
    const QByteArray before = w.read_bytes(f);
    {
        SyncCallsSwap swap({failing_sync, ::close});
        EXPECT_FALSE(write_lines_atomic(f, {"2\tB"}));
    }
    EXPECT_EQ(w.read_bytes(f), before);
    // The failed atomic rewrite leaves the original file and no temporary copy.
    EXPECT_EQ(QDir(w.ctx.data.folder).entryList(QDir::Files), QStringList{"p.txt"});
}

// A rename is on the disk only once its folder is: the copy is synced before
// the rename and the folder after it.
TEST(DataFile, AtomicRewriteSyncsTheCopyThenTheFolder) {
    test::Workspace w;
    synced_folders.clear();
    {
        SyncCallsSwap swap({recording_sync, ::close});
        ASSERT_TRUE(write_lines_atomic(file_in(w, "p.txt"), {"1"}));
    }
    // The vector holds exactly two syncs: first the copy, a plain file, then the folder. Any extra
    // sync or other order changes it.
    EXPECT_EQ(synced_folders, (std::vector<bool>{false, true}));
    EXPECT_EQ(read_lines_or_empty(file_in(w, "p.txt")), QStringList{"1"});
}
