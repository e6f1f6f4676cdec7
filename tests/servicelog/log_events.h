/*
 * Builds the weighing record and the queued events that the database tests write. LogEvents
 * numbers events from 1 in call order and stamps each at 09:30:00 UTC plus one second per event
 * already made. Each event gets a fresh UUID, so a resend means passing the same QueuedEvent
 * again.
 */
#pragma once
// Events of a weighing's life as the station queues them, for the tests of
// the database side.

#include "servicelog/queued_event.h"
#include "weighing/w_record.h"
#include "weighing/weighing_context.h"

#include <QUuid>

namespace tx::test {

inline w_record finished_weighing(const QString& doc) {
    w_record r;
    r.weight_doc = doc;
    r.time_in = QDateTime(QDate(2024, 3, 5), QTime(7, 4, 9), Qt::UTC);
    r.time_out = QDateTime(QDate(2024, 3, 5), QTime(9, 30, 0), Qt::UTC);
    r.kind = kind_receipt;
    r.weight_in = 24380;
    r.weight_out = 9100;
    r.weight_net = 15280;
    r.registry = "KR12345";
    r.driver = QString::fromUtf8("Grzegorz Brzęczyszczykiewicz");
    r.client_name = QString::fromUtf8("Przedsiębiorstwo Żwirowe \"Łęg\" Sp. z o.o.");
    r.material_name = QString::fromUtf8("Piasek płukany");
    r.operator_name = "ADMINISTRATOR";
    // -1 marks prices, totals and the dirty weight as absent; the database tests expect the prices
    // as NULL.
    r.price_net = -1;
    r.vat = "23";
    r.price_gross = -1;
    r.total_price_net = -1;
    r.total_vat = -1;
    r.total_price_gross = -1;
    r.weight_dirty = -1;
    return r;
}

class LogEvents {
public:
    explicit LogEvents(QString station = QString::fromUtf8("Waga Północ")) : station_(std::move(station)) {}

    servicelog::QueuedEvent weighing(StationEvent::Kind kind, const w_record& r, int mode,
                                     const QString& previous_document = {}) {
        StationEvent e = base(kind);
        e.document = r.weight_doc;
        e.vehicle = r.registry;
        e.mass = r.weight_net;
        e.mode = mode;
        // The whole record travels formatted inside the event.
        e.record = format_w_record(r, 0);
        e.previous_document = previous_document;
        return queued(e);
    }
    servicelog::QueuedEvent plain(StationEvent::Kind kind, const QString& details = {}) {
        StationEvent e = base(kind);
        e.details = details;
        return queued(e);
    }
    qint64 seq() const { return seq_; }

private:
    StationEvent base(StationEvent::Kind kind) const {
        StationEvent e;
        e.kind = kind;
        // seq_ is read before queued() increments it, so the first event is at 09:30:00 with seq 1
        // and the fourth at 09:30:03 with seq 4.
        e.at = QDateTime(QDate(2024, 3, 5), QTime(9, 30, 0), Qt::UTC).addSecs(seq_);
        e.operator_name = QString::fromUtf8("Łukasz Żółć");
        return e;
    }
    servicelog::QueuedEvent queued(const StationEvent& e) {
        // A UUID without braces is 36 characters long, which the MariaDB test checks.
        return servicelog::queued_event(e, station_, ++seq_, QUuid::createUuid().toString(QUuid::WithoutBraces));
    }

    QString station_;
    qint64 seq_ = 0;
};

} // namespace tx::test
