// What the program costs while it waits: the real program (offscreen, the
// administrator logged in, the shipped data folder) left alone for 30 s,
//  - with nothing attached (its scale port names a line that is not there),
//  - with an indicator on a pseudo-terminal sending 10 frames a second of an
//    empty scale (the same mass each time, as an idle indicator sends it),
// its processor time (user + system, from /proc) as a share of one core.
// Also its resident memory after start with 500,000 vehicles in the catalogue.
// TARVOMEX_PROGRAM=<path> in the environment measures another build instead.
#include "../tests/scale/pty.h"
#include "catalog/vehicle_store.h"
#include "core/data_file.h"
#include "support/process_stats.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

using tx::bench::cpu_ticks;
using tx::bench::rss_kb;

bool copy_folder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        if (!QFile::copy(from + u'/' + name, to + u'/' + name))
            return false;
    return true;
}

// state.range(0): indicator frames a second (0: nothing attached).
void BM_ProgramIdleCpu(benchmark::State& state) {
    QTemporaryDir work;
    if (!copy_folder(QStringLiteral(TARVOMEX_SOURCE_DIR "/data/dane"), work.filePath("dane"))) {
        state.SkipWithError("cannot copy the data folder");
        return;
    }
    tx::test::PtyPair indicator;
    const QByteArray line = state.range(0) > 0 ? indicator.slave().toLocal8Bit() : QByteArray("/dev/brak-linii");
    QFile ports(work.filePath("konfig.ini"));
    if (!ports.open(QIODevice::WriteOnly) || ports.write("[porty]\nCOM1=" + line + "\n") < 0) {
        state.SkipWithError("cannot write konfig.ini");
        return;
    }
    ports.close();
    QProcess program;
    program.setWorkingDirectory(work.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    // TARVOMEX_PROGRAM in the environment times another build of the program.
    program.start(qEnvironmentVariable("TARVOMEX_PROGRAM", QStringLiteral(TARVOMEX_PROGRAM)), {QStringLiteral("ADMINISTRATOR"), QStringLiteral("583")});
    if (!program.waitForStarted()) {
        state.SkipWithError("the program did not start");
        return;
    }
    QTest::qWait(5000); // start-up and its first reads are not waiting
    const long clock_tick = sysconf(_SC_CLK_TCK);
    for (auto _ : state) {
        const long long before = cpu_ticks(program.processId());
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000) {
            if (state.range(0) > 0)
                indicator.write("\x02" "000000kg\r\n");
            QTest::qWait(state.range(0) > 0 ? int(1000 / state.range(0)) : 1000);
        }
        const double cpu_s = double(cpu_ticks(program.processId()) - before) / double(clock_tick);
        state.counters["cpu_percent_of_a_core"] = 100.0 * cpu_s / (double(t.elapsed()) / 1000);
    }
    program.terminate();
    if (!program.waitForFinished(5000))
        program.kill();
}
BENCHMARK(BM_ProgramIdleCpu)->Arg(0)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

// The program's resident memory once it has started and settled, with a
// catalogue of state.range(0) vehicles (and a tare for every second one).
void BM_ProgramMemoryAfterStart(benchmark::State& state) {
    QTemporaryDir work;
    if (!copy_folder(QStringLiteral(TARVOMEX_SOURCE_DIR "/data/dane"), work.filePath("dane"))) {
        state.SkipWithError("cannot copy the data folder");
        return;
    }
    const int count = int(state.range(0));
    QStringList vehicles, tares;
    for (int i = 0; i < count; ++i) {
        const QString reg = QStringLiteral("WA%1").arg(10000 + i);
        const int client = i % 3000;
        vehicles << tx::format_vehicle_record(
            {reg, QStringLiteral("Kierowca %1").arg(i % 97),
             QStringLiteral("Przedsiębiorstwo Handlowo-Usługowe nr %1 Sp. z o.o.").arg(client),
             QStringLiteral("ul. Długa %1, 00-%2 Miasto").arg(client % 200).arg(100 + client % 900),
             QString::number(client), QStringLiteral("5260%1").arg(client, 6, 10, QChar(u'0')),
             QStringLiteral("PHU%1").arg(client), QStringLiteral("01%1").arg(client, 7, 10, QChar(u'0')), QString()});
        if (i % 2 == 0)
            tares << tx::format_vehicle_tare_record(
                {reg, QString(), QString::number(8000 + i % 12000), QStringLiteral("2024-02-01, 08:00:00")});
    }
    if (!tx::write_lines_atomic(work.filePath("dane/pojazdy.txt"), vehicles) ||
        !tx::write_lines_atomic(work.filePath("dane/pojazdy_tara.txt"), tares)) {
        state.SkipWithError("cannot write the catalogue");
        return;
    }
    const qint64 file_bytes = QFileInfo(work.filePath("dane/pojazdy.txt")).size() +
                              QFileInfo(work.filePath("dane/pojazdy_tara.txt")).size();
    QProcess program;
    program.setWorkingDirectory(work.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    for (auto _ : state) {
        program.start(qEnvironmentVariable("TARVOMEX_PROGRAM", QStringLiteral(TARVOMEX_PROGRAM)),
                      {QStringLiteral("ADMINISTRATOR"), QStringLiteral("583")});
        if (!program.waitForStarted()) {
            state.SkipWithError("the program did not start");
            return;
        }
        QTest::qWait(15000); // start-up, and the catalogue read ahead of the first keystroke
        state.counters["rss_MB"] = double(rss_kb(program.processId())) / 1024;
        state.counters["catalogue_files_MB"] = double(file_bytes) / (1024 * 1024);
        program.terminate();
        if (!program.waitForFinished(5000))
            program.kill();
    }
}
BENCHMARK(BM_ProgramMemoryAfterStart)->Arg(0)->Arg(500000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
