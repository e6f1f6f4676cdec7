/*
 * Writes queued station events into a remote database through Qt's ODBC driver. Every event
 * becomes a service_log row, and stored, edited and deleted weighings also keep one row per
 * document in weighings. open() connects with the configured time-out and detects the dialect from
 * the server's version query. It then creates or checks both tables and prepares the queries held
 * in Statements. write() opens on demand and runs a whole batch in one transaction, rolling it
 * back at the first failure. For Dialect::other, which has no upsert, existing rows are checked
 * before each insert. Every error text is scrubbed of the password before it is kept.
 */
#include "servicelog/log_database.h"

#include "core/text_util.h"
#include "weighing/record_fields.h"
#include "weighing/w_record.h"
#include "weighing/weighing_context.h"

#include <QAtomicInteger>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace tx::servicelog {

namespace {

using Kind = StationEvent::Kind;

// Builder is the visitor that visit_record_fields calls once per field, by type. An unset time
// becomes JSON null, and optional("x", -1) stores null while optional("x", 2.5) stores 2.5.
QJsonObject record_json(const w_record& r) {
    struct Builder {
        QJsonObject o;
        void text(const char* n, const QString& v) { o.insert(QLatin1String(n), v); }
        void time(const char* n, const QDateTime& t) {
            o.insert(QLatin1String(n), t.isNull() ? QJsonValue() : QJsonValue(format_record_time(t)));
        }
        void integer(const char* n, int v) { o.insert(QLatin1String(n), v); }
        void number(const char* n, double v) { o.insert(QLatin1String(n), v); }
        void optional(const char* n, double v) { o.insert(QLatin1String(n), v == -1 ? QJsonValue() : QJsonValue(v)); }
    } builder;
    visit_record_fields(r, builder);
    return builder.o;
}

// card_weighing counts here for the JSON details, but write_weighing gives it no weighings row.
bool is_weighing(Kind k) {
    return k == Kind::weighing_stored || k == Kind::weighing_edited || k == Kind::weighing_deleted ||
           k == Kind::card_weighing;
}

// A null QVariant typed as double, so a missing mass is bound as a typed NULL.
QVariant null_double() {
    return QVariant(QMetaType::fromType<double>());
}

} // namespace

QString database_details(const QueuedEvent& e) {
    const auto w = is_weighing(e.kind) ? weighing_details(e) : std::nullopt;
    // Events that are not weighings, and weighings whose details do not parse, keep their details
    // text unchanged.
    if (!w)
        return e.details;
    QJsonObject o;
    o.insert(QStringLiteral("mode"), w->mode);
    if (const auto rec = parse_w_record(w->record))
        o.insert(QStringLiteral("w_record"), record_json(*rec));
    else
        o.insert(QStringLiteral("record"), w->record); // kept as written when it does not parse
    if (!w->parts.isEmpty()) {
        QJsonArray parts;
        for (const QString& line : w->parts) {
            const auto part = parse_w_record(line);
            // A part that fails to parse goes in as its raw line, so the array keeps every part in
            // order.
            parts.append(part ? QJsonValue(record_json(*part)) : QJsonValue(line));
        }
        o.insert(QStringLiteral("parts"), parts);
    }
    if (!w->previous_document.isEmpty())
        o.insert(QStringLiteral("previous_document"), w->previous_document);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The prepared queries belong to the connection; close() deletes them before removing it.
// event_exists, update and weighing_exists are prepared only for Dialect::other.
struct LogDatabase::Statements {
    explicit Statements(const QSqlDatabase& db) : insert_event(db), event_exists(db), upsert(db), update(db),
                                                  weighing_exists(db), mark_deleted(db) {}
    QSqlQuery insert_event;
    QSqlQuery event_exists;
    QSqlQuery upsert;
    QSqlQuery update;
    QSqlQuery weighing_exists;
    QSqlQuery mark_deleted;
};

LogDatabase::LogDatabase(QString name, LogConfig config) : name_(std::move(name)), config_(std::move(config)) {}

LogDatabase::~LogDatabase() {
    close();
}

bool LogDatabase::is_open() const {
    // Statements are created only after the tables were created or checked.
    return statements_ != nullptr;
}

void LogDatabase::close() {
    // The queries are destroyed first, and the inner block lets the local database handle go out
    // of scope. This matters because removeDatabase expects no query or handle still using the
    // connection.
    delete statements_;
    statements_ = nullptr;
    if (QSqlDatabase::contains(name_)) {
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
}

bool LogDatabase::fail(const QString& what, const QString& detail) {
    // This always returns false, so callers can write return fail(...). A driver message that
    // quotes the password is kept with "***" in its place.
    error_ = scrub_password(detail.trimmed().isEmpty() ? what : what + QStringLiteral(": ") + detail.trimmed(),
                            config_.connection);
    return false;
}

bool LogDatabase::prepare(QSqlQuery& q, const QString& sql) {
    if (q.prepare(sql))
        return true;
    return fail(QStringLiteral("Nie można przygotować zapisu do bazy danych"), q.lastError().text());
}

bool LogDatabase::exec(QSqlQuery& q, const QString& what) {
    if (q.exec())
        return true;
    return fail(what, q.lastError().text());
}

// MariaDB's ODBC driver keeps the terminating NUL that Qt binds with a text:
// the text goes as its UTF-8 bytes instead, which the server stores into the
// utf8mb4 column as they are.
void LogDatabase::bind_text(QSqlQuery& q, const QString& text) const {
    if (dialect_ == Dialect::mariadb)
        q.addBindValue(text.toUtf8());
    else
        q.addBindValue(text);
}

void LogDatabase::bind_values(QSqlQuery& q, const QVariantList& values) const {
    // Only QString values go through bind_text; numbers, times and nulls are bound unchanged.
    for (const QVariant& v : values) {
        if (v.typeId() == QMetaType::QString)
            bind_text(q, v.toString());
        else
            q.addBindValue(v);
    }
}

bool LogDatabase::open() {
    // Closing first means a reopen after a failure starts from a fresh connection under the same
    // name.
    close();
    error_.clear();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name_);
    if (!db.isValid())
        return fail(QStringLiteral("Brak sterownika ODBC biblioteki Qt (pakiet libqt6sql6-odbc)"), {});
    const OdbcTarget target = odbc_target(config_.connection);
    // odbc_target decides whether the whole string or only a DSN name goes here, with the user and
    // password set apart.
    db.setDatabaseName(target.database_name);
    db.setUserName(target.user);
    db.setPassword(target.password);
    // Without a time-out an unreachable server holds the thread for a minute or more.
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1")
                             .arg(config_.login_timeout_s));
    if (!db.open())
        return fail(QStringLiteral("Brak połączenia z bazą danych"), db.lastError().text());

    QSqlQuery q(db);
    // SQLite answers sqlite_version(), and other servers are asked version(). When neither query
    // answers, the driver's name is used as the version.
    const bool sqlite = q.exec(QStringLiteral("SELECT sqlite_version()")) && q.next();
    if (sqlite)
        server_version_ = QStringLiteral("SQLite ") + q.value(0).toString();
    else if (q.exec(QStringLiteral("SELECT version()")) && q.next())
        server_version_ = q.value(0).toString();
    else
        server_version_ = db.driverName();
    // Releases the result set before the same connection runs the table statements.
    q.finish();
    dialect_ = dialect_from_version(server_version_, sqlite);
    // A server classed as mariadb whose version string names neither product gets "MySQL " put in
    // front.
    if (dialect_ == Dialect::mariadb && !server_version_.contains(u"MariaDB", Qt::CaseInsensitive) &&
        !server_version_.contains(u"MySQL", Qt::CaseInsensitive))
        server_version_ = QStringLiteral("MySQL ") + server_version_;
    if (!create_tables())
        return false;

    statements_ = new Statements(db);
    Statements& s = *statements_;
    if (!prepare(s.insert_event, insert_event_statement(dialect_)) ||
        !prepare(s.upsert, upsert_weighing_statement(dialect_)) ||
        !prepare(s.mark_deleted, mark_deleted_statement(dialect_)))
        return false;
    // The fallback queries are prepared only for the one dialect whose writes use them.
    if (dialect_ == Dialect::other &&
        (!prepare(s.event_exists, event_exists_statement()) || !prepare(s.update, weighing_update_statement(dialect_)) ||
         !prepare(s.weighing_exists, weighing_exists_statement())))
        return false;
    return true;
}

bool LogDatabase::create_tables() {
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    QSqlQuery q(db);
    const QStringList creates = create_statements(dialect_);
    const std::pair<QString, const QList<Column>*> tables[] = {{QStringLiteral("service_log"), &service_log_columns()},
                                                               {QStringLiteral("weighings"), &weighing_columns()}};
    // Each table is paired with the column list its probe checks.
    for (int i = 0; i < 2; ++i) {
        const QString probe = probe_statement(tables[i].first, *tables[i].second);
        // A database without IF NOT EXISTS creates only what the probe misses.
        if (dialect_ == Dialect::other && q.exec(probe))
            continue;
        if (!q.exec(creates[i]))
            return fail(QStringLiteral("Nie można utworzyć tabeli %1 w bazie danych").arg(tables[i].first),
                        q.lastError().text());
        // A table made or altered by someone else must still have every column written here.
        if (!q.exec(probe))
            return fail(QStringLiteral("Tabela %1 w bazie danych nie ma kolumn, które zapisuje program")
                            .arg(tables[i].first),
                        q.lastError().text());
        q.finish();
    }
    return true;
}

bool LogDatabase::write(const QList<QueuedEvent>& events) {
    if (!statements_ && !open())
        return false;
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (!db.transaction())
        return fail(QStringLiteral("Nie można rozpocząć transakcji"), db.lastError().text());
    for (const QueuedEvent& e : events) {
        // Each event writes its log row and then its weighing row. Any failure rolls back the
        // whole batch, and write returns false.
        if (!write_event(e) || !write_weighing(e)) {
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        // A failed commit is reported and then rolled back, so no transaction stays open on the
        // connection.
        fail(QStringLiteral("Nie można zatwierdzić transakcji"), db.lastError().text());
        db.rollback();
        return false;
    }
    return true;
}

bool LogDatabase::write_event(const QueuedEvent& e) {
    Statements& s = *statements_;
    if (dialect_ == Dialect::other) {
        // Without a native insert-or-ignore, an event whose event_id is already present is
        // skipped, so a resent event changes nothing.
        s.event_exists.addBindValue(e.event_id);
        if (!exec(s.event_exists, QStringLiteral("Błąd odczytu tabeli service_log")))
            return false;
        const bool present = s.event_exists.next() && s.event_exists.value(0).toLongLong() > 0;
        s.event_exists.finish();
        if (present)
            return true;
    }
    QSqlQuery& q = s.insert_event;
    // The bind order must match the placeholders of insert_event_statement.
    bind_text(q, e.event_id);
    bind_text(q, e.station);
    q.addBindValue(e.seq);
    q.addBindValue(e.occurred_utc);
    q.addBindValue(e.local_time);
    bind_text(q, e.operator_name);
    bind_text(q, kind_name(e.kind));
    bind_text(q, e.document);
    bind_text(q, e.vehicle);
    q.addBindValue(e.mass ? QVariant(*e.mass) : null_double());
    bind_text(q, database_details(e));
    return exec(q, QStringLiteral("Błąd zapisu do tabeli service_log"));
}

bool LogDatabase::write_weighing(const QueuedEvent& e) {
    // card_weighing and every kind that is not a weighing are logged in service_log only.
    if (e.kind != Kind::weighing_stored && e.kind != Kind::weighing_edited && e.kind != Kind::weighing_deleted)
        return true;
    const auto w = weighing_details(e);
    if (!w)
        return true;
    if (e.kind == Kind::weighing_deleted)
        return w->mode != mode_edit_finished || mark_deleted(e, e.document);
    const auto rec = parse_w_record(w->record);
    // Only a finished weighing has a row; one on site is in service_log alone.
    if (!rec || rec->time_out.isNull())
        return true;
    // When an edit changed the document number, the row under the old number is marked deleted
    // before the new one is written.
    if (!w->previous_document.isEmpty() && w->previous_document != rec->weight_doc &&
        !mark_deleted(e, w->previous_document))
        return false;
    WeighingRow row{e.station, *rec, w->mode, int(w->parts.size()), e.event_id, e.seq, e.occurred_utc};
    return upsert_weighing(weighing_values(row));
}

bool LogDatabase::upsert_weighing(const QVariantList& values) {
    Statements& s = *statements_;
    const QString what = QStringLiteral("Błąd zapisu do tabeli weighings");
    if (dialect_ != Dialect::other) {
        bind_values(s.upsert, values);
        return exec(s.upsert, what);
    }
    // Without an upsert of its own: update a row holding an older state,
    // insert when there is no row at all.
    const QVariant station = values.value(0);
    const QVariant doc = values.value(1);
    bind_values(s.update, values.mid(2));
    // update binds the values from the third one on, then the station and document to find the
    // row, then the second-last value as a guard. For example, [st, doc, a, b, seq, t] binds a, b,
    // seq, t, st, doc, seq.
    bind_values(s.update, {station, doc, values.value(values.size() - 2)}); // last_seq, before changed_at
    if (!exec(s.update, what))
        return false;
    // A changed row means an older state was replaced.
    if (s.update.numRowsAffected() > 0)
        return true;
    bind_values(s.weighing_exists, {station, doc});
    if (!exec(s.weighing_exists, what))
        return false;
    const bool present = s.weighing_exists.next() && s.weighing_exists.value(0).toLongLong() > 0;
    s.weighing_exists.finish();
    // A row exists but was not updated, so it is left as it stands.
    if (present)
        return true;
    // With no row at all, the upsert statement inserts one with the same values.
    bind_values(s.upsert, values);
    return exec(s.upsert, what);
}

bool LogDatabase::mark_deleted(const QueuedEvent& e, const QString& document) {
    QSqlQuery& q = statements_->mark_deleted;
    // seq is bound twice, after the time and again at the end, so the order must match the
    // placeholders of mark_deleted_statement.
    q.addBindValue(e.occurred_utc);
    q.addBindValue(e.seq);
    bind_text(q, e.event_id);
    bind_text(q, e.station);
    bind_text(q, document);
    q.addBindValue(e.seq);
    return exec(q, QStringLiteral("Błąd zapisu do tabeli weighings"));
}

ConnectionTest test_connection(const LogConfig& config) {
    static QAtomicInteger<int> tests{0};
    // A counter gives each test its own connection name, so tests running at the same time never
    // share one. The local LogDatabase closes and removes it on return.
    LogDatabase db(QStringLiteral("servicelog_test_%1").arg(tests.fetchAndAddRelaxed(1)), config);
    ConnectionTest t;
    t.ok = db.open();
    // Only the part of the server version before its first comma is shown.
    t.text = t.ok ? QStringLiteral("Połączenie działa: %1. Tabele service_log i weighings są gotowe.")
                        .arg(db.server_version().section(u',', 0, 0))
                  : db.error();
    return t;
}

} // namespace tx::servicelog
