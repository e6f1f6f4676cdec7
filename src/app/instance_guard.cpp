#include "app/instance_guard.h"

#include <QDir>

namespace tx {

InstanceGuard::InstanceGuard(const QString& lock_folder) {
    const QString folder = lock_folder.isEmpty() ? QDir::tempPath() : lock_folder;
    lock_ = std::make_unique<QLockFile>(QDir(folder).filePath(QStringLiteral("ApplicationTestMap.lock")));
    // Never treat a live copy's lock as stale by age; a lock whose process is
    // gone is still taken over.
    lock_->setStaleLockTime(0);
}

bool InstanceGuard::acquire() { return lock_->isLocked() || lock_->tryLock(0); }

} // namespace tx
