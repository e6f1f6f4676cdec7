#pragma once
// What the logged-in operator may do. The administrator may do everything;
// every other operator loses the settings and whatever the "Tylko_admin_"
// settings reserve for the administrator.

#include <QString>

namespace tx {

struct AppSettings;

struct OperatorRights {
    bool params_enabled;        // main window BBparams
    bool show_del_site;         // main window SBdel_site
    bool show_del_last;         // main window SBdel_last
    bool show_edit_last;        // main window SBedit_last
    bool client_edit_enabled;   // client window BBdelete and BBedit
    bool material_edit_enabled; // material window BBdelete and BBedit
    bool change_weight_enabled; // weighing dialog BBchange_weight

    bool operator==(const OperatorRights&) const = default;
};

// Only the exact name "ADMINISTRATOR" is the administrator: letter case and
// trailing spaces count.
bool is_administrator_name(const QString& name);
OperatorRights operator_rights(const QString& name, const AppSettings& settings);

} // namespace tx
