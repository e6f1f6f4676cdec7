#pragma once
// The station's queue of remote-log events: files in a folder of the working
// directory (never the shared data folder: a station queues while the
// server is away). The window's thread appends one line per event to the
// newest file; a sending thread reads from the saved position, and once a
// batch is in the database moves the position on. A file whose every line is
// sent is removed once a newer file has taken over (the newest one grows to
// `segment_bytes`, then the next one is begun).
//
//   kolejka_000001.txt ...  the events, one line each (servicelog/queued_event.h)
//   pozycja.txt             file number, byte offset and running number of
//                           the last event sent; replaced atomically
//   odrzucone.txt           lines found damaged (a disk fault): never sent,
//                           kept for the installer
//
// An append is in the file when it returns (a crash of the program keeps it)
// and on the disk a moment later: a thread of the queue syncs the file behind
// the appends, since waiting for the disk would hold the window for
// milliseconds per event. A power cut in that moment may tear the last line;
// it is cut off at the next start (into `<file>.torn`) and never sent.
//
// A disk that refuses an append (full) leaves the event in memory; it goes
// into the file, in order, before any later event, at the next append or
// retry_pending().

#include "core/station_events.h"
#include "servicelog/queued_event.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace tx {
class LineAppender;
}

namespace tx::servicelog {

struct QueuePosition {
    int file = 1;       // the number of the queue file
    qint64 offset = 0;  // the byte after the last line sent
    qint64 seq = 0;     // the running number of the last event sent
};

struct QueueBatch {
    QList<QueuedEvent> events;
    QueuePosition end;  // the position once these are sent
    int damaged = 0;    // lines skipped as damaged
    bool empty() const { return events.isEmpty() && damaged == 0; }
};

class EventQueue {
public:
    struct Options {
        qint64 file_bytes = 4 * 1024 * 1024;
    };
    EventQueue(QString folder, QString station, Options options);
    explicit EventQueue(QString folder, QString station) : EventQueue(std::move(folder), std::move(station), {}) {}
    ~EventQueue();
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // Creates the folder, reads the position and the last running number and
    // opens the newest file. False (with error()) when the folder cannot be
    // written; appends then wait in memory.
    bool open();
    QString error() const;
    const QString& folder() const { return folder_; }

    // --- the window's thread -----------------------------------------------------------
    // Numbers the event and appends its line; false when it stays in memory.
    bool append(const StationEvent& event);
    // Writes the events held in memory; true when none is left.
    bool retry_pending();
    int pending_in_memory() const;

    // --- the sending thread -------------------------------------------------------------
    // Up to `max_events` events after the saved position, in order. Damaged
    // lines are set aside (odrzucone.txt) and skipped. An empty batch whose
    // end differs from position() moves past a finished file.
    QueueBatch read_batch(int max_events);
    // Saves `batch.end` as the position and removes the files left behind.
    // False when the position could not be saved (the batch is sent again;
    // its events are idempotent in the database).
    bool commit(const QueueBatch& batch);

    QueuePosition position() const;
    // Events queued but not yet sent (in the files or in memory).
    qint64 waiting() const;
    // The last sync of the queue file to the disk failed.
    bool sync_failed() const;

    static QString file_name(int number);

private:
    QString path_of(int number) const;
    QList<int> file_numbers() const;
    bool open_file(int number);
    bool write_line(const QString& line);
    bool write_pending_locked();
    qint64 last_seq_on_disk(const QList<int>& numbers) const;
    void set_aside(const QStringList& lines);
    void sync_loop();

    const QString folder_;
    const QString station_;
    const Options options_;

    mutable std::mutex mutex_;
    std::shared_ptr<LineAppender> appender_;
    QList<std::shared_ptr<LineAppender>> unsynced_;
    int current_file_ = 1;
    qint64 last_seq_ = 0;
    QStringList pending_;
    QueuePosition position_;
    QString error_;
    bool sync_failed_ = false;

    std::condition_variable sync_wanted_;
    bool stopping_ = false;
    std::thread syncer_;
};

} // namespace tx::servicelog
