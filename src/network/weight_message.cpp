/*
 * Builds and checks the signed line of a weight sample. signed_message serialises the sample as
 * compact JSON, signs exactly those bytes with HMAC-SHA256 under the key, then splices the hex
 * signature in as a last member just before the closing brace. verified_message undoes the splice
 * by position, rebuilds the signed bytes, compares signatures with same_secret and parses the JSON
 * only when they match. Both sides depend on the hmac member having a fixed length at the very end
 * of the line.
 */
#include "network/weight_message.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>

namespace tx::network {

namespace {

const QByteArray hmac_member = QByteArrayLiteral(",\"hmac\":\"");

QByteArray hmac_hex(QByteArrayView content, const QByteArray& key) {
    return QMessageAuthenticationCode::hash(content.toByteArray(), key, QCryptographicHash::Sha256).toHex();
}

} // namespace

QByteArray signed_message(const WeightSample& s, const QByteArray& key) {
    const QJsonObject o{
        {QStringLiteral("station"), s.station},
        {QStringLiteral("scale"), s.scale},
        {QStringLiteral("text"), s.text},
        {QStringLiteral("mass"), s.mass ? QJsonValue(*s.mass) : QJsonValue()},
        {QStringLiteral("unit"), s.unit},
        {QStringLiteral("steady"), s.steady},
        {QStringLiteral("time"), s.time.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("seq"), s.seq},
        {QStringLiteral("epoch"), s.epoch},
    };
    // The signature covers the compact bytes including their closing brace; the brace is removed
    // after signing and written back after the hmac member.
    QByteArray content = QJsonDocument(o).toJson(QJsonDocument::Compact);
    const QByteArray mac = hmac_hex(content, key);
    content.chop(1); // the closing brace
    return content + hmac_member + mac + "\"}";
}

std::optional<WeightSample> verified_message(QByteArrayView line, const QByteArray& key) {
    // `,"hmac":"` + 64 hex digits + `"}`
    constexpr qsizetype tail = 9 + 64 + 2;
    // Using <= demands at least one byte of content before the hmac member.
    if (line.size() <= tail || !line.endsWith("\"}"))
        return std::nullopt;
    const qsizetype at = line.size() - tail;
    if (line.sliced(at, hmac_member.size()) != hmac_member)
        return std::nullopt;
    // Restores the brace signed_message chopped off, giving back the exact bytes that were signed.
    QByteArray content = line.first(at).toByteArray() + '}';
    const QByteArrayView given = line.sliced(at + hmac_member.size(), 64);
    // Checked before parsing, so an unsigned line never reaches the JSON parser.
    if (!same_secret(hmac_hex(content, key), given))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    WeightSample s;
    s.station = o.value(u"station").toString();
    s.scale = o.value(u"scale").toInt(1);
    s.text = o.value(u"text").toString();
    if (o.value(u"mass").isDouble())
        s.mass = o.value(u"mass").toDouble();
    s.unit = o.value(u"unit").toString();
    s.steady = o.value(u"steady").toBool();
    s.time = QDateTime::fromString(o.value(u"time").toString(), Qt::ISODateWithMs);
    // seq and epoch default to -1 when absent or not integers, which the next check refuses.
    s.seq = o.value(u"seq").toInteger(-1);
    s.epoch = o.value(u"epoch").toInteger(-1);
    if (s.seq < 0 || s.epoch < 0)
        return std::nullopt;
    return s;
}

bool same_secret(QByteArrayView a, QByteArrayView b) {
    // Every byte of the longer is looked at whatever differs, so the time
    // taken tells nothing about where the first difference lies.
    const qsizetype n = std::max(a.size(), b.size());
    // Unequal lengths start diff at 1, so a shorter value padded with zero bytes can never match.
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (qsizetype i = 0; i < n; ++i) {
        const auto x = i < a.size() ? uchar(a[i]) : uchar(0);
        const auto y = i < b.size() ? uchar(b[i]) : uchar(0);
        diff |= unsigned(x ^ y);
    }
    return diff == 0;
}

} // namespace tx::network
