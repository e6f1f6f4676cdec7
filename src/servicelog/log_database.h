#pragma once
// One connection to the company's database over ODBC (Qt SQL's QODBC), used
// by one thread only: opening it with the login time-out, finding out what
// database answers, creating the tables when missing, and writing a batch of
// events in one transaction. Every message is free of the password.

#include "servicelog/log_config.h"
#include "servicelog/queued_event.h"
#include "servicelog/sql_schema.h"

#include <QList>
#include <QString>

class QSqlDatabase;
class QSqlQuery;

namespace tx::servicelog {

class LogDatabase {
public:
    // `name` must be unique in the process (Qt's connection name).
    LogDatabase(QString name, LogConfig config);
    ~LogDatabase();
    LogDatabase(const LogDatabase&) = delete;
    LogDatabase& operator=(const LogDatabase&) = delete;

    // Opens the connection, creates the tables when missing and checks that
    // they have every column this program writes. False with error() set.
    bool open();
    bool is_open() const;
    void close();

    Dialect dialect() const { return dialect_; }
    // What answered, for the operator: "PostgreSQL 15.4 ...".
    const QString& server_version() const { return server_version_; }
    const QString& error() const { return error_; }

    // Writes the events in one transaction: a row in service_log each (none
    // when its event_id is there already) and the finished weighings' rows.
    // False (nothing written, error() set) on any failure.
    bool write(const QList<QueuedEvent>& events);

private:
    bool fail(const QString& what, const QString& detail);
    bool prepare(QSqlQuery& q, const QString& sql);
    bool exec(QSqlQuery& q, const QString& what);
    void bind_text(QSqlQuery& q, const QString& text) const;
    void bind_values(QSqlQuery& q, const QVariantList& values) const;
    bool write_event(const QueuedEvent& e);
    bool write_weighing(const QueuedEvent& e);
    bool upsert_weighing(const QVariantList& values);
    bool mark_deleted(const QueuedEvent& e, const QString& document);
    bool create_tables();

    const QString name_;
    const LogConfig config_;
    Dialect dialect_ = Dialect::other;
    QString server_version_;
    QString error_;
    struct Statements;
    Statements* statements_ = nullptr;
};

// Opens a connection as the sender would and closes it again: the text for
// "Test połączenia" (what answered, or why it failed). Blocks for at most
// about the login time-out; run it off the window's thread.
struct ConnectionTest {
    bool ok = false;
    QString text;
};
ConnectionTest test_connection(const LogConfig& config);

// The details of an event as the database keeps them: a weighing's line
// turned into its named fields (with its parts), other events as queued.
QString database_details(const QueuedEvent& e);

} // namespace tx::servicelog
