#pragma once
// Makes every write beyond `limit` bytes per file fail, as on a full disk
// (works for root too, unlike folder permissions).

#include <csignal>
#include <sys/resource.h>

namespace tx::test {

class DiskFull {
public:
    explicit DiskFull(rlim_t limit = 16) {
        getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = old_;
        r.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~DiskFull() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

} // namespace tx::test
