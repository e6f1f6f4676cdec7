#pragma once
// The fields of a weighing as the program hands them to others (the weight
// service's JSON of finished weighings, the company database's copy of each
// weighing): one order, one set of names. The visitor is called with
//   text(name, QString)       a text field;
//   time(name, QDateTime)     the final weighing's time, null while on site;
//   integer(name, int)        the kind;
//   number(name, double)      a mass;
//   optional(name, double)    a price, value or deduction, -1 when there is none.

#include "weighing/w_record.h"

namespace tx {

template <class Visitor>
void visit_record_fields(const w_record& r, Visitor& v) {
    v.text("weight_doc", r.weight_doc);
    v.text("time_in", format_record_time(r.time_in));
    v.time("time_out", r.time_out);
    v.integer("kind", r.kind);
    v.number("weight_in", r.weight_in);
    v.number("weight_out", r.weight_out);
    v.number("weight_net", r.weight_net);
    v.text("registry", r.registry);
    v.text("registry2", r.registry2);
    v.text("driver", r.driver);
    v.text("client_code", r.client_code);
    v.text("client_shortname", r.client_shortname);
    v.text("client_name", r.client_name);
    v.text("client_address", r.client_address);
    v.text("client_nip", r.client_nip);
    v.text("client_regon", r.client_regon);
    v.text("material_code", r.material_code);
    v.text("material_name", r.material_name);
    v.text("transport_name", r.transport_name);
    v.text("transport_address", r.transport_address);
    v.text("transport_nip", r.transport_nip);
    v.text("transport_regon", r.transport_regon);
    v.text("info", r.info);
    v.text("operator", r.operator_name);
    v.optional("price_net", r.price_net);
    v.text("vat", r.vat);
    v.optional("price_gross", r.price_gross);
    v.optional("total_price_net", r.total_price_net);
    v.optional("total_vat", r.total_vat);
    v.optional("total_price_gross", r.total_price_gross);
    v.text("city", r.city);
    v.text("box_name", r.box_name);
    v.optional("weight_dirty", r.weight_dirty);
    v.text("update_info", r.update_info);
}

} // namespace tx
