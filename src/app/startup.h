#pragma once
// The checks and preparations of program start that do not need the window.

#include "core/app_context.h"
#include "core/company_info.h"

#include <QTranslator>
#include <memory>
#include <optional>

namespace tx {

inline constexpr qint64 required_free_bytes = 2'000'000;

// Fixed texts shown before the message table can be loaded.
QString second_copy_text();
QString missing_data_folder_text();

// Resolves the data folder of the working directory and sets every path, and
// names the station (konfig_net.txt); false when the folder does not exist.
bool prepare_data_folder(AppContext& ctx);

// Every setting at its default, both printers the system's current one.
void reset_settings(AppContext& ctx);

// The free bytes of the drive holding `path`; -1 when it cannot be determined.
qint64 free_space(const QString& path);

// The error that ends the program when the machine cannot run it (no printer,
// too little free space), or nullopt.
std::optional<QString> machine_check_failure(const AppContext& ctx, qint64 free_bytes);

// Qt's own Polish texts (file dialogs, standard buttons), installed in the
// application; nullptr when the system has no Polish Qt translations. The
// texts stay installed while the returned translator lives.
std::unique_ptr<QTranslator> install_polish_qt_translations();

} // namespace tx
