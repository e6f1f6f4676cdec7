#include <QApplication>
#include <QTemporaryFile>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // Offscreen, the windows stand on the screen of a weighbridge office
    // (1024 x 768) rather than the plugin's 800 x 600, so size rules are
    // checked against the screen the program is made for.
    QTemporaryFile screen;
    if (platform.isEmpty() || platform == "offscreen") {
        if (screen.open()) {
            screen.write(
                R"({"screens": [{"name": "office", "x": 0, "y": 0, "width": 1024, "height": 768}]})");
            screen.close();
            platform = "offscreen:configfile=" + screen.fileName().toLocal8Bit();
        } else {
            platform = "offscreen";
        }
    }
    qputenv("QT_QPA_PLATFORM", platform);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
