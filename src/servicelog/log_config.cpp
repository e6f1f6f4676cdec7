/*
 * Reads the remote log's settings from the station file and handles ODBC connection strings as
 * lists of key and value attributes. attributes() splits a string into keys and raw values with
 * their braces kept. The public helpers filter or rebuild that list through joined(), so each
 * untouched attribute goes back exactly as written. read_log_config() checks the enabled flag, the
 * connection and the time-out, and enables the config only when no value was refused. The password
 * helpers let a connection be shown, edited and quoted in messages without its password.
 */
#include "servicelog/log_config.h"

#include "core/station_file.h"

#include <QList>

namespace tx::servicelog {

namespace {

const QString section = QStringLiteral("dziennik");

// One attribute of a connection string: its key and its value as written
// (braces kept, so that putting it back changes nothing).
struct Attribute {
    QString key;
    QString raw_value;
};

// Splits "KEY=value;KEY={va;lue}" at the semicolons outside braces; "}}"
// inside braces is a brace of the value.
QList<Attribute> attributes(const QString& connection) {
    QList<Attribute> out;
    qsizetype i = 0;
    const qsizetype n = connection.size();
    while (i < n) {
        const qsizetype eq = connection.indexOf(u'=', i);
        const qsizetype semi = connection.indexOf(u';', i);
        // A semicolon before the next "=", or no "=" at all, ends a part that has no value. For
        // example, "MYDSN;UID=a" gives the key "MYDSN" with a null raw value.
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // A part without "=": kept as a key without value.
            const qsizetype end = semi < 0 ? n : semi;
            out.append({connection.mid(i, end - i), QString()});
            // This may step one past the end, which ends the loop.
            i = end + 1;
            continue;
        }
        Attribute a{connection.mid(i, eq - i), {}};
        qsizetype j = eq + 1;
        // Spaces after "=" are skipped only to find an opening brace; the raw value still keeps
        // them, because it is cut from eq + 1.
        while (j < n && connection[j] == u' ')
            ++j;
        if (j < n && connection[j] == u'{') {
            ++j;
            while (j < n) {
                if (connection[j] == u'}') {
                    // A doubled brace is an escaped brace and does not close the value. In
                    // "PWD={a}}b};X=1" the value runs to the brace just before ";".
                    if (j + 1 < n && connection[j + 1] == u'}') {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            // Anything between the closing brace and the next semicolon stays part of the raw
            // value.
            while (j < n && connection[j] != u';')
                ++j;
        } else {
            while (j < n && connection[j] != u';')
                ++j;
        }
        a.raw_value = connection.mid(eq + 1, j - eq - 1);
        out.append(a);
        // Skips the semicolon; this lands past the end when the string ended without one.
        i = j + 1;
    }
    return out;
}

bool is_password_key(const QString& key) {
    // Keys are compared trimmed and without regard to case, so " pwd" counts as well.
    const QString k = key.trimmed();
    return k.compare(u"PWD", Qt::CaseInsensitive) == 0 || k.compare(u"PASSWORD", Qt::CaseInsensitive) == 0;
}

QString value_of(const QString& raw) {
    const QString v = raw.trimmed();
    // Braces are stripped and "}}" unescaped only when the trimmed value both starts and ends with
    // a brace. For example, "{a;b}}c}" gives "a;b}c", while an unbraced value comes back trimmed.
    if (v.startsWith(u'{') && v.endsWith(u'}'))
        return v.mid(1, v.size() - 2).replace(QStringLiteral("}}"), QStringLiteral("}"));
    return v;
}

QString joined(const QList<Attribute>& list) {
    QStringList parts;
    for (const Attribute& a : list)
        parts << (a.raw_value.isNull() ? a.key : a.key + u'=' + a.raw_value);
    return parts.join(u';');
}

// A value that needs braces gets them (a password may hold ";" or "}").
QString braced(const QString& value) {
    // A value stays bare only when it has no ";", "{" or "}" and no surrounding spaces. Otherwise
    // "a}b" becomes "{a}}b}", which value_of turns back into "a}b".
    if (!value.contains(u';') && !value.contains(u'{') && !value.contains(u'}') && value.trimmed() == value)
        return value;
    return u'{' + QString(value).replace(QStringLiteral("}"), QStringLiteral("}}")) + u'}';
}

} // namespace

LogConfigReading read_log_config(const StationFile& file) {
    LogConfigReading r;
    // The station name is set first, so even a disabled or refused reading carries it.
    r.config.station = file.station_name();
    if (const QString unreadable = file.unreadable_text(); !unreadable.isEmpty()) {
        // An unreadable file is reported on its own; nothing else is checked.
        r.errors << unreadable;
        return r;
    }
    const auto enabled = file.find(section, QStringLiteral("wlaczony"));
    // A missing key or the value 0 disables the log without an error.
    if (!enabled || enabled->value == u"0")
        return r;
    if (enabled->value != u"1") {
        r.errors << file.bad_value_text(section, QStringLiteral("wlaczony"),
                                        QStringLiteral("Dozwolone wartości: 0 lub 1."));
        return r;
    }
    const QString connection = file.value(section, QStringLiteral("odbc")).trimmed();
    // An empty connection is recorded, but checking goes on, so a single reading can also report a
    // bad time-out.
    if (connection.isEmpty())
        r.errors << file.bad_value_text(section, QStringLiteral("odbc"),
                                        QStringLiteral("Podaj parametry połączenia ODBC albo nazwę źródła "
                                                       "danych (DSN)."));
    int timeout = LogConfig::default_login_timeout_s;
    if (const auto t = file.find(section, QStringLiteral("limit_czasu"))) {
        bool ok = false;
        // A value that is not a number, such as "5s", fails toInt and is refused like one outside
        // 1 to 60.
        timeout = t->value.toInt(&ok);
        if (!ok || timeout < 1 || timeout > 60)
            r.errors << file.bad_value_text(section, QStringLiteral("limit_czasu"),
                                            QStringLiteral("Dozwolone wartości: od 1 do 60 sekund."));
    }
    // Any refused value leaves the config disabled, with its defaults.
    if (!r.errors.isEmpty())
        return r;
    // The message names the value; a password is never part of it.
    r.config.enabled = true;
    r.config.connection = connection;
    r.config.login_timeout_s = timeout;
    return r;
}

OdbcTarget odbc_target(const QString& connection) {
    const QList<Attribute> list = attributes(connection);
    auto key_is = [](const Attribute& a, const char16_t* name) {
        return a.key.trimmed().compare(QStringView(name), Qt::CaseInsensitive) == 0;
    };
    // A DRIVER or SERVER key anywhere sends the whole string as the database name, with an empty
    // user and password.
    for (const Attribute& a : list)
        if (key_is(a, u"DRIVER") || key_is(a, u"SERVER"))
            return {connection, {}, {}};
    OdbcTarget t;
    for (const Attribute& a : list) {
        // A bare part names the source only while no name is set, and a DSN= always overrides it.
        // For example, "MYDSN;UID=u;PWD={p;q}" gives the name "MYDSN", the user "u" and the
        // password "p;q". For UID and PWD, the last one written wins.
        if (key_is(a, u"DSN") || (a.raw_value.isNull() && t.database_name.isEmpty()))
            t.database_name = a.raw_value.isNull() ? a.key.trimmed() : value_of(a.raw_value);
        else if (key_is(a, u"UID") || key_is(a, u"USER"))
            t.user = value_of(a.raw_value);
        else if (is_password_key(a.key))
            t.password = value_of(a.raw_value);
    }
    return t;
}

QString connection_password(const QString& connection) {
    // The first PWD or PASSWORD attribute wins, and its value is returned unbraced.
    for (const Attribute& a : attributes(connection))
        if (is_password_key(a.key))
            return value_of(a.raw_value);
    return {};
}

QString without_password(const QString& connection) {
    QList<Attribute> list = attributes(connection);
    // Every password attribute is dropped; all other parts keep their raw text.
    list.removeIf([](const Attribute& a) { return is_password_key(a.key); });
    return joined(list);
}

QString with_password(const QString& connection, const QString& password) {
    QList<Attribute> list = attributes(connection);
    // Parts whose trimmed key is empty, as from ";;", are dropped along with the old password.
    list.removeIf([](const Attribute& a) { return is_password_key(a.key) || a.key.trimmed().isEmpty(); });
    // When no other attribute is left, no PWD is added, so an empty connection stays empty.
    if (!password.isEmpty() && !list.isEmpty())
        list.append({QStringLiteral("PWD"), braced(password)});
    return joined(list);
}

QString scrub_password(const QString& text, const QString& connection) {
    QString out = text;
    const QString password = connection_password(connection);
    // Both the unbraced password and each raw written form are masked. With PWD={a;b}, a text
    // holding "{a;b}" ends up showing "{***}".
    if (!password.isEmpty())
        out.replace(password, QStringLiteral("***"));
    // A driver that quotes the whole string quotes it with the braces too.
    for (const Attribute& a : attributes(connection))
        if (is_password_key(a.key) && !a.raw_value.trimmed().isEmpty())
            out.replace(a.raw_value.trimmed(), QStringLiteral("***"));
    return out;
}

} // namespace tx::servicelog
