// Cameras over real HTTP on the loopback: the camera simulator serving good
// streams and snapshots, logins, and each way a camera misbehaves.

#include "camera/camera_source.h"
#include "camera/http_camera.h"
#include "support/camera_sim.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace tx;
using test::CameraSim;
using test::wait_until;

namespace {

struct Outcome {
    QImage picture;
    CameraFault fault = CameraFault::none;
    QString fault_text;
};

// Runs a camera until it gives a picture, fails, or `ms` pass.
Outcome watch(CameraSource& camera, int ms = 10000, bool until_fault = false) {
    Outcome o;
    QObject::connect(&camera, &CameraSource::picture, [&o](const QImage& image) {
        if (o.picture.isNull())
            o.picture = image;
    });
    QObject::connect(&camera, &CameraSource::failed, [&o](CameraFault fault, const QString& text) {
        if (o.fault == CameraFault::none) {
            o.fault = fault;
            o.fault_text = text;
        }
    });
    camera.start();
    wait_until([&] { return o.fault != CameraFault::none || (!until_fault && !o.picture.isNull()); }, ms);
    camera.stop();
    return o;
}

// A port nobody listens on.
quint16 closed_port() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}

struct Case {
    const char* name;
    QStringList sim_args;
    bool snapshot = false;
    QString login;
    CameraFault fault = CameraFault::none; // none: a picture is expected
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class HttpCameraCase : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(HttpCameraCase, GivesAPictureOrSaysWhyNot) {
    const Case& c = GetParam();
    CameraSim sim(c.sim_args);
    ASSERT_TRUE(sim.started());
    HttpCamera camera(QUrl(c.snapshot ? sim.snapshot(c.login) : sim.mjpeg(c.login)));
    camera.set_view_size({320, 240});
    const Outcome o = watch(camera, 15000, c.fault != CameraFault::none);
    if (c.fault == CameraFault::none) {
        ASSERT_FALSE(o.picture.isNull()) << o.fault_text.toStdString();
        // Decoded straight to the panel's size, the aspect kept.
        EXPECT_EQ(o.picture.size(), QSize(320, 240));
        EXPECT_EQ(camera.is_stream(), !c.snapshot);
        // A photo takes the whole picture.
        EXPECT_EQ(QImage::fromData(camera.newest().jpeg).size(), QSize(640, 480));
    } else {
        EXPECT_EQ(o.fault, c.fault) << o.fault_text.toStdString();
        EXPECT_FALSE(o.fault_text.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sim, HttpCameraCase,
    ::testing::Values(
        Case{"stream", {}},
        Case{"snapshot", {}, true},
        Case{"basic_login", {"--auth", "basic", "--user", "op", "--password", "tajne"}, false, "op:tajne"},
        Case{"digest_login", {"--auth", "digest", "--user", "op", "--password", "tajne"}, true, "op:tajne"},
        Case{"wrong_basic_password", {"--auth", "basic", "--user", "op", "--password", "tajne"}, false, "op:zle",
             CameraFault::login_failed},
        Case{"wrong_digest_password", {"--auth", "digest", "--user", "op", "--password", "tajne"}, false,
             "op:zle", CameraFault::login_failed},
        Case{"no_login_given", {"--auth", "digest"}, false, {}, CameraFault::login_failed},
        Case{"odd_boundary", {"--mode", "odd"}},
        Case{"five_megabyte_pictures", {"--mode", "big", "--fps", "2"}},
        Case{"garbage", {"--mode", "garbage"}, false, {}, CameraFault::not_a_picture},
        Case{"garbage_snapshot", {"--mode", "garbage"}, true, {}, CameraFault::not_a_picture},
        Case{"html_page", {"--mode", "html"}, false, {}, CameraFault::not_a_picture},
        Case{"redirects_for_ever", {"--mode", "redirect"}, false, {}, CameraFault::too_many_redirects},
        Case{"picture_without_end", {"--mode", "endless", "--fps", "60"}, false, {}, CameraFault::frame_too_large},
        Case{"stalls", {"--mode", "stall"}, false, {}, CameraFault::timed_out},
        Case{"stalled_snapshot", {"--mode", "stall"}, true, {}, CameraFault::timed_out},
        Case{"drops_the_connection", {"--mode", "drop"}, false, {}, CameraFault::closed}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(HttpCamera, ARefusedConnectionIsSaidAndTriedAgainUntilTheCameraIsBack) {
    const quint16 port = closed_port();
    HttpCamera camera(QUrl(QStringLiteral("http://127.0.0.1:%1/mjpeg").arg(port)));
    QSignalSpy failures(&camera, &CameraSource::failed);
    QSignalSpy pictures(&camera, &CameraSource::picture);
    camera.start();
    ASSERT_TRUE(wait_until([&] { return failures.size() >= 2; }, 8000));
    EXPECT_EQ(failures[0][0].value<CameraFault>(), CameraFault::refused);
    EXPECT_EQ(camera.fault(), CameraFault::refused);

    // The camera comes up on that port: the next try finds it (waits 1, 2, 5 s).
    CameraSim sim({"--port", QString::number(port)});
    EXPECT_TRUE(wait_until([&] { return !pictures.isEmpty(); }, 12000));
    EXPECT_EQ(camera.fault(), CameraFault::none);
}
