#include "core/file_watch.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include <sys/stat.h>

namespace tx {

FileStamp file_stamp(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    FileStamp s;
    s.exists = true;
    s.size = st.st_size;
    s.modified_ns = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.changed_ns = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    s.identity = (quint64(st.st_dev) << 40) ^ quint64(st.st_ino);
    return s;
}

FileWatch::FileWatch(std::chrono::milliseconds every, QObject* parent)
    : QObject(parent), timer_(new QTimer(this)), events_(new QFileSystemWatcher(this)) {
    timer_->setInterval(every);
    connect(timer_, &QTimer::timeout, this, &FileWatch::check);
    // A rewrite replaces the file by a rename (seen on its folder), an append
    // changes the file itself.
    connect(events_, &QFileSystemWatcher::fileChanged, this, &FileWatch::check);
    connect(events_, &QFileSystemWatcher::directoryChanged, this, &FileWatch::check);
    timer_->start();
}

FileWatch::~FileWatch() = default;

void FileWatch::watch(std::function<QString()> path, std::function<void()> changed) {
    Entry e{std::move(path), std::move(changed), {}, {}};
    e.last_path = e.path();
    e.stamp = file_stamp(e.last_path);
    follow_events(e.last_path);
    entries_.push_back(std::move(e));
}

void FileWatch::follow_events(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!events_->directories().contains(folder))
        events_->addPath(folder);
    // A file replaced by a rename is no longer followed by its old identity.
    events_->removePath(path);
    if (QFileInfo::exists(path))
        events_->addPath(path);
}

void FileWatch::check() {
    // A handler that writes, or that waits in the event loop, must not start
    // a second pass over the same stamps.
    if (checking_)
        return;
    checking_ = true;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        const QString path = e.path();
        const FileStamp now = file_stamp(path);
        if (path == e.last_path && now == e.stamp)
            continue;
        const bool replaced = path != e.last_path || now.identity != e.stamp.identity;
        e.last_path = path;
        e.stamp = now;
        if (replaced)
            follow_events(path);
        const std::function<void()> changed = e.changed; // a handler may add entries
        changed();
    }
    checking_ = false;
}

} // namespace tx
