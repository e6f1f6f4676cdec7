#pragma once
// The bounds within which konfig.ini keeps a number setting (the table of
// keys lives in app_settings.cpp).

#include <optional>

namespace tx {

// A value outside [min, max] is dropped for the default at the next start.
struct SettingRange {
    double min = 0;
    double max = 0;
};
// nullopt for a key that is not a number with a range.
std::optional<SettingRange> setting_range(const char* key);

} // namespace tx
