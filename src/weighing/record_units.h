#pragma once
// A stored weighing in today's unit: every output that sums, compares or
// prints masses takes a record through here, so a weighing stored before a
// switch between kg and Mg is read in the unit it was written in
// (core/unit_history.h).

#include "core/unit_history.h"
#include "weighing/axle_file.h"
#include "weighing/w_record.h"

namespace tx {

// The time that decides a record's unit: its final weighing, or its first for
// a vehicle still on site.
QDateTime stored_time(const w_record& r);
// The record's masses (deduction included) and unit prices from one unit to
// the other; values, money and the absent -1 stay as they are.
w_record in_unit(const w_record& r, bool from_mg, bool to_mg);
// The record in today's unit.
w_record shown_now(const w_record& r, const UnitHistory& units);
// The axles of a weighing stored at `at`, loads and limits in today's unit.
AxleData shown_now(const AxleData& axles, const QDateTime& at, const UnitHistory& units);
// The stock mass a finished weighing booked, in today's unit.
double stock_delta_now(const w_record& r, const UnitHistory& units);

} // namespace tx
