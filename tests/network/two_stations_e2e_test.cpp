// Two stations as separate processes on the loopback: one reads the indicator
// simulator over a pseudo-terminal and serves its weight, the other follows
// it into its own display.

#include "network/http_client.h"
#include "network/weight_message.h"
#include "support/simulator.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <csignal>
#include <sys/types.h>
#include <gtest/gtest.h>

using namespace tx;

namespace {

constexpr int patience_ms = 30000; // an upper bound for slow machines, never a measured time
const QByteArray key = "0123456789abcdef-two-stations";

void write_file(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// One weight_station process and what it said.
class Station {
public:
    Station(const QString& dir, const QStringList& extra = {}) {
        QDir().mkpath(dir + "/dane");
        process_.start(TARVOMEX_WEIGHT_STATION, QStringList{dir} + extra);
        process_.waitForStarted();
    }
    ~Station() { stop(); }
    void stop() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }
    // Frozen (a hung program keeps its connections open) and thawed again.
    void freeze(bool on) { ::kill(pid_t(process_.processId()), on ? SIGSTOP : SIGCONT); }
    // Killed without a word, as a crash or a pulled plug ends it.
    void kill() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    // The display texts it showed so far.
    QStringList displayed() {
        take_output();
        return displayed_;
    }
    QStringList lines() {
        take_output();
        return lines_;
    }
    bool wait_shown(const QString& text) {
        return QTest::qWaitFor([&] { return !displayed().isEmpty() && displayed_.last() == text; }, patience_ms);
    }

private:
    void take_output() {
        while (process_.canReadLine()) {
            const QString line = QString::fromUtf8(process_.readLine()).trimmed();
            lines_ << line;
            if (line.startsWith("D\t"))
                displayed_ << line.mid(2);
        }
    }
    QProcess process_;
    QStringList displayed_;
    QStringList lines_;
};

QByteArray service_file(quint16 port) {
    return "[stacja]\r\nnazwa=Waga wjazdowa\r\n[usluga]\r\nwlaczona=1\r\nport=" + QByteArray::number(port) +
           "\r\nklucz=" + key + "\r\n";
}

QByteArray follower_file(quint16 port, const QByteArray& k = key) {
    return "[stacja]\r\nnazwa=Biuro\r\n[odbiorca]\r\nwlaczony=1\r\nadres=127.0.0.1\r\nport=" +
           QByteArray::number(port) + "\r\nklucz=" + k + "\r\n";
}

} // namespace

TEST(TwoStations, TheFollowerShowsThePublishersWeightThroughItsCrashAndRestart) {
    QTemporaryDir tmp;
    test::Simulator sim(TARVOMEX_INDICATOR_SIM, {"--profile", "steady", "--mass", "18020", "--rate", "20"});
    ASSERT_FALSE(sim.slave.isEmpty()) << sim.errors();
    const QString pub_dir = tmp.filePath("publisher");
    const QString fol_dir = tmp.filePath("follower");
    QDir().mkpath(pub_dir);
    QDir().mkpath(fol_dir);
    test::map_ports(pub_dir, {{1, sim.slave}});
    const quint16 port = test::free_port();
    write_file(pub_dir + "/konfig_net.txt", service_file(port));
    write_file(fol_dir + "/konfig_net.txt", follower_file(port));

    auto publisher = std::make_unique<Station>(pub_dir);
    ASSERT_TRUE(publisher->wait_shown("18020")) << publisher->lines().join('\n').toStdString();
    // The follower shows it in Mg with three decimals, as its own settings say.
    Station follower(fol_dir, {"3", "Mg"});
    ASSERT_TRUE(follower.wait_shown("18.020")) << follower.lines().join('\n').toStdString();

    // A publisher that hangs: no signal, and back when it goes on.
    publisher->freeze(true);
    ASSERT_TRUE(follower.wait_shown("- - - - -"));
    publisher->freeze(false);
    ASSERT_TRUE(follower.wait_shown("18.020")) << follower.lines().join('\n').toStdString();

    publisher->kill();
    ASSERT_TRUE(follower.wait_shown("- - - - -"));
    // It never shows the last mass again while the publisher is gone.
    QTest::qWait(2000);
    EXPECT_EQ(follower.displayed().last(), "- - - - -");

    publisher = std::make_unique<Station>(pub_dir);
    ASSERT_TRUE(follower.wait_shown("18.020")) << follower.lines().join('\n').toStdString();

    // A station with a wrong key never shows a weight.
    const QString wrong_dir = tmp.filePath("wrong");
    QDir().mkpath(wrong_dir);
    write_file(wrong_dir + "/konfig_net.txt", follower_file(port, "not-the-key-0123456789"));
    Station wrong(wrong_dir);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wrong.displayed().contains("- - - - -"); }, patience_ms));
    QTest::qWait(1000);
    for (const QString& shown : wrong.displayed())
        EXPECT_TRUE(shown == "- - - - -" || shown == "0") << shown.toStdString();
}

TEST(TwoStations, AForgedMessageNeverReachesTheDisplay) {
    QTemporaryDir tmp;
    QTcpServer fake;
    ASSERT_TRUE(fake.listen(QHostAddress::LocalHost, 0));
    QTcpSocket* client = nullptr;
    QObject::connect(&fake, &QTcpServer::newConnection, [&] {
        client = fake.nextPendingConnection();
        client->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\n");
    });
    const QString dir = tmp.filePath("follower");
    QDir().mkpath(dir);
    write_file(dir + "/konfig_net.txt", follower_file(fake.serverPort()));
    Station follower(dir);
    ASSERT_TRUE(QTest::qWaitFor([&] { return client != nullptr; }, patience_ms));

    network::WeightSample s;
    s.station = "Waga wjazdowa";
    s.text = "18020";
    s.mass = 18020;
    s.unit = "kg";
    s.time = QDateTime::currentDateTimeUtc();
    s.epoch = 1;
    s.seq = 1;
    auto send = [&](const QByteArray& line) { client->write("event: weight\ndata: " + line + "\n\n"); };
    send(network::signed_message(s, key));
    ASSERT_TRUE(follower.wait_shown("18020"));
    // Someone on the network without the key raises the mass.
    QByteArray forged = network::signed_message(s, key);
    s.seq = 2;
    forged = network::signed_message(s, key).replace("18020", "38020");
    send(forged);
    QTest::qWait(300);
    EXPECT_FALSE(follower.displayed().contains("38020"));
    // A valid message still comes through after it.
    s.seq = 3;
    s.text = "18040";
    s.mass = 18040;
    send(network::signed_message(s, key));
    ASSERT_TRUE(follower.wait_shown("18040"));
    EXPECT_FALSE(follower.displayed().contains("38020"));
}
