#pragma once
// The checks and preparations of program start that do not need the window.

#include "app/app_context.h"

#include <optional>

namespace tx {

inline constexpr qint64 required_free_bytes = 2'000'000;

// Fixed texts shown before the message table can be loaded.
QString second_copy_text();
QString missing_data_folder_text();

// Resolves the data folder of the working directory and sets every path; false
// when the folder does not exist.
bool prepare_data_folder(AppContext& ctx);

// Every setting at its default, both printers the system's current one.
void reset_settings(AppContext& ctx);

// The free bytes of the drive holding `path`; -1 when it cannot be determined.
qint64 free_space(const QString& path);

// The error that ends the program when the machine cannot run it (no printer,
// too little free space), or nullopt.
std::optional<QString> machine_check_failure(const AppContext& ctx, qint64 free_bytes);

// Everything about the company that the main window's header and the printed
// documents show, from section [firma] of the working directory's konfig.ini: header lines (linia1 to linia4; the ticket prints the first
// three), the place name printed before the date ("miejscowosc"), the logo
// ("logo", a PNG or JPG file; a relative name is taken from the working
// directory; empty when not configured) and the card holder lines of the
// waste cards ("posiadacz1" to "posiadacz3"). Missing keys give empty texts.
struct CompanyInfo {
    QStringList lines; // always 4 entries
    QString place;
    QString logo_path;        // absolute, or empty
    QStringList holder_lines; // always 3 entries
};
CompanyInfo load_company_info(const QString& working_dir);

} // namespace tx
