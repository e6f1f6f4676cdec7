#include "app/startup.h"

#include "core/data_lock.h"
#include "core/ini_file.h"
#include "core/station_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QStorageInfo>

namespace tx {

QString second_copy_text() { return QStringLiteral("Program jest już w uruchomiony!"); }

QString missing_data_folder_text() {
    return QStringLiteral("Folder [dane\\] is missing. Please extract folder [dane\\] from the original ZIP file.");
}

bool prepare_data_folder(AppContext& ctx) {
    const QString folder = resolve_data_folder(ctx.working_dir);
    if (!QDir(folder).exists())
        return false;
    ctx.data = DataFolder::at(folder);
    ctx.station_name = StationFile::load(StationFile::path_in(ctx.working_dir)).station_name();
    // Another station waiting for this one's lock says whom it waits for.
    set_data_lock_station_name(ctx.station_name);
    return true;
}

void reset_settings(AppContext& ctx) {
    ctx.settings = AppSettings{};
    const QString printer = ctx.printers ? ctx.printers->current() : QString();
    ctx.settings.Nazwa_drukarki = printer;
    ctx.settings.Nazwa_drukarki_term = printer;
}

qint64 free_space(const QString& path) {
    QStorageInfo info(path);
    if (!info.isValid() || !info.isReady())
        return -1;
    return info.bytesAvailable();
}

std::optional<QString> machine_check_failure(const AppContext& ctx, qint64 free_bytes) {
    if (!ctx.printers || ctx.printers->installed().isEmpty())
        return ctx.msg(u"M_FMAIN_NO_PRINTER_INSTALLED");
    if (free_bytes < required_free_bytes)
        return ctx.msg(u"M_FMAIN_NO_SPACE_ON_DISK");
    return std::nullopt;
}

std::unique_ptr<QTranslator> install_polish_qt_translations() {
    // "qt_pl" gathers the Polish catalogues of every Qt module installed.
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(QLocale::Polish), QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator;
}

} // namespace tx
