#pragma once
// Rules over the five serial port roles: baud codes, the conflicts the
// settings dialog refuses and the start-up guard for the thermal printer.

#include <QString>
#include <QStringList>

namespace tx {

struct AppContext;
struct AppSettings;
class MessageTable;

// Port number 17 switches a role off; 1 to 16 are COM1 to COM16.
inline constexpr int port_switched_off = 17;

inline QString com_name(int number) {
    return QStringLiteral("COM") + QString::number(number);
}

// 1 = 110 ... 13 = 115200; 0 for any other text.
int baud_from_text(const QString& text);
// The decimal rate of a code; "0" for 0 or any unknown code.
QString baud_to_text(int code);

// The port chosen for each role (1 to 16, or 17 for off; scale 1 is never off).
struct PortChoices {
    int scale1 = 1;
    int scale2 = port_switched_off;
    int printer = port_switched_off;
    int card_reader = port_switched_off;
    int display = port_switched_off;
    bool operator==(const PortChoices&) const = default;
};

// Applies the ten conflict rules in order; each match switches the second role
// off and adds its error text. Later rules see the roles earlier ones switched
// off. Returns the texts to show, in order.
QStringList resolve_port_conflicts(PortChoices& ports, const MessageTable& messages);
// The settings dialog's check: resolves the conflicts and shows each error box.
void check_port_conflicts(PortChoices& ports, AppContext& ctx);

// Start-up guard over the settings read from the file: the thermal printer on
// the port of scale 1, or of a switched-on scale 2, is switched off with its
// error box. Returns true when it switched the printer off.
bool apply_startup_printer_rule(AppContext& ctx);

} // namespace tx
