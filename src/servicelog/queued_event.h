#pragma once
// One event of the remote log as it waits in the station's queue file: one
// line of TAB-separated fields (code page 1250, as every data file), with a
// check sum at its end, so that a line torn or garbled by a power cut is
// recognised and never sent.

#include "core/station_events.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace tx::servicelog {

// The kinds as the database stores them.
QString kind_name(StationEvent::Kind kind);
std::optional<StationEvent::Kind> kind_from_name(QStringView name);

struct QueuedEvent {
    QString event_id; // unique over every station (a UUID)
    qint64 seq = 0;   // the station's running number: its order
    StationEvent::Kind kind = StationEvent::Kind::error;
    QDateTime occurred_utc;
    QDateTime local_time; // the station's wall clock at that moment
    QString station;
    QString operator_name;
    QString document;
    QString vehicle;
    std::optional<double> mass;
    // JSON: everything else the event carries (the weighing's fields, its
    // parts, the mode, a message key and text, a file name).
    QString details;
};

// The event as published by the station, numbered and named.
QueuedEvent queued_event(const StationEvent& event, const QString& station, qint64 seq, const QString& event_id);

// The queue line (without line end) and back. A line whose check sum or
// fields do not add up gives nullopt.
QString format_queue_line(const QueuedEvent& e);
std::optional<QueuedEvent> parse_queue_line(const QString& line);

// The weighing a weighing event carries, as its fields: the details' "w_record".
struct WeighingDetails {
    QString record;               // the line as written to the weighing files
    QStringList parts;            // the part lines of a multi-part weighing
    int mode = 0;
    QString previous_document;    // an edit that changed the document number: the number before
};
std::optional<WeighingDetails> weighing_details(const QueuedEvent& e);

} // namespace tx::servicelog
