#pragma once
// A finished weighing as the benchmarks fill their files and queues with: a
// receipt with long Polish client, driver and material texts and prices.

#include "weighing/w_record.h"

#include <QDateTime>
#include <QString>

namespace tx::bench {

inline w_record sample_finished_weighing(const QString& doc, const QString& registry, const QDateTime& time_in,
                                         const QDateTime& time_out, int client) {
    w_record r;
    r.weight_doc = doc;
    r.registry = registry;
    r.time_in = time_in;
    r.time_out = time_out;
    r.kind = kind_receipt;
    r.weight_in = 24380;
    r.weight_out = 9100;
    r.weight_net = 15280;
    r.driver = QString::fromUtf8("Grzegorz Brzęczyszczykiewicz");
    r.client_name = QString::fromUtf8("Przedsiębiorstwo Żwirowe \"Łęg\" Sp. z o.o. %1").arg(client);
    r.client_address = QString::fromUtf8("ul. Wagowa 1, 00-001 Miasto");
    r.material_name = QString::fromUtf8("Piasek płukany");
    r.operator_name = QStringLiteral("ADMINISTRATOR");
    r.vat = QStringLiteral("23");
    r.price_net = 45.5;
    r.price_gross = 55.97;
    r.total_price_net = 695.24;
    r.total_vat = 159.91;
    r.total_price_gross = 855.15;
    r.weight_dirty = -1;
    return r;
}

} // namespace tx::bench
