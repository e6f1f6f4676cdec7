#pragma once
// The printed listings of the vehicle, client and material catalogues.

#include "catalog/client_store.h"
#include "catalog/vehicle_store.h"
#include "ui/table_listing.h"

namespace tx {

// The vehicle list: `captions` are the eleven column captions of the list in
// list order, `rows` the shown rows.
table_listing make_vehicle_listing(const listing_frame& frame, const QStringList& captions,
                                   const QList<vehicle_list_row>& rows);
// The client list: `captions` are the list's column captions in list order
// (code, short name, name, address, telephone, NIP, REGON).
table_listing make_client_listing(const listing_frame& frame, const QStringList& captions,
                                  const QList<client_record>& rows);
// The material list: each row holds the list's shown columns in list order:
// icon column (ignored), observed T/N, code, name, net price, VAT, gross price,
// minimum, stock (card code, if present, is not printed). The stock mark comes
// from the stock and minimum texts as the list's icon does.
table_listing make_material_listing(const listing_frame& frame, const QList<QStringList>& rows);
// The print buttons of the catalogue windows: confirmation, listing, printing.
// True when printed.
bool print_vehicle_table(AppContext& ctx, const QString& caption, const QStringList& captions,
                         const QList<vehicle_list_row>& rows);
bool print_client_table(AppContext& ctx, const QString& caption, const QStringList& captions,
                        const QList<client_record>& rows);
bool print_material_table(AppContext& ctx, const QString& caption, const QList<QStringList>& rows);

} // namespace tx
