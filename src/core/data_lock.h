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
// taken for a stale one. A station that finds the lock taken leaves a mark
// (`blokada.lck.czeka`) until its turn comes; a station about to take the
// lock while the mark is there holds back briefly, so stations take turns.
//
// The lock is re-entrant within a process: a function that holds it may call
// helpers that take it again. Threads of one process wait for each other.

#include <QString>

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

class DataLock {
public:
    enum class State {
        held,
        busy,  // another station held it for the whole wait
        failed // the lock file cannot be created (read-only or missing folder, full disk)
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

private:
    QString key_;
    State state_ = State::failed;
};

// Whether the last lock this thread asked for was busy. The write-error text
// (core/data_file.h) says the folder is busy instead of full when it was.
bool data_lock_last_busy();

// The message of a station that did not get the lock in time.
QString data_lock_busy_text();

} // namespace tx
