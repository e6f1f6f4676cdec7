#pragma once
// The rules of the settings dialog without its window: how a setting is shown
// in a control and read back, the checks of the typed fields, and what OK
// does with the new values (ports, main window, counter, konfig.ini).

#include "core/app_settings.h"

#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>
#include <optional>
#include <span>

namespace tx {

struct AppContext;
class MessageTable;

namespace params {

// --- item lists of the controls ------------------------------------------------

// The rates the baud-rate groups offer, in their order.
inline constexpr int baud_items[] = {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200};
inline constexpr int font_sizes_site[] = {8, 10, 12, 14, 16, 18, 20, 22, 24};
inline constexpr int font_sizes_last[] = {8, 10, 12, 14};
inline constexpr int font_sizes_observed[] = {8, 10, 12};
// Port groups: COM1 to COM16, and for every role but scale 1 a 17th item "wyłącz".
inline constexpr int com_ports = 16;

// --- conversions between settings and controls -----------------------------------

// Port group item for a stored port number (COM1 = item 0, "wyłącz" = item 16) and back.
inline int port_item(int port) {
    return port - 1;
}
inline int port_from_item(int item) {
    return item + 1;
}
// The item of a rate or a size in its list; -1 (no choice) when the list lacks it.
int item_of(std::span<const int> items, int value);

// A mass in the notation the fields show: fixed, `decimals` decimals, ".".
QString mass_text(double mass, int decimals);
// A time of day as the fields show it: hh:mm.
QString time_text(QTime t);
// A typed time: the third character ":", characters 1-2 and 4-5 a valid time
// of day. Nothing else is looked at, as the check of the field says.
std::optional<QTime> typed_time(const QString& text);

// The capture devices the system offers for the camera lists: those the media
// framework lists by their names, and on Linux the video devices under /dev.
QStringList capture_devices();
// The camera list's items: no device, the devices found, and a stored name
// that is not present now (kept so that opening the dialog changes nothing).
QStringList camera_items(const QStringList& devices, const QString& stored);

// A folder text with the path separator at its end (empty stays empty).
QString with_trailing_separator(const QString& folder);

// --- checks of the typed fields -----------------------------------------------------

enum class Field {
    next_doc_number, // Eweightdoc_next
    autoadd_min,     // Eautoadd_min
    autoadd_delta,   // Eautoadd_delta
    autoadd_count,   // Eautoadd_count
    autoadd_time,    // Eautoadd_auto_enable_time, Eautoadd_auto_disable_time
    min_axle_mass,   // Emin_wheel_weight
    archive_time,    // Earchive_auto_enable_time
};

struct FieldCheck {
    bool ok = true;
    QString error;     // the error box text when not ok
    QString rewritten; // the field's text after a valid value (mass fields in mass notation)
};
FieldCheck check_field(Field field, const QString& text, int decimals, const MessageTable& messages);

// --- OK -----------------------------------------------------------------------------

// What the main window does for the dialog; every hook may be left empty.
struct Hooks {
    std::function<void()> close_ports;
    std::function<void()> reopen_ports;
    // Reloads the on-site and finished lists and the observed materials.
    std::function<void()> refresh_lists;
    // Ends the display of a picked automatic weight and hides its date panel.
    std::function<void()> release_captured_weight;
    // Fonts, unit label, axle button, pictures, sorts, panels, printer panel.
    std::function<void()> apply_window_settings;
    // The traffic-log switch changed (it applies at once and is never saved).
    std::function<void(bool)> show_traffic_log;
    // "Operatorzy ...": the operator window in its management mode.
    std::function<void()> open_operators;
};

// Why the unit cannot change to that of `next` now, or nothing when it can
// (settings/unit_switch.h).
std::optional<QString> unit_change_refusal(const AppContext& ctx, const AppSettings& next);

enum class Outcome { taken_over, taken_over_not_saved, refused };

// Takes the new values over in the order the ports need: closes the ports,
// stores the settings and the next document number, reopens the ports,
// refreshes the main window, then saves the counter and konfig.ini. A unit
// change is asked about when there is something it converts, then recorded
// (settings/unit_switch.h); a refused, declined or failed one shows its reason
// and changes nothing. A failed save shows its
// message; the new values stay in use.
Outcome take_over(AppContext& ctx, AppSettings next, int next_doc_number, const Hooks& hooks);

} // namespace params
} // namespace tx
