#include "catalog/catalog_listings.h"

#include "core/app_context.h"
#include "core/text_util.h"

namespace tx {

namespace {

using Column = listing_column;

QString cell(const QString& text, const Column& c) {
    return listing_cell(text, c);
}

const listing_kind vehicles_kind{"Baza pojazdów ", false, 7, 5};
const listing_kind clients_kind{"Baza kontrahentów ", false, 7, 5};
const listing_kind materials_kind{"Baza materiałów ", false, 8, 5};

} // namespace

table_listing make_vehicle_listing(const listing_frame& frame, const QStringList& captions,
                                   const QList<vehicle_list_row>& rows) {
    const Column reg{9}, driver{22}, code{13}, shortname{16}, name{36}, tare{8, true}, time{20};
    // Captions in list order: registration, driver, client code, short name,
    // client, address, NIP, REGON, tare, tare time, card.
    const QString header = QStringLiteral(" Lp.  ") + cell(listing_field(captions, 0), reg) +
                           cell(listing_field(captions, 1), driver) + cell(listing_field(captions, 2), code) +
                           cell(listing_field(captions, 3), shortname) + cell(listing_field(captions, 4), name) +
                           cell(listing_field(captions, 8), tare) + u' ' + cell(listing_field(captions, 9), time);
    QStringList lines;
    lines.reserve(rows.size());
    int n = 0;
    for (const auto& r : rows) {
        const auto& v = r.vehicle;
        lines.append(listing_number_column(++n) + cell(v.registry, reg) + cell(v.driver, driver) +
                     cell(v.client_code, code) + cell(v.client_shortname, shortname) +
                     cell(v.client_name, name) + cell(r.tare, tare) + u' ' + cell(r.tare_time, time));
    }
    return frame_listing(vehicles_kind, frame, header, lines);
}

table_listing make_client_listing(const listing_frame& frame, const QStringList& captions,
                                  const QList<client_record>& rows) {
    const Column code{7}, shortname{10}, name{38}, address{38}, tel{14}, nip{13};
    const QString header = QString(6, u' ') + cell(listing_field(captions, 0), code) + cell(listing_field(captions, 1), shortname) +
                           cell(listing_field(captions, 2), name) + cell(listing_field(captions, 3), address) +
                           cell(listing_field(captions, 4), tel) + cell(listing_field(captions, 5), nip);
    QStringList lines;
    int n = 0;
    for (const auto& c : rows)
        lines.append(listing_number_column(++n) + cell(c.code, code) + cell(c.short_name, shortname) +
                     cell(c.name, name) + cell(c.address, address) + cell(c.tel, tel) + cell(c.nip, nip));
    return frame_listing(clients_kind, frame, header, lines);
}

table_listing make_material_listing(const listing_frame& frame, const QList<QStringList>& rows) {
    const Column code{10}, name{38, false, false}, net{12, true, false}, vat{5, true, false},
        gross{12, true, false}, norm{10, true, false}, stock{10, true, false};
    const QString header = QStringLiteral(" Lp.  Info Obs. ") + cell(QStringLiteral("Kod"), code) +
                           cell(QStringLiteral("Nazwa materiału"), name) +
                           cell(QStringLiteral("Cena netto"), net) + cell(QStringLiteral("VAT"), vat) +
                           cell(QStringLiteral("Cena brutto"), gross) + cell(QStringLiteral("Norma"), norm) +
                           cell(QStringLiteral("Magazyn"), stock);
    QStringList lines;
    int n = 0;
    for (const QStringList& r : rows) {
        // The list's icon: below zero, else at or below the minimum.
        QString mark = QStringLiteral("        ");
        auto stock_value = to_number(listing_field(r, 8));
        auto norm_value = to_number(listing_field(r, 7));
        if (stock_value && *stock_value < 0)
            mark = QStringLiteral("   <0   ");
        else if (stock_value && norm_value && *stock_value <= *norm_value)
            mark = QStringLiteral("   <n   ");
        lines.append(pad_left(QString::number(++n), 4) + mark + cell(listing_field(r, 1), {1}) + QStringLiteral("   ") +
                     cell(listing_field(r, 2), code) + cell(listing_field(r, 3), name) + cell(listing_field(r, 4), net) + cell(listing_field(r, 5), vat) +
                     cell(listing_field(r, 6), gross) + cell(listing_field(r, 7), norm) + cell(listing_field(r, 8), stock));
    }
    return frame_listing(materials_kind, frame, header, lines);
}

bool print_vehicle_table(AppContext& ctx, const QString& caption, const QStringList& captions,
                         const QList<vehicle_list_row>& rows) {
    return confirm_and_print_listing(ctx, ctx.msg(u"M_FCAR_CONFIRM_PRINTING_REPORT"), [&] {
        return make_vehicle_listing(listing_frame_of(ctx, caption), captions, rows);
    });
}

bool print_client_table(AppContext& ctx, const QString& caption, const QStringList& captions,
                        const QList<client_record>& rows) {
    return confirm_and_print_listing(ctx, ctx.msg(u"M_FCLIENT_CONFIRM_PRINTING_REPORT"), [&] {
        return make_client_listing(listing_frame_of(ctx, caption), captions, rows);
    });
}

bool print_material_table(AppContext& ctx, const QString& caption, const QList<QStringList>& rows) {
    return confirm_and_print_listing(ctx, ctx.msg(u"M_FMATERIAL_CONFIRM_PRINTING_REPORT"),
                             [&] { return make_material_listing(listing_frame_of(ctx, caption), rows); });
}

} // namespace tx
