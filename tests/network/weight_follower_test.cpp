// Following another station's weight: what is taken, what is refused, and
// how the follower finds its way back.

#include "network/http_client.h"
#include "network/weight_follower.h"
#include "network/weight_service.h"
#include "scale/frame.h"
#include "support/workspace.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace tx;
using namespace tx::network;

namespace {

constexpr int patience_ms = 20000; // an upper bound for slow machines, never a measured time
const QByteArray key = "0123456789abcdef-key";

std::unique_ptr<WeightService> serve(const test::Workspace& w, quint16 port, DisplayReading& display) {
    ServiceConfig c;
    c.enabled = true;
    c.port = port;
    c.key = key;
    auto s = std::make_unique<WeightService>(c, "W1", w.ctx.data, [&display] { return display; });
    EXPECT_TRUE(s->start()) << s->error().toStdString();
    return s;
}

FollowConfig follow(quint16 port, const QByteArray& k = key) {
    FollowConfig c;
    c.enabled = true;
    c.host = "127.0.0.1";
    c.port = port;
    c.key = k;
    return c;
}

// A publisher that sends whatever events the test writes, signed or not.
struct FakePublisher {
    QTcpServer server;
    QTcpSocket* client = nullptr;
    FakePublisher() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            client = server.nextPendingConnection();
            client->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\n");
        });
    }
    void send(const QByteArray& data) { client->write("event: weight\ndata: " + data + "\n\n"); }
};

WeightSample sample(const QString& text, qint64 seq, qint64 epoch = 1000) {
    WeightSample s;
    s.station = "W1";
    s.text = text;
    s.mass = text.toDouble();
    s.unit = "kg";
    s.time = QDateTime::currentDateTimeUtc();
    s.seq = seq;
    s.epoch = epoch;
    return s;
}

} // namespace

TEST(WeightFollower, FollowsThePublisherThroughItsRestart) {
    test::Workspace w;
    DisplayReading display{"18020", 18020, "kg", 1, true};
    const quint16 port = test::free_port();
    auto publisher = serve(w, port, display);
    WeightFollower f(follow(port));
    QSignalSpy samples(&f, &WeightFollower::sample);
    QSignalSpy lost(&f, &WeightFollower::lost);
    f.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !samples.isEmpty(); }, patience_ms));
    EXPECT_EQ(samples.last()[0].value<WeightSample>().text, "18020");
    EXPECT_TRUE(samples.last()[0].value<WeightSample>().steady);
    EXPECT_TRUE(lost.isEmpty());

    // The publisher goes: the weight is lost, once.
    publisher.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lost.isEmpty(); }, patience_ms));
    QTest::qWait(WeightFollower::stale_ms + 200);
    EXPECT_EQ(lost.size(), 1);
    EXPECT_FALSE(f.receiving());

    // It comes back (a new start: numbers begin again) and is followed again.
    display = {"9000", 9000, "kg", 1, false};
    publisher = serve(w, port, display);
    samples.clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !samples.isEmpty(); }, patience_ms));
    EXPECT_EQ(samples.last()[0].value<WeightSample>().text, "9000");
    EXPECT_TRUE(f.receiving());
}

TEST(WeightFollower, RefusesForgedStaleAndUnkeyedMessages) {
    FakePublisher fake;
    WeightFollower f(follow(fake.server.serverPort()));
    QSignalSpy samples(&f, &WeightFollower::sample);
    QSignalSpy faults(&f, &WeightFollower::fault);
    f.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.client != nullptr; }, patience_ms));

    fake.send(signed_message(sample("100", 5), key));
    ASSERT_TRUE(QTest::qWaitFor([&] { return samples.size() == 1; }, patience_ms));
    // Signed under another key; altered after signing; an older number; the same number again.
    fake.send(signed_message(sample("666", 6), "another-key-0123456"));
    QByteArray altered = signed_message(sample("200", 7), key);
    altered.replace("\"200\"", "\"900\"");
    fake.send(altered);
    fake.send(signed_message(sample("300", 4), key));
    fake.send(signed_message(sample("300", 5), key));
    // A newer number, then a message of an older start of the publisher
    // (a replay of an earlier day).
    fake.send(signed_message(sample("400", 99), key));
    fake.send(signed_message(sample("500", 100, 999), key));
    ASSERT_TRUE(QTest::qWaitFor([&] { return faults.size() >= 5; }, patience_ms));
    // A newer number, then a newer start whose numbers begin again.
    fake.send(signed_message(sample("700", 100), key));
    fake.send(signed_message(sample("800", 1, 2000), key));
    ASSERT_TRUE(QTest::qWaitFor([&] { return samples.size() == 4; }, patience_ms));
    QStringList taken;
    for (const auto& s : samples)
        taken << s[0].value<WeightSample>().text;
    EXPECT_EQ(taken, QStringList({"100", "400", "700", "800"}));
}

TEST(WeightFollower, AWrongKeyNeverShowsAWeightAndRetriesCalmly) {
    test::Workspace w;
    DisplayReading display{"18020", 18020, "kg", 1, false};
    const quint16 port = test::free_port();
    auto publisher = serve(w, port, display);
    WeightFollower f(follow(port, "wrong-key-0123456789"));
    QSignalSpy samples(&f, &WeightFollower::sample);
    QSignalSpy faults(&f, &WeightFollower::fault);
    QSignalSpy lost(&f, &WeightFollower::lost);
    f.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lost.isEmpty(); }, patience_ms));
    EXPECT_TRUE(samples.isEmpty());
    ASSERT_FALSE(faults.isEmpty());
    EXPECT_TRUE(faults.first()[0].toString().contains(QString::fromUtf8("nie przyjęło klucza")));
    EXPECT_EQ(WeightFollower::retry_delay_ms(0), 500);
    EXPECT_EQ(WeightFollower::retry_delay_ms(1), 1000);
    EXPECT_EQ(WeightFollower::retry_delay_ms(2), 2000);
    EXPECT_EQ(WeightFollower::retry_delay_ms(3), 5000);
    EXPECT_EQ(WeightFollower::retry_delay_ms(30), 5000);
}
