// What the program costs while it waits: the real program (offscreen, the
// administrator logged in, the shipped data folder) left alone for 30 s,
//  - with nothing attached (its scale port names a line that is not there),
//  - with an indicator on a pseudo-terminal sending 10 frames a second of an
//    empty scale (the same mass each time, as an idle indicator sends it),
// its processor time (user + system, from /proc) as a share of one core.
// TARVOMEX_PROGRAM=<path> in the environment measures another build instead.
#include "../tests/scale/pty.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

bool copy_folder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        if (!QFile::copy(from + u'/' + name, to + u'/' + name))
            return false;
    return true;
}

long long cpu_ticks(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.sliced(stat.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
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

} // namespace
