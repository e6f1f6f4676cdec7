#pragma once
// One message of the weight service: what the station's weight display shows
// now, numbered and signed.
//
// On the wire it is one line of JSON whose last member is "hmac": the
// HMAC-SHA256, in hex, of the bytes before it (the object up to and without
// `,"hmac":"..."`), under the shared key. A receiver checks those exact bytes,
// so no re-encoding of the JSON can change what was signed.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace tx::network {

struct WeightSample {
    QString station;
    int scale = 1;
    QString text;                // exactly as the weight display shows it
    std::optional<double> mass;  // the shown mass as a number; none for "" or no signal
    QString unit;
    bool steady = false;
    QDateTime time;              // UTC
    qint64 seq = 0;              // grows with every message of one start of the program
    qint64 epoch = 0;            // the start of the program, ms since 1970 UTC

    bool same_reading(const WeightSample& o) const {
        return text == o.text && unit == o.unit && steady == o.steady && scale == o.scale;
    }
};

// The signed JSON line of a sample.
QByteArray signed_message(const WeightSample& s, const QByteArray& key);

// The sample of a signed line; nothing when the line is malformed or its
// signature does not match the key.
std::optional<WeightSample> verified_message(QByteArrayView line, const QByteArray& key);

// Constant-time comparison of two secrets (a given key against the shared one).
bool same_secret(QByteArrayView a, QByteArrayView b);

} // namespace tx::network
