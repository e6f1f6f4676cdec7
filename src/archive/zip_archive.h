#pragma once
// Writing the ZIP archive of the data folder in process: every text file
// directly in the folder, read whole under the data folder's lock before it is
// packed (a file rewritten or appended to at the same moment goes in either
// old or new, never mixed), written under a
// temporary name beside the archive, read back and checked, and only then
// renamed to its final name. A failure or a cancel leaves nothing behind.

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

namespace tx {

struct ArchiveEntry {
    QString name; // the bare file name, as stored in the archive
    qint64 size = 0;
    quint32 crc = 0;
};

struct ArchiveResult {
    enum class Status { Done, Failed, Cancelled };
    Status status = Status::Failed;
    // Why it failed, as the system or the ZIP library told it.
    QString cause;
    QList<ArchiveEntry> entries;

    bool ok() const { return status == Status::Done; }
};

// The names of the files an archive of `data_folder` holds: every "*.txt"
// directly in it, no subfolders, no other extensions.
QStringList archive_source_names(const QString& data_folder);

// Writes the archive of `data_folder` to `archive_path`. `cancel` is polled
// while writing; `progress` (0 to 1) is called on the writer's thread.
ArchiveResult write_archive(const QString& data_folder, const QString& archive_path,
                            const std::atomic<bool>* cancel = nullptr,
                            const std::function<void(double)>& progress = {});

// Opens the archive again and reads every entry through: it must hold exactly
// `entries`, in that order, each with its size and CRC. Empty when the archive
// is sound, otherwise the cause.
QString verify_archive(const QString& archive_path, const QList<ArchiveEntry>& entries,
                       const std::function<void(double)>& progress = {});

} // namespace tx
