#include "app/main_layout.h"

#include "core/app_settings.h"

namespace tx {

int value_panel_width(int window_width) {
    const int extra = window_width - 1004;
    // Integer division truncating toward zero, as the layout always did.
    return extra / 5 + 130;
}

bool card_reader_configured(const AppSettings& settings) {
    return settings.Numer_portu_czytnika_kart != AppSettings::port_off;
}

QString max_axle_caption(int max_axle_load, const QString& unit) {
    return QString::number(max_axle_load) + u' ' + unit;
}

} // namespace tx
