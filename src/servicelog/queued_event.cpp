/*
 * Converts station events into queue records, writes each record as one tab-separated line ending
 * in a check sum, and reads such lines back, rejecting any that fail a check. queued_event builds
 * the record with its details as compact JSON, format_queue_line escapes the text fields and
 * appends the CRC-32 of the body, and parse_queue_line verifies the sum, the field count, the
 * version and every field before returning a record. weighing_details reads a weighing's JSON
 * details back into named fields.
 */
#include "servicelog/queued_event.h"

#include "core/data_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <zlib.h>

namespace tx::servicelog {

namespace {

using Kind = StationEvent::Kind;

// Read in both directions: kind_name falls back to "error" for a kind missing here, while
// kind_from_name rejects an unknown name, so a line naming it fails to parse.
constexpr std::pair<Kind, const char16_t*> kind_names[] = {
    {Kind::login, u"login"},
    {Kind::logout, u"logout"},
    {Kind::weighing_stored, u"weighing_stored"},
    {Kind::weighing_edited, u"weighing_edited"},
    {Kind::weighing_deleted, u"weighing_deleted"},
    {Kind::card_weighing, u"card_weighing"},
    {Kind::auto_capture, u"auto_capture"},
    {Kind::settings_saved, u"settings_saved"},
    {Kind::archive_made, u"archive_made"},
    {Kind::error, u"error"},
};

// The line's version: a later program that changes the fields reads both.
const QString format_version = QStringLiteral("1");
// Twelve fields plus the empty one that splitting the body after its trailing TAB yields.
constexpr int field_count = 13;
// Ten to the eighteenth, below the largest qint64, so counting on from any accepted value cannot
// overflow for a long time.
constexpr qint64 max_seq = 1'000'000'000'000'000;

// Backslash, TAB, CR and LF become two-character escapes, so a field never holds a separator or a
// line break; "a<TAB>b" is written as a\tb. The backslash is escaped too, so unescaped restores
// the text exactly.
QString escaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::optional<QString> unescaped(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\') {
            out += text[i];
            continue;
        }
        // A backslash at the very end, or followed by any other character, makes the whole field,
        // and so the line, invalid.
        if (++i == text.size())
            return std::nullopt;
        switch (text[i].unicode()) {
        case u'\\':
            out += u'\\';
            break;
        case u't':
            out += u'\t';
            break;
        case u'r':
            out += u'\r';
            break;
        case u'n':
            out += u'\n';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// The check sum of the line's bytes as stored.
QString check_sum(const QString& text) {
    // The CRC is over the bytes encode_1250 gives for the text, written as eight zero-padded hex
    // digits: a CRC of 0x1a2b becomes "00001a2b".
    const QByteArray bytes = encode_1250(text);
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.constData()),
                            uInt(bytes.size()));
    return QStringLiteral("%1").arg(qulonglong(crc), 8, 16, QLatin1Char('0'));
}

const QString utc_format = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ");
const QString local_format = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

// Weighing kinds always carry "mode" and add the other keys only when non-empty; an error always
// carries "text", even an empty one; other kinds carry text only when there is some.
QString event_details(const StationEvent& e) {
    QJsonObject o;
    switch (e.kind) {
    case Kind::weighing_stored:
    case Kind::weighing_edited:
    case Kind::weighing_deleted:
    case Kind::card_weighing: {
        o.insert(QStringLiteral("mode"), e.mode);
        if (!e.record.isEmpty())
            o.insert(QStringLiteral("record"), e.record);
        if (!e.parts.isEmpty())
            o.insert(QStringLiteral("parts"), QJsonArray::fromStringList(e.parts));
        if (!e.previous_document.isEmpty())
            o.insert(QStringLiteral("previous_document"), e.previous_document);
        break;
    }
    case Kind::error:
        if (!e.key.isEmpty())
            o.insert(QStringLiteral("key"), e.key);
        o.insert(QStringLiteral("text"), e.details);
        break;
    default:
        if (!e.details.isEmpty())
            o.insert(QStringLiteral("text"), e.details);
    }
    // An empty object gives an empty string, so such an event's details field stays empty rather
    // than holding "{}".
    if (o.isEmpty())
        return {};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

QString kind_name(StationEvent::Kind kind) {
    for (const auto& [k, name] : kind_names)
        if (k == kind)
            return QString::fromUtf16(name);
    return QStringLiteral("error");
}

std::optional<StationEvent::Kind> kind_from_name(QStringView name) {
    for (const auto& [k, n] : kind_names)
        if (name == QStringView(n))
            return k;
    return std::nullopt;
}

QueuedEvent queued_event(const StationEvent& event, const QString& station, qint64 seq, const QString& event_id) {
    QueuedEvent q;
    q.event_id = event_id;
    q.seq = seq;
    q.kind = event.kind;
    q.occurred_utc = event.at.toUTC();
    // The time is kept twice, as UTC and as the station's local time.
    q.local_time = event.at.toLocalTime();
    q.station = station;
    q.operator_name = event.operator_name;
    q.document = event.document;
    q.vehicle = event.vehicle;
    q.mass = event.mass;
    q.details = event_details(event);
    return q;
}

QString format_queue_line(const QueuedEvent& e) {
    // Only the free-text fields are escaped; the number, kind name and times cannot contain a TAB
    // or a line break.
    const QString body = QStringList{format_version,
                                     escaped(e.event_id),
                                     QString::number(e.seq),
                                     kind_name(e.kind),
                                     e.occurred_utc.toUTC().toString(utc_format),
                                     e.local_time.toString(local_format),
                                     escaped(e.station),
                                     escaped(e.operator_name),
                                     escaped(e.document),
                                     escaped(e.vehicle),
                                     e.mass ? QString::number(*e.mass, 'g', 17) : QString(),
                                     escaped(e.details)}
                             .join(u'\t') +
                         u'\t';
    return body + check_sum(body);
}

std::optional<QueuedEvent> parse_queue_line(const QString& line) {
    // The sum follows the last TAB; a line without any TAB is rejected.
    const qsizetype last_tab = line.lastIndexOf(u'\t');
    if (last_tab < 0)
        return std::nullopt;
    const QString body = line.left(last_tab + 1);
    if (QStringView(line).mid(last_tab + 1) != check_sum(body))
        return std::nullopt;
    const QList<QStringView> f = QStringView(body).split(u'\t');
    // The body ends with a TAB: one empty field after the last.
    if (f.size() != field_count || f[0] != format_version)
        return std::nullopt;
    QueuedEvent e;
    bool ok = false;
    // A running number from a damaged or edited file must leave room to count on.
    e.seq = f[2].toLongLong(&ok);
    if (!ok || e.seq < 1 || e.seq > max_seq)
        return std::nullopt;
    const auto kind = kind_from_name(f[3]);
    if (!kind)
        return std::nullopt;
    e.kind = *kind;
    e.occurred_utc = QDateTime::fromString(f[4].toString(), utc_format);
    // Marks the parsed time as UTC, whatever time spec fromString gave it.
    e.occurred_utc.setTimeSpec(Qt::UTC);
    e.local_time = QDateTime::fromString(f[5].toString(), local_format);
    if (!e.occurred_utc.isValid() || !e.local_time.isValid())
        return std::nullopt;
    // An empty mass field means no mass; any other text must parse as a number or the line is
    // rejected.
    if (!f[10].isEmpty()) {
        const double mass = f[10].toDouble(&ok);
        if (!ok)
            return std::nullopt;
        e.mass = mass;
    }
    // Each text field paired with its position in the line, unescaped in turn; the first bad
    // escape rejects the line.
    const std::pair<QString*, int> texts[] = {{&e.event_id, 1}, {&e.station, 6},  {&e.operator_name, 7},
                                              {&e.document, 8}, {&e.vehicle, 9},  {&e.details, 11}};
    for (const auto& [target, index] : texts) {
        auto text = unescaped(f[index]);
        if (!text)
            return std::nullopt;
        *target = std::move(*text);
    }
    // Every line must carry a non-empty event id.
    if (e.event_id.isEmpty())
        return std::nullopt;
    return e;
}

std::optional<WeighingDetails> weighing_details(const QueuedEvent& e) {
    if (e.details.isEmpty())
        return std::nullopt;
    // Details that are not valid JSON give an empty object and so no "record" key.
    const QJsonObject o = QJsonDocument::fromJson(e.details.toUtf8()).object();
    // Only details with a "record" key count as a weighing's, so an event queued with an empty
    // record yields nothing here.
    if (!o.contains(QStringLiteral("record")))
        return std::nullopt;
    WeighingDetails w;
    w.record = o.value(QStringLiteral("record")).toString();
    for (const QJsonValue& p : o.value(QStringLiteral("parts")).toArray())
        w.parts << p.toString();
    // A missing mode reads as 0.
    w.mode = o.value(QStringLiteral("mode")).toInt();
    w.previous_document = o.value(QStringLiteral("previous_document")).toString();
    return w;
}

} // namespace tx::servicelog
