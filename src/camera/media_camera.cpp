/*
 * Shows an RTSP stream through a QMediaPlayer, or a capture device through a QCamera and capture
 * session, both feeding the QVideoSink that open() creates. frame_changed thins the sink's
 * pictures to max_pictures_per_second and passes each one on as a decoded QImage. Player and
 * camera errors, and the end of a stream, become faults through lose(). close() tears these
 * objects down, and the next open() builds them anew.
 */
#include "camera/media_camera.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

namespace tx {

QStringList local_capture_devices() {
    QStringList names;
    for (const QCameraDevice& d : QMediaDevices::videoInputs())
        names << d.description();
    return names;
}

MediaCamera::MediaCamera(Kind kind, QString name, QObject* parent)
    : CameraSource(parent), kind_(kind), name_(std::move(name)) {}

MediaCamera::~MediaCamera() {
    close();
}

void MediaCamera::open() {
    sink_ = new QVideoSink(this);
    connect(sink_, &QVideoSink::videoFrameChanged, this, &MediaCamera::frame_changed);
    // Invalidated so that the first picture after an open is always taken.
    since_taken_.invalidate();
    if (kind_ == Kind::stream)
        open_stream();
    else
        open_device();
}

void MediaCamera::open_stream() {
    player_ = new QMediaPlayer(this);
    player_->setVideoOutput(sink_);
    connect(player_, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString& text) {
                lose(error == QMediaPlayer::ResourceError ? CameraFault::not_found : CameraFault::not_a_picture,
                     text);
            });
    connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia)
            lose(CameraFault::closed);
        else if (status == QMediaPlayer::InvalidMedia)
            lose(CameraFault::not_a_picture);
    });
    player_->setSource(QUrl(name_));
    player_->play();
}

void MediaCamera::open_device() {
    const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
    const auto it = std::ranges::find_if(devices, [this](const QCameraDevice& d) {
        // Matches either the listed description or the device id, so a name in either form finds
        // the device.
        return d.description() == name_ || QString::fromUtf8(d.id()) == name_;
    });
    if (it == devices.end()) {
        // Reported once the constructor's caller has connected to us.
        call_soon([this] { lose(CameraFault::not_found, name_); });
        return;
    }
    camera_ = new QCamera(*it, this);
    session_ = new QMediaCaptureSession(this);
    session_->setCamera(camera_);
    session_->setVideoSink(sink_);
    connect(camera_, &QCamera::errorOccurred, this,
            [this](QCamera::Error, const QString& text) { lose(CameraFault::not_found, text); });
    camera_->start();
}

void MediaCamera::close() {
    // Deleted later: close() may run inside one of their own signals.
    for (QObject* o : std::initializer_list<QObject*>{player_, session_, camera_, sink_}) {
        if (o) {
            // Disconnected first, so the stop() calls below cannot reach lose().
            o->disconnect(this);
            o->deleteLater();
        }
    }
    if (player_)
        player_->stop();
    if (camera_)
        camera_->stop();
    player_ = nullptr;
    session_ = nullptr;
    camera_ = nullptr;
    sink_ = nullptr;
}

void MediaCamera::frame_changed(const QVideoFrame& frame) {
    // A framework may deliver 25 or 30 pictures a second; the panel and the
    // photos need no more than this.
    if (since_taken_.isValid() && since_taken_.elapsed() < 1000 / max_pictures_per_second)
        return;
    QImage image = frame.toImage();
    // A frame that cannot be converted is skipped without restarting the timer, so the next one
    // may be taken at once.
    if (image.isNull())
        return;
    since_taken_.restart();
    frame_arrived({{}, std::move(image)});
}

} // namespace tx
