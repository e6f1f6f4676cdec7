#pragma once
// What the remote log shows the operator: everything sent, events waiting, or
// an error with its reason; and how long the sender waits after a failure.

#include <QDateTime>
#include <QString>

namespace tx::servicelog {

struct LogState {
    enum class Status {
        off,     // no remote log at this station
        sent,    // every event is in the database
        waiting, // events wait to be sent, no error so far
        error,   // the last try failed (database, network, disk)
    };
    Status status = Status::off;
    qint64 waiting = 0;    // events not yet in the database
    int in_memory = 0;     // of those, events the disk refused (kept in memory)
    QString reason;        // the error, free of the password
    int retry_in_ms = 0;   // the next try after an error
    QDateTime last_sent;   // local time of the last batch that reached the database

    bool operator==(const LogState&) const = default;
};

// The status panel's text ("Dziennik: wysłano", "Dziennik: czeka 12",
// "Dziennik: błąd, czeka 12") and its tooltip with the reason.
QString indicator_text(const LogState& s);
QString indicator_tooltip(const LogState& s);

// The wait after the `failures`-th failure in a row: 1 s, doubling up to
// 5 minutes, less up to a fifth at random (`random01` in [0, 1)) so that
// stations cut off together do not all come back at the same moment.
int retry_delay_ms(int failures, double random01);

} // namespace tx::servicelog
