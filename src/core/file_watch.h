#pragma once
// Tells when data files change, whoever changed them. Another station writing
// the shared folder shows only in a file's stamp (size, times, identity), and
// a network share sends no file events: the stamps are compared on a timer.
// Where the platform does send events (a local folder), a change is seen at
// once as well.

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <vector>

class QFileSystemWatcher;
class QTimer;

namespace tx {

// What tells that a file changed: an append changes size and modification
// time, a rewrite puts another file (another identity) in place.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    qint64 modified_ns = 0;
    qint64 changed_ns = 0;
    quint64 identity = 0; // device and file number
    bool operator==(const FileStamp&) const = default;
};
FileStamp file_stamp(const QString& path);

class FileWatch : public QObject {
    Q_OBJECT
public:
    explicit FileWatch(std::chrono::milliseconds every = std::chrono::milliseconds(1000),
                       QObject* parent = nullptr);
    ~FileWatch() override;

    // Calls `changed` whenever the file `path()` names changes; the name is
    // asked again at every check (the month file follows the date).
    void watch(std::function<QString()> path, std::function<void()> changed);
    void watch(const QString& path, std::function<void()> changed) {
        watch([path] { return path; }, std::move(changed));
    }
    // Compares every stamp now.
    void check();

private:
    struct Entry {
        std::function<QString()> path;
        std::function<void()> changed;
        QString last_path;
        FileStamp stamp;
    };
    void follow_events(const QString& path);

    std::vector<Entry> entries_;
    QTimer* timer_ = nullptr;
    QFileSystemWatcher* events_ = nullptr;
    bool checking_ = false;
};

} // namespace tx
