// The remote log against a real PostgreSQL server that the tests start
// themselves (tests/support/postgres_server.h).

#include "servicelog/log_database.h"
#include "servicelog/service_log.h"

#include "servicelog/log_events.h"
#include "support/postgres_server.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace tx;
using namespace tx::servicelog;
using Kind = StationEvent::Kind;

namespace {

// Fixture shared by the PostgreSQL tests. One server runs for the whole suite. Each test gets
// empty tables, its own temporary folder and a config pointed at that server.
class PostgresLog : public ::testing::Test {
protected:
    // The server starts once before the first test and is removed after the last, so its start-up
    // time is paid once per suite.
    static void SetUpTestSuite() { server = std::make_unique<test::PostgresServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        // If the server could not be started on this machine, each test is skipped with the
        // server's reason instead of failing.
        if (!server->failure().isEmpty())
            GTEST_SKIP() << "PostgreSQL could not be started here: " << server->failure().toStdString();
        // Both tables are dropped before every test, so counts start from nothing. The first test
        // then finds 120 rows in each, which shows the log creates the tables again.
        server->sql("DROP TABLE IF EXISTS service_log; DROP TABLE IF EXISTS weighings;");
        config.enabled = true;
        config.connection = server->connection();
        // The station name carries Polish letters. The first test reads it back from the server to
        // check the text arrives intact.
        config.station = QString::fromUtf8("Waga Północ");
    }

    // Builds a stored-weighing event whose document number is the text of n. The first test later
    // finds event 61 by weight_doc = '61'.
    static StationEvent weighing_event(int n) {
        StationEvent e;
        e.kind = Kind::weighing_stored;
        e.at = QDateTime::currentDateTimeUtc();
        e.operator_name = QString::fromUtf8("Łukasz Żółć");
        w_record r = test::finished_weighing(QString::number(n));
        e.document = r.weight_doc;
        e.vehicle = r.registry;
        e.mass = r.weight_net;
        e.mode = mode_single;
        e.record = format_w_record(r, 0);
        return e;
    }

    static inline std::unique_ptr<test::PostgresServer> server;
    // Each test gets its own folder, which holds the log's local file.
    QTemporaryDir tmp;
    LogConfig config;
};

} // namespace

TEST_F(PostgresLog, NothingIsLostOrDoubledWhileTheServerGoesAwayAndComesBack) {
    ServiceLog log(tmp.filePath("dziennik"), ServiceLog::Options{20, 4096, 2000});
    log.configure(config);
    for (int n = 1; n <= 60; ++n)
        log.record(weighing_event(n));
    // The first 60 events must all be sent within 60 s. If not, the state's tooltip text is
    // printed to show why.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.state().status == LogState::Status::sent; }, 60000))
        << indicator_tooltip(log.state()).toStdString();

    // The server is stopped before events 61 to 120 are recorded, so none of them can reach it and
    // they have to wait locally.
    ASSERT_TRUE(server->stop());
    for (int n = 61; n <= 120; ++n)
        log.record(weighing_event(n));
    // The reported reason has to name the lost database connection, and the waiting count has to
    // be above zero while the server is away.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.state().status == LogState::Status::error; }, 60000));
    EXPECT_GT(log.state().waiting, 0);
    EXPECT_TRUE(log.state().reason.contains(QString::fromUtf8("Brak połączenia z bazą danych")))
        << log.state().reason.toStdString();

    // After the restart the log has to reconnect by itself, with no further call. It is given up
    // to 120 s for this.
    ASSERT_TRUE(server->start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.state().status == LogState::Status::sent; }, 120000))
        << indicator_tooltip(log.state()).toStdString();
    log.finish(1000);

    // The expected "120|120|1|120" means 120 rows, 120 distinct event ids, and seq running from 1
    // to 120. So no event was lost or written twice across the outage.
    EXPECT_EQ(server->sql("SELECT COUNT(*), COUNT(DISTINCT event_id), MIN(seq), MAX(seq) FROM service_log"),
              "120|120|1|120");
    EXPECT_EQ(server->sql("SELECT COUNT(*) FROM weighings WHERE deleted_at IS NULL"), "120");
    // Polish text from the station's code page arrives intact.
    EXPECT_EQ(server->sql("SELECT operator, station FROM service_log WHERE seq = 61"),
              QString::fromUtf8("Łukasz Żółć|Waga Północ"));
    // The client, driver and material texts come from test::finished_weighing.
    EXPECT_EQ(server->sql("SELECT client_name, driver, material_name FROM weighings WHERE weight_doc = '61'"),
              QString::fromUtf8("Przedsiębiorstwo Żwirowe \"Łęg\" Sp. z o.o.|Grzegorz Brzęczyszczykiewicz|"
                                "Piasek płukany"));
}

// Sends the same two events twice, then the older one alone. There must still be two log rows, and
// the weighing must keep the edited state: weight_net 100 and last_seq 2.
TEST_F(PostgresLog, AResentBatchAndAnOlderStateChangeNothing) {
    test::LogEvents events;
    LogDatabase db("pg_resend", config);
    ASSERT_TRUE(db.open()) << db.error().toStdString();
    EXPECT_EQ(db.dialect(), Dialect::postgresql);
    w_record r = test::finished_weighing("3/2024");
    const QueuedEvent stored = events.weighing(Kind::weighing_stored, r, mode_final);
    r.weight_net = 100;
    const QueuedEvent edited = events.weighing(Kind::weighing_edited, r, mode_edit_finished);
    ASSERT_TRUE(db.write({stored, edited})) << db.error().toStdString();
    ASSERT_TRUE(db.write({stored, edited})) << db.error().toStdString();
    // Only the stored event is resent here, after the edited one. It must not roll weight_net back
    // to its earlier value.
    ASSERT_TRUE(db.write({stored})) << db.error().toStdString();
    EXPECT_EQ(server->sql("SELECT COUNT(*) FROM service_log"), "2");
    EXPECT_EQ(server->sql("SELECT weight_net, last_seq, time_in FROM weighings"), "100|2|2024-03-05 07:04:09");
}

TEST_F(PostgresLog, AWrongPasswordIsToldWithoutThePassword) {
    // The password holds ';' and '}', characters that have meaning in an ODBC connection string,
    // so the test also covers quoting.
    const QString wrong = QString::fromUtf8("Złe;hasło}9");
    config.connection = server->connection(wrong);
    LogDatabase db("pg_wrong", config);
    EXPECT_FALSE(db.open());
    EXPECT_TRUE(db.error().contains("password authentication failed")) << db.error().toStdString();
    // Neither the open error nor the connection test text may contain any part of the password.
    EXPECT_FALSE(db.error().contains(QString::fromUtf8("hasło"))) << db.error().toStdString();
    const ConnectionTest t = test_connection(config);
    EXPECT_FALSE(t.ok);
    EXPECT_FALSE(t.text.contains(QString::fromUtf8("hasło")));
    config.connection = server->connection();
    const ConnectionTest good = test_connection(config);
    EXPECT_TRUE(good.ok) << good.text.toStdString();
    // A good connection's text names the server, so "PostgreSQL 1" matches any version number from
    // 10 to 19.
    EXPECT_TRUE(good.text.contains("PostgreSQL 1")) << good.text.toStdString();
}

TEST(PostgresLogin, AServerThatNeverAnswersIsGivenUpAtTheLoginTimeOut) {
    // Takes the connection and says nothing, as a half-dead server or a
    // firewall that swallows the answer.
    test::LocalListener silent;
    // A port of 0 would mean the listener could not be set up.
    ASSERT_NE(silent.port(), 0);
    LogConfig config;
    config.enabled = true;
    // A one-second login timeout keeps the test short. Without any timeout, open would wait for an
    // answer that never comes.
    config.login_timeout_s = 1;
    // The password does not matter, because the listener never replies to the login.
    config.connection = QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=%1;DATABASE=waga;UID=waga;"
                                       "PWD=x")
                            .arg(silent.port());
    LogDatabase db("pg_silent", config);
    EXPECT_FALSE(db.open()); // returns: a hang here would stop the suite at its time limit
    EXPECT_FALSE(db.error().isEmpty());
}
