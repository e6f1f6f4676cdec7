#pragma once
// Switching the mass unit between kg and Mg ("Pokazuj masę na tonach").
// Stored weighings and vehicle tares keep their numbers: the switch is
// recorded with its time (core/unit_history.h) and every output reads them in
// the unit they were written in. What holds a mass for today's unit is
// converted with the switch: the stock, minimum stock and prices of the
// materials (prices are per unit of mass) and the axle limits of the settings.
// The automatic-capture minimum and band stay, as capture works in kilograms.

#include <QDateTime>
#include <QString>
#include <optional>

namespace tx {

struct AppContext;
struct AppSettings;

namespace params {

// Why the unit cannot switch now, or nothing: vehicles on site (their first
// masses would be finished in the other unit) or automatic captures waiting
// in auto_waga.txt (a picked mass would be weighed at its capture time, in
// the unit of that time, by a program in the other one).
std::optional<QString> unit_switch_refusal(const AppContext& ctx);

// The question to ask before switching to the unit of `next`, saying what
// will be converted and what is read as it was stored; nothing when the data
// folder holds no finished weighing and no material.
std::optional<QString> unit_switch_question(const AppContext& ctx, const AppSettings& next);

// The axle limits of `next` (settings in today's unit) converted to its unit.
void convert_unit_thresholds(AppSettings& next, bool from_mg);

// Carries the switch out under the data-folder lock: checks the refusal again
// from the files, converts material.txt and records the switch at `now`;
// converts the axle limits of `next`. The error text when nothing was changed.
std::optional<QString> switch_mass_unit(AppContext& ctx, AppSettings& next, const QDateTime& now);

} // namespace params
} // namespace tx
