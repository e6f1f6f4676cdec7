/*
 * Builds the remote log's SQL from two column lists, each written once. type_of maps a column type
 * to each dialect's type, create_table turns a list into CREATE TABLE, and plain_insert appends
 * the server's UTC clock for received_at. Event inserts skip duplicates by event_id; weighing
 * writes take effect only when the stored last_seq is lower than the incoming one, so batches sent
 * again or out of order never put an older state back. weighing_values must give its values in the
 * order of stored_weighing_columns(), as the statements bind by position.
 */
#include "servicelog/sql_schema.h"

namespace tx::servicelog {

namespace {

using T = ColumnType;

// One row per event; received_at is never bound and is filled by the server. Text lengths apply
// only outside SQLite, which gets plain TEXT.
const QList<Column> log_columns = {
    {QStringLiteral("event_id"), T::text, 36},
    {QStringLiteral("station"), T::text, 64},
    {QStringLiteral("seq"), T::big_integer},
    {QStringLiteral("occurred_at"), T::timestamp},
    {QStringLiteral("local_time"), T::timestamp},
    {QStringLiteral("received_at"), T::timestamp},
    {QStringLiteral("operator"), T::text, 40},
    {QStringLiteral("kind"), T::text, 20},
    {QStringLiteral("document"), T::text, 15},
    {QStringLiteral("vehicle"), T::text, 11},
    {QStringLiteral("mass"), T::real},
    {QStringLiteral("details"), T::long_text},
};

// The w_record fields under their own names, then the row's bookkeeping.
const QList<Column> weighing_cols = {
    {QStringLiteral("station"), T::text, 64},
    {QStringLiteral("weight_doc"), T::text, 15},
    {QStringLiteral("time_in"), T::timestamp},
    {QStringLiteral("time_out"), T::timestamp},
    {QStringLiteral("kind"), T::integer},
    {QStringLiteral("weight_in"), T::real},
    {QStringLiteral("weight_out"), T::real},
    {QStringLiteral("weight_net"), T::real},
    {QStringLiteral("registry"), T::text, 11},
    {QStringLiteral("registry2"), T::text, 11},
    {QStringLiteral("driver"), T::text, 40},
    {QStringLiteral("client_code"), T::text, 15},
    {QStringLiteral("client_shortname"), T::text, 20},
    {QStringLiteral("client_name"), T::text, 255},
    {QStringLiteral("client_address"), T::text, 255},
    {QStringLiteral("client_nip"), T::text, 13},
    {QStringLiteral("client_regon"), T::text, 20},
    {QStringLiteral("material_code"), T::text, 15},
    {QStringLiteral("material_name"), T::text, 255},
    {QStringLiteral("transport_name"), T::text, 255},
    {QStringLiteral("transport_address"), T::text, 255},
    {QStringLiteral("transport_nip"), T::text, 13},
    {QStringLiteral("transport_regon"), T::text, 20},
    {QStringLiteral("info"), T::text, 60},
    {QStringLiteral("operator"), T::text, 40},
    {QStringLiteral("price_net"), T::real},
    {QStringLiteral("vat"), T::long_text},
    {QStringLiteral("price_gross"), T::real},
    {QStringLiteral("total_price_net"), T::real},
    {QStringLiteral("total_vat"), T::real},
    {QStringLiteral("total_price_gross"), T::real},
    {QStringLiteral("city"), T::text, 40},
    {QStringLiteral("box_name"), T::text, 25},
    {QStringLiteral("weight_dirty"), T::real},
    {QStringLiteral("update_info"), T::text, 40},
    {QStringLiteral("mode"), T::integer},
    {QStringLiteral("parts"), T::integer},
    {QStringLiteral("last_event_id"), T::text, 36},
    {QStringLiteral("last_seq"), T::big_integer},
    {QStringLiteral("changed_at"), T::timestamp},
    {QStringLiteral("deleted_at"), T::timestamp},
    {QStringLiteral("received_at"), T::timestamp},
};

// The columns a row gets from the server rather than from the station.
bool filled_by_server(const Column& c) {
    // Matched by name alone, so received_at in either table is server-filled: a DEFAULT in CREATE
    // TABLE and server_now() in each insert.
    return c.name == u"received_at";
}
bool left_empty_on_store(const Column& c) {
    // deleted_at is never bound on insert, so a stored weighing starts undeleted; only
    // mark_deleted_statement sets it.
    return c.name == u"deleted_at";
}

QString type_of(Dialect d, const Column& c) {
    // Example: a text column of length 15 becomes VARCHAR(15) on PostgreSQL or MariaDB and TEXT on
    // SQLite; SQLite also stores timestamps as TEXT and 64-bit integers as INTEGER.
    switch (c.type) {
    case T::text:
        return d == Dialect::sqlite ? QStringLiteral("TEXT") : QStringLiteral("VARCHAR(%1)").arg(c.length);
    case T::long_text:
        return QStringLiteral("TEXT");
    case T::integer:
        return QStringLiteral("INTEGER");
    case T::big_integer:
        return d == Dialect::sqlite ? QStringLiteral("INTEGER") : QStringLiteral("BIGINT");
    case T::real:
        return d == Dialect::sqlite    ? QStringLiteral("REAL")
               : d == Dialect::mariadb ? QStringLiteral("DOUBLE")
                                       : QStringLiteral("DOUBLE PRECISION");
    case T::timestamp:
        return d == Dialect::mariadb ? QStringLiteral("DATETIME(3)")
               : d == Dialect::sqlite ? QStringLiteral("TEXT")
                                      : QStringLiteral("TIMESTAMP");
    }
    // Falls back to TEXT for a type value outside the enumeration.
    return QStringLiteral("TEXT");
}

// The server's clock in UTC.
QString server_now(Dialect d) {
    switch (d) {
    case Dialect::postgresql:
        return QStringLiteral("(now() AT TIME ZONE 'utc')");
    case Dialect::mariadb:
        return QStringLiteral("UTC_TIMESTAMP(3)");
    case Dialect::sqlite:
        // %f gives seconds with milliseconds, the same precision as MariaDB's DATETIME(3).
        return QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', 'now')");
    case Dialect::other:
        return QStringLiteral("CURRENT_TIMESTAMP");
    }
    return QStringLiteral("CURRENT_TIMESTAMP");
}

QString create_table(Dialect d, const QString& table, const QList<Column>& columns, const QString& key) {
    QStringList defs;
    for (const Column& c : columns) {
        QString def = c.name + u' ' + type_of(d, c);
        // SQLite takes an expression as DEFAULT only in parentheses, so its strftime call is
        // wrapped.
        if (filled_by_server(c))
            def += QStringLiteral(" DEFAULT ") +
                   (d == Dialect::sqlite ? u'(' + server_now(d) + u')' : server_now(d));
        defs << def;
    }
    defs << QStringLiteral("PRIMARY KEY (%1)").arg(key);
    // For `other` no IF NOT EXISTS is written, so the statement only succeeds where the table is
    // absent.
    const QString if_not_exists = d == Dialect::other ? QString() : QStringLiteral("IF NOT EXISTS ");
    QString sql = QStringLiteral("CREATE TABLE %1%2 (%3)").arg(if_not_exists, table, defs.join(QStringLiteral(", ")));
    // utf8mb4 lets MariaDB store any Unicode character of the text columns.
    if (d == Dialect::mariadb)
        sql += QStringLiteral(" DEFAULT CHARSET=utf8mb4");
    return sql;
}

// Keeps the list's order, on which every positional binding depends.
QStringList names(const QList<Column>& columns, bool (*skip)(const Column&)) {
    QStringList out;
    for (const Column& c : columns)
        if (!skip(c))
            out << c.name;
    return out;
}

// Example: n = 3 gives "?, ?, ?"; n = 0 gives an empty string.
QString placeholders(qsizetype n) {
    QStringList q;
    for (qsizetype i = 0; i < n; ++i)
        q << QStringLiteral("?");
    return q.join(QStringLiteral(", "));
}

QStringList stored_weighing_columns() {
    // Every weighing column but received_at and deleted_at: 40 columns, as many as weighing_values
    // returns.
    return names(weighing_cols, [](const Column& c) { return filled_by_server(c) || left_empty_on_store(c); });
}

// With server_clock, received_at is appended with a server-clock expression after the
// placeholders, so the caller binds only `columns`. Example: columns a, b on MariaDB give INSERT
// INTO t (a, b, received_at) VALUES (?, ?, UTC_TIMESTAMP(3)).
QString plain_insert(const QString& table, const QStringList& columns, Dialect d, bool server_clock) {
    QStringList cols = columns;
    QString values = placeholders(columns.size());
    if (server_clock) {
        cols << QStringLiteral("received_at");
        values += QStringLiteral(", ") + server_now(d);
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(QStringLiteral(", ")), values);
}

} // namespace

Dialect dialect_from_version(const QString& version_text, bool sqlite_answered) {
    if (sqlite_answered)
        return Dialect::sqlite;
    // Checked in this order, so a text naming both PostgreSQL and MySQL counts as PostgreSQL.
    if (version_text.contains(u"PostgreSQL", Qt::CaseInsensitive))
        return Dialect::postgresql;
    if (version_text.contains(u"MariaDB", Qt::CaseInsensitive) || version_text.contains(u"MySQL", Qt::CaseInsensitive))
        return Dialect::mariadb;
    // MySQL answers version() with the bare number ("8.0.36").
    if (!version_text.isEmpty() && version_text.front().isDigit())
        return Dialect::mariadb;
    // An empty text with no SQLite answer gives other.
    return Dialect::other;
}

const QList<Column>& service_log_columns() {
    return log_columns;
}

const QList<Column>& weighing_columns() {
    return weighing_cols;
}

QStringList create_statements(Dialect d) {
    // weighings gets a two-column key, which the upsert's ON CONFLICT (station, weight_doc) relies
    // on.
    return {create_table(d, QStringLiteral("service_log"), log_columns, QStringLiteral("event_id")),
            create_table(d, QStringLiteral("weighings"), weighing_cols, QStringLiteral("station, weight_doc"))};
}

QString probe_statement(const QString& table, const QList<Column>& columns) {
    QStringList cols;
    for (const Column& c : columns)
        cols << c.name;
    // WHERE 1 = 0 returns no row, yet the query still fails when the table or any listed column is
    // missing.
    return QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0").arg(cols.join(QStringLiteral(", ")), table);
}

QString insert_event_statement(Dialect d) {
    // Binds the event columns in log_columns order without received_at: 11 values.
    const QString insert = plain_insert(QStringLiteral("service_log"), names(log_columns, filled_by_server), d, true);
    switch (d) {
    case Dialect::postgresql:
    case Dialect::sqlite:
        return insert + QStringLiteral(" ON CONFLICT (event_id) DO NOTHING");
    case Dialect::mariadb:
        // Assigning event_id to itself turns a duplicate into a no-op that the server still
        // accepts.
        return insert + QStringLiteral(" ON DUPLICATE KEY UPDATE event_id = event_id");
    case Dialect::other:
        break;
    }
    return insert;
}

QString event_exists_statement() {
    return QStringLiteral("SELECT COUNT(*) FROM service_log WHERE event_id = ?");
}

QString upsert_weighing_statement(Dialect d) {
    const QStringList cols = stored_weighing_columns();
    const QString insert = plain_insert(QStringLiteral("weighings"), cols, d, true);
    QStringList updates;
    switch (d) {
    case Dialect::postgresql:
    case Dialect::sqlite:
        // station and weight_doc form the key and are never updated; every other stored column
        // takes the incoming value.
        for (const QString& c : cols)
            if (c != u"station" && c != u"weight_doc")
                updates << c + QStringLiteral(" = excluded.") + c;
        // A row stored again after a deletion becomes live, as deleted_at is cleared.
        updates << QStringLiteral("deleted_at = NULL") << QStringLiteral("received_at = excluded.received_at");
        // The WHERE skips the update when the stored last_seq is equal or higher: stored 12 with
        // incoming 9 stays 12; stored 9 with incoming 12 is replaced.
        return insert + QStringLiteral(" ON CONFLICT (station, weight_doc) DO UPDATE SET ") +
               updates.join(QStringLiteral(", ")) + QStringLiteral(" WHERE weighings.last_seq < excluded.last_seq");
    case Dialect::mariadb: {
        // Assignments run left to right and see the columns already changed:
        // last_seq, which decides, goes last.
        const QString newer = QStringLiteral("last_seq < VALUES(last_seq)");
        for (const QString& c : cols)
            if (c != u"station" && c != u"weight_doc" && c != u"last_seq")
                updates << QStringLiteral("%1 = IF(%2, VALUES(%1), %1)").arg(c, newer);
        // deleted_at and received_at follow the same test; GREATEST keeps last_seq at 12 when 9
        // arrives after 12.
        updates << QStringLiteral("deleted_at = IF(%1, NULL, deleted_at)").arg(newer)
                << QStringLiteral("received_at = IF(%1, VALUES(received_at), received_at)").arg(newer)
                << QStringLiteral("last_seq = GREATEST(last_seq, VALUES(last_seq))");
        return insert + QStringLiteral(" ON DUPLICATE KEY UPDATE ") + updates.join(QStringLiteral(", "));
    }
    case Dialect::other:
        break;
    }
    // For `other`, the insert alone; the caller runs weighing_update_statement first.
    return insert;
}

QString weighing_update_statement(Dialect d) {
    // Bound as the row's values without station and weight_doc, then
    // station, weight_doc and last_seq for the WHERE.
    QStringList sets;
    // The same columns as the upserts' SET, so every dialect leaves the same row.
    for (const QString& c : stored_weighing_columns())
        if (c != u"station" && c != u"weight_doc")
            sets << c + QStringLiteral(" = ?");
    sets << QStringLiteral("deleted_at = NULL") << QStringLiteral("received_at = ") + server_now(d);
    // last_seq < ? matches no row when the stored state is newer, which the result cannot tell
    // apart from an absent row; weighing_exists_statement settles that.
    return QStringLiteral("UPDATE weighings SET %1 WHERE station = ? AND weight_doc = ? AND last_seq < ?")
        .arg(sets.join(QStringLiteral(", ")));
}

QString weighing_exists_statement() {
    return QStringLiteral("SELECT COUNT(*) FROM weighings WHERE station = ? AND weight_doc = ?");
}

QString mark_deleted_statement(Dialect d) {
    // Bound: the deletion time, the event's seq and id, then station, document and that seq again
    // for the check. A row already holding a later state is left as it is, and an absent row marks
    // nothing.
    return QStringLiteral("UPDATE weighings SET deleted_at = ?, last_seq = ?, last_event_id = ?, received_at = %1 "
                          "WHERE station = ? AND weight_doc = ? AND last_seq < ?")
        .arg(server_now(d));
}

QVariantList weighing_values(const WeighingRow& row) {
    const w_record& r = row.rec;
    // -1 is the record's "no value" for money and the deduction.
    auto money = [](double v) { return v == -1 ? QVariant(QMetaType::fromType<double>()) : QVariant(v); };
    auto time = [](const QDateTime& t) {
        // Record times are wall-clock values kept in UTC form: written as read.
        return t.isNull() ? QVariant(QMetaType::fromType<QDateTime>()) : QVariant(t);
    };
    // Order and count match stored_weighing_columns(): station, document, the record's fields,
    // then mode, parts and the event's id, seq and time.
    return {row.station,
            r.weight_doc,
            time(r.time_in),
            time(r.time_out),
            r.kind,
            r.weight_in,
            r.weight_out,
            r.weight_net,
            r.registry,
            r.registry2,
            r.driver,
            r.client_code,
            r.client_shortname,
            r.client_name,
            r.client_address,
            r.client_nip,
            r.client_regon,
            r.material_code,
            r.material_name,
            r.transport_name,
            r.transport_address,
            r.transport_nip,
            r.transport_regon,
            r.info,
            r.operator_name,
            money(r.price_net),
            r.vat,
            money(r.price_gross),
            money(r.total_price_net),
            money(r.total_vat),
            money(r.total_price_gross),
            r.city,
            r.box_name,
            money(r.weight_dirty),
            r.update_info,
            row.mode,
            row.parts,
            row.event_id,
            row.seq,
            row.changed_utc};
}

} // namespace tx::servicelog
