#include "app/main_layout.h"

#include "core/app_settings.h"

namespace tx {

int value_panel_width(int window_width) {
    const int extra = window_width - 1004;
    // Integer division truncating toward zero, as the layout always did.
    return extra / 5 + 130;
}

int camera_room(int window_width, int buttons_width, int right_panels_width) {
    // The window's margins and the spacing between the four columns.
    constexpr int margins_and_spacing = 8 + 3 * 6;
    return window_width - buttons_width - right_panels_width - min_list_width - margins_and_spacing;
}

bool cameras_above_right_panels(int room, bool right_panels_shown) {
    return right_panels_shown && room < min_camera_column_beside;
}

bool card_reader_configured(const AppSettings& settings) {
    return settings.Numer_portu_czytnika_kart != AppSettings::port_off;
}

QString max_axle_caption(int max_axle_load, const QString& unit) {
    return QString::number(max_axle_load) + u' ' + unit;
}

} // namespace tx
