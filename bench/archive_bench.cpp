// The daily archive of ten years of month files (about 300 MB of text): how
// long it takes, and the longest the window's event loop waits meanwhile (the
// archive runs on a worker thread; goal: no stall over 50 ms).

#include "archive/archive_runner.h"
#include "archive/zip_archive.h"
#include "core/app_context.h"
#include "support/silent_devices.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace tx;

namespace {

constexpr int years = 10;
constexpr qint64 month_bytes = 2'400'000;

// One finished weighing line, as wide as the real ones and as varied.
QByteArray weighing_line(QRandomGenerator& rng, int year, int month, int n) {
    const int in = 8000 + int(rng.bounded(30000));
    const int out = 4000 + int(rng.bounded(4000));
    QByteArray day = QByteArray::number(1 + n % 28).rightJustified(2, '0');
    QByteArray date =
        QByteArray::number(year) + '-' + QByteArray::number(month).rightJustified(2, '0') + '-' + day;
    QByteArray line =
        "dw-" + QByteArray::number(n + 1) + '/' + QByteArray::number(year) + '\t' + date + ", 0" +
        QByteArray::number(6 + rng.bounded(4)) + ":" + QByteArray::number(10 + rng.bounded(50)) + ":00\t" +
        date + ", 1" + QByteArray::number(rng.bounded(8)) + ":" + QByteArray::number(10 + rng.bounded(50)) +
        ":00\t" + QByteArray::number(in) + '\t' + QByteArray::number(out) + '\t' +
        QByteArray::number(in - out) + "\tWA" + QByteArray::number(10000 + rng.bounded(90000)) + "\tWB" +
        QByteArray::number(rng.bounded(900)) +
        "\tZbigniew \xa3\xea"
        "cki\tK" +
        QByteArray::number(rng.bounded(3000)) +
        "\t\xa3\xa5KA\tPrzedsi\xea"
        "biorstwo Handlowo-Us\xb3ugowe \xa3\xb9ka sp. z o.o.\tul. Polna " +
        QByteArray::number(rng.bounded(200)) + "\t00-" + QByteArray::number(100 + rng.bounded(900)) +
        "\tMiasto\tM" + QByteArray::number(rng.bounded(60)) + "\tKruszywo 0-" +
        QByteArray::number(rng.bounded(64)) + "\t" + QByteArray::number(rng.bounded(100)) + ".00\t23\t" +
        QByteArray::number(rng.bounded(10000)) + ".50\t\tADMINISTRATOR\t\t1\r\n";
    return line;
}

// Ten years of month files and their part files, made once per run.
const QString& data_folder() {
    static QTemporaryDir dir;
    static const QString folder = [] {
        const QString f = dir.path() + "/dane/";
        QDir().mkpath(f);
        QRandomGenerator rng(2024);
        for (int y = 2014; y < 2014 + years; ++y)
            for (int m = 1; m <= 12; ++m) {
                QByteArray month;
                for (int n = 0; month.size() < month_bytes; ++n)
                    month += weighing_line(rng, y, m, n);
                const QString name = QString::number(y) + QString::number(m).rightJustified(2, '0');
                QFile file(f + name + ".txt");
                if (file.open(QIODevice::WriteOnly))
                    file.write(month);
                QFile parts(f + name + "_p.txt");
                if (parts.open(QIODevice::WriteOnly))
                    parts.write(month.left(month.size() / 20));
            }
        return f;
    }();
    return folder;
}

qint64 folder_bytes(const QString& folder) {
    qint64 total = 0;
    for (const QFileInfo& fi : QDir(folder).entryInfoList({"*.txt"}, QDir::Files))
        total += fi.size();
    return total;
}

long peak_rss_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// The writer alone, on the calling thread.
void BM_WriteArchive(benchmark::State& state) {
    const QString data = data_folder();
    QTemporaryDir target;
    qint64 zip_size = 0;
    for (auto _ : state) {
        const QString zip = target.path() + "/a.zip";
        const ArchiveResult r = write_archive(data, zip);
        if (!r.ok())
            state.SkipWithError(r.cause.toUtf8().constData());
        zip_size = QFileInfo(zip).size();
        QFile::remove(zip);
    }
    const qint64 bytes = folder_bytes(data);
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["data_MB"] = double(bytes) / 1e6;
    state.counters["zip_MB"] = double(zip_size) / 1e6;
    state.counters["peak_rss_MB"] = double(peak_rss_mb());
}
BENCHMARK(BM_WriteArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The peer: Info-ZIP's zip at its default level 6 over the same files.
void BM_ZipCommandLevel6(benchmark::State& state) {
    const QString data = data_folder();
    QTemporaryDir target;
    qint64 zip_size = 0;
    for (auto _ : state) {
        const QString zip = target.path() + "/z.zip";
        QProcess p;
        p.setWorkingDirectory(data);
        p.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("zip -q -6 \"$0\" *.txt"), zip});
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            state.SkipWithError("zip failed");
        zip_size = QFileInfo(zip).size();
        QFile::remove(zip);
    }
    state.counters["zip_MB"] = double(zip_size) / 1e6;
}
BENCHMARK(BM_ZipCommandLevel6)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The longest gap between two 5 ms timer events of the event loop while
// `busy` holds (checked at each event): the longest stall the operator could
// feel.
template <class Busy> qint64 longest_gap_while(Busy&& busy) {
    qint64 worst = 0;
    QElapsedTimer since_last;
    QTimer probe;
    probe.setInterval(5);
    QEventLoop loop;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        worst = std::max(worst, since_last.restart());
        if (!busy())
            loop.quit();
    });
    since_last.start();
    probe.start();
    loop.exec();
    return worst;
}

// The daily archive as the main window starts it, with the window's event
// loop running.
void BM_DailyArchiveEventLoopStall(benchmark::State& state) {
    const QString data = data_folder();
    bench::SilentDialogs dialogs;
    FixedClock clock;
    AppContext ctx;
    ctx.data = DataFolder::at(data);
    ctx.dialogs = &dialogs;
    ctx.clock = &clock;
    ctx.settings.Archiwizacja_auto_czas = QTime(10, 0);
    qint64 worst_gap = 0;
    for (auto _ : state) {
        clock.set(QDateTime(QDate(2024, 3, 15), QTime(9, 58)));
        ArchiveRunner runner(ctx);
        clock.set(QDateTime(QDate(2024, 3, 15), QTime(10, 0, 0, 200)));
        runner.tick();
        worst_gap = std::max(worst_gap, longest_gap_while([&] { return runner.busy(); }));
        state.PauseTiming();
        for (const QString& zip : QDir(data).entryList({"Arch_tarvomex*"}, QDir::Files))
            QFile::remove(data + zip);
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = double(worst_gap);
    state.counters["peak_rss_MB"] = double(peak_rss_mb());
}
BENCHMARK(BM_DailyArchiveEventLoopStall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The same event loop for ten seconds with no archive: what the machine's own
// load adds to every gap, to read the figure above against.
void BM_IdleEventLoopStall(benchmark::State& state) {
    qint64 worst_gap = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        worst_gap = std::max(worst_gap, longest_gap_while([&] { return t.elapsed() < 10000; }));
    }
    state.counters["longest_stall_ms"] = double(worst_gap);
}
BENCHMARK(BM_IdleEventLoopStall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
