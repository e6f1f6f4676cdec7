/*
 * Formats a mass as fixed-point text with Ilosc_miejsc_dziesietnych digits after the point.
 */
#include "app/app_settings.h"

#include "app/text_util.h"

namespace tx {

QString AppSettings::format_mass_value(double mass) const { return format_fixed(mass, Ilosc_miejsc_dziesietnych); }

} // namespace tx
