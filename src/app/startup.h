#pragma once
// The checks and preparations of program start that do not need the window.

#include "core/app_context.h"
#include "core/company_info.h"

#include <QStringList>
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

// What the command line asks for instead of a run: the help or the version,
// printed before any window or data is touched. `arguments` come without the
// program's name.
enum class InfoRequest { none, help, version };
InfoRequest info_request(const QStringList& arguments);
QString help_text(const QString& user_folder);
QString version_text(const QString& version);

// The main window's caption with the program's version after it (as it is
// when there is no version or the caption already ends with it).
QString caption_with_version(const QString& caption, const QString& version);

// The folder the installed program works in when started from elsewhere
// (a menu): Tarvomex in the user's home folder.
QString user_working_folder();

struct WorkingFolder {
    QString path;                 // the folder to work in
    std::optional<QString> error; // why the user's folder could not be prepared
};

// The working directory of this run. It stays `current_dir` when that holds
// konfig.ini, or when no default data folder is installed beside the program
// (a build in a clone, prepared by its scripts). Otherwise it is
// `user_folder`, whose data folder dane/ is copied from `installed_data` on
// the first run unless it is there already or the folder has a konfig.ini of
// its own (naming the data folder); an existing one is never touched.
WorkingFolder choose_working_folder(const QString& current_dir, const QString& installed_data,
                                    const QString& user_folder);

// Qt's own texts in the program's language while this object lives: Polish
// from its start, and each time follow_program_language says whether a
// translation is in use, Polish without one and Qt's English with one (so an
// English program asks "Yes"/"No", not "Tak"/"Nie").
class QtTextLanguage {
public:
    QtTextLanguage();
    ~QtTextLanguage();
    QtTextLanguage(const QtTextLanguage&) = delete;
    QtTextLanguage& operator=(const QtTextLanguage&) = delete;

    void follow(bool translated);
    // The live object, or nullptr (tests of other windows run without one).
    static QtTextLanguage* current();

private:
    std::unique_ptr<QTranslator> polish_;
};

// Tells the live QtTextLanguage, if any, whether a translation is in use.
void follow_program_language(bool translated);

} // namespace tx
