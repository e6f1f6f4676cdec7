#pragma once
// The remote log's section of the station file konfig_net.txt:
//
//   [dziennik]
//   wlaczony=1
//   odbc=DRIVER={PostgreSQL Unicode};SERVER=10.0.0.5;PORT=5432;DATABASE=waga;UID=waga;PWD=...
//   limit_czasu=5
//
// `odbc` is an ODBC connection string or a DSN name. `limit_czasu` is the
// login time-out in seconds (1 to 60, default 5). Without the section, or with
// wlaczony=0, the station sends nothing.

#include <QString>
#include <QStringList>

namespace tx {

class StationFile;

namespace servicelog {

struct LogConfig {
    bool enabled = false;
    QString connection; // the ODBC connection string or DSN name, password included
    int login_timeout_s = 5;
    QString station;    // [stacja] nazwa, or the host name

    static constexpr int default_login_timeout_s = 5;
};

struct LogConfigReading {
    LogConfig config;    // disabled when any value was refused
    QStringList errors;  // one message per refused value (file, line, value)
};

LogConfigReading read_log_config(const StationFile& file);

// What Qt's ODBC driver is handed: a connection string naming a DRIVER or
// SERVER goes whole; otherwise the data source's name (DSN=, or a bare name)
// with its UID and PWD apart, as the driver builds "DSN=..." itself.
struct OdbcTarget {
    QString database_name;
    QString user;
    QString password;
};
OdbcTarget odbc_target(const QString& connection);

// The password of a connection string (the value of PWD or PASSWORD), empty
// when it names none.
QString connection_password(const QString& connection);
// The connection string without its password: for the screen and for every
// message. A DSN name stays as it is.
QString without_password(const QString& connection);
// The connection string with `password` as its PWD (added, replaced, or
// removed when empty).
QString with_password(const QString& connection, const QString& password);
// `text` (a driver's error, say) with every occurrence of the connection's
// password replaced by "***".
QString scrub_password(const QString& text, const QString& connection);

} // namespace servicelog
} // namespace tx
