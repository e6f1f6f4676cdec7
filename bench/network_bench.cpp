// What the network station mode costs, measured as it runs between stations:
//  - a frame from the publisher's indicator to the follower's display: two
//    weight_station processes on the loopback, the frame written to the
//    publisher's pseudo-terminal, the time until the follower shows it;
//  - the publisher's processor time with 100 clients on the weight stream
//    (indicator changing at 10 frames a second);
//  - /api/weighings over a month file of 10,000 weighings.

#include "../tests/network/http_client.h"
#include "../tests/scale/pty.h"
#include "core/data_file.h"
#include "core/data_folder.h"
#include "core/text_util.h"
#include "network/weighings_json.h"
#include "network/weight_service.h"
#include "support/process_stats.h"
#include "support/sample_weighing.h"
#include "weighing/w_record.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTcpSocket>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <unistd.h>

using namespace tx;

namespace {

// The same key goes into the publisher's service file, the follower's file and every request's
// Bearer header, so changing it here changes every side at once.
const QByteArray key = "0123456789abcdef-bench";

// If the file cannot be opened nothing is reported here; the benchmark notices only through a
// later check, such as a mass that never arrives or a wrong status.
void write_file(const QString& path, const QByteArray& text) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text);
}

// Runs one weight_station process on a folder and keeps, in order, the text of each output line
// that begins with "D\t". The destructor gives it 5 s to end after terminate before killing it.
struct StationProcess {
    QProcess p;
    QStringList shown;
    StationProcess(const QString& dir) {
        // The dane subfolder is made before the start, so it already exists when the process
        // begins.
        QDir().mkpath(dir + "/dane");
        p.start(TARVOMEX_WEIGHT_STATION, {dir});
        p.waitForStarted();
    }
    ~StationProcess() {
        p.terminate();
        if (!p.waitForFinished(5000))
            p.kill();
    }
    // Only whole lines are taken, so a line still arriving waits for its end. The prefix is
    // dropped and trimming removes the line end, so "D\t10000\n" is kept as "10000".
    void take() {
        while (p.canReadLine()) {
            const QString line = QString::fromUtf8(p.readLine()).trimmed();
            if (line.startsWith("D\t"))
                shown << line.mid(2);
        }
    }
    // qWaitFor runs the event loop between checks, which lets the process output arrive. Only the
    // last shown text counts, so an earlier showing of the same text followed by another one does
    // not match.
    bool wait_for(const QString& text, int ms = 10000) {
        return QTest::qWaitFor(
            [&] {
                take();
                return !shown.isEmpty() && shown.last() == text;
            },
            ms);
    }
    long long rss_kb() const { return bench::rss_kb(p.processId()); }
    long long cpu_ticks() const { return bench::cpu_ticks(p.processId()); }
};

QByteArray service_file(quint16 port) {
    return "[usluga]\nwlaczona=1\nport=" + QByteArray::number(port) + "\nklucz=" + key + "\n";
}

QByteArray follower_file(quint16 port) {
    return "[odbiorca]\nwlaczony=1\nadres=127.0.0.1\nport=" + QByteArray::number(port) + "\nklucz=" + key + "\n";
}

// The mass is padded with zeros to six digits: 10000 becomes STX "010000kg\r\n". rightJustified
// does not cut a longer number, so 1234567 stays seven digits.
QByteArray frame(int mass) {
    return "\x02" + QByteArray::number(mass).rightJustified(6, '0') + "kg\r\n";
}

void BM_FrameToFollowerDisplay(benchmark::State& state) {
    QTemporaryDir tmp;
    test::PtyPair indicator;
    const QString pub = tmp.filePath("pub"), fol = tmp.filePath("fol");
    QDir().mkpath(pub);
    QDir().mkpath(fol);
    write_file(pub + "/konfig.ini", "[porty]\nCOM1=" + indicator.slave().toLocal8Bit() + "\n");
    const quint16 port = test::free_port();
    write_file(pub + "/konfig_net.txt", service_file(port));
    write_file(fol + "/konfig_net.txt", follower_file(port));
    StationProcess publisher(pub), follower(fol);
    indicator.write(frame(10000) + "\x02");
    // The first mass gets 20 s instead of the later 10 s, because the wait also covers both
    // processes starting.
    if (!follower.wait_for("10000", 20000)) {
        state.SkipWithError("the follower never showed the first mass");
        return;
    }
    std::vector<double> ms;
    int mass = 10000;
    for (auto _ : state) {
        // Each mass is 20 above the last, 10020 up to 11200 over the 60 iterations. A repeated
        // mass would match the last shown text at once and time nothing.
        mass += 20;
        // Past the publisher's 10-a-second bound, so each change goes out at once.
        QTest::qWait(120);
        QElapsedTimer t;
        t.start();
        indicator.write(frame(mass) + "\x02");
        if (!follower.wait_for(QString::number(mass))) {
            state.SkipWithError("a mass did not arrive");
            return;
        }
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        // With manual time the iteration time is given in seconds: 3.5 ms is set as 0.0035.
        state.SetIterationTime(ms.back() / 1000);
    }
    // With 60 sorted samples the median is index 30 and p90 is index 54. An early return on error
    // never reaches these lines.
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
}
BENCHMARK(BM_FrameToFollowerDisplay)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

void BM_PublisherCpuWithHundredStreamClients(benchmark::State& state) {
    QTemporaryDir tmp;
    test::PtyPair indicator;
    const QString pub = tmp.filePath("pub");
    QDir().mkpath(pub);
    write_file(pub + "/konfig.ini", "[porty]\nCOM1=" + indicator.slave().toLocal8Bit() + "\n");
    const quint16 port = test::free_port();
    write_file(pub + "/konfig_net.txt", service_file(port));
    StationProcess publisher(pub);
    // One second for the publisher to start listening before the clients connect.
    QTest::qWait(1000);
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    qint64 received = 0;
    for (int i = 0; i < 100; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost("127.0.0.1", port);
        s->waitForConnected(5000);
        s->write("GET /api/weight/stream HTTP/1.1\r\nAuthorization: Bearer " + key + "\r\n\r\n");
        // The lambda holds the raw socket, which stays valid because the vector owns every socket
        // until the function ends. readAll drains all bytes, response headers included, and they
        // are counted only while QTest::qWait runs the event loop.
        QObject::connect(s.get(), &QTcpSocket::readyRead, [&received, raw = s.get()] { received += raw->readAll().size(); });
        clients.push_back(std::move(s));
    }
    const long tick = sysconf(_SC_CLK_TCK);
    for (auto _ : state) {
        const long long before = publisher.cpu_ticks();
        QElapsedTimer t;
        t.start();
        int mass = 10000;
        // Ten seconds of a truck's mass changing with every frame, 10 frames a second.
        while (t.elapsed() < 10000) {
            // The mass rises with every frame, 10020 up to about 12000 over the 100 frames.
            indicator.write(frame(mass += 20) + "\x02");
            QTest::qWait(100);
        }
        // For example, 150 ticks at 100 ticks a second over 10 s is 1.5 s of processor time, which
        // is 15 % of a core.
        const double cpu_s = double(publisher.cpu_ticks() - before) / double(tick);
        state.counters["publisher_cpu_percent"] = 100.0 * cpu_s / (double(t.elapsed()) / 1000);
        // received also holds the bytes that came in during the connect loop before the timer
        // started. Example: 2,000,000 bytes over 10 s is 2000 bytes per client per second.
        state.counters["stream_bytes_per_client_s"] = double(received) / 100 / (double(t.elapsed()) / 1000);
    }
}
BENCHMARK(BM_PublisherCpuWithHundredStreamClients)->Iterations(1)->Unit(benchmark::kMillisecond);

// A month file of 10,000 finished weighings with full client and material texts.
DataFolder month_of_weighings(const QTemporaryDir& tmp) {
    // The separator is fixed before any record is formatted, so the file's numbers are written the
    // same way whatever an earlier benchmark set.
    set_decimal_separator(u'.');
    QDir().mkpath(tmp.filePath("dane"));
    const DataFolder data = DataFolder::at(tmp.filePath("dane") + "/");
    QStringList lines;
    for (int i = 0; i < 10000; ++i) {
        // Days cycle over March's 31 days, and the added seconds keep every time distinct. For i =
        // 40: 10 March 06:00:40 UTC, document "41/03/2024", registration KR10040, out half an hour
        // later.
        const QDateTime in = QDateTime(QDate(2024, 3, 1 + i % 31), QTime(6, 0), Qt::UTC).addSecs(i);
        const w_record r = bench::sample_finished_weighing(QString("%1/03/2024").arg(i + 1),
                                                           QString("KR%1").arg(10000 + i), in, in.addSecs(1800), i % 500);
        lines << format_w_record(r, 0);
    }
    // Lines are joined with CRLF, ended with one more CRLF and encoded with encode_1250.
    write_file(data.file("202403.txt"), encode_1250(lines.join("\r\n") + "\r\n"));
    // The files live in tmp, so the caller must keep tmp alive as long as it uses the returned
    // folder.
    return data;
}

// The answer's making alone: reading the month file and writing the JSON.
void BM_WeighingsJsonOfAMonth(benchmark::State& state) {
    QTemporaryDir tmp;
    // The month file is written once, outside the timed loop.
    const DataFolder data = month_of_weighings(tmp);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            network::finished_weighings_json(data, "W", {QDate(2024, 3, 1), QDate(2024, 3, 31)}));
}
BENCHMARK(BM_WeighingsJsonOfAMonth)->Iterations(10)->Unit(benchmark::kMillisecond);

// The whole request over the loopback, as a client sees it.
// 10,000 connections opened and left without a word, 500 at a time: the
// publisher's memory and how soon it still answers the current weight.
void BM_TenThousandIdleConnections(benchmark::State& state) {
    QTemporaryDir tmp;
    const QString pub = tmp.filePath("pub");
    QDir().mkpath(pub);
    const quint16 port = test::free_port();
    write_file(pub + "/konfig_net.txt", service_file(port));
    StationProcess publisher(pub);
    QTest::qWait(1000);
    // The baseline is read after the one-second settle, before any idle connection.
    const long long rss_before = publisher.rss_kb();
    long long rss_peak = rss_before;
    double worst_answer_ms = 0;
    int answered = 0; // 200, not 503 (all connections taken)
    for (auto _ : state) {
        // There are 20 batches of 500, 10,000 in all. The vector is scoped to the batch, so a
        // batch's sockets are destroyed before the next batch connects.
        for (int batch = 0; batch < 20; ++batch) {
            std::vector<std::unique_ptr<QTcpSocket>> idle;
            for (int i = 0; i < 500; ++i) {
                idle.push_back(std::make_unique<QTcpSocket>());
                idle.back()->connectToHost("127.0.0.1", port);
            }
            // connectToHost only begins connecting; this wait runs the event loop so the
            // connections are made before memory is read.
            QTest::qWait(200);
            rss_peak = std::max(rss_peak, publisher.rss_kb());
            QElapsedTimer t;
            t.start();
            // One request per batch, hence the count out of 20. A 503 is accepted but not counted;
            // any other status ends the run.
            const auto a = test::get(port, "/api/weight", key);
            worst_answer_ms = std::max(worst_answer_ms, double(t.nsecsElapsed()) / 1e6);
            answered += a.status == 200 ? 1 : 0;
            if (a.status != 200 && a.status != 503) {
                state.SkipWithError("the publisher stopped answering");
                return;
            }
        } // the batch's sockets are dropped without a word
    }
    state.counters["rss_before_MB"] = double(rss_before) / 1024;
    state.counters["rss_peak_MB"] = double(rss_peak) / 1024;
    state.counters["worst_answer_ms"] = worst_answer_ms;
    state.counters["weight_answers_of_20"] = answered;
}
BENCHMARK(BM_TenThousandIdleConnections)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WeighingsOfAMonth(benchmark::State& state) {
    QTemporaryDir tmp;
    const DataFolder data = month_of_weighings(tmp);
    network::ServiceConfig c;
    c.enabled = true;
    c.key = key;
    // The service runs in this process, and its display callback always returns a default reading.
    network::WeightService service(c, "W", data, [] { return network::DisplayReading{}; });
    service.start();
    qsizetype bytes = 0;
    for (auto _ : state) {
        // The same March range as the direct JSON benchmark, now with the request and answer over
        // the socket added.
        const auto a = test::get(service.port(), "/api/weighings?from=2024-03-01&to=2024-03-31", key);
        if (a.status != 200) {
            state.SkipWithError("no answer");
            return;
        }
        bytes = a.body.size();
    }
    // Only the last body's size is kept, in decimal megabytes (1e6 bytes).
    state.counters["body_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_WeighingsOfAMonth)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
