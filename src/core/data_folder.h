#pragma once
// The data folder and the fixed data files beneath it.

#include <QString>

namespace tx {

struct DataFolder {
    QString folder; // always ends with the path separator
    QString plac, plac_p, klient, material, opakowanie, miasto, info, vat, operator_file, pojazdy,
        pojazdy_tara, wzor_karty_ewidencji, wzor_karty_przekazania, szablon, auto_waga, auto_waga_wl, nast_dok,
        tr_i, tr_m, konfig, tmp, log;

    // Sets every file path from the folder.
    static DataFolder at(const QString& folder);
    // A file of the data folder by name (month files, for instance).
    QString file(const QString& name) const { return folder + name; }
};

// The data folder named by key "folder_dane" of section "serwer" of
// `<working_dir>/konfig.ini`, or `<working_dir>/dane/` when it names none.
QString resolve_data_folder(const QString& working_dir);

} // namespace tx
