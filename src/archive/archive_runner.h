#pragma once
// Runs the data archive on a worker thread: on the operator's request into a
// folder he picks ("Archiwizuj teraz"), and daily at the set time into the
// archive folder followed by the clean-up of old automatic archives. The
// window stays responsive meanwhile; closing the program abandons a running
// archive without leaving a file behind.

#include "archive/archive_rules.h"
#include "archive/zip_archive.h"

#include <QDate>
#include <QObject>
#include <atomic>
#include <memory>

class QThread;
class QWidget;

namespace tx {

struct AppContext;

// One archive being written, shared with its worker thread.
struct ArchiveJob {
    QString data_folder;
    QString target_folder; // ends with a separator
    QString file_name;
    bool automatic = false;
    // The clean-up that follows an automatic archive.
    QDate today;
    int keep_days = 0;

    std::atomic<bool> cancel{false};
    ArchiveResult result; // set by the worker before it ends
    bool done = false;    // set on the window's thread once the worker has ended

    QString path() const { return target_folder + file_name; }
};

class ArchiveRunner : public QObject {
    Q_OBJECT
public:
    explicit ArchiveRunner(AppContext& ctx, QObject* parent = nullptr);
    ~ArchiveRunner() override;

    // "Archiwizuj teraz": asks for the target folder, archives into it with a
    // progress dialog over `window` and tells the result. Returns when the
    // archive is finished; a cancelled folder choice does nothing.
    void run_manual(QWidget* window = nullptr);
    // One tick of the main window's 500 ms timer: starts the daily archive when
    // it is due.
    void tick();

    bool busy() const { return bool(job_); }
    // Stops a running archive (nothing is left under its name, nor a temporary
    // file) and waits for its thread; a due automatic archive is dropped.
    void abandon();

signals:
    // How far the running archive is, 0 to 1000.
    void progress(int permille);
    // A worker has ended; its job is marked done.
    void job_finished();

private:
    std::shared_ptr<ArchiveJob> new_job(const QString& target_folder) const;
    void start(std::shared_ptr<ArchiveJob> job);
    void start_automatic();
    void finish(std::shared_ptr<ArchiveJob> job);
    // Runs the event loop until `job` is done.
    void wait_for(const std::shared_ptr<ArchiveJob>& job);
    void wait_until_idle();
    void report(const ArchiveJob& job) const;

    AppContext& ctx_;
    ArchiveSchedule schedule_;
    std::shared_ptr<ArchiveJob> job_;
    QThread* thread_ = nullptr;
    // The daily archive fell due while another archive ran: it starts next.
    bool automatic_pending_ = false;
    QString last_manual_folder_;
    bool manual_running_ = false;
};

} // namespace tx
