// What the remote log costs: queueing one event on the window's thread (a
// stored weighing with its whole line), and draining 100,000 queued events
// into a local PostgreSQL server (durable, as a real one) through ODBC.

#include "../tests/support/postgres_server.h"
#include "servicelog/event_queue.h"
#include "servicelog/log_sender.h"
#include "support/sample_weighing.h"
#include "weighing/w_record.h"
#include "weighing/weighing_context.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>

using namespace tx;
using namespace tx::servicelog;

namespace {

// The event carries the whole formatted weighing line. Registrations repeat every 50,000 (n =
// 50001 gives KR10001), and the mass is the net weight.
StationEvent stored_weighing(int n) {
    const QDateTime in(QDate(2024, 3, 5), QTime(7, 4, 9), Qt::UTC);
    const w_record r = bench::sample_finished_weighing(QStringLiteral("dw-%1/2024").arg(n),
                                                       QStringLiteral("KR%1").arg(10000 + n % 50000), in,
                                                       in.addSecs(3600), n % 500);
    StationEvent e;
    e.kind = StationEvent::Kind::weighing_stored;
    e.at = QDateTime::currentDateTimeUtc();
    e.operator_name = QString::fromUtf8("Łukasz Żółć");
    e.document = r.weight_doc;
    e.vehicle = r.registry;
    e.mass = r.weight_net;
    e.mode = mode_final;
    e.record = format_w_record(r, 0);
    return e;
}

// A login event carries only its kind, time and operator name.
StationEvent login() {
    StationEvent e;
    e.kind = StationEvent::Kind::login;
    e.at = QDateTime::currentDateTimeUtc();
    e.operator_name = QString::fromUtf8("Łukasz Żółć");
    return e;
}

void BM_QueueOneEvent(benchmark::State& state) {
    QTemporaryDir dir;
    EventQueue queue(dir.filePath(QStringLiteral("dziennik")), QString::fromUtf8("Waga Północ"));
    queue.open();
    const StationEvent e = stored_weighing(1);
    // The same event is appended to one open queue on every iteration.
    for (auto _ : state)
        benchmark::DoNotOptimize(queue.append(e));
}
BENCHMARK(BM_QueueOneEvent)->Unit(benchmark::kMicrosecond);

// 100,000 events: a weighing each, a login every tenth.
void BM_DrainIntoPostgres(benchmark::State& state) {
    test::PostgresServer server(test::PostgresServer::Options{true});
    // If the server could not be set up, its failure text becomes the skip reason.
    if (!server.failure().isEmpty()) {
        state.SkipWithError(server.failure().toStdString().c_str());
        return;
    }
    constexpr int events = 100000;
    for (auto _ : state) {
        // Dropping the tables, filling the queue and building the sender are kept out of the
        // timing.
        state.PauseTiming();
        server.sql(QStringLiteral("DROP TABLE IF EXISTS service_log; DROP TABLE IF EXISTS weighings;"));
        QTemporaryDir dir;
        EventQueue queue(dir.filePath(QStringLiteral("dziennik")), QString::fromUtf8("Waga Północ"));
        queue.open();
        // n = 0, 10, 20 and so on are logins: 10,000 logins and 90,000 weighings.
        for (int n = 0; n < events; ++n)
            (void)queue.append(n % 10 == 0 ? login() : stored_weighing(n));
        LogConfig config;
        config.enabled = true;
        config.connection = server.connection();
        QThread thread;
        // The sender has no parent; it is deleted through deleteLater once the thread finishes, as
        // connected below.
        auto* sender = new LogSender(queue, config);
        sender->moveToThread(&thread);
        QEventLoop loop;
        QObject::connect(sender, &LogSender::drained, &loop, &QEventLoop::quit);
        QObject::connect(sender, &LogSender::failed, &loop, [&](const QString& reason) {
            state.SkipWithError(reason.toStdString().c_str());
            loop.quit();
        });
        QObject::connect(&thread, &QThread::finished, sender, &QObject::deleteLater);
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        // Connecting start just before thread.start makes the sender start on the worker thread;
        // the loop then waits for drained or failed.
        QObject::connect(&thread, &QThread::started, sender, &LogSender::start);
        thread.start();
        loop.exec();
        // Its own clock measures the drain alone for events_per_s, apart from the benchmark's
        // timer.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        state.PauseTiming();
        // A blocking queued call needs the thread's event loop still running, so stop has to come
        // before quit; quit and wait then finish the thread, which deletes the sender.
        QMetaObject::invokeMethod(sender, &LogSender::stop, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
        state.counters["events_per_s"] = events / seconds;
        // Counting rows in the table dropped at the start of this iteration shows what this drain
        // alone stored.
        state.counters["rows"] = server.sql(QStringLiteral("SELECT COUNT(*) FROM service_log")).toDouble();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DrainIntoPostgres)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
