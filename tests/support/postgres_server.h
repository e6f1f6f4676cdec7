#pragma once
// A PostgreSQL server of its own for a test or a benchmark: a new cluster in a
// temporary folder, listening on a free port of 127.0.0.1 only, stopped (and
// its folder removed) when the object goes, also when the test fails.
// initdb refuses to run as root: as root the server runs as the unprivileged
// user "nobody". Header-only, so that the benchmarks use it too.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tx::test {

// A TCP socket listening on 127.0.0.1 on a port of its own choosing; it never
// accepts, so a client's connection is taken by the system and never answered.
class LocalListener {
public:
    LocalListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
    }
    ~LocalListener() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    LocalListener(const LocalListener&) = delete;
    LocalListener& operator=(const LocalListener&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A port of 127.0.0.1 that nothing listens on right now.
inline int free_local_port() {
    return LocalListener().port();
}

class PostgresServer {
public:
    static constexpr const char* password = "tajne;Hasło}1";
    static constexpr const char* user = "waga";

    struct Options {
        bool durable = false; // fsync as a real server; tests run faster without
    };
    PostgresServer() : PostgresServer(Options{}) {}
    explicit PostgresServer(Options options) : options_(options) { start_cluster(); }
    ~PostgresServer() { stop(); }
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Empty when the server runs; otherwise why it could not be started.
    const QString& failure() const { return failure_; }
    int port() const { return port_; }

    // The connection string of the Unicode ODBC driver with the right password.
    QString connection(const QString& password_text = QString::fromUtf8(password)) const {
        QString pwd = password_text;
        pwd.replace(QStringLiteral("}"), QStringLiteral("}}"));
        return QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=%1;DATABASE=postgres;UID=%2;PWD={%3}")
            .arg(port_)
            .arg(QString::fromLatin1(user), pwd);
    }

    bool stop() {
        if (!running_)
            return true;
        running_ = false;
        return run(pg_ctl(), {QStringLiteral("-D"), data_dir(), QStringLiteral("-m"), QStringLiteral("fast"),
                              QStringLiteral("-w"), QStringLiteral("stop")});
    }
    bool start() {
        if (running_)
            return true;
        running_ = run(pg_ctl(), {QStringLiteral("-D"), data_dir(), QStringLiteral("-o"), server_options(),
                                  QStringLiteral("-l"), dir_.path() + QStringLiteral("/server.log"),
                                  QStringLiteral("-w"), QStringLiteral("start")});
        return running_;
    }
    // Runs SQL through psql as the superuser; the output's rows, "|"-separated.
    QString sql(const QString& statement) const {
        QProcess p;
        QStringList args = {QStringLiteral("-X"), QStringLiteral("-A"), QStringLiteral("-t"), QStringLiteral("-q"),
                            QStringLiteral("-h"), dir_.path(), QStringLiteral("-p"), QString::number(port_),
                            QStringLiteral("-U"), QString::fromLatin1(user), QStringLiteral("-d"),
                            QStringLiteral("postgres"), QStringLiteral("-c"), statement};
        start_as_server_user(p, QStringLiteral("psql"), args);
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

private:
    static QString bin_dir() {
        for (const char* version : {"15", "16", "17", "14", "13"}) {
            const QString dir = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(QString::fromLatin1(version));
            if (QFile::exists(dir + QStringLiteral("/initdb")))
                return dir;
        }
        return {};
    }
    QString pg_ctl() const { return bin_dir() + QStringLiteral("/pg_ctl"); }
    QString data_dir() const { return dir_.path() + QStringLiteral("/data"); }
    QString server_options() const {
        QString o = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1").arg(port_).arg(dir_.path());
        if (!options_.durable)
            o += QStringLiteral(" -c fsync=off -c synchronous_commit=off -c full_page_writes=off");
        return o;
    }

    static bool as_root() { return ::geteuid() == 0; }

    void start_as_server_user(QProcess& p, const QString& program, const QStringList& args) const {
        if (as_root())
            p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("nobody"),
                                                           QStringLiteral("--"), program} + args);
        else
            p.start(program, args);
    }

    bool run(const QString& program, const QStringList& args) const {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        start_as_server_user(p, program, args);
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            last_output_ = QString::fromLocal8Bit(p.readAll());
            return false;
        }
        return true;
    }

    void start_cluster() {
        if (bin_dir().isEmpty()) {
            failure_ = QStringLiteral("PostgreSQL is not installed (no initdb under /usr/lib/postgresql)");
            return;
        }
        if (!dir_.isValid()) {
            failure_ = QStringLiteral("no temporary folder");
            return;
        }
        // The server's user must reach its folder.
        QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                               QFileDevice::ReadOther | QFileDevice::ExeOther |
                                               QFileDevice::ReadGroup | QFileDevice::ExeGroup);
        const QString pwfile = dir_.path() + QStringLiteral("/pw");
        {
            QFile f(pwfile);
            if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(password) + '\n') < 0) {
                failure_ = QStringLiteral("cannot write the password file");
                return;
            }
        }
        if (as_root() && (::system(QStringLiteral("chown -R nobody '%1'").arg(dir_.path()).toLocal8Bit().constData()) != 0)) {
            failure_ = QStringLiteral("cannot hand the folder to the user nobody");
            return;
        }
        if (!run(bin_dir() + QStringLiteral("/initdb"),
                 {QStringLiteral("-D"), data_dir(), QStringLiteral("-U"), QString::fromLatin1(user),
                  QStringLiteral("--pwfile=") + pwfile, QStringLiteral("--auth-local=trust"),
                  QStringLiteral("--auth-host=scram-sha-256"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                  QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")})) {
            failure_ = QStringLiteral("initdb failed: ") + last_output_;
            return;
        }
        port_ = free_local_port();
        if (port_ == 0 || !start()) {
            failure_ = QStringLiteral("the server did not start: ") + last_output_;
            return;
        }
    }

    Options options_;
    QTemporaryDir dir_;
    int port_ = 0;
    bool running_ = false;
    QString failure_;
    mutable QString last_output_;
};

} // namespace tx::test
