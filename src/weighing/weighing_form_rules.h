#pragma once
// The rules the weighing document dialog applies: how each mode looks, which
// control holds which text and how long it may be, where a changed mass goes,
// the registration, trailer and client-vehicle lists, the date and time
// corrections and the dictionaries. QtCore only, so tests call them without
// the window.

#include "weighing/w_record.h"
#include "weighing/weighing_math.h"
#include "weighing/weighing_store.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tx {

struct AppContext;
struct AppSettings;

// ---- look of a mode ---------------------------------------------------------

struct FormLook {
    const char16_t* title_key = nullptr; // message key of the header title
    Qt::GlobalColor colour = Qt::black;  // header background
    bool weighing_group = true;          // GBweight with the display and the change buttons
    bool time_out_row = true;            // "Waż. końc.:" and Ltimeout
    bool tare_row = false;               // "Tara:" instead of "Masa kon.:", BBtare and BBcar_tare
    bool weight_type_box = false;        // CBweight_type
    bool material_table_button = false;  // BBmaterial_multi
    bool mass_buttons = false;           // BBchange_weight_in, BBchange_weight_out
    bool change_weight_enabled = true;   // BBchange_weight
    bool percent_deduction = false;      // Eweight_dirty_prc typed, Eweight_dirty computed
    bool registry_marker = false;        // "*" markers of the required fields
    bool client_markers = false;
    bool material_markers = false;
};
FormLook form_look(int mode, const AppSettings& s, const QString& operator_name);

// ---- what a mode does -------------------------------------------------------

// Modes 1 and 4 start a new document: a known vehicle's client and drivers
// always replace what is typed.
bool starts_new_document(int mode);
// Modes 2, 3 and 10 continue the on-site record.
bool continues_site_record(int mode);
// The label a new weighed mass (changed, or raised by "+PAM") goes to, and
// what follows it: net and prices in modes 2, 4, 10; the direction rule in
// modes 2 and 10.
enum class MassSlot { none, weight_in, weight_out };
MassSlot weighed_mass_slot(int mode);
bool net_follows_mass(int mode);
bool direction_follows_mass(int mode);
// A single weighing takes the vehicle's stored tare whenever the vehicle is
// named (Automatyczna_tara_pojazdu).
bool takes_vehicle_tare(int mode, const AppSettings& s);
// Modes 1 and 4 correct the time of Ltimein, the others that of Ltimeout.
bool weighing_time_is_time_in(int mode);
// Direction shown when a single weighing opens, by Rodzaj_wazenia_pojedynczego.
Direction single_preset_direction(int setting);
// The direction label's text.
QString direction_text(const AppContext& ctx, Direction d);

// ---- controls and their texts -----------------------------------------------

// A control of the dialog, the longest text it takes, the document field it
// gives storing and the record field it shows when a stored document opens.
struct FormField {
    const char* control;
    int capacity;                      // 0: no limit (labels)
    QString DocumentFields::*document; // nullptr: not handed to storing
    QString w_record::*record;         // nullptr: filled by its own rule
};
const QList<FormField>& form_fields();
// The capacity of a named control (0 when it has none).
int form_field_capacity(const char* control);

// ---- typed values -----------------------------------------------------------

// The mass a label shows; 0 when it shows none ("-", empty).
double shown_mass(const QString& label);
// The mass-correction note: date and time without seconds, the operator and,
// when given, why the mass is not the indicator's ("symulacja"). The reason
// is kept whole within the record's 40 characters; a long operator name gives way.
QString update_note(const QDateTime& now, const QString& operator_name, const QString& reason = {});
// The reason noted for a mass from the simulation buttons.
inline constexpr char16_t simulation_note[] = u"symulacja";

// Date and time corrections of a record date-time label. The entered text is
// read by position, so 2024/03/05 is a date; nullopt when it does not decode.
QString date_part(const QString& label);
QString clock_part(const QString& label);
std::optional<QString> with_date(const QString& label, const QString& date);
std::optional<QString> with_clock(const QString& label, const QString& clock);

// ---- lists ------------------------------------------------------------------

// A registration as the client picker offers it: "KR 98765", "WPR 98765".
QString registry_display_form(const QString& registry);
// The vehicles and drivers of a picked client. `driver` is the driver text,
// `drivers` the driver list (kept only when the text is not empty).
struct ClientVehicles {
    QStringList registries; // display form, sorted
    QStringList drivers;
    int driver_index = -1; // the driver to select
};
ClientVehicles client_vehicles(const QStringList& vehicle_lines, const QString& client_code,
                               const QString& driver, const QStringList& drivers);

// ---- dictionaries (opakowanie.txt, miasto.txt, info.txt) ----------------------

QStringList dictionary_items(const QString& path);
// Nothing for an empty text or one already listed; false when the file could
// not be written.
bool dictionary_add(const QString& path, const QString& text);
// Drops every line equal to the text; false when the file could not be written.
bool dictionary_delete(const QString& path, const QString& text);

} // namespace tx
