// Cameras through the media framework: a real RTSP stream from GStreamer's
// RTSP server on the loopback, and a capture device that is not there.

#include "camera/media_camera.h"
#include "support/camera_sim.h"

#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tx;
using test::wait_until;

TEST(MediaCamera, AnRtspStreamGivesPicturesAndAPhoto) {
    QProcess server;
    server.start("/usr/bin/python3", {QStringLiteral(TARVOMEX_SOURCE_DIR "/tests/camera/rtsp_server.py")});
    ASSERT_TRUE(server.waitForStarted() && server.waitForReadyRead(15000)) << server.readAllStandardError().toStdString();
    const QString url = QString::fromLocal8Bit(server.readLine()).trimmed();
    ASSERT_TRUE(url.startsWith("rtsp://127.0.0.1:")) << url.toStdString();

    MediaCamera camera(MediaCamera::Kind::stream, url);
    camera.set_view_size({160, 120});
    QSignalSpy pictures(&camera, &CameraSource::picture);
    QSignalSpy failures(&camera, &CameraSource::failed);
    camera.start();
    EXPECT_TRUE(wait_until([&] { return !pictures.isEmpty(); }, 20000))
        << (failures.isEmpty() ? "no picture" : failures[0][1].toString().toStdString());
    if (!pictures.isEmpty()) {
        EXPECT_EQ(pictures[0][0].value<QImage>().size(), QSize(160, 120));
        // A photo encodes the whole decoded picture.
        CameraFrame photo;
        camera.take_picture(1000, [&](CameraFrame f) { photo = std::move(f); });
        ASSERT_TRUE(wait_until([&] { return !photo.empty(); }, 3000));
        EXPECT_EQ(photo.image.size(), QSize(320, 240));
    }
    camera.stop();
    server.kill();
    server.waitForFinished(5000);
}

TEST(MediaCamera, ACaptureDeviceThatIsNotThereIsSaid) {
    MediaCamera camera(MediaCamera::Kind::device, QStringLiteral("Kamera USB nr 7"));
    QSignalSpy failures(&camera, &CameraSource::failed);
    camera.start();
    ASSERT_TRUE(wait_until([&] { return !failures.isEmpty(); }, 5000));
    EXPECT_EQ(failures[0][0].value<CameraFault>(), CameraFault::not_found);
    EXPECT_EQ(failures[0][1].toString(), "Nie znaleziono kamery: Kamera USB nr 7");
    camera.stop();
}
