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

// The room for the camera column in a window of `window_width` whose button
// column and right-hand panels take what they take: the weighing lists keep
// at least min_list_width, enough for their titles and buttons.
inline constexpr int min_list_width = 470;
int camera_room(int window_width, int buttons_width, int right_panels_width);
// Narrower than this beside the lists, the camera panels go above the
// right-hand panels (observed materials, axles) and take their width.
inline constexpr int min_camera_column_beside = 160;
bool cameras_above_right_panels(int room, bool right_panels_shown);

// The value panels of the status bars grow with the window beyond its minimum width.
int value_panel_width(int window_width);

} // namespace tx
