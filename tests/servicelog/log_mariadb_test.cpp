// The remote log against a real MariaDB server started by the test in a
// temporary folder (as the unprivileged user "nobody" when run as root).
// Its ODBC driver keeps the NUL that ends a text bound by Qt: the texts must
// arrive without it.

#include "servicelog/log_database.h"

#include "servicelog/log_events.h"
#include "support/postgres_server.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

using namespace tx;
using namespace tx::servicelog;
using Kind = StationEvent::Kind;

namespace {

// Runs a throwaway MariaDB server from a temporary data folder for one test. A failed step leaves
// a message in failure_ instead of throwing, so the test can skip.
class MariaDbServer {
public:
    MariaDbServer() { start(); }
    ~MariaDbServer() {
        // Asks the server to stop and waits up to 30 s, kills it if it is still running, then
        // waits up to 5 s more for it to end.
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            if (!server_.waitForFinished(30000))
                server_.kill();
            server_.waitForFinished(5000);
        }
    }
    const QString& failure() const { return failure_; }
    QString connection() const {
        return QStringLiteral("DRIVER={MariaDB Unicode};SERVER=127.0.0.1;PORT=%1;DATABASE=waga;UID=root;PWD=x")
            .arg(port_);
    }
    // Queries through the local socket with -N and -B, so the output is tab-separated rows without
    // column names, trimmed of the final newline.
    QString sql(const QString& statement) const {
        QProcess p;
        p.start("mariadb", {"--no-defaults", "-S", socket(), "-N", "-B", "waga", "-e", statement});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

private:
    QString socket() const { return dir_.path() + "/sock"; }
    static void run_as_server_user(QProcess& p, const QString& program, const QStringList& args) {
        // When run as root the program is started through runuser as nobody; otherwise it runs as
        // the current user.
        if (::geteuid() == 0)
            p.start("runuser", QStringList{"-u", "nobody", "--", program} + args);
        else
            p.start(program, args);
    }

    void start() {
        if (!QFile::exists("/usr/sbin/mariadbd") || !QFile::exists("/usr/bin/mariadb-install-db")) {
            failure_ = "MariaDB is not installed (mariadb-server)";
            return;
        }
        // Owner full access plus read and search for others, so the server user can enter the
        // folder.
        QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                               QFileDevice::ReadOther | QFileDevice::ExeOther);
        if (::geteuid() == 0 &&
            ::system(("chown nobody '" + dir_.path() + "'").toLocal8Bit().constData()) != 0) {
            failure_ = "cannot hand the folder to the user nobody";
            return;
        }
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        run_as_server_user(install, "mariadb-install-db",
                           {"--no-defaults", "--datadir=" + dir_.path() + "/data", "--skip-test-db",
                            "--auth-root-authentication-method=normal"});
        if (!install.waitForFinished(120000) || install.exitCode() != 0) {
            failure_ = "mariadb-install-db failed: " + QString::fromLocal8Bit(install.readAll());
            return;
        }
        // A free local port keeps runs from colliding on a fixed port.
        port_ = test::free_local_port();
        server_.setProcessChannelMode(QProcess::MergedChannels);
        // --skip-grant-tables means no real login is checked, and
        // --innodb-flush-log-at-trx-commit=0 skips a disk flush on every commit.
        run_as_server_user(server_, "/usr/sbin/mariadbd",
                           {"--no-defaults", "--datadir=" + dir_.path() + "/data", "--socket=" + socket(),
                            "--port=" + QString::number(port_), "--bind-address=127.0.0.1", "--skip-grant-tables",
                            "--pid-file=" + dir_.path() + "/pid", "--innodb-flush-log-at-trx-commit=0"});
        // Ready once it answers on its socket.
        QProcess create;
        // Polls up to 300 times at 100 ms, about 30 s. The socket file alone does not prove the
        // server is ready, so readiness is a successful CREATE DATABASE through it. A server that
        // has exited ends the wait early.
        for (int i = 0; i < 300; ++i) {
            if (QFile::exists(socket())) {
                create.start("mariadb", {"--no-defaults", "-S", socket(), "-e", "CREATE DATABASE IF NOT EXISTS waga"});
                if (create.waitForFinished(30000) && create.exitCode() == 0)
                    return;
            }
            if (server_.state() == QProcess::NotRunning)
                break;
            QThread::msleep(100);
        }
        // Reached only on a timeout or an exited server; the server's own output goes into the
        // message.
        failure_ = "the server did not start: " + QString::fromLocal8Bit(server_.readAll());
    }

    QTemporaryDir dir_;
    QProcess server_;
    int port_ = 0;
    QString failure_;
};

// Only this one library path is checked.
bool mariadb_odbc_installed() {
    return QFile::exists("/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so");
}

} // namespace

TEST(MariaDbLog, PolishTextArrivesWithoutATrailingNul) {
    if (!mariadb_odbc_installed())
        GTEST_SKIP() << "the MariaDB ODBC driver (odbc-mariadb) is not installed";
    MariaDbServer server;
    if (!server.failure().isEmpty())
        GTEST_SKIP() << "MariaDB could not be started here: " << server.failure().toStdString();

    LogConfig config;
    config.enabled = true;
    config.connection = server.connection();
    config.station = QString::fromUtf8("Waga Północ");
    LogDatabase db("mariadb_text", config);
    ASSERT_TRUE(db.open()) << db.error().toStdString();
    EXPECT_EQ(db.dialect(), Dialect::mariadb);

    test::LogEvents events;
    w_record r = test::finished_weighing("5/2024");
    const QueuedEvent stored = events.weighing(Kind::weighing_stored, r, mode_final);
    r.weight_net = 100;
    const QueuedEvent edited = events.weighing(Kind::weighing_edited, r, mode_edit_finished);
    // seq 1 is the store and seq 2 the edit with net 100.
    ASSERT_TRUE(db.write({stored, edited})) << db.error().toStdString();
    ASSERT_TRUE(db.write({stored, edited})) << db.error().toStdString(); // sent again: nothing doubles
    ASSERT_TRUE(db.write({stored})) << db.error().toStdString();         // an older state: kept out

    // Two rows after three writes: the resend and the older store add nothing.
    EXPECT_EQ(server.sql("SELECT COUNT(*) FROM service_log"), "2");
    // CHAR_LENGTH checks the stored length: 11 for the operator's 11 characters and 36 for a UUID,
    // so a trailing NUL would show as 12 and 37.
    EXPECT_EQ(server.sql("SELECT operator, CHAR_LENGTH(operator), station, CHAR_LENGTH(event_id) FROM service_log "
                         "WHERE seq = 1"),
              QString::fromUtf8("Łukasz Żółć\t11\tWaga Północ\t36"));
    // A weight_doc length of 6 matches 5/2024 exactly; net 100 and last_seq 2 show that the edit
    // was kept despite the later store.
    EXPECT_EQ(server.sql("SELECT weight_doc, CHAR_LENGTH(weight_doc), client_name, weight_net, last_seq FROM weighings"),
              QString::fromUtf8("5/2024\t6\tPrzedsiębiorstwo Żwirowe \"Łęg\" Sp. z o.o.\t100\t2"));
}
