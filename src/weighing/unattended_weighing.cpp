/*
 * This file handles weighings made at the scale by card and keypad, with no operator.
 * material_by_keypad finds a material by its keypad code. initial_document and final_document fill
 * the form fields from the vehicle file or from the on-site record. UnattendedWeighing stores them
 * through its WeighingStore: each weigh call resets the shared weighing context and stamps a time
 * cut to whole seconds. store collects the store's error texts instead of showing them, and
 * publishes a station event when a weighing was written.
 */
#include "weighing/unattended_weighing.h"

#include "catalog/client_store.h"
#include "catalog/material_store.h"
#include "catalog/vehicle_store.h"
#include "core/app_context.h"
#include "core/data_file.h"
#include "core/text_util.h"
#include "weighing/doc_number.h"
#include "weighing/weighing_files.h"
#include "weighing/weighing_form_rules.h"
#include "weighing/weighing_math.h"

namespace tx {

std::optional<KeypadMaterial> material_by_keypad(const QString& material_path, const QString& key) {
    // An empty line means no material has this keypad code; otherwise four fields are read from
    // the line by fixed indices.
    const QString line = material_line_by_card_code(material_path, key);
    if (line.isEmpty())
        return std::nullopt;
    return KeypadMaterial{get_field(line, material_field_code), get_field(line, material_field_name),
                          get_field(line, material_field_price_net), get_field(line, material_field_vat)};
}

namespace {
void set_prices(DocumentFields& f, const QString& price_net, std::optional<double> net) {
    std::optional<double> price;
    // Only a non-blank price text is parsed; a blank one leaves the price unset, so price_net
    // stays empty.
    if (!remove_spaces(price_net).isEmpty())
        price = typed_value(price_net);
    f.price_net = price ? money_text(*price) : QString();
    // f.vat must be set before this call, since the VAT rate is taken from it.
    const PriceTexts t = price_texts(price, vat_rate_of(f.vat), net);
    f.price_gross = t.price_gross;
    f.total_price_net = t.total_net;
    f.total_vat = t.total_vat;
    f.total_price_gross = t.total_gross;
}
} // namespace

DocumentFields initial_document(const AppContext& ctx, const QString& registry,
                                const KeypadMaterial& material, double mass, const QDateTime& now) {
    const int decimals = ctx.settings.Ilosc_miejsc_dziesietnych;
    DocumentFields f;
    // The number comes from the counter in ctx, which weigh_in reloads just before building the
    // document.
    f.weight_doc = format_doc_number(ctx, now);
    f.time_in = format_datetime(now);
    f.time_out = ctx.msg(u"M_FWEIGHT_NONE");
    f.weight_in = mass_text(mass, decimals);
    // There is no final mass or net yet, and the deduction starts at zero.
    f.weight_out = f.weight_net = QStringLiteral("-");
    f.weight_dirty = mass_text(0, decimals);
    f.direction = direction_text(ctx, Direction::none);
    f.operator_name = ctx.operator_name;
    f.registry = registry;
    QStringList drivers;
    client_record client;
    // The client fields are filled only when the vehicle file has this registry; otherwise they
    // stay empty.
    if (vehicle_details_by_registry(ctx.data.pojazdy, registry, QString(), drivers, client)) {
        f.client_code = client.code;
        f.client_shortname = client.short_name;
        f.client_name = client.name;
        f.client_address = client.address;
        f.client_nip = client.nip;
        f.client_regon = client.regon;
    }
    // This takes the last driver listed for the vehicle; value(-1) gives an empty string when the
    // list is empty.
    f.driver = drivers.value(drivers.size() - 1);
    f.material_code = material.code;
    f.material_name = material.name;
    // A material without its own VAT rate takes the default rate from the VAT file.
    f.vat = material.vat.isEmpty() ? default_vat_rate(ctx.data.vat) : material.vat;
    set_prices(f, material.price_net, std::nullopt);
    f.kind = kind_single;
    return f;
}

DocumentFields final_document(const AppContext& ctx, const w_record& site, double mass,
                              const QDateTime& now) {
    const int decimals = ctx.settings.Ilosc_miejsc_dziesietnych;
    DocumentFields f;
    // Every field with both a document member and a record member is copied from the on-site
    // record; the times, masses, direction and VAT are then set below.
    for (const FormField& field : form_fields())
        if (field.document && field.record)
            f.*field.document = site.*field.record;
    f.time_in = format_record_time(site.time_in);
    f.time_out = format_datetime(now);
    f.weight_in = mass_text(site.weight_in, decimals);
    f.weight_out = mass_text(mass, decimals);
    f.direction = direction_text(ctx, direction_of(mass, site.weight_in));
    f.vat = site.vat;
    // The net as the dialog works it out; no deduction percentage is typed.
    const bool percent = ctx.settings.Typ_korekty_masy == 1;
    const double deduction = site.weight_dirty == -1 ? 0 : site.weight_dirty;
    const NetMass net = net_mass(site.weight_in, mass, percent ? 1 : 0, deduction, 0);
    f.weight_net = net_mass_text(net.net, decimals);
    f.weight_dirty = mass_text(percent ? net.deduction : deduction, decimals);
    // The net mass is read back from its formatted text, so the totals use the rounded net printed
    // on the document.
    set_prices(f, site.price_net == -1 ? QString() : money_text(site.price_net),
               to_number(to_local_decimal(f.weight_net)));
    if (site.price_net == -1) {
        // Nobody typed a price at the desk: without a unit price there is no
        // value to state, and a stored 0.00 would read as goods given away.
        f.total_price_net.clear();
        f.total_vat.clear();
        f.total_price_gross.clear();
    }
    return f;
}

namespace {
// Nobody reads a box at the scale: the store's messages are collected.
StoreHooks collecting(StoreHooks hooks, QStringList* messages) {
    // Only report_error is replaced; every other hook passed in is kept.
    hooks.report_error = [messages](const QString& text) { *messages << text; };
    return hooks;
}
} // namespace

UnattendedWeighing::UnattendedWeighing(AppContext& ctx, StoreHooks hooks)
    : ctx_(ctx), store_(ctx, wctx_, collecting(std::move(hooks), &messages_)) {}

QDateTime UnattendedWeighing::now() const {
    const QDateTime t = ctx_.clock->now();
    // The milliseconds are dropped, so the stored time matches its text, which is to the second.
    return t.addMSecs(-t.time().msec());
}

UnattendedWeighing::Result UnattendedWeighing::weigh_in(const QString& registry,
                                                        const KeypadMaterial& material, double mass) {
    // The counter is reloaded from nast_dok.txt, because another station sharing the folder may
    // have used numbers since.
    load_next_doc_number(ctx_);
    const QDateTime t = now();
    wctx_ = WeighingContext{};
    wctx_.weighing_mode = mode_initial;
    wctx_.weighing_time = format_datetime(t);
    // Weighed in at another station since the card was read: the driver
    // shows the card again for the final weighing.
    return store(initial_document(ctx_, registry, material, mass, t), [this, registry] {
        // The store runs this check. A registry already on the site list yields the refusal text,
        // and an empty string lets storing go on.
        return site_line_of_registry(ctx_.data, remove_spaces(registry)).isEmpty() ? QString()
                                                                                  : already_on_site_text();
    });
}

UnattendedWeighing::Result UnattendedWeighing::weigh_out(const SiteRow& row, double mass) {
    // The on-site line is found by the document number in field 1 and the first weighing time in
    // field 7.
    const QString line = find_line_by_two_fields(ctx_.data.plac, row.weight_doc, 1, 7, row.time_in);
    const std::optional<w_record> site = parse_w_record(line);
    if (!site)
        return {false, true, {line.isEmpty() ? document_gone_text() : document_damaged_text()}};
    const QDateTime t = now();
    wctx_ = WeighingContext{};
    wctx_.weighing_mode = mode_final;
    wctx_.weighing_time = format_datetime(t);
    wctx_.site_row = row;
    return store(final_document(ctx_, *site, mass, t));
}

QString already_on_site_text() {
    return QStringLiteral("Błąd! Pojazd jest już na placu (zważony na innym stanowisku). Zbliż kartę ponownie");
}

UnattendedWeighing::Result UnattendedWeighing::store(const DocumentFields& f, std::function<QString()> required) {
    // Messages from an earlier weighing are cleared, so the result holds only this one's.
    messages_.clear();
    store_.begin();
    store_.require(std::move(required));
    const WeighingStore::Result r = store_.store(f, MaterialTable{});
    // The event is published only when a weighing was written and an event sink exists.
    if (store_.weighing_written() && ctx_.events) {
        // Besides the stored weighing itself: nobody was at the desk.
        StationEvent e;
        e.kind = StationEvent::Kind::card_weighing;
        // The event time is in UTC, unlike the local times in the document.
        e.at = ctx_.clock->now().toUTC();
        e.operator_name = ctx_.operator_name;
        e.document = store_.record().weight_doc;
        e.vehicle = store_.record().registry;
        e.mode = wctx_.weighing_mode;
        ctx_.events->publish(e);
    }
    // Whether the weighing was written comes from the store; gone comes from the store's outcome.
    return {store_.weighing_written(), r.outcome == WeighingStore::Outcome::gone, messages_};
}

} // namespace tx
