#pragma once
// Whether the shared data folder can be reached. Every 2 s a worker thread
// writes a small marker file of this station into the data folder and reads it
// back; a check that fails, or has not finished after 3 s (a lost network
// share can block a file call for minutes), makes the folder unreachable
// until a check passes again. The checks never run on the caller's thread.
//
// A folder that is there but empty after this station's marker was written
// (a share that fell away and left its empty mount point) counts as
// unreachable too: nothing, the marker included, is written into it.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>
#include <functional>

namespace tx::network {

// One check of the folder, as the worker runs it; `armed`: this station's
// marker was written there before. Returns the reason it failed, or empty.
QString check_folder_once(const QString& folder, const QString& marker_name, const QByteArray& content,
                          bool armed);

// The marker's file name for a station: letters and digits kept, the rest "_".
QString marker_file_name(const QString& station);

class FolderCheckWorker;

class FolderHealth : public QObject {
    Q_OBJECT
public:
    static constexpr int interval_ms = 2000;
    static constexpr int deadline_ms = 3000;

    // One check as check_folder_once does it (a test may stand in a slow one).
    using Check = std::function<QString(const QString& folder, const QString& marker_name,
                                        const QByteArray& content, bool armed)>;

    FolderHealth(QString folder, QString station, QObject* parent = nullptr);
    FolderHealth(QString folder, QString station, Check check, QObject* parent = nullptr);
    ~FolderHealth() override;

    void start();
    bool reachable() const { return reachable_; }
    const QString& reason() const { return reason_; }

signals:
    // Reachable or not, with the reason it is not; emitted on every change.
    void changed(bool reachable, const QString& reason);
    // Asks the worker for a check (queued onto its thread).
    void check_requested(bool armed);

private:
    void tick();
    void finished(const QString& failure);
    void set_state(bool reachable, const QString& reason);

    QString folder_;
    QString marker_;
    QThread* thread_ = nullptr;
    FolderCheckWorker* worker_ = nullptr;
    QTimer timer_;
    QElapsedTimer in_flight_; // valid while a check runs
    QElapsedTimer last_check_;
    bool armed_ = false;
    bool reachable_ = true;
    QString reason_;
};

} // namespace tx::network
