#pragma once
// The lock of a data folder shared by several stations (one folder on a file
// server, a station at each scale). It is a file in the folder, created only
// when absent (an exclusive create works on network file systems too) and
// removed when released. Each read-modify-write of a data file holds it: read,
// change and write back, or append, or read and advance the document counter.
// Holds are short and never span a dialog.
//
// A station that crashed cannot remove its lock; a waiting station takes the
// lock over when it has seen the same lock unchanged for the stale age (its
// own clock only, so clocks of the stations and the server need not agree).
// A living holder rewrites its lock now and then, so a long hold is never
// taken for a stale one. A lock of a process on this same computer that no
// longer runs is taken over at once. A station that finds the lock taken leaves a mark
// (`blokada.lck.czeka`) until its turn comes; a station about to take the
// lock while the mark is there holds back briefly, so stations take turns.
//
// The lock is re-entrant within a process: a function that holds it may call
// helpers that take it again. Threads of one process wait for each other.

#include <QString>
#include <functional>

namespace tx {

struct DataLockTiming {
    int wait_ms = 8000;  // give up after this long ("folder busy")
    int stale_ms = 6000; // a lock unchanged this long belongs to a station that is gone
    int beat_ms = 2000;  // a holder shows it is alive this often
};

// The timing of every later lock of this process (tests and tools shorten it).
void set_data_lock_timing(const DataLockTiming& timing);
DataLockTiming data_lock_timing();

// The name of the lock file in the data folder.
QString data_lock_file_name();

// The name this station gives itself in its lock file, so that the others can
// say who holds the folder (default: the computer's name).
void set_data_lock_station_name(const QString& name);

// Waiting for another station keeps the program alive: on the thread that set
// the hook, `wait` is called between tries instead of sleeping (the program's
// main thread runs its event loop there, without user input, and says whom it
// waits for); `done` once the wait is over, got or not. Other threads sleep.
struct DataLockWaitHook {
    // `holder`: the station named by the lock ("" when it names none).
    std::function<void(const QString& holder, int waited_ms, int pause_ms)> wait;
    std::function<void()> done;
};
void set_data_lock_wait_hook(DataLockWaitHook hook);
// This thread is waiting for the lock right now (inside the hook's `wait`):
// work that stores something had better come back after the wait.
bool data_lock_waiting();

class DataLock {
public:
    enum class State {
        held,
        busy,   // another station held it for the whole wait
        stuck,  // a lock file that cannot be taken over: not a plain file, or not removable
        failed, // the lock file cannot be created (read-only or missing folder, full disk)
    };

    // Takes the lock of `folder` (with or without a final separator).
    explicit DataLock(const QString& folder);
    // The lock of the folder that holds the file `path`.
    static DataLock for_file(const QString& path);
    ~DataLock();
    DataLock(DataLock&& other) noexcept;
    DataLock(const DataLock&) = delete;
    DataLock& operator=(const DataLock&) = delete;
    DataLock& operator=(DataLock&&) = delete;

    State state() const { return state_; }
    explicit operator bool() const { return state_ == State::held; }

    // Whether the lock file is still this station's. A station that stood
    // still longer than the stale age (a paused machine, a stalled share) may
    // have had its lock taken over; it must then write nothing more. Asked
    // right before a write is committed; false also remembers why for
    // write_error_text.
    bool still_held() const;

private:
    QString key_;
    State state_ = State::failed;
};

// Why the last lock this thread asked for did not serve its write, for the
// write-error text (core/data_file.h): none when the lock was not the reason.
enum class DataLockFailure { none, busy, stuck, lost };
DataLockFailure data_lock_last_failure();
bool data_lock_last_busy();

// The message of a station that did not get the lock in time.
QString data_lock_busy_text();
// The message when a lock file is in the way that no station can remove.
QString data_lock_stuck_text(const QString& folder);
// The message of a station whose lock was taken over while it stood still.
QString data_lock_lost_text();
// The text of the last failure of this thread's locks (empty when none).
QString data_lock_failure_text();

} // namespace tx
