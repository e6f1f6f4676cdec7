// The database side over the SQLite ODBC driver: quick, no server needed.
// The rows are read back through Qt's own SQLite driver, not through ODBC.

#include "servicelog/log_database.h"

#include "servicelog/log_events.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tx;
using namespace tx::servicelog;
using Kind = StationEvent::Kind;

namespace {

// Only these two library paths are checked; a driver installed anywhere else makes the tests skip.
bool sqlite_odbc_installed() {
    return QFile::exists("/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so") ||
           QFile::exists("/usr/lib/odbc/libsqlite3odbc.so");
}

class SqliteLog : public ::testing::Test {
protected:
    // Skips before any setup when the driver is absent, so config stays unset and no database file
    // is written.
    void SetUp() override {
        if (!sqlite_odbc_installed())
            GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
        config.enabled = true;
        // The database file lives in the fixture's temporary folder, so each test starts without
        // one.
        config.connection = "DRIVER={SQLite3};DATABASE=" + path();
        config.station = QString::fromUtf8("Waga Północ");
    }
    // Drops the reader connection after each test; rows() only registers it.
    void TearDown() override { QSqlDatabase::removeDatabase("reader"); }

    QString path() const { return tmp.filePath("waga.db"); }

    // Rows of a query, each as "|"-joined texts, read without ODBC.
    QStringList rows(const QString& sql) {
        QStringList out;
        {
            // Reuses the reader connection when an earlier call in the same test has registered
            // it.
            QSqlDatabase db = QSqlDatabase::contains("reader") ? QSqlDatabase::database("reader")
                                                               : QSqlDatabase::addDatabase("QSQLITE", "reader");
            db.setDatabaseName(path());
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
            while (q.next()) {
                QStringList cells;
                for (int i = 0; i < q.record().count(); ++i)
                    cells << q.value(i).toString();
                out << cells.join('|');
            }
            // The inner block destroys db and q before returning, so no handle is alive when
            // TearDown removes the connection, which Qt warns about otherwise.
            db.close();
        }
        return out;
    }

    QTemporaryDir tmp;
    LogConfig config;
    test::LogEvents events;
};

} // namespace

TEST_F(SqliteLog, AWeighingsLifeReachesBothTablesOnceHoweverOftenItIsSent) {
    LogDatabase db("sqlite_life", config);
    ASSERT_TRUE(db.open()) << db.error().toStdString();
    EXPECT_EQ(db.dialect(), Dialect::sqlite);

    w_record r = test::finished_weighing("12/2024");
    const QueuedEvent login = events.plain(Kind::login);
    const QueuedEvent stored = events.weighing(Kind::weighing_stored, r, mode_final);
    r.info = QString::fromUtf8("Poprawione: ładunek zważony ponownie");
    r.weight_net = 15000;
    const QueuedEvent edited = events.weighing(Kind::weighing_edited, r, mode_edit_finished);
    const QList<QueuedEvent> batch{login, stored, edited};
    // The batch is written twice and then the store alone, an older state; the rows below must
    // show no duplicates and the edit's values kept.
    ASSERT_TRUE(db.write(batch)) << db.error().toStdString();
    // The answer was lost and the station sends the batch again, then the old state once more.
    ASSERT_TRUE(db.write(batch)) << db.error().toStdString();
    ASSERT_TRUE(db.write({stored})) << db.error().toStdString();

    EXPECT_EQ(rows("SELECT seq, kind, station, operator FROM service_log ORDER BY seq"),
              (QStringList{QString::fromUtf8("1|login|Waga Północ|Łukasz Żółć"),
                           QString::fromUtf8("2|weighing_stored|Waga Północ|Łukasz Żółć"),
                           QString::fromUtf8("3|weighing_edited|Waga Północ|Łukasz Żółć")}));
    // One weighings row carrying the edit: net 15000, the edited info and last_seq 3, so the later
    // resend of seq 2 did not roll it back. Prices set to -1 by finished_weighing arrive as NULL.
    EXPECT_EQ(rows("SELECT weight_doc, weight_net, info, client_name, driver, last_seq, mode, deleted_at IS NULL, "
                   "price_net IS NULL, time_out FROM weighings"),
              QStringList{QString::fromUtf8("12/2024|15000|Poprawione: ładunek zważony ponownie|Przedsiębiorstwo "
                                            "Żwirowe \"Łęg\" Sp. z o.o.|Grzegorz Brzęczyszczykiewicz|3|100|1|1|"
                                            "2024-03-05 09:30:00.000")});
    // received_at is filled on each of the three service_log rows.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM service_log WHERE received_at IS NOT NULL"), QStringList{"3"});

    // The details carry the weighing's fields by name.
    const QString details = rows("SELECT details FROM service_log WHERE seq = 2").value(0);
    const QJsonObject o = QJsonDocument::fromJson(details.toUtf8()).object();
    EXPECT_EQ(o["mode"].toInt(), mode_final);
    EXPECT_EQ(o["w_record"].toObject()["client_name"].toString(), r.client_name);
    // The -1 price shows as null in the JSON as well.
    EXPECT_TRUE(o["w_record"].toObject()["price_net"].isNull());

    // Deleted: the row stays, marked.
    ASSERT_TRUE(db.write({events.weighing(Kind::weighing_deleted, r, mode_edit_finished)}));
    // deleted_at is the delete event's own time: LogEvents gave it seq 4, stamped 09:30:00 plus 3
    // seconds.
    EXPECT_EQ(rows("SELECT deleted_at FROM weighings"), QStringList{"2024-03-05 09:30:03.000"});
}

TEST_F(SqliteLog, OnlyFinishedWeighingsGetARowAndARenumberedOneMovesOn) {
    LogDatabase db("sqlite_rows", config);
    ASSERT_TRUE(db.open()) << db.error().toStdString();
    w_record on_site = test::finished_weighing("7/2024");
    on_site.time_out = QDateTime();
    w_record finished = test::finished_weighing("7/2024");
    w_record renumbered = finished;
    renumbered.weight_doc = "7A/2024";
    // The on-site events have no time_out, so neither gives a weighings row; the finished event
    // creates 7/2024, and the edit naming 7/2024 as its previous document renumbers it to 7A/2024.
    ASSERT_TRUE(db.write({events.weighing(Kind::weighing_stored, on_site, mode_initial),
                          events.weighing(Kind::weighing_deleted, on_site, mode_edit_site),
                          events.weighing(Kind::weighing_stored, finished, mode_single),
                          events.weighing(Kind::weighing_edited, renumbered, mode_edit_finished, "7/2024")}))
        << db.error().toStdString();
    // After the renumbering the old number stays as a row marked deleted and the new number is
    // live; service_log still holds all four events.
    EXPECT_EQ(rows("SELECT weight_doc, deleted_at IS NOT NULL FROM weighings ORDER BY weight_doc"),
              (QStringList{"7/2024|1", "7A/2024|0"}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM service_log"), QStringList{"4"});
}

TEST_F(SqliteLog, ATableAlteredBySomeoneElseIsNamedInTheError) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "reader");
        db.setDatabaseName(path());
        ASSERT_TRUE(db.open());
        // A service_log with only two columns, made before the log opens the database.
        QSqlQuery(db).exec("CREATE TABLE service_log (event_id TEXT PRIMARY KEY, station TEXT)");
        db.close();
    }
    LogDatabase db("sqlite_altered", config);
    // open() must fail rather than use a table that lacks columns, and the error must name the
    // table.
    EXPECT_FALSE(db.open());
    EXPECT_TRUE(db.error().contains(QString::fromUtf8("Tabela service_log w bazie danych nie ma kolumn")))
        << db.error().toStdString();
}
