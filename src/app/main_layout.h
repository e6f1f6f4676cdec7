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

// Width of a list column of `base` pixels at font size `font_size`:
// base + (font_size - 8) * base * 0.09, halves to the even integer.
int scaled_column_width(int base, int font_size);

// The value panels of the status bars grow with the window beyond its minimum width.
int value_panel_width(int window_width);

inline constexpr int site_column_bases[] = {100, 80, 135, 55, 120, 120, 60, 40, 60, 120};
inline constexpr int last_column_bases[] = {130, 80, 135, 135, 55, 55, 55, 120, 120, 60, 80, 120, 120};

} // namespace tx
