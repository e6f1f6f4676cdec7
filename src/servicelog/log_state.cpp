/*
 * Turns a LogState into the status panel's text and tooltip, and computes the sender's wait
 * between failed tries.
 */
#include "servicelog/log_state.h"

#include <algorithm>

namespace tx::servicelog {

QString indicator_text(const LogState& s) {
    switch (s.status) {
    case LogState::Status::off:
        return {};
    case LogState::Status::sent:
        return QStringLiteral("Dziennik: wysłano");
    case LogState::Status::waiting:
        return QStringLiteral("Dziennik: czeka %1").arg(s.waiting);
    case LogState::Status::error:
        return s.waiting > 0 ? QStringLiteral("Dziennik: błąd, czeka %1").arg(s.waiting)
                             : QStringLiteral("Dziennik: błąd");
    }
    // Reached only for a status value outside the enum.
    return {};
}

QString indicator_tooltip(const LogState& s) {
    QStringList lines;
    switch (s.status) {
    case LogState::Status::off:
        return {};
    case LogState::Status::sent:
        lines << QStringLiteral("Wszystkie zdarzenia są w bazie danych.");
        break;
    case LogState::Status::waiting:
        lines << QStringLiteral("Zdarzenia czekające na wysłanie: %1.").arg(s.waiting);
        break;
    case LogState::Status::error:
        lines << QStringLiteral("Błąd: ") + s.reason;
        if (s.waiting > 0)
            lines << QStringLiteral("Zdarzenia czekające na wysłanie: %1 (nic nie zostanie utracone).").arg(s.waiting);
        if (s.retry_in_ms > 0)
            lines << QStringLiteral("Następna próba za %1 s.").arg((s.retry_in_ms + 999) / 1000);
        break;
    }
    // Added to the tooltip whatever the status, except off.
    if (s.in_memory > 0)
        lines << QStringLiteral("Zdarzenia w pamięci (dysk odmówił zapisu): %1.").arg(s.in_memory);
    if (s.last_sent.isValid())
        lines << QStringLiteral("Ostatnie wysłanie: %1.").arg(s.last_sent.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    return lines.join(u'\n');
}

int retry_delay_ms(int failures, double random01) {
    constexpr int first_ms = 1000;
    constexpr int longest_ms = 5 * 60 * 1000;
    // One failure gives 1000 ms, four give 1000 << 3 = 8000 ms, ten give 512000 ms, capped to
    // 300000; zero or negative counts act as the first failure.
    const int doublings = std::clamp(failures - 1, 0, 30);
    // The shift is held at 20 and done in 64 bits, so a long run of failures cannot overflow
    // before the cap applies.
    const qint64 base = std::min<qint64>(qint64(first_ms) << std::min(doublings, 20), longest_ms);
    const double jitter = std::clamp(random01, 0.0, 1.0) * 0.2;
    // A random01 of 0.5 takes off a tenth, so 8000 ms becomes 7200 ms; values outside [0, 1] are
    // clamped first.
    return int(double(base) * (1.0 - jitter));
}

} // namespace tx::servicelog
