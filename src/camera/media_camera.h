#pragma once
// A camera read through the system's media framework: an RTSP stream
// (rtsp:// URL) or a local capture device named as the system lists it. Its
// pictures come decoded; a photo encodes one to JPEG on a worker thread.

#include "camera/camera_source.h"

#include <QElapsedTimer>
#include <QString>

class QCamera;
class QMediaCaptureSession;
class QMediaPlayer;
class QVideoFrame;
class QVideoSink;

namespace tx {

// The local capture devices (their descriptions), for the settings' lists.
QStringList local_capture_devices();

class MediaCamera : public CameraSource {
    Q_OBJECT
public:
    enum class Kind { stream, device };
    // At most this many pictures a second are taken from the framework.
    static constexpr int max_pictures_per_second = 10;

    MediaCamera(Kind kind, QString name, QObject* parent = nullptr);
    ~MediaCamera() override;

protected:
    void open() override;
    void close() override;

private:
    void frame_changed(const QVideoFrame& frame);
    void open_stream();
    void open_device();

    Kind kind_;
    QString name_;
    QVideoSink* sink_ = nullptr;
    QMediaPlayer* player_ = nullptr;
    QCamera* camera_ = nullptr;
    QMediaCaptureSession* session_ = nullptr;
    QElapsedTimer since_taken_;
};

} // namespace tx
