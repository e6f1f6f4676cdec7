#pragma once
// The unit every mass of the program is shown and printed in.

#include "core/app_settings.h"

#include <QString>

namespace tx {

// "Mg" with masses in Mg, else the configured unit label.
inline QString mass_unit(const AppSettings& settings) {
    return settings.Masa_w_Mg ? QStringLiteral("Mg") : settings.Jednostka;
}

} // namespace tx
