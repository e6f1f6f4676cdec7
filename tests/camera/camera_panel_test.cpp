// A camera panel as the operator sees it: the live picture, then "Brak
// obrazu" with the reason in its tooltip when the camera falls silent, and
// the picture again when it is back.

#include "camera/camera_panel.h"
#include "camera/http_camera.h"
#include "support/camera_sim.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace tx;
using test::CameraSim;
using test::wait_until;

TEST(CameraPanel, ShowsThePictureThenNoPictureWithTheReasonAndThePictureAgain) {
    CameraSim sim({"--mode", "stall"});
    ASSERT_TRUE(sim.started());
    HttpCamera camera(QUrl(sim.mjpeg()));
    CameraPanel panel(1, "http://op:tajne@127.0.0.1/mjpeg", &camera);
    panel.resize(300, 260);
    panel.show();
    // The password of the address is never shown.
    EXPECT_EQ(panel.findChild<QLabel*>("Lcamera1")->text(), "Kamera 1: http://127.0.0.1/mjpeg");
    camera.start();
    ASSERT_TRUE(wait_until([&] { return panel.view()->has_picture(); }));
    // Three pictures, then silence: after 3 s the panel says so.
    ASSERT_TRUE(wait_until([&] { return !panel.view()->has_picture(); }, 8000));
    EXPECT_EQ(panel.view()->toolTip(), "Kamera nie odpowiada (przekroczony czas)");
    // The camera is asked again by itself and sends its three pictures anew.
    EXPECT_TRUE(wait_until([&] { return panel.view()->has_picture(); }, 8000));
    EXPECT_TRUE(panel.view()->toolTip().isEmpty());
}
