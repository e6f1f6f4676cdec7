/*
 * Start-up steps that run before the main window. choose_working_folder picks the folder to work
 * in, and on a first run it copies the installed data folder into the user's folder through a
 * staging copy. prepare_data_folder then reads ctx.working_dir to bind the data folder and station
 * name, so the working directory must be set first. Other helpers reset settings, refuse a machine
 * without a printer or disk space, answer --help and --version, and keep Qt's own texts Polish or
 * English.
 */
#include "app/startup.h"

#include "core/data_lock.h"
#include "core/ini_file.h"
#include "core/station_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QStorageInfo>

namespace tx {

QString second_copy_text() { return QStringLiteral("Program jest już w uruchomiony!"); }

QString missing_data_folder_text() {
    return QStringLiteral("Folder [dane\\] is missing. Please extract folder [dane\\] from the original ZIP file.");
}

bool prepare_data_folder(AppContext& ctx) {
    const QString folder = resolve_data_folder(ctx.working_dir);
    // Nothing in the context is touched until the folder is known to exist, so on false the data
    // and station name stay as they were.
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
    // Without a printer service both names stay empty.
    const QString printer = ctx.printers ? ctx.printers->current() : QString();
    ctx.settings.Nazwa_drukarki = printer;
    ctx.settings.Nazwa_drukarki_term = printer;
}

qint64 free_space(const QString& path) {
    QStorageInfo info(path);
    // An invalid or unready volume gives -1, which is below required_free_bytes, so
    // machine_check_failure reports it as too little space.
    if (!info.isValid() || !info.isReady())
        return -1;
    return info.bytesAvailable();
}

std::optional<QString> machine_check_failure(const AppContext& ctx, qint64 free_bytes) {
    // The printer comes first: a machine lacking both a printer and disk space is told only of the
    // printer.
    if (!ctx.printers || ctx.printers->installed().isEmpty())
        return ctx.msg(u"M_FMAIN_NO_PRINTER_INSTALLED");
    if (free_bytes < required_free_bytes)
        return ctx.msg(u"M_FMAIN_NO_SPACE_ON_DISK");
    return std::nullopt;
}

std::unique_ptr<QTranslator> install_polish_qt_translations() {
    // "qt_pl" gathers the Polish catalogues of every Qt module installed.
    auto translator = std::make_unique<QTranslator>();
    // Qt searches its translations folder for a Polish "qt" catalogue; if loading or installing
    // fails, the translator dies with its unique_ptr and nullptr is returned.
    if (!translator->load(QLocale(QLocale::Polish), QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator;
}

InfoRequest info_request(const QStringList& arguments) {
    // All arguments are scanned for help before any for version, so `-v --help` prints the help.
    for (const QString& a : arguments)
        if (a == u"--help" || a == u"-h")
            return InfoRequest::help;
    for (const QString& a : arguments)
        if (a == u"--version" || a == u"-v")
            return InfoRequest::version;
    return InfoRequest::none;
}

QString help_text(const QString& user_folder) {
    return QStringLiteral(
               "Użycie: tarvomex [OPERATOR HASŁO]\n"
               "\n"
               "Tarvomex: program biura wagi samochodowej.\n"
               "\n"
               "Argumenty:\n"
               "  OPERATOR HASŁO  loguje operatora bez pytania (np. ADMINISTRATOR 583)\n"
               "  -h, --help      pokazuje tę pomoc\n"
               "  -v, --version   pokazuje wersję programu\n"
               "Przyjmuje też opcje Qt, np. -platform offscreen.\n"
               "\n"
               "Folder roboczy: bieżący folder, jeśli zawiera konfig.ini (folder danych\n"
               "wskazuje w nim [serwer] folder_dane, domyślnie dane/). Zainstalowany program\n"
               "uruchomiony z innego miejsca (np. z menu) pracuje w %1,\n"
               "którego folder danych dane/ powstaje przy pierwszym uruchomieniu z folderu\n"
               "danych dostarczonego z programem.\n")
        .arg(QDir::toNativeSeparators(user_folder));
}

QString version_text(const QString& version) { return QStringLiteral("Tarvomex %1\n").arg(version); }

QString caption_with_version(const QString& caption, const QString& version) {
    // Applying it to its own result changes nothing, as the caption then ends with the version; an
    // empty version leaves the caption bare.
    if (version.isEmpty() || caption.endsWith(version))
        return caption;
    return caption + u' ' + version;
}

QString user_working_folder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::HomeLocation)).filePath(QStringLiteral("Tarvomex"));
}

namespace {

// Copies the folder `from` into `to` (created); the path that failed, or
// nullopt. The copies belong to the user and are writable whatever the
// installed files' modes.
std::optional<QString> copy_folder(const QString& from, const QString& to) {
    if (!QDir().mkpath(to))
        return to;
    // Hidden entries are copied too; skipping . and .. keeps the walk from looping into itself or
    // its parent.
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir()) {
            if (auto failed = copy_folder(entry.filePath(), target))
                return failed;
            continue;
        }
        // QFile::copy does not overwrite an existing file, so the target must be new; each copy
        // gets owner read-write and read for group and others.
        if (!QFile::copy(entry.filePath(), target) ||
            !QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                               QFile::ReadOther))
            return target;
    }
    return std::nullopt;
}

bool has_own_konfig(const QString& folder) {
    return QFileInfo::exists(QDir(folder).filePath(QStringLiteral("konfig.ini")));
}

QString data_folder_in(const QString& working_folder) {
    return QDir(working_folder).filePath(QStringLiteral("dane"));
}

// The data folder of `user_folder` made from `installed_data`. It is copied
// under another name and renamed when whole, so a copy cut short (full disk)
// is never taken for a data folder at the next start.
std::optional<QString> create_data_folder(const QString& user_folder, const QString& installed_data) {
    const QString data = data_folder_in(user_folder);
    const QString staging = data + QStringLiteral(".nowy");
    // A staging folder left by an earlier cut-short run is cleared so its files do not block the
    // copy.
    QDir(staging).removeRecursively();
    std::optional<QString> failed = copy_folder(installed_data, staging);
    // Only a complete copy is renamed into place; a failed rename is reported against the data
    // folder's path.
    if (!failed && !QDir().rename(staging, data))
        failed = data;
    if (!failed)
        return std::nullopt;
    QDir(staging).removeRecursively();
    return QStringLiteral("Nie można utworzyć folderu danych %1 z folderu %2 (błąd przy %3). "
                          "Sprawdź prawa zapisu i wolne miejsce na dysku.")
        .arg(QDir::toNativeSeparators(data), QDir::toNativeSeparators(installed_data),
             QDir::toNativeSeparators(*failed));
}

} // namespace

WorkingFolder choose_working_folder(const QString& current_dir, const QString& installed_data,
                                    const QString& user_folder) {
    // A current folder with konfig.ini wins even beside an installed program; with no usable
    // installed data folder there is nothing to copy, so the current folder is used.
    if (has_own_konfig(current_dir) || installed_data.isEmpty() || !QFileInfo(installed_data).isDir())
        return {current_dir, std::nullopt};
    // The user folder is chosen even when creating its data folder fails; the caller gets the
    // error alongside the path.
    WorkingFolder chosen{user_folder, std::nullopt};
    // A konfig.ini put there names the data folder itself (a shared one, say).
    if (!has_own_konfig(user_folder) && !QFileInfo(data_folder_in(user_folder)).isDir())
        chosen.error = create_data_folder(user_folder, installed_data);
    return chosen;
}

namespace {
QtTextLanguage* live_language = nullptr;
}

QtTextLanguage::QtTextLanguage() {
    // The newest object takes the slot; the destructor clears it only when it still points to that
    // object.
    live_language = this;
    follow(false);
}

QtTextLanguage::~QtTextLanguage() {
    if (live_language == this)
        live_language = nullptr;
}

void QtTextLanguage::follow(bool translated) {
    // Repeated false calls keep the installed translator rather than load another; after a failed
    // install polish_ stays null and the next false call tries again.
    if (!translated && !polish_)
        polish_ = install_polish_qt_translations();
    else if (translated)
        polish_.reset(); // the translator leaves the application as it goes
}

QtTextLanguage* QtTextLanguage::current() {
    return live_language;
}

void follow_program_language(bool translated) {
    if (QtTextLanguage* language = QtTextLanguage::current())
        language->follow(translated);
}

} // namespace tx
