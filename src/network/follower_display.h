#pragma once
// What a following station's display shows for another station's message: the
// same mass in this station's own unit and decimals, so every weighing rule
// here reads it as it reads its own indicator.

#include "network/weight_message.h"

#include <QString>

namespace tx {

struct AppSettings;

namespace network {

// The display text: the mass converted between kg, g, t, Mg and lb and
// formatted like an indicator frame's; the empty text as it is; the
// no-signal text for no signal (or a text without a mass).
QString follower_display_text(const WeightSample& sample, const AppSettings& settings);

} // namespace network
} // namespace tx
