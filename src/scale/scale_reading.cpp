/*
 * Keeps the display text and unit of the current weight, emitting changed only on a real change;
 * mass() converts the text, through the local decimal separator, only when usable() holds.
 */
#include "scale/scale_reading.h"

#include "core/app_settings.h"
#include "core/mass_unit.h"
#include "core/text_util.h"
#include "scale/frame.h"

namespace tx {

ScaleReading::ScaleReading(QObject* parent) : QObject(parent) {}

bool ScaleReading::usable() const {
    return !text_.isEmpty() && text_ != no_signal_text;
}

std::optional<double> ScaleReading::mass() const {
    if (!usable())
        return std::nullopt;
    return to_number(to_local_decimal(text_));
}

void ScaleReading::set_text(const QString& text, bool simulated) {
    // The same text arriving from a different source still signals a change.
    if (text == text_ && simulated == simulated_)
        return;
    text_ = text;
    simulated_ = simulated;
    emit changed();
}

void ScaleReading::set_unit(const QString& unit) {
    if (unit == unit_)
        return;
    unit_ = unit;
    emit changed();
}

QString ScaleReading::unit_for(const AppSettings& settings) {
    return mass_unit(settings);
}

} // namespace tx
