/*
 * Maps an operator's name and the settings to rights: the administrator gets all seven flags,
 * `params_enabled` is false for anyone else, and each other right is withheld when its
 * "Tylko_admin_" setting is on.
 */
#include "catalog/operator_rights.h"

#include "core/app_settings.h"

namespace tx {

bool is_administrator_name(const QString& name) {
    return name == QStringLiteral("ADMINISTRATOR");
}

OperatorRights operator_rights(const QString& name, const AppSettings& s) {
    if (is_administrator_name(name))
        return {true, true, true, true, true, true, true};
    return {
        .params_enabled = false,
        .show_del_site = !s.Tylko_admin_usuwa_wazenia_poczatkowe,
        .show_del_last = !s.Tylko_admin_usuwa_wazenia_zakonczone,
        .show_edit_last = !s.Tylko_admin_edytuje_wazenia_zakonczone,
        .client_edit_enabled = !s.Tylko_admin_edytuje_klientow,
        .material_edit_enabled = !s.Tylko_admin_edytuje_materialy,
        .change_weight_enabled = !s.Tylko_admin_edytuje_mase,
    };
}

} // namespace tx
