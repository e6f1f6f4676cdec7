#pragma once

#include <QLockFile>
#include <memory>

namespace tx {

// Refuses a second running copy. The lock is a file in the system's temporary
// folder that a crashed copy leaves stale and the next start takes over.
class InstanceGuard {
public:
    explicit InstanceGuard(const QString& lock_folder = {});
    // True when this is the only running copy; the lock is then held until the
    // guard is destroyed.
    bool acquire();

private:
    std::unique_ptr<QLockFile> lock_;
};

} // namespace tx
