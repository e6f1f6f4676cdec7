/*
 * This file reads stored weighings and axle data in today's mass unit. stored_time picks the time
 * whose unit applies, and in_unit scales masses and unit prices between two units. The shown_now
 * overloads and stock_delta_now ask UnitHistory which unit was in force at that time and which is
 * in force now.
 */
#include "weighing/record_units.h"

#include "weighing/weighing_math.h"

#include <cmath>

namespace tx {

QDateTime stored_time(const w_record& r) {
    // A vehicle still on site has no valid final time, so its first weighing time decides the
    // unit.
    return r.time_out.isValid() ? r.time_out : r.time_in;
}

w_record in_unit(const w_record& r, bool from_mg, bool to_mg) {
    if (from_mg == to_mg)
        return r;
    w_record out = r;
    auto mass = [&](double& v) { v = convert_mass(v, from_mg, to_mg); };
    auto price = [&](double& v) {
        // -1 marks an absent price and is kept as it is; weight_dirty's -1 is kept the same way.
        if (v != -1)
            v = convert_unit_price(v, from_mg, to_mg);
    };
    mass(out.weight_in);
    mass(out.weight_out);
    mass(out.weight_net);
    if (out.weight_dirty != -1)
        mass(out.weight_dirty);
    price(out.price_net);
    price(out.price_gross);
    return out;
}

w_record shown_now(const w_record& r, const UnitHistory& units) {
    return in_unit(r, units.stored_in_mg(stored_time(r)), units.mg_now());
}

AxleData shown_now(const AxleData& axles, const QDateTime& at, const UnitHistory& units) {
    if (!units.differs_at(at))
        return axles;
    const bool from = units.stored_in_mg(at);
    const bool to = units.mg_now();
    AxleData out = axles;
    // The limit is a whole number in either unit, as the settings keep it.
    auto limit = [&](int& v) { v = int(std::lround(convert_mass(v, from, to))); };
    limit(out.limit_first);
    limit(out.limit_final);
    for (QList<double>* loads : {&out.first, &out.final_masses})
        for (double& v : *loads)
            v = convert_mass(v, from, to);
    return out;
}

double stock_delta_now(const w_record& r, const UnitHistory& units) {
    return units.mass_now(booked_stock_delta(r), stored_time(r));
}

} // namespace tx
