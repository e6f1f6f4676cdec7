// The weight service on the loopback, asked as other programs ask it.

#include "core/text_util.h"
#include "network/http_client.h"
#include "network/weighings_json.h"
#include "network/weight_follower.h"
#include "network/weight_service.h"
#include "scale/frame.h"
#include "support/workspace.h"
#include "weighing/w_record.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace tx;
using namespace tx::network;

namespace {

constexpr int patience_ms = 20000; // an upper bound for slow machines, never a measured time
// The key the rig's service is configured with and that replies are verified against; the refused
// cases use a copy that differs only in the case of its last letter.
const QByteArray key = "0123456789abcdef-key";

// Builds a finished issue weighed out at out, weighed in one hour earlier. weight_out is 14000 +
// net, so gross minus tare equals net. The -1 prices are expected to come back as JSON null
// (checked on price_net). The client name carries quotes and Polish letters so the JSON round trip
// must keep both.
w_record finished(const QString& doc, QDateTime out, double net) {
    w_record r;
    r.weight_doc = doc;
    r.time_in = out.addSecs(-3600);
    r.time_out = out;
    r.kind = kind_issue;
    r.weight_in = 14000;
    r.weight_out = 14000 + net;
    r.weight_net = net;
    r.registry = "WA 12345";
    r.client_name = QString::fromUtf8("Żwirownia \"Łąka\" Sp. z o.o.");
    r.material_name = QString::fromUtf8("Piasek płukany");
    r.price_net = -1;
    r.price_gross = -1;
    r.weight_dirty = -1;
    r.vat = "23";
    return r;
}

// A whole hour in UTC, 07:00 by default; the expected "2024-02-29, 07:00:00" in the weighings test
// comes from this default hour.
QDateTime at(int y, int m, int d, int h = 7) {
    return QDateTime(QDate(y, m, d), QTime(h, 0), Qt::UTC);
}

// Owns the workspace, the reading and the service together. The service's reading callback
// captures this, so it returns the display as it is at each call, and show() can change the
// reading after start. Tests always ask port() for the port in use instead of keeping the one
// passed in.
struct ServiceRig {
    test::Workspace w;
    DisplayReading display{"18020", 18020, "kg", 1, false};
    std::unique_ptr<WeightService> service;

    explicit ServiceRig(quint16 port = 0) {
        // Set before any record is formatted, so the text the test writes and the numbers it
        // expects use a dot.
        set_decimal_separator(u'.');
        ServiceConfig c;
        c.enabled = true;
        c.port = port;
        c.key = key;
        // A station name with a space and a non-ASCII letter, expected back unchanged in the
        // signed sample.
        service = std::make_unique<WeightService>(c, QString::fromUtf8("Waga wjazdowa"), w.ctx.data,
                                                  [this] { return display; });
        // EXPECT rather than ASSERT because a constructor cannot return early; the service's error
        // text is printed on failure.
        EXPECT_TRUE(service->start()) << service->error().toStdString();
    }
    quint16 port() const { return service->port(); }
    // Changes what the reading callback returns and then calls display_changed(); the stream
    // test's burst of twenty changes is driven through here.
    void show(const QString& text, std::optional<double> mass) {
        display.text = text;
        display.mass = mass;
        service->display_changed();
    }
};

// An unparsable or empty body gives an empty object, so lookups fall back to their defaults;
// toInt(-1) below tells a missing count apart from a real zero.
QJsonObject json(const QByteArray& body) {
    return QJsonDocument::fromJson(body).object();
}

} // namespace

TEST(WeightService, AnswersTheCurrentWeightOnlyWithTheKey) {
    ServiceRig r;
    const auto ok = test::get(r.port(), "/api/weight", key);
    ASSERT_EQ(ok.status, 200) << ok.raw.toStdString();
    EXPECT_TRUE(ok.headers.value("content-type").startsWith("application/json"));
    // The body must carry a valid signature under the shared key, or the optional is empty and the
    // test stops here.
    const auto sample = verified_message(ok.body, key);
    ASSERT_TRUE(sample) << ok.body.toStdString();
    EXPECT_EQ(sample->text, "18020");
    EXPECT_EQ(sample->mass, 18020);
    EXPECT_EQ(sample->unit, "kg");
    EXPECT_EQ(sample->station, "Waga wjazdowa");
    // A positive epoch is all that can be checked, since it depends on when the service started.
    EXPECT_GT(sample->epoch, 0);

    // No signal: the text as the display shows it and no number.
    r.show(no_signal_text, std::nullopt);
    // Waits past the service's minimum interval so the no-signal reading is not held back by the
    // rate limit.
    QTest::qWait(WeightService::min_interval_ms + 50);
    const auto none = verified_message(test::get(r.port(), "/api/weight", key).body, key);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->text, no_signal_text);
    EXPECT_FALSE(none->mass);
    // Each answer carries a higher sequence number than the previous one, even when asked through
    // the plain request.
    EXPECT_GT(none->seq, sample->seq);

    // A wrong or missing key: 401 and nothing else, on every data address.
    for (const QByteArray& target : {QByteArray("/api/weight"), QByteArray("/api/site"),
                                     QByteArray("/api/weighings?from=2024-03-01&to=2024-03-02"),
                                     QByteArray("/api/weight/stream?klucz=wrong-key-0123456")}) {
        // The first key differs from the right one only in the case of its last letter; the empty
        // one sends no key at all. Each of the four addresses must refuse both with 401 and an
        // empty body; the stream address also carries a wrong key in its query.
        for (const QByteArray& k : {QByteArray("0123456789abcdef-keY"), QByteArray()}) {
            const auto refused = test::get(r.port(), target, k);
            EXPECT_EQ(refused.status, 401) << target.toStdString();
            EXPECT_TRUE(refused.body.isEmpty()) << refused.body.toStdString();
        }
    }
    // The page asks for no key: it takes it from its own address.
    const auto page = test::get(r.port(), "/");
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("EventSource"));
    EXPECT_EQ(test::get(r.port(), "/api/nothing", key).status, 404);
    // A POST to a known address gives 405, not 404, so the method is checked separately from the
    // path.
    EXPECT_EQ(test::send_raw(r.port(), "POST /api/weight HTTP/1.1\r\nContent-Length: 0\r\n\r\n").status, 405);
    // A percent-encoded byte pair that is not valid UTF-8 is refused with 400 before any routing.
    EXPECT_EQ(test::send_raw(r.port(), "GET /%C3%28 HTTP/1.1\r\n\r\n").status, 400);
}

TEST(WeightService, HandsOutTheFinishedWeighingsOfARangeAndTheSite) {
    ServiceRig r;
    // February holds the 28th and the leap day, March the 1st and the 2nd, one record each, with
    // nets 100 to 400 so each can be told apart.
    const QList<w_record> feb = {finished("1/02", at(2024, 2, 28), 100), finished("2/02", at(2024, 2, 29), 200)};
    const QList<w_record> mar = {finished("1/03", at(2024, 3, 1), 300), finished("2/03", at(2024, 3, 2), 400)};
    QString feb_text, mar_text;
    for (const auto& rec : feb)
        feb_text += format_w_record(rec, 0) + "\n";
    for (const auto& rec : mar)
        mar_text += format_w_record(rec, 0) + "\n";
    r.w.write_data("202402.txt", feb_text);
    // The unreadable line is counted in damaged but never appears among the weighings.
    r.w.write_data("202403.txt", mar_text + "damaged line\n");
    w_record on_site = finished("3/03", at(2024, 3, 3), 0);
    // Clearing time_out leaves a weighing that is still on site, written to plac.txt.
    on_site.time_out = QDateTime();
    r.w.write_data("plac.txt", format_w_record(on_site, 0) + "\n");

    // Both ends are inclusive and the range crosses two monthly files. From February only 2/02
    // (the 29th) falls inside, from March only 1/03, so count is 2. The damaged line is still
    // counted because the March file is read.
    const auto a = test::get(r.port(), "/api/weighings?from=2024-02-29&to=2024-03-01", key);
    ASSERT_EQ(a.status, 200) << a.raw.toStdString();
    const QJsonObject o = json(a.body);
    EXPECT_EQ(o.value("count").toInt(), 2);
    EXPECT_EQ(o.value("damaged").toInt(), 1);
    const QJsonArray list = o.value("weighings").toArray();
    ASSERT_EQ(list.size(), 2);
    const QJsonObject first = list[0].toObject();
    // The records come out in date order, so the February one comes first.
    EXPECT_EQ(first.value("weight_doc").toString(), "2/02");
    EXPECT_EQ(first.value("time_out").toString(), "2024-02-29, 07:00:00");
    EXPECT_EQ(first.value("weight_net").toDouble(), 200);
    EXPECT_EQ(first.value("client_name").toString(), QString::fromUtf8("Żwirownia \"Łąka\" Sp. z o.o."));
    EXPECT_EQ(first.value("material_name").toString(), QString::fromUtf8("Piasek płukany"));
    EXPECT_TRUE(first.value("price_net").isNull());
    // Every field of the record is present in the object, null ones included.
    EXPECT_EQ(first.size(), w_record_field_count);
    EXPECT_EQ(list[1].toObject().value("weight_doc").toString(), "1/03");

    const auto site = test::get(r.port(), "/api/site", key);
    ASSERT_EQ(site.status, 200);
    const QJsonArray on = json(site.body).value("weighings").toArray();
    ASSERT_EQ(on.size(), 1);
    // The on-site weighing has no exit time, which comes out as JSON null rather than an empty
    // string.
    EXPECT_TRUE(on[0].toObject().value("time_out").isNull());

    // A month without a file is simply empty.
    EXPECT_EQ(json(test::get(r.port(), "/api/weighings?from=2023-01-01&to=2023-01-31", key).body)
                  .value("count").toInt(-1), 0);
    // Each request is refused with 400 and a non-empty error: missing dates, a month without its
    // leading zero, the nonexistent 30 February, a start after the end, and a range of ten years.
    for (const char* bad : {"/api/weighings", "/api/weighings?from=2024-3-1&to=2024-03-02",
                            "/api/weighings?from=2024-02-30&to=2024-03-02",
                            "/api/weighings?from=2024-03-02&to=2024-03-01",
                            "/api/weighings?from=2014-01-01&to=2024-01-01"}) {
        const auto refused = test::get(r.port(), bad, key);
        EXPECT_EQ(refused.status, 400) << bad;
        EXPECT_FALSE(json(refused.body).value("error").toString().isEmpty()) << bad;
    }
}

TEST(WeightService, StreamsEachChangeAtMostTenTimesASecondWithHeartbeats) {
    ServiceRig r;
    QTcpSocket s;
    s.connectToHost("127.0.0.1", r.port());
    ASSERT_TRUE(s.waitForConnected(patience_ms));
    // The stream takes the key from the klucz query parameter, as the page does.
    s.write("GET /api/weight/stream?klucz=" + key + " HTTP/1.1\r\n\r\n");
    QByteArray got;
    // Accumulates every byte received so far and parses the whole buffer again on each call. The
    // result is every correctly signed event since connecting, so its size only grows between
    // calls.
    auto events = [&] {
        got += s.readAll();
        QList<WeightSample> out;
        for (const QByteArray& line : got.split('\n'))
            if (line.startsWith("data: "))
                if (auto m = verified_message(line.sliced(6), key))
                    out << *m;
        return out;
    };
    // An event comes right after connecting, before any change is made.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events().isEmpty(); }, patience_ms));
    EXPECT_TRUE(got.startsWith("HTTP/1.1 200"));
    EXPECT_TRUE(got.contains("Content-Type: text/event-stream"));
    // Twenty changes in a burst: the last one arrives, the burst is thinned.
    for (int i = 1; i <= 20; ++i)
        r.show(QString::number(18000 + i), 18000 + i);
    ASSERT_TRUE(QTest::qWaitFor([&] { return events().last().text == "18020"; }, patience_ms));
    const int after_burst = int(events().size());
    // At most five events in all, the first one included, for twenty changes: the burst is
    // thinned, yet its last value (18020) still arrives.
    EXPECT_LE(after_burst, 5);
    // Nothing changes: heartbeats, each with a newer number.
    ASSERT_TRUE(QTest::qWaitFor([&] { return events().size() >= after_burst + 2; }, patience_ms));
    const auto all = events();
    // Sequence numbers rise strictly across every event, heartbeats included.
    for (qsizetype i = 1; i < all.size(); ++i)
        EXPECT_GT(all[i].seq, all[i - 1].seq);
    EXPECT_EQ(all.last().text, "18020");
}

TEST(WeightService, BoundsConnectionsAndDropsRequestsThatNeverEnd) {
    ServiceRig r;
    // Fills every place the service allows, connecting one socket at a time. With stream set, each
    // socket also asks for the stream, with the key in a Bearer header. It returns only once the
    // service counts all of them.
    auto open_all = [&](bool stream) {
        std::vector<std::unique_ptr<QTcpSocket>> all;
        for (int i = 0; i < WeightService::max_clients; ++i) {
            all.push_back(std::make_unique<QTcpSocket>());
            all.back()->connectToHost("127.0.0.1", r.port());
            // One by one, so the listen queue never overflows into the kernel's retries.
            EXPECT_TRUE(all.back()->waitForConnected(patience_ms));
            if (stream)
                all.back()->write("GET /api/weight/stream HTTP/1.1\r\nAuthorization: Bearer " + key + "\r\n\r\n");
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return r.service->connection_count() == WeightService::max_clients; }, patience_ms))
            << r.service->connection_count();
        return all;
    };
    {
        // Every place taken by connections that say nothing: a client with a
        // request still gets its answer, in place of the oldest of them.
        auto idle = open_all(false);
        // A complete request still gets 200 when every place is taken by a silent connection.
        EXPECT_EQ(test::get(r.port(), "/api/weight", key).status, 200);
        // The oldest silent connection is the one closed to make room.
        ASSERT_TRUE(QTest::qWaitFor([&] { return idle.front()->state() == QAbstractSocket::UnconnectedState; },
                                    patience_ms));
        // A head that does not come whole in time gets 408 and the connection is closed.
        idle.back()->write("GET /api/weight HTTP/1.1\r\nHost: a\r\n");
        ASSERT_TRUE(QTest::qWaitFor([&] { return idle.back()->state() == QAbstractSocket::UnconnectedState; },
                                    patience_ms));
        EXPECT_TRUE(idle.back()->readAll().startsWith("HTTP/1.1 408"));
        // The remaining silent connections are dropped as well, so the count reaches zero while
        // the sockets still exist.
        ASSERT_TRUE(QTest::qWaitFor([&] { return r.service->connection_count() == 0; }, patience_ms));
    }
    {
        // Every place holds a stream: one too many is told so and closed.
        auto streams = open_all(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return r.service->stream_count() == WeightService::max_clients; },
                                    patience_ms));
        // Streams are not displaced the way silent connections are: the extra request gets 503.
        EXPECT_EQ(test::get(r.port(), "/api/weight", key).status, 503);
        // The refused request leaves every stream in place.
        EXPECT_EQ(r.service->stream_count(), WeightService::max_clients);
    }
    // Leaving the block destroys the sockets; the service must notice every closure before a new
    // request gets 200 again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.service->connection_count() == 0; }, patience_ms));
    EXPECT_EQ(test::get(r.port(), "/api/weight", key).status, 200);
}

// Another server already holds the port on the loopback, so start() fails and the error names that
// port.
TEST(WeightService, RefusesAnAddressItCannotListenOn) {
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    test::Workspace w;
    ServiceConfig c;
    c.enabled = true;
    c.port = taken.serverPort();
    c.key = key;
    WeightService s(c, "W", w.ctx.data, [] { return DisplayReading{}; });
    EXPECT_FALSE(s.start());
    EXPECT_TRUE(s.error().contains(QString::number(c.port))) << s.error().toStdString();
}
