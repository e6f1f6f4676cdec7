// The cameras in the main window: the column of panels, a photo of every
// stored weighing taken after it was written, a dead camera that holds up
// nothing, and the photos of a listed weighing.

#include "app/main_layout.h"
#include "app/main_window.h"
#include "app/station_cameras.h"
#include "camera/camera_panel.h"
#include "camera/photo_files.h"
#include "camera/photo_viewer.h"
#include "core/data_file.h"
#include "support/camera_sim.h"
#include "support/workspace.h"
#include "core/text_util.h"
#include "weighing/unattended_weighing.h"
#include "weighing/w_record.h"
#include "weighing/weighing_dialog.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tx;
using test::CameraSim;
using test::wait_until;

namespace {

QString record_line(const QString& doc, const QDateTime& in, const QDateTime& out) {
    w_record r;
    r.weight_doc = doc;
    r.time_in = in;
    r.time_out = out;
    r.registry = QStringLiteral("KR1");
    return format_w_record(r, 0);
}

// A stored weighing's event as the store publishes it: `stored_at` on the
// station's (local) clock.
StationEvent stored(int mode, const QString& record, const QDateTime& stored_at,
                    StationEvent::Kind kind = StationEvent::Kind::weighing_stored) {
    StationEvent e;
    e.kind = kind;
    e.mode = mode;
    e.record = record;
    e.at = stored_at.toUTC();
    return e;
}

// A wall-clock time as the records keep it, and the same moment on the local clock.
QDateTime wall(QDate d, QTime t) {
    return QDateTime(d, t, Qt::UTC);
}
QDateTime local(const QDateTime& wall_time) {
    return QDateTime(wall_time.date(), wall_time.time());
}

QString dead_camera() {
    QTcpServer nobody;
    nobody.listen(QHostAddress::LocalHost);
    return QStringLiteral("http://127.0.0.1:%1/mjpeg").arg(nobody.serverPort());
}

void accept_weighing(test::Workspace& w, const QString& registry) {
    w.dialogs.modal_handlers.push_back([registry](QDialog& d) {
        auto& form = static_cast<TFwazenie&>(d);
        if (!registry.isEmpty())
            form.set_registry(registry);
        form.ok();
        return form.result() == QDialog::Accepted;
    });
}

} // namespace

TEST(StationCameras, EachStoredStepIsPhotographedUnderItsDocumentModeAndTime) {
    const QDateTime in = wall(QDate(2024, 3, 31), QTime(23, 50));
    const QDateTime out = wall(QDate(2024, 4, 1), QTime(0, 20));
    struct Case {
        const char* name;
        StationEvent event;
        QString document;
        QDateTime time;
        bool from_capture;
    } cases[] = {
        {"initial (also by card)", stored(1, record_line("dw-1/2024", in, {}), local(in)), "dw-1/2024", in, false},
        {"final", stored(2, record_line("dw-1/2024", in, out), local(out).addSecs(2)), "dw-1/2024", out, false},
        {"single", stored(4, record_line("dw-2/2024", out, out), local(out)), "dw-2/2024", out, false},
        {"intermediate", stored(10, record_line("dw-3/2024", in, out), local(out)), "dw-3/2024", out, false},
        // A captured mass picked half an hour after the truck stood there.
        {"final of a captured mass", stored(2, record_line("dw-4/2024", in, out), local(out).addSecs(1800)),
         "dw-4/2024", out, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto request = photo_request(c.event);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->document, c.document);
        EXPECT_EQ(request->mode, c.event.mode);
        EXPECT_EQ(request->time, c.time);
        EXPECT_EQ(request->from_capture, c.from_capture);
    }
    // The capture itself is photographed under its time.
    const auto capture = photo_request(stored(0, {}, local(in), StationEvent::Kind::auto_capture));
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->document, "auto-20240331-235000");
    // Edits, deletions and the card reader's own notice take no photo: the
    // card weighing's stored step already did.
    for (auto kind : {StationEvent::Kind::weighing_edited, StationEvent::Kind::weighing_deleted,
                      StationEvent::Kind::card_weighing, StationEvent::Kind::login})
        EXPECT_FALSE(photo_request(stored(1, record_line("dw-1/2024", in, {}), local(in), kind)));
}

// A truck captured at night and weighed from "Zapisane ważenia" in the
// morning: its weighing keeps the photos of the night, not of the empty scale.
TEST(StationCameras, AWeighingOfACapturedMassKeepsTheCapturesPhotos) {
    CameraSim sim;
    ASSERT_TRUE(sim.started());
    test::Workspace w;
    w.ctx.settings.Kamera1_wlaczona = true;
    w.ctx.settings.Kamera1_nazwa = sim.snapshot();
    QWidget window;
    StationCameras cameras(w.ctx, &window);
    cameras.apply_settings();
    ASSERT_TRUE(wait_until([&] { return cameras.cameras().source(1)->newest_is_fresh(); }));
    const QDateTime night = wall(QDate(2024, 3, 5), QTime(2, 10, 4));
    w.events.publish(stored(0, {}, local(night), StationEvent::Kind::auto_capture));
    ASSERT_TRUE(wait_until([&] { return cameras.cameras().photos_pending() == 0; }));
    const QString folder = photo_month_folder(w.ctx.data.folder, night.date());
    ASSERT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"auto-20240305-021004_0_1.jpg"});

    w.events.publish(stored(1, record_line("dw-9/2024", night, {}), local(night).addSecs(5 * 3600)));
    ASSERT_TRUE(wait_until([&] { return cameras.cameras().photos_pending() == 0; }));
    EXPECT_EQ(w.read_bytes(folder + "/dw-9-2024_1_1.jpg"), w.read_bytes(folder + "/auto-20240305-021004_0_1.jpg"));
}

TEST(StationCameras, TheMainWindowShowsTheColumnAndPhotographsBothWeighingsOfAVisit) {
    CameraSim sim;
    ASSERT_TRUE(sim.started());
    test::Workspace w;
    w.write_data("konfig.ini", "Masa_w_Mg=0\nDrukowanie_dok_wazenia=3\nDrukowanie_dok_wazenia_norvel=3\n"
                               "Kamera1_wlaczona=1\nKamera1_nazwa=" +
                                   sim.mjpeg() + "\nSzerokosc_okna_kamer=5000\n");
    TForm1 form(w.ctx, {"ADMINISTRATOR", "583"});
    ASSERT_TRUE(form.start_working());
    auto* column = form.findChild<CameraColumn*>("Pa_cameras");
    ASSERT_TRUE(column);
    EXPECT_FALSE(column->isHidden());
    ASSERT_EQ(column->panels().size(), 1);
    // A stored width beyond what the window can give is shown narrower and kept.
    EXPECT_LE(column->maximumWidth(), 1000);
    EXPECT_EQ(w.ctx.settings.Szerokosc_okna_kamer, 5000);
    ASSERT_TRUE(wait_until([&] { return column->panels()[0]->view()->has_picture(); }));

    test::FakeSerialPort& scale = *w.ports.made[0];
    scale.inject("\x02"
                 "024580\x02");
    accept_weighing(w, "KR12345");
    form.findChild<QPushButton*>("BBweight1")->click();
    scale.inject("\x02"
                 "010000\x02");
    auto* site = form.findChild<QTreeWidget*>("LVsite");
    ASSERT_EQ(site->topLevelItemCount(), 1);
    site->setCurrentItem(site->topLevelItem(0));
    accept_weighing(w, {});
    form.findChild<QPushButton*>("BBweight2")->click();
    ASSERT_TRUE(w.dialogs.errors().isEmpty()) << w.dialogs.errors().join("|").toStdString();

    const QString folder = photo_month_folder(w.ctx.data.folder, QDate(2024, 3, 5));
    const QStringList expected = {"dw-1-2024_1_1.jpg", "dw-1-2024_2_1.jpg"};
    EXPECT_TRUE(wait_until([&] { return QDir(folder).entryList(QDir::Files, QDir::Name) == expected; }))
        << QDir(folder).entryList(QDir::Files).join(",").toStdString();

    // The finished weighing shows its photos.
    w.dialogs.modal_handlers.push_back([](QDialog& d) {
        auto* list = d.findChild<QListWidget*>("LVphotos");
        EXPECT_TRUE(list);
        if (!list)
            return false;
        EXPECT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(0)->text(), "Ważenie początkowe, kamera 1");
        EXPECT_EQ(list->item(1)->text(), "Ważenie końcowe, kamera 1");
        if (const QString shots = qEnvironmentVariable("TARVOMEX_SHOTS"); !shots.isEmpty()) {
            d.show();
            d.grab().save(shots + "/Fphotos.png");
        }
        return true;
    });
    auto* photos = form.findChild<QToolButton*>("SBphotos_last");
    ASSERT_TRUE(photos && !photos->isHidden());
    photos->click();
    EXPECT_TRUE(w.dialogs.modal_handlers.empty());
}

TEST(StationCameras, ADeadCameraNeitherDelaysNorStopsAWeighingAndIsLogged) {
    test::Workspace w;
    w.write_data("konfig.ini", "Masa_w_Mg=0\nKamera2_wlaczona=1\nKamera2_nazwa=" + dead_camera() + "\n");
    TForm1 form(w.ctx, {"ADMINISTRATOR", "583"});
    ASSERT_TRUE(form.start_working());
    test::FakeSerialPort& scale = *w.ports.made[0];
    scale.inject("\x02"
                 "024580\x02");
    accept_weighing(w, "KR12345");
    auto* log = form.findChild<QPlainTextEdit*>("Mlog");
    ASSERT_TRUE(log);
    // The traffic log is laid out while it is shown (the technical panel on).
    form.show();
    log->parentWidget()->show();
    form.findChild<QPushButton*>("BBweight1")->click();
    ASSERT_TRUE(w.dialogs.errors().isEmpty()) << w.dialogs.errors().join("|").toStdString();
    EXPECT_EQ(read_lines_or_empty(w.ctx.data.plac).size(), 1);
    // The OK returned before the camera was even asked: nothing said yet.
    EXPECT_FALSE(log->toPlainText().contains("pominięte"));

    EXPECT_TRUE(wait_until([&] { return log->toPlainText().contains("Kamera 2: zdjęcie ważenia pominięte"); }))
        << log->toPlainText().toStdString();
    EXPECT_TRUE(log->toPlainText().contains("odrzuciła")) << log->toPlainText().toStdString();
    EXPECT_FALSE(QDir(photo_month_folder(w.ctx.data.folder, QDate(2024, 3, 5))).exists());
}

TEST(StationCameras, WithoutCamerasTheWindowIsAsBefore) {
    test::Workspace w;
    w.write_data("konfig.ini", "Kamera1_wlaczona=0\nKamera1_nazwa=http://127.0.0.1:1/mjpeg\n");
    TForm1 form(w.ctx, {"ADMINISTRATOR", "583"});
    ASSERT_TRUE(form.start_working());
    EXPECT_TRUE(form.findChild<CameraColumn*>("Pa_cameras")->isHidden());
    EXPECT_TRUE(form.findChild<QToolButton*>("SBphotos_site")->isHidden());
    EXPECT_TRUE(form.findChild<QToolButton*>("SBphotos_last")->isHidden());
}

// Three cameras beside the weighing screen at 1024 x 768 and 1920 x 1080: the
// column keeps its width where the screen has room, gives way on the small
// screen so the lists keep theirs, and every panel shows its picture
// (TARVOMEX_SHOTS=<folder> saves the window for a look by eye).
TEST(StationCameras, ThreeCamerasFitBesideTheWeighingScreen) {
    CameraSim cams[3] = {CameraSim({"--title", "Wjazd"}), CameraSim({"--title", "Wyjazd", "--size", "1280x720"}),
                         CameraSim({"--title", "Plac"})};
    QByteArray konfig = "Masa_w_Mg=0\n";
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(cams[n].started());
        konfig += QStringLiteral("Kamera%1_wlaczona=1\nKamera%1_nazwa=%2\n")
                      .arg(n + 1)
                      .arg(n == 1 ? cams[n].snapshot() : cams[n].mjpeg())
                      .toUtf8();
    }
    test::Workspace w;
    w.write_data("konfig.ini", QString::fromUtf8(konfig));
    TForm1 form(w.ctx, {"ADMINISTRATOR", "583"});
    ASSERT_TRUE(form.start_working());
    auto* column = form.findChild<CameraColumn*>("Pa_cameras");
    ASSERT_EQ(column->panels().size(), 3);
    const QString shots = qEnvironmentVariable("TARVOMEX_SHOTS");
    for (const QSize screen : {QSize(1024, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(std::to_string(screen.width()));
        form.resize(screen - QSize(0, 82)); // less the title bar and the task bar
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        ASSERT_TRUE(wait_until([&] {
            return std::ranges::all_of(column->panels(), [](CameraPanel* p) { return p->view()->has_picture(); });
        }));
        QTest::qWait(300);
        // Where the screen has room the column is as wide as set; the lists
        // keep theirs on the small screen.
        if (screen.width() > 1400)
            EXPECT_EQ(column->width(), 300);
        EXPECT_GE(form.findChild<QTreeWidget*>("LVsite")->width(), min_list_width);
        EXPECT_LE(column->geometry().right(), form.centralWidget()->width());
        for (CameraPanel* p : column->panels()) {
            EXPECT_TRUE(column->rect().contains(p->geometry()));
            EXPECT_GE(p->view()->height(), 100);
        }
        if (!shots.isEmpty())
            form.grab().save(shots + QStringLiteral("/Form1_cameras_%1.png").arg(screen.width()));
    }
}

// The daily timer removes the months of photos past the months to keep, once a day.
TEST(StationCameras, TheDailyTickRemovesOldMonthsOfPhotos) {
    test::Workspace w;
    QWidget window;
    StationCameras cameras(w.ctx, &window);
    for (const char* month : {"202401", "202403"})
        ASSERT_TRUE(write_new_photo(w.ctx.data.folder + "zdjecia/" + month, "dw-1-2024_1_1", "x").error.isEmpty());
    const QString january = w.ctx.data.folder + "zdjecia/202401";
    cameras.tick(QDate(2024, 3, 5)); // 0 months: kept for ever
    QTest::qWait(200);
    EXPECT_TRUE(QDir(january).exists());
    w.ctx.settings.Zdjecia_kamer_miesiace = 1;
    cameras.tick(QDate(2024, 3, 5)); // the same day: done already
    QTest::qWait(200);
    EXPECT_TRUE(QDir(january).exists());
    cameras.tick(QDate(2024, 3, 6));
    EXPECT_TRUE(wait_until([&] { return !QDir(january).exists(); }, 5000));
    EXPECT_TRUE(QDir(w.ctx.data.folder + "zdjecia/202403").exists());
}

// A card at the reader, nobody at the desk: both steps stored by the card
// reader's own store are photographed like the operator's.
TEST(StationCameras, CardWeighingsArePhotographedToo) {
    CameraSim sim;
    ASSERT_TRUE(sim.started());
    test::Workspace w;
    w.write_data("vat.txt", "23\n");
    w.ctx.settings.Masa_w_Mg = false;
    w.ctx.settings.Kamera3_wlaczona = true;
    w.ctx.settings.Kamera3_nazwa = sim.mjpeg();
    QWidget window;
    StationCameras cameras(w.ctx, &window);
    cameras.apply_settings();
    ASSERT_TRUE(wait_until([&] { return cameras.cameras().source(3)->newest_is_fresh(); }));

    UnattendedWeighing card(w.ctx, {});
    ASSERT_TRUE(card.weigh_in("KR777", {"ZW", "Żwir", "", ""}, 24000).stored);
    const auto site = parse_w_record(read_lines_or_empty(w.ctx.data.plac).value(0));
    ASSERT_TRUE(site);
    ASSERT_TRUE(card.weigh_out({site->weight_doc, site->registry, format_datetime(site->time_in)}, 9000).stored);
    ASSERT_TRUE(wait_until([&] { return cameras.cameras().photos_pending() == 0; }));
    const QString folder = photo_month_folder(w.ctx.data.folder, QDate(2024, 3, 5));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              QStringList({"dw-1-2024_1_3.jpg", "dw-1-2024_2_3.jpg"}));
}
