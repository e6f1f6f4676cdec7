#include "core/data_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tx {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::mutex timing_mutex;
DataLockTiming timing_value;

thread_local bool last_busy = false;

QByteArray host_name() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return "?";
    return QByteArray(name);
}

// Unique for every lock this process takes, so that a lock seen twice with the
// same content has not been released and taken again in between.
QByteArray new_token() {
    static std::atomic<quint64> counter{0};
    static const quint64 seed = [] {
        std::random_device rd;
        return (quint64(rd()) << 32) ^ rd();
    }();
    return QByteArray::number(seed ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull), 16);
}

// The bytes of a lock file (a short record), or nullopt when it is gone.
std::optional<QByteArray> read_small(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? std::nullopt : std::optional<QByteArray>(QByteArray());
    char buf[512];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    return n > 0 ? QByteArray(buf, qsizetype(n)) : QByteArray();
}

bool write_all_at_start(int fd, const QByteArray& bytes) {
    return ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) == bytes.size() &&
           ::ftruncate(fd, bytes.size()) == 0;
}

// The lock file of one folder while this process holds it.
class LockFile {
public:
    LockFile(QByteArray path, const DataLockTiming& timing) : path_(std::move(path)), timing_(timing) {}
    ~LockFile() { release(); }

    DataLock::State acquire(Clock::time_point deadline) {
        std::optional<QByteArray> seen;
        Clock::time_point seen_since = Clock::now();
        int pause_ms = 1;
        bool waited = false;
        thread_local std::minstd_rand jitter{std::random_device{}()};
        const bool yielded = yield_to_waiting_station();
        for (;;) {
            fd_ = ::open(path_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd_ >= 0) {
                // The owner record is for people and for seeing beats; on a
                // full disk the lock holds without it.
                (void)write_all_at_start(fd_, content());
                beat_thread_ = std::thread([this] { keep_alive(); });
                // This station's turn came: a station still waiting marks
                // itself again at its next try.
                if (waited || yielded)
                    ::unlink(waiting_path().constData());
                return DataLock::State::held;
            }
            if (errno != EEXIST)
                return DataLock::State::failed;
            // Marked at every try: another station's turn removes the mark.
            waited = true;
            const int marker = ::open(waiting_path().constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (marker >= 0)
                ::close(marker);
            const std::optional<QByteArray> now_seen = read_small(path_);
            if (!now_seen)
                continue; // released just now
            const Clock::time_point now = Clock::now();
            if (!seen || *now_seen != *seen) {
                seen = now_seen;
                seen_since = now;
            } else if (now - seen_since >= milliseconds(timing_.stale_ms)) {
                take_over(*seen);
                seen.reset();
                continue;
            }
            if (now >= deadline)
                return DataLock::State::busy;
            std::this_thread::sleep_for(milliseconds(pause_ms + int(jitter() % unsigned(pause_ms))));
            pause_ms = std::min(pause_ms * 2, max_pause_ms);
        }
    }

private:
    static constexpr int max_pause_ms = 16;

    // A station that found the lock taken marks the folder as waited for.
    // Without the turn taking, a busy station that releases and takes the
    // lock again within microseconds would keep a polling one out for long.
    QByteArray waiting_path() const { return path_ + ".czeka"; }

    // Gives a waiting station the first try: holds back, for a little longer
    // than a waiting station sleeps between tries, while the mark is there.
    // True when it held back (a mark left by a station that is gone is then
    // removed with this station's turn).
    bool yield_to_waiting_station() const {
        struct stat st {};
        if (::stat(waiting_path().constData(), &st) != 0)
            return false;
        for (int ms = 0; ms < 2 * max_pause_ms; ms += 2) {
            std::this_thread::sleep_for(milliseconds(2));
            if (::stat(waiting_path().constData(), &st) != 0)
                break;
        }
        return true;
    }

    QByteArray content() const {
        return host_name() + ' ' + QByteArray::number(qint64(::getpid())) + ' ' + token_ + ' ' +
               QByteArray::number(beat_) + '\n';
    }

    // The holder of `seen` is gone: move its lock aside and remove it. When
    // the lock moved is not the one judged stale (it was released and taken
    // afresh in between), it is put back unless yet another lock appeared.
    void take_over(const QByteArray& seen) {
        const QByteArray aside = path_ + ".stale." + token_;
        if (::rename(path_.constData(), aside.constData()) != 0)
            return;
        if (read_small(aside) != seen)
            (void)::link(aside.constData(), path_.constData());
        ::unlink(aside.constData());
    }

    // Rewrites the lock with a new beat number while held, so that waiting
    // stations see it change. Synced, as a server may otherwise keep the
    // change from the other stations.
    void keep_alive() {
        std::unique_lock lk(beat_mutex_);
        while (!beat_cv_.wait_for(lk, milliseconds(timing_.beat_ms), [this] { return stop_; })) {
            ++beat_;
            if (write_all_at_start(fd_, content()))
                ::fsync(fd_);
        }
    }

    void release() {
        if (fd_ < 0)
            return;
        {
            std::lock_guard lk(beat_mutex_);
            stop_ = true;
        }
        beat_cv_.notify_all();
        if (beat_thread_.joinable())
            beat_thread_.join();
        // Remove the lock only while it is still this one: after a takeover
        // (this process stood still past the stale age) it belongs to another.
        struct stat mine {};
        struct stat there {};
        if (::fstat(fd_, &mine) == 0 && ::stat(path_.constData(), &there) == 0 &&
            mine.st_ino == there.st_ino && mine.st_dev == there.st_dev)
            ::unlink(path_.constData());
        ::close(fd_);
        fd_ = -1;
    }

    const QByteArray path_;
    const DataLockTiming timing_;
    const QByteArray token_ = new_token();
    int fd_ = -1;
    quint64 beat_ = 0;
    std::thread beat_thread_;
    std::mutex beat_mutex_;
    std::condition_variable beat_cv_;
    bool stop_ = false;
};

// The folders this process holds: the owning thread, the depth of nesting and
// the lock file.
struct Holding {
    std::thread::id owner;
    int depth = 0;
    std::unique_ptr<LockFile> file;
};

std::mutex holdings_mutex;
std::condition_variable holdings_cv;
std::map<QString, Holding> holdings;

DataLock::State acquire(const QString& key) {
    const DataLockTiming timing = data_lock_timing();
    const Clock::time_point deadline = Clock::now() + milliseconds(timing.wait_ms);
    std::unique_lock lk(holdings_mutex);
    Holding& h = holdings[key];
    const auto self = std::this_thread::get_id();
    if (h.depth > 0 && h.owner == self) {
        ++h.depth;
        return DataLock::State::held;
    }
    if (!holdings_cv.wait_until(lk, deadline, [&] { return h.depth == 0; }))
        return DataLock::State::busy;
    h.owner = self;
    h.depth = 1;
    lk.unlock();
    auto file = std::make_unique<LockFile>(QFile::encodeName(key + u'/' + data_lock_file_name()), timing);
    const DataLock::State state = file->acquire(deadline);
    lk.lock();
    if (state == DataLock::State::held) {
        h.file = std::move(file);
    } else {
        h.depth = 0;
        holdings_cv.notify_all();
    }
    return state;
}

void release(const QString& key) {
    std::lock_guard lk(holdings_mutex);
    Holding& h = holdings[key];
    if (--h.depth > 0)
        return;
    h.file.reset();
    holdings_cv.notify_all();
}

QString folder_key(const QString& folder) {
    return QDir::cleanPath(QFileInfo(folder.isEmpty() ? QStringLiteral(".") : folder).absoluteFilePath());
}

} // namespace

void set_data_lock_timing(const DataLockTiming& timing) {
    std::lock_guard lk(timing_mutex);
    timing_value = timing;
}

DataLockTiming data_lock_timing() {
    std::lock_guard lk(timing_mutex);
    return timing_value;
}

QString data_lock_file_name() {
    return QStringLiteral("blokada.lck");
}

DataLock::DataLock(const QString& folder) : key_(folder_key(folder)) {
    state_ = acquire(key_);
    last_busy = state_ == State::busy;
}

DataLock DataLock::for_file(const QString& path) {
    return DataLock(QFileInfo(path).absolutePath());
}

DataLock::DataLock(DataLock&& other) noexcept : key_(std::move(other.key_)), state_(other.state_) {
    other.state_ = State::failed;
}

DataLock::~DataLock() {
    if (state_ == State::held)
        release(key_);
}

bool data_lock_last_busy() {
    return last_busy;
}

QString data_lock_busy_text() {
    return QStringLiteral("Dane są w tej chwili zapisywane na innym stanowisku i nie udało się ich zapisać "
                          "tutaj. Nic nie zostało utracone: proszę spróbować ponownie za chwilę.");
}

} // namespace tx
