/*
 * Watches the data folder from a worker thread. At each interval a check writes a fresh marker
 * file named after the station, reads it back and compares the two, and returns a failure text
 * that is empty on success. FolderHealth asks for a check through a queued signal and starts no
 * new one while a check is in flight. A check that runs past the deadline marks the folder
 * unreachable before it returns. changed is emitted only when the reachable flag or the reason
 * text differs from the last one.
 */
#include "network/folder_health.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace tx::network {

// Each character that is not an ASCII letter or digit becomes "_", and the name is cut to 60
// characters, so "Waga 2/ł" gives "stacja_Waga_2__.znacznik".
QString marker_file_name(const QString& station) {
    QString name;
    for (const QChar c : station)
        name += (c.isLetterOrNumber() && c.unicode() < 128) ? c : QChar(u'_');
    return QStringLiteral("stacja_%1.znacznik").arg(name.left(60));
}

QString check_folder_once(const QString& folder, const QString& marker_name, const QByteArray& content,
                          bool armed) {
    const QDir dir(folder);
    if (!dir.exists())
        return QStringLiteral("folder danych %1 nie istnieje").arg(QDir::toNativeSeparators(folder));
    const QString marker = dir.filePath(marker_name);
    // Once a check has passed, a folder that lacks the marker and holds no entries at all is
    // reported as empty, and no new marker is written into it.
    if (armed && !QFileInfo::exists(marker) &&
        dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty())
        return QStringLiteral("folder danych %1 jest pusty").arg(QDir::toNativeSeparators(folder));
    QFile out(marker);
    // The content is written, flushed and closed, then read back through a new handle; any
    // difference counts as a failure.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(content) != content.size() ||
        !out.flush())
        return QStringLiteral("nie można zapisać %1: %2").arg(QDir::toNativeSeparators(marker), out.errorString());
    out.close();
    QFile in(marker);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("nie można odczytać %1: %2").arg(QDir::toNativeSeparators(marker), in.errorString());
    if (in.readAll() != content)
        return QStringLiteral("plik %1 odczytany inaczej niż zapisany").arg(QDir::toNativeSeparators(marker));
    return {};
}

// Lives on the checking thread; one check at a time.
class FolderCheckWorker : public QObject {
    Q_OBJECT
public:
    FolderCheckWorker(QString folder, QString marker, FolderHealth::Check check)
        : folder_(std::move(folder)), marker_(std::move(marker)), check_(std::move(check)) {}

    void check(bool armed) {
        // A new content every time, so a read that returns an old copy fails.
        const QByteArray content = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toLatin1() + ' ' +
                                   QByteArray::number(QRandomGenerator::global()->generate64()) + "\r\n";
        emit done(check_(folder_, marker_, content, armed));
    }

signals:
    void done(const QString& failure);

private:
    QString folder_;
    QString marker_;
    FolderHealth::Check check_;
};

FolderHealth::FolderHealth(QString folder, QString station, QObject* parent)
    : FolderHealth(std::move(folder), std::move(station), check_folder_once, parent) {}

FolderHealth::FolderHealth(QString folder, QString station, Check check, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), marker_(marker_file_name(station)) {
    // The worker is deleted by deleteLater when its thread finishes, so it is destroyed on that
    // thread.
    worker_ = new FolderCheckWorker(folder_, marker_, std::move(check));
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("folder health"));
    worker_->moveToThread(thread_);
    connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(this, &FolderHealth::check_requested, worker_, &FolderCheckWorker::check, Qt::QueuedConnection);
    connect(worker_, &FolderCheckWorker::done, this, &FolderHealth::finished, Qt::QueuedConnection);
    // The timer ticks at a quarter of the interval, so a hung check is noticed at most a quarter
    // interval after the deadline.
    timer_.setInterval(interval_ms / 4);
    connect(&timer_, &QTimer::timeout, this, &FolderHealth::tick);
}

FolderHealth::~FolderHealth() {
    timer_.stop();
    // Disconnecting first keeps a late done signal from reaching this object while it is
    // destroyed. A thread that never started runs no event loop for deleteLater, so both objects
    // are deleted here.
    worker_->disconnect(this);
    if (!thread_->isRunning()) {
        delete worker_;
        delete thread_;
        return;
    }
    thread_->quit();
    // A check blocked on a lost share is not waited for long: the thread and
    // its worker are left to the end of the process then, still inside a
    // file call.
    if (thread_->wait(1000))
        delete thread_;
}

void FolderHealth::start() {
    thread_->start();
    timer_.start();
    tick();
}

void FolderHealth::tick() {
    // While a check is in flight, only its deadline is watched. The reachable_ test reports the
    // timeout once and keeps a later failure reason from being overwritten.
    if (in_flight_.isValid()) {
        if (in_flight_.elapsed() > deadline_ms && reachable_)
            set_state(false, QStringLiteral("folder danych nie odpowiada od %1 s").arg(deadline_ms / 1000));
        return;
    }
    // The interval is measured from the start of the previous check, not from its end.
    if (last_check_.isValid() && last_check_.elapsed() < interval_ms)
        return;
    last_check_.start();
    in_flight_.start();
    emit check_requested(armed_);
}

void FolderHealth::finished(const QString& failure) {
    in_flight_.invalidate();
    // armed_ is never cleared, so the empty-folder test applies to every check after the first
    // success.
    if (failure.isEmpty())
        armed_ = true;
    set_state(failure.isEmpty(), failure);
}

void FolderHealth::set_state(bool reachable, const QString& reason) {
    if (reachable == reachable_ && reason == reason_)
        return;
    reachable_ = reachable;
    reason_ = reason;
    emit changed(reachable_, reason_);
}

} // namespace tx::network

#include "folder_health.moc"
