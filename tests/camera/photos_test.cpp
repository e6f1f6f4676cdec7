// The photos of weighings: their files under the data folder, written whole
// or not at all, never replacing another, taken from live cameras without
// waiting for a dead one, and removed when old.

#include "camera/camera_set.h"
#include "camera/photo_files.h"
#include "core/app_settings.h"
#include "support/camera_sim.h"
#include "support/disk_full.h"

#include <QDir>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tx;
using test::CameraSim;
using test::wait_until;

namespace {

QStringList files_in(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST(PhotoFiles, NamesFollowTheDocumentTheStepAndTheCamera) {
    EXPECT_EQ(photo_base_name("dw-12/2024", 1, 2), "dw-12-2024_1_2");
    EXPECT_EQ(photo_base_name("PZ 7\\a:b*?", 10, 1), "PZ-7-a-b--_10_1");
    EXPECT_EQ(photo_base_name("Ważenie_ó", 2, 3), "Ważenie-ó_2_3");
    EXPECT_EQ(photo_base_name("", 4, 1), "-_4_1");
    EXPECT_EQ(file_safe_document(QString(300, u'x')).size(), 80);
    EXPECT_EQ(photo_month_folder("/d/", QDate(2024, 3, 5)), "/d/zdjecia/202403");
}

TEST(PhotoFiles, ASecondPhotoOfTheSameStepIsKeptBesideTheFirst) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/zdjecia/202403";
    const auto first = write_new_photo(folder, "dw-1-2024_10_1", "one");
    const auto second = write_new_photo(folder, "dw-1-2024_10_1", "two");
    ASSERT_TRUE(first.error.isEmpty() && second.error.isEmpty());
    EXPECT_EQ(files_in(folder), QStringList({"dw-1-2024_10_1.jpg", "dw-1-2024_10_1_2.jpg"}));
    QFile f(first.path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "one");
}

TEST(PhotoFiles, AFullDiskLeavesNoFileBehind) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/zdjecia/202403";
    WrittenPhoto written;
    {
        test::DiskFull full(100);
        written = write_new_photo(folder, "dw-1-2024_1_1", QByteArray(5000, 'x'));
    }
    EXPECT_TRUE(written.path.isEmpty());
    EXPECT_FALSE(written.error.isEmpty());
    EXPECT_TRUE(files_in(folder).isEmpty()) << files_in(folder).join(",").toStdString();
}

TEST(PhotoFiles, AWeighingsPhotosAreFoundInTheMonthsOfItsSteps) {
    QTemporaryDir dir;
    const QString data = dir.path() + "/";
    const std::pair<QDate, QString> files[] = {
        {QDate(2024, 3, 30), "dw-5-2024_1_2"}, {QDate(2024, 3, 30), "dw-5-2024_1_1"},
        {QDate(2024, 4, 1), "dw-5-2024_2_1"},  {QDate(2024, 3, 31), "dw-5-2024_10_1"},
        {QDate(2024, 3, 31), "dw-5-2024_10_1"}, {QDate(2024, 3, 30), "dw-50-2024_1_1"},
        {QDate(2024, 5, 2), "dw-5-2024_1_1"}, // the same number a month later: another weighing
    };
    for (const auto& [day, base] : files)
        ASSERT_TRUE(write_new_photo(photo_month_folder(data, day), base, "x").error.isEmpty());
    QStringList found;
    for (const StoredPhoto& p : photos_of(data, "dw-5/2024", QDate(2024, 3, 30), QDate(2024, 4, 1)))
        found << QFileInfo(p.path).fileName() + " " + photo_caption(p);
    EXPECT_EQ(found, QStringList({"dw-5-2024_1_1.jpg Ważenie początkowe, kamera 1",
                                  "dw-5-2024_1_2.jpg Ważenie początkowe, kamera 2",
                                  "dw-5-2024_10_1.jpg Ważenie pośrednie, kamera 1",
                                  "dw-5-2024_10_1_2.jpg Ważenie pośrednie, kamera 1 (2)",
                                  "dw-5-2024_2_1.jpg Ważenie końcowe, kamera 1"}));
}

TEST(PhotoFiles, OldMonthsGoAfterTheMonthsToKeep) {
    struct Case {
        int months;
        QStringList left;
    } cases[] = {
        {0, {"202401", "202402", "202403", "202404", "inne"}},
        {1, {"202403", "202404", "inne"}},
        {2, {"202402", "202403", "202404", "inne"}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString data = dir.path() + "/";
        for (const char* month : {"202401", "202402", "202403", "202404", "inne"})
            ASSERT_TRUE(write_new_photo(data + "zdjecia/" + month, "a_1_1", "x").error.isEmpty());
        remove_old_photos(data, QDate(2024, 4, 10), c.months);
        EXPECT_EQ(QDir(data + "zdjecia").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), c.left)
            << "months " << c.months;
    }
}

TEST(CameraSet, EachEnabledCameraGivesAWholePictureForTheWeighing) {
    CameraSim stream;
    CameraSim snapshots;
    ASSERT_TRUE(stream.started() && snapshots.started());
    QTemporaryDir dir;
    const QString data = dir.path() + "/";
    AppSettings s;
    s.Kamera1_wlaczona = true;
    s.Kamera1_nazwa = stream.mjpeg();
    s.Kamera2_wlaczona = false;
    s.Kamera2_nazwa = stream.mjpeg();
    s.Kamera3_wlaczona = true;
    s.Kamera3_nazwa = snapshots.snapshot();
    CameraSet cameras(data);
    cameras.apply(s);
    ASSERT_EQ(cameras.enabled_count(), 2);
    ASSERT_TRUE(wait_until([&] { return cameras.source(1)->newest_is_fresh() && cameras.source(3)->newest_is_fresh(); }));

    QSignalSpy written(&cameras, &CameraSet::photo_written);
    cameras.take_photos({"dw-3/2024", 2, QDateTime(QDate(2024, 3, 5), QTime(7, 4, 9))});
    ASSERT_TRUE(wait_until([&] { return cameras.photos_pending() == 0; }));
    ASSERT_EQ(written.size(), 2);
    const QString folder = photo_month_folder(data, QDate(2024, 3, 5));
    EXPECT_EQ(files_in(folder), QStringList({"dw-3-2024_2_1.jpg", "dw-3-2024_2_3.jpg"}));
    for (const QString& name : files_in(folder))
        EXPECT_EQ(QImage(folder + "/" + name).size(), QSize(640, 480)) << name.toStdString();
}

TEST(CameraSet, ADeadCameraIsSkippedWithItsReasonWhileTheOthersGiveTheirs) {
    CameraSim live;
    ASSERT_TRUE(live.started());
    QTcpServer nobody;
    nobody.listen(QHostAddress::LocalHost);
    const QString dead = QStringLiteral("http://127.0.0.1:%1/mjpeg").arg(nobody.serverPort());
    nobody.close();
    QTemporaryDir dir;
    AppSettings s;
    s.Kamera1_wlaczona = true;
    s.Kamera1_nazwa = dead;
    s.Kamera2_wlaczona = true;
    s.Kamera2_nazwa = live.snapshot();
    CameraSet cameras(dir.path() + "/");
    cameras.apply(s);
    ASSERT_TRUE(wait_until([&] { return cameras.source(2)->newest_is_fresh(); }));

    QSignalSpy skipped(&cameras, &CameraSet::photo_skipped);
    QSignalSpy written(&cameras, &CameraSet::photo_written);
    cameras.take_photos({"dw-4/2024", 1, QDateTime(QDate(2024, 3, 5), QTime(7, 4, 9))});
    // Starting the photos takes no waiting at all; the rest comes later.
    EXPECT_EQ(skipped.size() + written.size(), 0);
    ASSERT_TRUE(wait_until([&] { return cameras.photos_pending() == 0; }));
    ASSERT_EQ(skipped.size(), 1);
    EXPECT_EQ(skipped[0][0].toInt(), 1);
    EXPECT_TRUE(skipped[0][1].toString().contains("odrzuciła")) << skipped[0][1].toString().toStdString();
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0][0].toInt(), 2);
}
