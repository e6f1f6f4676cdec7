#include "archive/archive_rules.h"

#include "core/app_settings.h"
#include "core/data_folder.h"

#include <QDir>
#include <QRegularExpression>

namespace tx {

namespace {

const QString name_prefix = QStringLiteral("Arch_tarvomex_");

} // namespace

QString archive_file_name(const QDateTime& start) {
    return name_prefix + start.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".zip");
}

QString with_trailing_separator(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder;
    return folder + u'/';
}

QString automatic_archive_folder(const AppSettings& s, const DataFolder& data) {
    if (s.Archiwizacja_auto_folder_typ == 1 && !s.Archiwizacja_auto_folder.isEmpty() &&
        QDir(s.Archiwizacja_auto_folder).exists())
        return with_trailing_separator(s.Archiwizacja_auto_folder);
    return data.folder;
}

bool is_expired_archive_name(const QString& name, const QDate& today, int keep_days) {
    // Only names this program makes: a copy such as "... (1).zip" or any other
    // file that merely starts like an archive is the operator's and stays. An
    // unfinished ".part" left by a run that was killed goes by the same date:
    // one that young may still be written by another station sharing the folder.
    static const QRegularExpression made_by_us(
        QStringLiteral("^Arch_tarvomex_\\d{8}_\\d{6}\\.zip(\\.part)?$"));
    if (!made_by_us.match(name).hasMatch())
        return false;
    // The name is longer than the cutoff and shares its first 23 characters,
    // so it sorts at or below the cutoff exactly when its date is earlier.
    const QString cutoff =
        name_prefix + today.addDays(-keep_days).toString(QStringLiteral("yyyyMMdd")) + u'_';
    return name <= cutoff;
}

QStringList delete_expired_archives(const QString& folder, const QDate& today, int keep_days) {
    QDir dir(folder);
    QStringList deleted;
    const QStringList names =
        dir.entryList({QStringLiteral("Arch_tarvomex*.zip"), QStringLiteral("Arch_tarvomex*.zip.part")},
                      QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names)
        if (is_expired_archive_name(name, today, keep_days) && dir.remove(name))
            deleted << name;
    return deleted;
}

bool ArchiveSchedule::tick(const QDateTime& now, bool enabled, const QTime& at) {
    const QDateTime previous = previous_tick_;
    previous_tick_ = now;
    if (!enabled || !at.isValid())
        return false;
    // The latest moment at the set time of day not after now.
    QDateTime due(now.date(), at);
    if (due > now)
        due = QDateTime(now.date().addDays(-1), at);
    if (due <= previous || due > now || due.date() == last_archive_day_)
        return false;
    if (last_archive_.msecsTo(now) < start_guard_ms)
        return false;
    last_archive_ = now;
    last_archive_day_ = due.date();
    return true;
}

} // namespace tx
