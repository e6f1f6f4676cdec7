#pragma once
// A camera over HTTP: an MJPEG stream (multipart/x-mixed-replace) or a single
// JPEG picture asked for twice a second, whichever the URL answers with. The
// login (Basic or Digest) is the URL's user and password. Everything runs on
// the event loop of the thread the camera lives on; nothing waits.

#include "camera/camera_source.h"
#include "camera/mjpeg_splitter.h"

#include <QPointer>
#include <QUrl>
#include <optional>

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace tx {

class HttpCamera : public CameraSource {
    Q_OBJECT
public:
    // A snapshot address is asked this often.
    static constexpr int snapshot_interval_ms = 500;

    explicit HttpCamera(QUrl url, QObject* parent = nullptr);
    ~HttpCamera() override;

    // A snapshot camera is asked for a fresh full-size picture; a stream's
    // newest picture is already whole.
    void take_picture(int timeout_ms, std::function<void(CameraFrame)> done) override;
    bool is_stream() const { return mode_ == Mode::stream; }

protected:
    void open() override;
    void close() override;
    CameraFault silence_fault() const override;

private:
    enum class Mode { unknown, stream, snapshot };

    QNetworkReply* get(int timeout_ms);
    void headers_arrived();
    void bytes_arrived();
    void reply_finished();
    void log_in(QNetworkReply* reply, QAuthenticator* authenticator);
    // The fault of a reply that ended with an error, or nothing.
    static std::optional<std::pair<CameraFault, QString>> reply_fault(QNetworkReply* reply);
    void fetch_snapshot(int timeout_ms, std::function<void(CameraFrame)> done);

    QUrl url_; // without the login
    QString user_;
    QString password_;
    QNetworkAccessManager* network_ = nullptr;
    QPointer<QNetworkReply> reply_;
    QTimer* next_snapshot_ = nullptr;
    Mode mode_ = Mode::unknown;
    std::optional<MjpegSplitter> splitter_;
    QByteArray snapshot_;
    qint64 bytes_since_frame_ = 0;
};

} // namespace tx
