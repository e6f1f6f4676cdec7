#pragma once
// The rules of the data archive that need no files: the archive's name, the
// folder automatic archives go to, when the daily archive is due, and which
// files the clean-up may delete.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tx {

struct AppSettings;
struct DataFolder;

// "Arch_tarvomex_yyyymmdd_hhmmss.zip" of the moment an archive starts.
QString archive_file_name(const QDateTime& start);

// The folder of automatic archives and their clean-up: the other folder when
// it is chosen and exists right now, otherwise the data folder. Ends with a
// separator.
QString automatic_archive_folder(const AppSettings& s, const DataFolder& data);

// A folder as the archive writes into it: with a separator at its end.
QString with_trailing_separator(const QString& folder);

// Whether the clean-up on `today` deletes the file `name` when archives of
// `keep_days` days are kept: only a name made by archive_file_name (33
// characters, valid digits) whose date lies before today minus keep_days.
bool is_expired_archive_name(const QString& name, const QDate& today, int keep_days);

// Deletes the expired automatic archives of `folder`; a file that cannot be
// deleted stays. Returns the names deleted.
QStringList delete_expired_archives(const QString& folder, const QDate& today, int keep_days);

// When the daily archive is due. The set time of day counts as reached when it
// lies after the previous tick and not after this one, so a late tick (a busy
// machine) still makes the day's archive; at most one per day, and none within
// about two seconds of start-up.
class ArchiveSchedule {
public:
    explicit ArchiveSchedule(const QDateTime& start) : previous_tick_(start), last_archive_(start) {}

    // Called on every tick of the main window's timer; true when the automatic
    // archive is to run now (it is then counted as made).
    bool tick(const QDateTime& now, bool enabled, const QTime& at);

    // Start-up guard: 0.0000234 days.
    static constexpr qint64 start_guard_ms = 2022;

private:
    QDateTime previous_tick_;
    QDateTime last_archive_;
    QDate last_archive_day_;
};

} // namespace tx
