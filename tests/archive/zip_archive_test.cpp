// The archive file itself: what goes in, that another tool reads it back, and
// that no failure leaves a file behind.

#include "archive/archive_fixture.h"
#include "archive/zip_archive.h"
#include "support/disk_full.h"

#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace tx;
using test::file_bytes;

namespace {

struct Folders {
    QTemporaryDir tmp;
    QString data = tmp.path() + "/dane/";
    QString target = tmp.path() + "/cel/";
    QString zip = target + "Arch_tarvomex_20240305_100000.zip";
    Folders() {
        QDir().mkpath(data);
        QDir().mkpath(target);
    }
};

} // namespace

TEST(ZipArchive, HoldsEveryTextFileByteForByteAndNothingElse) {
    Folders f;
    // A month of some 5 MB: a file read and deflated in more than one part.
    const auto texts = test::fill_data_folder(f.data, 80000);
    std::vector<double> progress;

    const ArchiveResult r = write_archive(f.data, f.zip, nullptr, [&](double p) { progress.push_back(p); });

    ASSERT_TRUE(r.ok()) << r.cause.toStdString();
    EXPECT_EQ(QDir(f.target).entryList(QDir::Files), QStringList{"Arch_tarvomex_20240305_100000.zip"});
    QString error;
    const auto extracted = test::extract_independently(f.zip, f.tmp.path() + "/rozpakowane", &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(extracted, texts);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
}

// The check after writing reads every entry back: damage in the data, an
// entry of other content than was packed, or a missing entry is caught.
TEST(ZipArchive, VerificationCatchesADamagedOrDifferentArchive) {
    Folders f;
    test::fill_data_folder(f.data);
    const ArchiveResult r = write_archive(f.data, f.zip);
    ASSERT_TRUE(r.ok()) << r.cause.toStdString();
    ASSERT_EQ(verify_archive(f.zip, r.entries), "");

    QList<ArchiveEntry> other_crc = r.entries;
    other_crc[0].crc ^= 1;
    EXPECT_NE(verify_archive(f.zip, other_crc), "");
    QList<ArchiveEntry> one_more = r.entries;
    one_more.push_back({"nowy.txt", 0, 0});
    EXPECT_NE(verify_archive(f.zip, one_more), "");

    QByteArray bytes = file_bytes(f.zip);
    bytes[bytes.size() / 3] = char(bytes[bytes.size() / 3] ^ 0x55); // inside the big month file's data
    const QString damaged = f.target + "uszkodzone.zip";
    test::write_file(damaged, bytes);
    EXPECT_NE(verify_archive(damaged, r.entries), "");
    test::write_file(damaged, bytes.left(bytes.size() - 100)); // cut short: no central directory
    EXPECT_NE(verify_archive(damaged, r.entries), "");
}

TEST(ZipArchive, FullDiskLeavesNoFileAndTheDataUntouched) {
    Folders f;
    test::fill_data_folder(f.data);
    const auto before = test::folder_files(f.data);
    ArchiveResult r;
    {
        test::DiskFull full(4096);
        r = write_archive(f.data, f.zip);
    }
    EXPECT_EQ(r.status, ArchiveResult::Status::Failed);
    EXPECT_FALSE(r.cause.isEmpty());
    EXPECT_TRUE(QDir(f.target).isEmpty()) << QDir(f.target).entryList().join(",").toStdString();
    EXPECT_EQ(test::folder_files(f.data), before);
}

TEST(ZipArchive, CancelOrNothingToPackLeavesNoFile) {
    Folders f;
    const ArchiveResult empty = write_archive(f.data, f.zip);
    EXPECT_EQ(empty.status, ArchiveResult::Status::Failed);
    EXPECT_TRUE(empty.cause.contains("*.txt")) << empty.cause.toStdString();

    test::fill_data_folder(f.data);
    std::atomic<bool> cancel{true};
    const ArchiveResult cancelled = write_archive(f.data, f.zip, &cancel);
    EXPECT_EQ(cancelled.status, ArchiveResult::Status::Cancelled);
    EXPECT_TRUE(QDir(f.target).isEmpty()) << QDir(f.target).entryList().join(",").toStdString();
}

// A data file replaced (the program's atomic rewrite) again and again while the
// archive is written goes in as one whole state of the file, never a mix, and
// the archive still passes its own check.
TEST(ZipArchive, AFileRewrittenMeanwhileGoesInWhole) {
    Folders f;
    test::fill_data_folder(f.data, 60000);
    const QByteArray old_state = QByteArray("stary\r\n").repeated(200000);
    const QByteArray new_state = QByteArray("nowy stan\r\n").repeated(150000);
    test::write_file(f.data + "plac.txt", old_state);
    std::atomic<bool> stop{false};
    std::thread rewriter([&] {
        for (int i = 0; !stop; ++i)
            (void)write_bytes_atomic(f.data + "plac.txt", i % 2 ? old_state : new_state);
    });
    const ArchiveResult r = write_archive(f.data, f.zip);
    stop = true;
    rewriter.join();

    ASSERT_TRUE(r.ok()) << r.cause.toStdString();
    QString error;
    const auto extracted = test::extract_independently(f.zip, f.tmp.path() + "/rozpakowane", &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QByteArray packed = extracted.value("plac.txt");
    EXPECT_TRUE(packed == old_state || packed == new_state) << packed.size();
}
