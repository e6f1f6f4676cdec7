// Cameras as the station runs them: three MJPEG streams of 640 x 480 at 10
// pictures a second shown in the camera column (the program's CPU share of
// one core, the pictures shown, and how late the event loop answers meanwhile),
// and the time a weighing's OK spends on the UI thread asking for the photos
// of three cameras (the fetching, encoding and writing run elsewhere).

#include "app/station_cameras.h"
#include "camera/camera_panel.h"
#include "camera/camera_set.h"
#include "core/app_context.h"
#include "core/station_events.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>
#include <vector>

using namespace tx;

namespace {

struct Sims {
    std::vector<std::unique_ptr<QProcess>> processes;
    QStringList urls;
    explicit Sims(const QStringList& paths) {
        for (const QString& path : paths) {
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral(TARVOMEX_CAMERA_SIM), {"--port", "0", "--fps", "10", "--size", "640x480"});
            if (p->waitForStarted() && p->waitForReadyRead(10000))
                urls << QString::fromLocal8Bit(p->readLine()).trimmed() + path;
            processes.push_back(std::move(p));
        }
    }
    ~Sims() {
        for (auto& p : processes) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
};

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

AppSettings three_cameras(const QStringList& urls) {
    AppSettings s;
    s.Kamera1_wlaczona = s.Kamera2_wlaczona = s.Kamera3_wlaczona = true;
    s.Kamera1_nazwa = urls.value(0);
    s.Kamera2_nazwa = urls.value(1);
    s.Kamera3_nazwa = urls.value(2);
    return s;
}

// range(0): seconds measured; range(1): cameras streaming (0 is the baseline
// of the event loop's lag on this machine without any camera).
void BM_ThreeStreamsInTheColumn(benchmark::State& state) {
    const int streams = int(state.range(1));
    Sims sims(QStringList(streams, QStringLiteral("mjpeg")));
    if (sims.urls.size() != streams) {
        state.SkipWithError("camera_sim did not start");
        return;
    }
    QTemporaryDir dir;
    CameraSet cameras(dir.path() + "/");
    QWidget window;
    CameraColumn column(cameras, &window);
    QObject::connect(&cameras, &CameraSet::cameras_changed, &column, &CameraColumn::rebuild);
    cameras.apply(three_cameras(sims.urls));
    column.set_width_setting(300);
    column.fit_to_room(300);
    window.resize(300, 720);
    window.show();
    int pictures = 0;
    for (int n = 1; n <= streams; ++n)
        QObject::connect(cameras.source(n), &CameraSource::picture, [&pictures] { ++pictures; });
    QTest::qWait(2000); // connected and streaming
    const int seconds = int(state.range(0));
    for (auto _ : state) {
        pictures = 0;
        qint64 worst_lag_ms = 0;
        QElapsedTimer wall;
        const double cpu_before = cpu_seconds();
        wall.start();
        // A 10 ms tick stands for the operator's keys: how late it comes is
        // how late a key press would be answered.
        QElapsedTimer tick;
        tick.start();
        while (wall.elapsed() < seconds * 1000) {
            QTest::qWait(10);
            worst_lag_ms = std::max(worst_lag_ms, tick.restart() - 10);
        }
        const double cpu = cpu_seconds() - cpu_before;
        state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / (double(wall.elapsed()) / 1000.0);
        state.counters["pictures_shown_per_s"] = pictures / (double(wall.elapsed()) / 1000.0);
        state.counters["worst_event_loop_lag_ms"] = double(worst_lag_ms);
    }
}
BENCHMARK(BM_ThreeStreamsInTheColumn)->Args({20, 3})->Args({20, 0})->Iterations(1)->Unit(benchmark::kSecond);

// What an OK of a weighing adds on the UI thread: the stored weighing is
// published and the photos of three cameras are asked for (two streams, one
// snapshot camera that is asked for a fresh picture).
void BM_PhotosOfAStoredWeighing(benchmark::State& state) {
    Sims sims({"mjpeg", "mjpeg", "snapshot.jpg"});
    if (sims.urls.size() != 3) {
        state.SkipWithError("camera_sim did not start");
        return;
    }
    QTemporaryDir dir;
    AppContext ctx;
    ctx.data = DataFolder::at(dir.path() + "/");
    StationEvents events;
    ctx.events = &events;
    ctx.settings = three_cameras(sims.urls);
    QWidget window;
    StationCameras cameras(ctx, &window);
    cameras.apply_settings();
    QTest::qWait(2000);
    StationEvent e;
    e.kind = StationEvent::Kind::weighing_stored;
    e.mode = 1;
    e.document = "dw-1/2024";
    e.at = QDateTime::currentDateTimeUtc();
    int n = 0;
    for (auto _ : state) {
        e.document = QStringLiteral("dw-%1/2024").arg(++n);
        QElapsedTimer t;
        t.start();
        events.publish(e);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        // The photos are fetched and written before the next weighing.
        QTest::qWaitFor([&] { return cameras.cameras().photos_pending() == 0; }, 5000);
    }
    int photos = 0;
    for (QDirIterator it(dir.path() + "/zdjecia", {"*.jpg"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();
         it.next())
        ++photos;
    state.counters["photos_written"] = photos;
}
BENCHMARK(BM_PhotosOfAStoredWeighing)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
