/*
 * Holds the rules that the weighing form applies for each mode: the title, colour and rows a mode
 * shows, which mass slot the scale reading fills, and how a direction reads. The control table
 * ties each control name to its capacity and to its DocumentFields and w_record members. Helpers
 * handle the shown masses, the mass-correction note, replacing the date or the clock in a time
 * label, the client's driver and registration lists, and dictionary files that hold one item per
 * line. The only state is the set of const tables built on first use.
 */
#include "weighing/weighing_form_rules.h"

#include "core/app_context.h"
#include "core/app_settings.h"
#include "core/data_file.h"
#include "core/text_util.h"
#include "catalog/operator_rights.h"
#include "weighing/weighing_context.h"

#include <algorithm>
#include <cstring>

namespace tx {

// ---- look of a mode ---------------------------------------------------------

FormLook form_look(int mode, const AppSettings& s, const QString& operator_name) {
    struct Title {
        int mode;
        const char16_t* key;
        Qt::GlobalColor colour;
    };
    static const Title titles[] = {
        {mode_initial, u"M_FWEIGHT_BEGINNING_WEIGHT", Qt::darkCyan},
        {mode_final, u"M_FWEIGHT_ENDING_WEIGHT", Qt::darkRed},
        {mode_edit_site, u"M_FWEIGHT_EDIT_BEGINNING_WEIGHT", Qt::darkBlue},
        {mode_single, u"M_FWEIGHT_SINGLE_WEIGHT", Qt::gray},
        {mode_intermediate, u"M_FWEIGHT_MIDDLE_WEIGHT", Qt::blue},
        {mode_edit_finished, u"M_FWEIGHT_EDIT_FINNISHED_WEIGHT", Qt::black},
    };
    FormLook look;
    look.title_key = titles[0].key; // an unknown mode looks like an initial weighing
    look.colour = titles[0].colour;
    // The loop does not stop at a match; because every mode appears once in the table, the one
    // match wins.
    for (const Title& t : titles)
        if (t.mode == mode) {
            look.title_key = t.key;
            look.colour = t.colour;
        }
    const bool single = mode == mode_single;
    // The two edit modes hide the weighing group; all other modes, unknown ones included, show it.
    look.weighing_group = mode != mode_edit_site && mode != mode_edit_finished;
    look.time_out_row = !single;
    look.tare_row = single;
    // The weight-type box needs both a single weighing and a setting of exactly 1.
    look.weight_type_box = single && s.Rodzaj_wazenia_pojedynczego == 1;
    look.material_table_button = mode == mode_final;
    // Mass buttons exist only when editing a finished weighing, and then for an administrator name
    // or when the setting does not restrict mass edits to administrators.
    look.mass_buttons =
        mode == mode_edit_finished && (is_administrator_name(operator_name) || !s.Tylko_admin_edytuje_mase);
    look.change_weight_enabled = operator_rights(operator_name, s).change_weight_enabled;
    // Only the value 1 switches the mass correction to a percentage.
    look.percent_deduction = s.Typ_korekty_masy == 1;
    look.registry_marker = s.Blad_gdy_brak_nrrej;
    look.client_markers = s.Blad_gdy_brak_klient;
    look.material_markers = s.Blad_gdy_brak_material;
    return look;
}

// ---- what a mode does -------------------------------------------------------

bool starts_new_document(int mode) {
    return mode == mode_initial || mode == mode_single;
}

bool continues_site_record(int mode) {
    return mode == mode_final || mode == mode_edit_site || mode == mode_intermediate;
}

// Initial and single weighings put the scale reading into weight_in, and final and intermediate
// ones into weight_out; the two edit modes and unknown modes get none.
MassSlot weighed_mass_slot(int mode) {
    if (mode == mode_initial || mode == mode_single)
        return MassSlot::weight_in;
    if (mode == mode_final || mode == mode_intermediate)
        return MassSlot::weight_out;
    return MassSlot::none;
}

bool net_follows_mass(int mode) {
    return mode == mode_final || mode == mode_single || mode == mode_intermediate;
}

bool direction_follows_mass(int mode) {
    return mode == mode_final || mode == mode_intermediate;
}

bool takes_vehicle_tare(int mode, const AppSettings& s) {
    return mode == mode_single && s.Automatyczna_tara_pojazdu;
}

bool weighing_time_is_time_in(int mode) {
    return mode == mode_initial || mode == mode_single;
}

// Settings 1 and 2 both preset a receipt and 3 an issue; any other value leaves no direction.
Direction single_preset_direction(int setting) {
    switch (setting) {
    case 1:
    case 2:
        return Direction::receipt;
    case 3:
        return Direction::issue;
    default:
        return Direction::none;
    }
}

// An issue shows the loading message and a receipt the unloading one; none falls through to "-".
QString direction_text(const AppContext& ctx, Direction d) {
    switch (d) {
    case Direction::issue:
        return ctx.msg(u"M_FWEIGHT_LOADING");
    case Direction::receipt:
        return ctx.msg(u"M_FWEIGHT_UNLOADING");
    case Direction::none:
        break;
    }
    return QStringLiteral("-");
}

// ---- controls and their texts -----------------------------------------------

const QList<FormField>& form_fields() {
    using D = DocumentFields;
    using R = w_record;
    // Capacities are those of the record fields, so nothing typed is cut when stored.
    static const QList<FormField> fields = {
        {"CBregistry", 11, &D::registry, &R::registry},
        {"CBregistry2", 11, &D::registry2, &R::registry2},
        {"Eweight_doc", 15, &D::weight_doc, &R::weight_doc},
        {"CBkierowca", 40, &D::driver, &R::driver},
        {"Ltimein", 0, &D::time_in, nullptr},
        {"Ltimeout", 0, &D::time_out, nullptr},
        {"Lmasain2", 0, &D::weight_in, nullptr},
        {"Lmasaout2", 0, &D::weight_out, nullptr},
        {"Lmasanetto2", 0, &D::weight_net, nullptr},
        {"Eweight_dirty", 12, &D::weight_dirty, nullptr},
        {"Eweight_dirty_prc", 2, nullptr, nullptr},
        {"Lweight_type", 0, &D::direction, nullptr},
        {"Loperator", 0, &D::operator_name, &R::operator_name},
        {"Lupdate_info", 0, &D::update_info, &R::update_info},
        {"Eclient_code", 15, &D::client_code, &R::client_code},
        {"Eclient_shortname", 20, &D::client_shortname, &R::client_shortname},
        {"Eclient_name", 255, &D::client_name, &R::client_name},
        {"Eclient_address", 255, &D::client_address, &R::client_address},
        {"Eclient_nip", 13, &D::client_nip, &R::client_nip},
        {"Eclient_regon", 20, &D::client_regon, &R::client_regon},
        {"Ematerial_code", 15, &D::material_code, &R::material_code},
        {"Ematerial_name", 255, &D::material_name, &R::material_name},
        {"Eprice_net", 6, &D::price_net, nullptr},
        {"CBvat", 0, &D::vat, nullptr},
        {"Eprice_gross", 20, &D::price_gross, nullptr},
        {"Ltotal_price_net", 0, &D::total_price_net, nullptr},
        {"Ltotal_vat", 0, &D::total_vat, nullptr},
        {"Ltotal_price_gross", 0, &D::total_price_gross, nullptr},
        {"Etransport_name", 255, &D::transport_name, &R::transport_name},
        {"Etransport_address", 255, &D::transport_address, &R::transport_address},
        {"Etransport_nip", 13, &D::transport_nip, &R::transport_nip},
        {"Etransport_regon", 20, &D::transport_regon, &R::transport_regon},
        {"CBbox", 25, &D::box_name, &R::box_name},
        {"CBcity", 40, &D::city, &R::city},
        {"CBinfo", 60, &D::info, &R::info},
    };
    return fields;
}

// The search compares C strings one entry at a time. An unknown control name gives 0, the same
// value the table gives labels and CBvat, so a caller cannot tell the two apart.
int form_field_capacity(const char* control) {
    for (const FormField& f : form_fields())
        if (std::strcmp(f.control, control) == 0)
            return f.capacity;
    return 0;
}

// ---- typed values -----------------------------------------------------------

double shown_mass(const QString& label) {
    // The label is first put into the local decimal form; empty or unparsable text counts as a
    // mass of 0.
    return to_number(to_local_decimal(label)).value_or(0);
}

QString update_note(const QDateTime& now, const QString& operator_name, const QString& reason) {
    const QString separator = QStringLiteral(", ");
    const QString when = now.toString(QStringLiteral("yyyy-MM-dd, HH:mm")) + separator;
    if (reason.isEmpty())
        return when + operator_name;
    const QString tail = separator + reason;
    // Only the operator name is shortened, so the date and the reason always fit. When is 19
    // characters and ", tara" is 6, so the name gets the cap minus 25; a cap below 25 drops the
    // name entirely.
    const qsizetype room = std::max<qsizetype>(0, w_record_update_info_cap - when.size() - tail.size());
    return when + operator_name.left(room) + tail;
}

// Labels read "yyyy-MM-dd, " followed by the clock: the date is the first 10 characters, and the
// clock starts after the ", " at index 12.
QString date_part(const QString& label) {
    return label.left(10);
}

QString clock_part(const QString& label) {
    return label.mid(12);
}

std::optional<QString> with_date(const QString& label, const QString& date) {
    // The date is checked by parsing it with a midnight clock; an invalid date leaves the label
    // untouched and gives nullopt.
    if (!parse_datetime(date + QStringLiteral(", 00:00:00")))
        return std::nullopt;
    return date + label.mid(10);
}

std::optional<QString> with_clock(const QString& label, const QString& clock) {
    // The fixed date only gives the parser a valid day, so the check judges the clock alone.
    if (!parse_datetime(QStringLiteral("2011-01-01, ") + clock))
        return std::nullopt;
    return label.left(12) + clock;
}

// ---- lists ------------------------------------------------------------------

QString registry_display_form(const QString& r) {
    // The precondition is at least 3 characters. A letter in the third place splits after three
    // characters, otherwise after two, and at most five characters follow: "WPI1234" gives "WPI
    // 1234" and "WA12345" gives "WA 12345".
    return r.at(2).isLetter() ? r.mid(0, 3) + u' ' + r.mid(3, 5) : r.mid(0, 2) + u' ' + r.mid(2, 5);
}

ClientVehicles client_vehicles(const QStringList& vehicle_lines, const QString& client_code,
                               const QString& driver, const QStringList& drivers) {
    ClientVehicles v;
    // The given driver list is used only when a driver is set; otherwise the list holds just the
    // drivers of this client's vehicles.
    if (!driver.isEmpty())
        v.drivers = drivers;
    for (const QString& line : vehicle_lines) {
        if (get_field(line, 4) != client_code)
            continue;
        const QString d = get_field(line, 1);
        v.drivers.removeAll(d); // a driver met again moves to the end
        v.drivers << d;
        const QString r = get_field(line, 0);
        // Registrations shorter than 3 characters are skipped, since the display form reads the
        // third character.
        if (r.size() < 3)
            continue;
        const QString shown = registry_display_form(r);
        if (!v.registries.contains(shown))
            v.registries << shown;
    }
    v.registries.sort();
    // The current driver always ends up in the list, at the end when no vehicle line named them.
    if (!driver.isEmpty() && !v.drivers.contains(driver))
        v.drivers << driver;
    // With no driver set, the last driver found is chosen, or -1 when the client has no vehicles.
    v.driver_index = driver.isEmpty() ? int(v.drivers.size()) - 1 : int(v.drivers.indexOf(driver));
    return v;
}

// ---- dictionaries -----------------------------------------------------------

QStringList dictionary_items(const QString& path) {
    QStringList items;
    // Blank lines are dropped, so they never become items.
    for (const QString& l : read_lines_or_empty(path))
        if (!l.isEmpty())
            items << l;
    return items;
}

bool dictionary_add(const QString& path, const QString& text) {
    // Empty text counts as added without touching the file.
    return text.isEmpty() || append_line_if_absent(path, text);
}

bool dictionary_delete(const QString& path, const QString& text) {
    // Every line whose first field equals the text is removed.
    return delete_lines_by_field(path, text, 0);
}

} // namespace tx
