#pragma once
// The station's cameras as the settings name them (Kamera1..3_wlaczona,
// Kamera1..3_nazwa), and the photos of a weighing: each enabled camera's
// picture written under the data folder after the weighing was stored. The
// caller's thread only starts the work; pictures are fetched on its event
// loop and encoded and written on worker threads, so a slow or dead camera
// never holds up a weighing.

#include "camera/camera_source.h"

#include <QDateTime>
#include <QObject>
#include <QThreadPool>
#include <QString>
#include <array>
#include <memory>

namespace tx {

struct AppSettings;

// The threads that write, copy and remove photo files: their own, so that a
// slow share (a flush can take seconds) never holds up the panels' decoding.
QThreadPool& photo_file_threads();

// One camera's place in the settings: its number (1 to 3), whether it is on
// and its name.
struct CameraSetting {
    int number = 0;
    bool enabled = false;
    QString name;
};
std::array<CameraSetting, 3> camera_settings(const AppSettings& settings);

// A camera's name as the operator may see it: a URL without its password.
QString camera_display_name(const QString& name);

// What the photos of one weighing step are filed under.
struct PhotoRequest {
    QString document;
    int mode = 0;
    QDateTime time; // the step's time, local wall clock: it picks the month folder
    // The step took a mass captured earlier (the truck has left since): the
    // capture's photos are its photos.
    bool from_capture = false;
};

class CameraSet : public QObject {
    Q_OBJECT
public:
    // How long a camera that offers single pictures is given for a fresh one.
    static constexpr int photo_timeout_ms = 1000;

    CameraSet(QString data_folder, QObject* parent = nullptr);
    ~CameraSet() override;

    // Starts the enabled cameras and stops the others; a camera whose name
    // did not change keeps its connection.
    void apply(const AppSettings& settings);
    // The running source of camera 1..3, or nullptr.
    CameraSource* source(int number) const;
    // The name camera 1..3 runs under; empty when it is off.
    QString name(int number) const { return number >= 1 && number <= 3 ? names_[size_t(number - 1)] : QString(); }
    int enabled_count() const;

    // A photo from each enabled camera, written in the background; every
    // outcome is told by photo_written or photo_skipped.
    void take_photos(const PhotoRequest& request);
    // Copies the photos of the automatic capture at request.time as the
    // photos of the request, in the background; without any, takes new ones.
    void adopt_capture_photos(const PhotoRequest& request);
    // Photos still being taken or written.
    int photos_pending() const { return pending_; }

signals:
    void cameras_changed();
    void photo_written(int camera, const QString& path);
    void photo_skipped(int camera, const QString& reason);
    // A camera stopped giving pictures (it is tried again by itself).
    void camera_failed(int camera, const QString& text);

private:
    void write_photo(int camera, const PhotoRequest& request, CameraFrame frame);
    void done_one();

    QString data_folder_;
    std::array<std::unique_ptr<CameraSource>, 3> sources_;
    std::array<QString, 3> names_;
    int pending_ = 0;
};

} // namespace tx
