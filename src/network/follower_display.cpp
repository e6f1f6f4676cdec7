#include "network/follower_display.h"

#include "core/app_settings.h"
#include "core/mass_unit.h"
#include "core/text_util.h"
#include "scale/frame.h"

#include <cmath>

namespace tx::network {

namespace {

// Kilograms per unit; nothing for a unit this program does not know.
std::optional<double> kg_per(const QString& unit) {
    if (unit == u"kg")
        return 1.0;
    if (unit == u"g")
        return 0.001;
    if (unit == u"t" || unit == u"Mg")
        return 1000.0;
    if (unit == u"lb")
        return 0.45359237;
    return std::nullopt;
}

} // namespace

QString follower_display_text(const WeightSample& sample, const AppSettings& settings) {
    if (sample.text.isEmpty())
        return {};
    if (!sample.mass || !std::isfinite(*sample.mass))
        return no_signal_text;
    double mass = *sample.mass;
    const QString here = mass_unit(settings);
    if (sample.unit != here) {
        const auto from = kg_per(sample.unit);
        const auto to = kg_per(here);
        // A unit that cannot be converted is not shown as if it were ours.
        if (!from || !to)
            return no_signal_text;
        mass = mass * *from / *to;
    }
    return comma_to_dot(format_fixed(mass, settings.Ilosc_miejsc_dziesietnych));
}

} // namespace tx::network
