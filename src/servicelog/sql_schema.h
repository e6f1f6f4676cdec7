#pragma once
// The remote log's two tables and their SQL for each kind of database. The
// columns are listed once; the statements of PostgreSQL, SQLite, MariaDB (and
// MySQL) and of any other database are made from that list.
//
//   service_log  one row per event, keyed by event_id: sending a batch again
//                never doubles a row
//   weighings    one row per finished weighing, keyed by station and document
//                number: the newest state (by the station's running number),
//                deleted_at set when the weighing was deleted

#include "weighing/w_record.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tx::servicelog {

enum class Dialect { postgresql, sqlite, mariadb, other };

// The kind of database from its own description (the answer of version()
// or sqlite_version(), or the driver's name).
Dialect dialect_from_version(const QString& version_text, bool sqlite_answered);

enum class ColumnType { text, long_text, integer, big_integer, real, timestamp };
struct Column {
    QString name;
    ColumnType type;
    int length = 0; // for text
};

const QList<Column>& service_log_columns();
const QList<Column>& weighing_columns();

// CREATE TABLE (IF NOT EXISTS where the database has it) of both tables.
QStringList create_statements(Dialect d);
// The columns every row is read and written by, to check a table someone
// else created or altered: SELECT of every column, finding no row.
QString probe_statement(const QString& table, const QList<Column>& columns);

// INSERT of one event that does nothing when its event_id is there. For
// `other`, the insert alone: the caller asks first (event_exists_statement).
QString insert_event_statement(Dialect d);
QString event_exists_statement();

// INSERT or UPDATE of a finished weighing's row, unless the row already
// holds a later state (last_seq). Bound in weighing_columns() order. For
// `other`: weighing_update_statement() first, the insert when no row is there.
QString upsert_weighing_statement(Dialect d);
QString weighing_update_statement(Dialect d);
QString weighing_exists_statement();
// Marks a weighing deleted: deleted_at, last_seq, last_event_id, by station
// and document, unless the row already holds a later state.
QString mark_deleted_statement(Dialect d);

// The values of a weighing row in weighing_columns() order.
struct WeighingRow {
    QString station;
    w_record rec;
    int mode = 0;
    int parts = 0;
    QString event_id;
    qint64 seq = 0;
    QDateTime changed_utc;
};
QVariantList weighing_values(const WeighingRow& row);

} // namespace tx::servicelog
