#include "app/main_layout.h"

#include "app/app_settings.h"

namespace tx {

int scaled_column_width(int base, int font_size) {
    // (s - 8) * base * 0.09 as the exact fraction n / 100, rounded half to even.
    const long long n = (long long)(font_size - 8) * base * 9;
    long long q = n / 100, r = n % 100;
    if (r < 0) {
        r += 100;
        --q;
    }
    if (r > 50 || (r == 50 && (q % 2 != 0)))
        ++q;
    return base + int(q);
}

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
