/*
 * Maps baud rates to codes and back, and keeps two serial roles from sharing one port by switching
 * the later role off. resolve_port_conflicts edits the PortChoices in place and returns the error
 * texts in rule order. check_port_conflicts shows those texts as dialog errors.
 * apply_startup_printer_rule works on the loaded settings instead and only ever switches off the
 * thermal printer.
 */
#include "scale/port_rules.h"

#include "core/app_context.h"

#include <array>

namespace tx {

namespace {
// A code is position plus one, so the order here is the code table: "9600" sits at index 6 and
// gives code 7.
constexpr std::array<int, 13> rates = {110,   300,   600,   1200,  2400,  4800,  9600,
                                       14400, 19200, 38400, 56000, 57600, 115200};
} // namespace

// Only an exact match counts, so "09600" or " 9600" gives 0.
int baud_from_text(const QString& text) {
    for (size_t i = 0; i < rates.size(); ++i)
        if (text == QString::number(rates[i]))
            return int(i) + 1;
    return 0;
}

QString baud_to_text(int code) {
    // Codes 1 to 13 are valid; code 13 gives "115200", while 0, 14 or a negative code gives "0".
    if (code < 1 || code > int(rates.size()))
        return QStringLiteral("0");
    return QString::number(rates[size_t(code) - 1]);
}

QStringList resolve_port_conflicts(PortChoices& p, const MessageTable& m) {
    QStringList shown;
    // A rule whose condition holds adds its text and sets the second role to 17. Because it writes
    // into `p`, each later condition sees that change: with scale1, printer and display all on
    // port 3, the printer and display are switched off and the display-printer rule no longer
    // fires.
    auto rule = [&](bool match, int& second, const QString& text) {
        if (!match)
            return;
        shown << text;
        second = port_switched_off;
    };
    const QChar cr = u'\r';
    const int off = port_switched_off;

    rule(p.scale1 == p.scale2, p.scale2,
         m.text(u"M_FPARAMS_COM_SCALE1_USED_BY_SCALE21") + cr +
             m.text(u"M_FPARAMS_COM_SCALE1_USED_BY_SCALE22"));
    rule(p.scale1 == p.printer, p.printer,
         m.text(u"M_FPARAMS_COM_SCALE1_USED_BY_PRTTERM1") + cr +
             m.text(u"M_FPARAMS_COM_SCALE1_USED_BY_PRTTERM2"));
    rule(p.scale1 == p.card_reader, p.card_reader,
         QStringLiteral(
             "Port dla [wagi 1] jest już używany przez czytnik kart\rCzytnik kart zostanie wyłączony."));
    rule(p.scale1 == p.display, p.display,
         QStringLiteral(
             "Port dla [wagi 1] jest już używany przez wyświetlacz\rWyświetlacz zostanie wyłączony."));
    // Two roles that are both off are both 17, so the first role must be checked as switched on,
    // or "off equals off" would count as a clash.
    rule(p.scale2 != off && p.scale2 == p.printer, p.printer,
         QStringLiteral("Port dla [wagi 2] jest już używany przez drukarkę termiczną!\r"
                        "Drukarka termiczna zostanie wyłączona."));
    rule(p.scale2 != off && p.scale2 == p.card_reader, p.card_reader,
         QStringLiteral(
             "Port dla [wagi 2] jest już używany przez czytnik kart!\rCzytnik kart zostanie wyłączony."));
    rule(p.scale2 != off && p.scale2 == p.display, p.display,
         QStringLiteral(
             "Port dla [wagi 2] jest już używany przez wyświetlacz!\rWyświetlacz zostanie wyłączony."));
    rule(p.card_reader != off && p.card_reader == p.printer, p.printer,
         QStringLiteral("Port dla czytnika kart jest już używany przez drukarkę termiczną!\r"
                        "Drukarka termiczna zostanie wyłączona."));
    rule(p.card_reader != off && p.card_reader == p.display, p.display,
         QStringLiteral(
             "Port dla czytnika kart jest już używany przez wyświetlacz!\rWyświetlacz zostanie wyłączony."));
    rule(p.display != off && p.display == p.printer, p.printer,
         QStringLiteral("Port dla wyświetlacza jest już używany przez drukarkę termiczną!\r"
                        "Drukarka termiczna zostanie wyłączona."));
    return shown;
}

void check_port_conflicts(PortChoices& ports, AppContext& ctx) {
    for (const QString& text : resolve_port_conflicts(ports, ctx.messages))
        ctx.dialogs->error(text);
}

bool apply_startup_printer_rule(AppContext& ctx) {
    AppSettings& s = ctx.settings;
    // Scale 1 is compared without a guard because it is never 17; scale 2 is compared only while
    // it is switched on.
    const bool clash = s.Numer_portu_drukarki != port_switched_off &&
                       (s.Numer_portu_drukarki == s.Numer_portu ||
                        (s.Numer_portu2 != port_switched_off && s.Numer_portu_drukarki == s.Numer_portu2));
    if (!clash)
        return false;
    s.Numer_portu_drukarki = port_switched_off;
    ctx.dialogs->error(
        QStringLiteral("Waga i drukarka termiczna nie mogą pracować na tym samym porcie!\r"
                       "Drukarka termiczna zostanie wyłączona. Proszę ustawić odpowiednie porty."));
    return true;
}

} // namespace tx
