#include "core/data_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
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

thread_local DataLockFailure last_failure = DataLockFailure::none;
thread_local QString last_folder;
thread_local bool waiting_now = false;

std::mutex identity_mutex;
QByteArray station_name_value;

std::mutex hook_mutex;
DataLockWaitHook wait_hook;
std::thread::id hook_thread;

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

QByteArray station_name() {
    std::lock_guard lk(identity_mutex);
    return station_name_value;
}

// What a lock file holds: the bytes (a short record), or that it is gone, or
// that it is no plain file at all (a pipe would block whoever reads it, a
// folder can never be released).
struct Seen {
    enum { gone, file, odd } kind = gone;
    QByteArray bytes;
};
Seen read_lock_file(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return {};
        struct stat st {};
        const bool plain = ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
        return {plain ? Seen::file : Seen::odd, {}};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {Seen::odd, {}};
    }
    char buf[512];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    return {Seen::file, n > 0 ? QByteArray(buf, qsizetype(n)) : QByteArray()};
}

// The lock record: "host pid token beat [station name]".
struct Owner {
    QByteArray host;
    qint64 pid = 0;
    QString station;
};
Owner owner_of(const QByteArray& record) {
    const QList<QByteArray> f = record.trimmed().split(' ');
    Owner o;
    o.host = f.value(0);
    o.pid = f.value(1).toLongLong();
    if (f.size() > 4)
        o.station = QString::fromUtf8(f.mid(4).join(' '));
    return o;
}

// A lock written by a process of this computer that runs no more: nobody will
// release it, and waiting out the stale age would only stall this station.
bool holder_is_gone(const Owner& o) {
    if (o.pid <= 0 || o.pid == qint64(::getpid()) || o.host != host_name())
        return false;
    return ::kill(pid_t(o.pid), 0) != 0 && errno == ESRCH;
}

bool write_all_at_start(int fd, const QByteArray& bytes) {
    return ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) == bytes.size() &&
           ::ftruncate(fd, bytes.size()) == 0;
}

// Lock records this process found stale but could not move: met again
// unchanged, they are reported at once instead of after another stale age.
std::mutex stuck_mutex;
std::map<QByteArray, QByteArray> stuck_records; // lock path -> record

bool known_stuck(const QByteArray& path, const QByteArray& record) {
    std::lock_guard lk(stuck_mutex);
    const auto it = stuck_records.find(path);
    return it != stuck_records.end() && it->second == record;
}

void remember_stuck(const QByteArray& path, const QByteArray& record) {
    std::lock_guard lk(stuck_mutex);
    stuck_records[path] = record;
}

// One wait for another station's lock: sleeps between tries, or on the thread
// that set the hook lets the hook fill the pause; tells the hook once it ends.
class WaitReport {
public:
    ~WaitReport() {
        if (!hooked_)
            return;
        waiting_now = false;
        if (hook_.done)
            hook_.done();
    }
    void pause(const QString& holder, int waited_ms, int pause_ms) {
        if (!asked_) {
            asked_ = true;
            std::lock_guard lk(hook_mutex);
            if (wait_hook.wait && hook_thread == std::this_thread::get_id()) {
                hook_ = wait_hook;
                hooked_ = true;
            }
        }
        if (!hooked_) {
            std::this_thread::sleep_for(milliseconds(pause_ms));
            return;
        }
        waiting_now = true;
        hook_.wait(holder, waited_ms, pause_ms);
    }

private:
    bool asked_ = false;
    bool hooked_ = false;
    DataLockWaitHook hook_;
};

// The lock file of one folder while this process holds it.
class LockFile {
public:
    LockFile(QByteArray path, const DataLockTiming& timing) : path_(std::move(path)), timing_(timing) {}
    ~LockFile() { release(); }

    DataLock::State acquire(Clock::time_point deadline) {
        std::optional<QByteArray> seen;
        const Clock::time_point start = Clock::now();
        Clock::time_point seen_since = start;
        int pause_ms = 1;
        bool waited = false;
        thread_local std::minstd_rand jitter{std::random_device{}()};
        const bool yielded = yield_to_waiting_station();
        WaitReport report;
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
            const Seen now_seen = read_lock_file(path_);
            if (now_seen.kind == Seen::gone)
                continue; // released just now
            if (now_seen.kind == Seen::odd)
                return DataLock::State::stuck;
            if (known_stuck(path_, now_seen.bytes))
                return DataLock::State::stuck;
            const Owner owner = owner_of(now_seen.bytes);
            const Clock::time_point now = Clock::now();
            const bool stale = holder_is_gone(owner) || (seen && now_seen.bytes == *seen &&
                                                         now - seen_since >= milliseconds(timing_.stale_ms));
            if (stale) {
                if (!take_over(now_seen.bytes)) {
                    remember_stuck(path_, now_seen.bytes);
                    return DataLock::State::stuck;
                }
                seen.reset();
                continue;
            }
            if (!seen || now_seen.bytes != *seen) {
                seen = now_seen.bytes;
                seen_since = now;
            }
            if (now >= deadline)
                return DataLock::State::busy;
            const int pause = pause_ms + int(jitter() % unsigned(pause_ms));
            report.pause(owner.station.isEmpty() ? QString::fromUtf8(owner.host) : owner.station,
                         int(std::chrono::duration_cast<milliseconds>(now - start).count()), pause);
            pause_ms = std::min(pause_ms * 2, max_pause_ms);
        }
    }

    // Whether the lock file in the folder is still the one this process made.
    bool still_mine() const {
        struct stat mine {};
        struct stat there {};
        return fd_ >= 0 && ::fstat(fd_, &mine) == 0 && ::stat(path_.constData(), &there) == 0 &&
               mine.st_ino == there.st_ino && mine.st_dev == there.st_dev;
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
        QByteArray record = host_name() + ' ' + QByteArray::number(qint64(::getpid())) + ' ' + token_ + ' ' +
                            QByteArray::number(beat_);
        const QByteArray name = station_name();
        if (!name.isEmpty())
            record += ' ' + name;
        return record + '\n';
    }

    // The holder of `seen` is gone: move its lock aside and remove it. When
    // the lock moved is not the one judged stale (it was released and taken
    // afresh in between), it is put back unless yet another lock appeared.
    // False when the lock file cannot be moved (an immutable file, another
    // user's file in a folder that only lets owners remove theirs).
    bool take_over(const QByteArray& seen) {
        const QByteArray aside = path_ + ".stale." + token_;
        if (::rename(path_.constData(), aside.constData()) != 0)
            return errno == ENOENT;
        if (read_lock_file(aside).bytes != seen)
            (void)::link(aside.constData(), path_.constData());
        ::unlink(aside.constData());
        return true;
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
        if (still_mine())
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
    bool acquiring = false; // the owner is still waiting for the file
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
        // Asked again from the event loop of this thread's own wait: that
        // wait cannot end before this one, so this one cannot wait.
        if (h.acquiring)
            return DataLock::State::busy;
        ++h.depth;
        return DataLock::State::held;
    }
    if (!holdings_cv.wait_until(lk, deadline, [&] { return h.depth == 0; }))
        return DataLock::State::busy;
    h.owner = self;
    h.depth = 1;
    h.acquiring = true;
    lk.unlock();
    auto file = std::make_unique<LockFile>(QFile::encodeName(key + u'/' + data_lock_file_name()), timing);
    const DataLock::State state = file->acquire(deadline);
    lk.lock();
    h.acquiring = false;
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

bool held_still(const QString& key) {
    std::lock_guard lk(holdings_mutex);
    const auto it = holdings.find(key);
    return it != holdings.end() && it->second.file && it->second.file->still_mine();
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

void set_data_lock_station_name(const QString& name) {
    std::lock_guard lk(identity_mutex);
    // One line, as the lock record is one line.
    station_name_value = name.simplified().toUtf8().left(200);
}

void set_data_lock_wait_hook(DataLockWaitHook hook) {
    std::lock_guard lk(hook_mutex);
    wait_hook = std::move(hook);
    hook_thread = std::this_thread::get_id();
}

bool data_lock_waiting() {
    return waiting_now;
}

DataLock::DataLock(const QString& folder) : key_(folder_key(folder)) {
    state_ = acquire(key_);
    last_folder = key_;
    switch (state_) {
    case State::busy:
        last_failure = DataLockFailure::busy;
        break;
    case State::stuck:
        last_failure = DataLockFailure::stuck;
        break;
    default:
        last_failure = DataLockFailure::none;
    }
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

bool DataLock::still_held() const {
    if (state_ == State::held && held_still(key_))
        return true;
    if (state_ == State::held) {
        last_failure = DataLockFailure::lost;
        last_folder = key_;
    }
    return false;
}

DataLockFailure data_lock_last_failure() {
    return last_failure;
}

bool data_lock_last_busy() {
    return last_failure == DataLockFailure::busy;
}

QString data_lock_busy_text() {
    return QStringLiteral("Dane są w tej chwili zapisywane na innym stanowisku i nie udało się ich zapisać "
                          "tutaj. Nic nie zostało utracone: proszę spróbować ponownie za chwilę.");
}

QString data_lock_stuck_text(const QString& folder) {
    return QStringLiteral("Nie można zapisać danych: plik blokady %1 nie daje się usunąć (pozostał po awarii "
                          "stanowiska, a brak uprawnień do jego usunięcia, albo nie jest zwykłym plikiem). "
                          "Nic nie zostało zapisane. Proszę usunąć ten plik lub wezwać administratora.")
        .arg(QDir::toNativeSeparators(folder + u'/' + data_lock_file_name()));
}

QString data_lock_lost_text() {
    return QStringLiteral("Zapis przerwany: to stanowisko zbyt długo nie odpowiadało i blokadę folderu danych "
                          "przejęło inne stanowisko. Tego zapisu nie wykonano; proszę sprawdzić listy i "
                          "powtórzyć operację.");
}

QString data_lock_failure_text() {
    switch (last_failure) {
    case DataLockFailure::busy:
        return data_lock_busy_text();
    case DataLockFailure::stuck:
        return data_lock_stuck_text(last_folder);
    case DataLockFailure::lost:
        return data_lock_lost_text();
    case DataLockFailure::none:
        break;
    }
    return {};
}

} // namespace tx
