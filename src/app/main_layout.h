#pragma once
// Sizes of the main window's lists and status panels as the window and the
// font settings change.

#include <QString>

namespace tx {

struct AppSettings;

// The card reader's status bar, buttons, fields and columns are shown only
// when a port is set for the reader.
bool card_reader_configured(const AppSettings& settings);

// Caption of the maximum axle load button: the load, a blank and the unit label.
QString max_axle_caption(int max_axle_load, const QString& unit);

// The value panels of the status bars grow with the window beyond its minimum width.
int value_panel_width(int window_width);

} // namespace tx
