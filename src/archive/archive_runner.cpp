/*
 * Runs archive jobs from the window's thread, one at a time, held in job_ and thread_. new_job
 * takes the clock and settings into a shared ArchiveJob; start runs write_archive on a QThread
 * and, after an automatic archive that succeeded, the clean-up. finish runs either from the
 * thread's finished signal or directly from abandon: it joins and deletes the thread, publishes
 * archive_made on success and then starts an automatic archive that fell due meanwhile. run_manual
 * and the wait helpers spin nested event loops on job_finished, so the window keeps handling
 * events while they block.
 */
#include "archive/archive_runner.h"

#include "core/app_context.h"

#include <QDir>
#include <QEventLoop>
#include <QProgressDialog>
#include <QScopedValueRollback>
#include <QThread>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace tx {

ArchiveRunner::ArchiveRunner(AppContext& ctx, QObject* parent)
    : QObject(parent), ctx_(ctx), schedule_(ctx.clock->now()) {}

ArchiveRunner::~ArchiveRunner() {
    // Cancels and joins a running worker, whose lambda uses this, before the runner goes.
    abandon();
}

std::shared_ptr<ArchiveJob> ArchiveRunner::new_job(const QString& target_folder) const {
    auto job = std::make_shared<ArchiveJob>();
    const QDateTime now = ctx_.clock->now();
    job->data_folder = ctx_.data.folder;
    job->target_folder = with_trailing_separator(target_folder);
    job->file_name = archive_file_name(now);
    job->today = now.date();
    job->keep_days = ctx_.settings.Archiwizacja_auto_usun_dni;
    return job;
}

void ArchiveRunner::start(std::shared_ptr<ArchiveJob> job) {
    job_ = job;
    thread_ = QThread::create([this, job] {
#ifdef Q_OS_LINUX
        // Thread priorities of QThread do nothing for ordinary Linux threads;
        // a nice value of the worker's own does.
        setpriority(PRIO_PROCESS, id_t(gettid()), 10);
#endif
        // Emitted on the worker thread, so receivers on the window's thread get it queued; a share
        // of 0.45 becomes 450.
        job->result = write_archive(job->data_folder, job->path(), &job->cancel,
                                    [this](double done) { emit progress(int(done * 1000)); });
        // Old archives go only once today's is safely written: a target that
        // keeps failing must not be emptied day by day.
        if (job->automatic && job->result.ok())
            delete_expired_archives(job->target_folder, job->today, job->keep_days);
    });
    // With this as context, finish runs on the runner's thread once the worker has ended.
    connect(thread_, &QThread::finished, this, [this, job] { finish(job); });
    // Below the window's thread where the system honours it, so packing never
    // competes with the window for a core.
    thread_->start(QThread::LowPriority);
}

void ArchiveRunner::start_automatic() {
    auto job = new_job(automatic_archive_folder(ctx_.settings, ctx_.data));
    job->automatic = true;
    start(std::move(job));
}

void ArchiveRunner::finish(std::shared_ptr<ArchiveJob> job) {
    if (job != job_) // abandon() has already finished it
        return;
    // After a cancel from abandon, this blocks until write_archive has returned.
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    // Cleared before job_finished is emitted so that busy() is already false for wait_until_idle.
    job_.reset();
    job->done = true;
    if (job->result.ok()) {
        StationEvent e;
        e.kind = StationEvent::Kind::archive_made;
        e.details = QDir::toNativeSeparators(job->path());
        ctx_.publish(e);
    }
    emit job_finished();
    // Started before the nested loops return, so wait_until_idle sees busy() again and waits for
    // this archive too.
    if (automatic_pending_) {
        automatic_pending_ = false;
        start_automatic();
    }
}

void ArchiveRunner::abandon() {
    automatic_pending_ = false;
    if (!job_)
        return;
    job_->cancel = true;
    // The queued finished call that follows later finds job_ empty and returns.
    finish(job_);
}

void ArchiveRunner::tick() {
    const AppSettings& s = ctx_.settings;
    if (!schedule_.tick(ctx_.clock->now(), s.Archiwizacja_auto, s.Archiwizacja_auto_czas))
        return;
    if (busy())
        automatic_pending_ = true;
    else
        start_automatic();
}

void ArchiveRunner::wait_for(const std::shared_ptr<ArchiveJob>& job) {
    QEventLoop loop;
    connect(this, &ArchiveRunner::job_finished, &loop, &QEventLoop::quit);
    // A loop can quit on another job's end; only done ends the wait.
    while (!job->done)
        loop.exec();
}

void ArchiveRunner::wait_until_idle() {
    QEventLoop loop;
    connect(this, &ArchiveRunner::job_finished, &loop, &QEventLoop::quit);
    while (busy())
        loop.exec();
}

void ArchiveRunner::run_manual(QWidget* window) {
    // The nested event loops below let the menu action fire again while a manual archive is
    // running.
    if (manual_running_)
        return;
    const QScopedValueRollback<bool> running(manual_running_, true);
    const QString folder =
        ctx_.dialogs->choose_folder(ctx_.msg(u"M_FPARAMS_COMPR_DATA_DESTDIR"), last_manual_folder_);
    if (folder.isEmpty())
        return;
    last_manual_folder_ = folder;

    QProgressDialog dialog(window);
    dialog.setWindowTitle(QStringLiteral("Archiwizacja"));
    dialog.setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    dialog.setCancelButtonText(QStringLiteral("Anuluj"));
    dialog.setRange(0, 1000);
    dialog.setMinimumDuration(0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumWidth(420);
    dialog.setLabelText(QDir::toNativeSeparators(folder));
    connect(this, &ArchiveRunner::progress, &dialog, &QProgressDialog::setValue);
    dialog.show();
    // An automatic archive that is running finishes first.
    wait_until_idle();
    // Cancelling while an automatic archive ran leaves no job behind.
    if (dialog.wasCanceled())
        return;

    auto job = new_job(folder);
    dialog.setLabelText(QDir::toNativeSeparators(job->path()));
    dialog.setValue(0);
    // Holds its own reference, so it stays valid after the job ends.
    connect(&dialog, &QProgressDialog::canceled, this, [job] { job->cancel = true; });
    start(job);
    wait_for(job);
    dialog.hide();
    // A cancelled archive gets no message.
    if (job->result.status != ArchiveResult::Status::Cancelled)
        report(*job);
}

void ArchiveRunner::report(const ArchiveJob& job) const {
    const QString path = QDir::toNativeSeparators(job.path());
    if (job.result.ok()) {
        ctx_.dialogs->information(ctx_.msg(u"M_FPARAMS_SAVED_COMPR_DATA") + u' ' + path);
        return;
    }
    QString text = ctx_.msg(u"M_FPARAMS_ERROR_SAVING_COMPR_DATA1") + u' ' + path + u'\r';
    // Appends the texts numbered 2 to 7, each followed by a carriage return.
    for (int line = 2; line <= 7; ++line)
        text += ctx_.msg(QStringLiteral("M_FPARAMS_ERROR_SAVING_COMPR_DATA%1").arg(line)) + u'\r';
    // The causes above are the usual ones; the system's own tells which it was.
    text += job.result.cause;
    ctx_.dialogs->error(text);
}

} // namespace tx
