#pragma once
// One camera as the program sees it, whatever it is: the newest picture, a
// picture decoded to the size of its panel, why there is none, and a picture
// for a weighing's photo. A source that loses its camera reports why and
// connects again by itself, waiting 1, 2, 5, then 10 seconds between tries.

#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

class QTimer;
template <class T> class QFutureWatcher;

namespace tx {

enum class CameraFault {
    none,
    refused,            // the connection was refused
    login_failed,       // the camera wants a login, and the URL's did not do
    not_a_picture,      // the camera answers with something else than pictures
    timed_out,          // no answer, or no picture for a while
    not_found,          // no such host or capture device
    too_many_redirects, // the address sends on and on
    frame_too_large,    // a picture larger than max_camera_frame_bytes
    closed,             // the camera ended the connection
    http_error,         // another HTTP answer (the detail holds its status)
    unsupported,        // an address the program cannot read
};

// The operator's text of a fault, with its detail (an HTTP status, a system
// message) after it.
QString camera_fault_text(CameraFault fault, const QString& detail = {});

// A picture as the camera gave it: the JPEG bytes when the camera sends JPEG
// (a photo keeps them as they are), otherwise the decoded picture.
struct CameraFrame {
    QByteArray jpeg;
    QImage image;
    bool empty() const { return jpeg.isEmpty() && image.isNull(); }
};

// The largest picture that fits `box` with the aspect of `size` kept.
QSize fitted_size(QSize size, QSize box);
// Decodes a JPEG straight to the size that fits `box` (the decoder scales
// while decoding, much cheaper than decoding whole and scaling); a null
// image when the bytes are no picture.
QImage decode_fitted(const QByteArray& jpeg, QSize box);

class CameraSource : public QObject {
    Q_OBJECT
public:
    // How long a picture stays good for a photo, and after how long without
    // one the camera counts as silent.
    static constexpr int fresh_ms = 3000;
    // The waits before connecting again: 1, 2, 5, then 10 s each time.
    static int reconnect_delay_ms(int attempt);

    explicit CameraSource(QObject* parent = nullptr);
    ~CameraSource() override;

    void start();
    void stop();
    bool running() const { return running_; }

    // Pictures for the panel are decoded to fit this size.
    void set_view_size(QSize size);
    // The newest picture and whether it came within fresh_ms.
    const CameraFrame& newest() const { return newest_; }
    bool newest_is_fresh() const;
    // Why there is no picture now (none while pictures come).
    CameraFault fault() const { return fault_; }
    QString fault_text() const { return camera_fault_text(fault_, fault_detail_); }

    // A full-size picture for a photo: a fresh snapshot where the camera
    // offers one (within `timeout_ms`), else the newest picture while it is
    // fresh, else an empty frame. `done` is called once, always later on this
    // object's thread, never while a caller waits.
    virtual void take_picture(int timeout_ms, std::function<void(CameraFrame)> done);

signals:
    // A picture decoded for the panel.
    void picture(const QImage& image);
    // The camera stopped giving pictures; it is tried again by itself.
    void failed(tx::CameraFault fault, const QString& text);

protected:
    // What a kind of source does to connect and to let go.
    virtual void open() = 0;
    virtual void close() = 0;

    // A whole picture arrived.
    void frame_arrived(CameraFrame frame);
    // The camera is lost: reports it, lets go and connects again after the
    // next wait.
    void lose(CameraFault fault, const QString& detail = {});
    // Later, on this object's thread.
    void call_soon(std::function<void()> f);
    // Why the camera is silent when no picture came for fresh_ms.
    virtual CameraFault silence_fault() const { return CameraFault::timed_out; }

private:
    void decode_newest();
    void check_silence();

    bool running_ = false;
    CameraFrame newest_;
    QElapsedTimer since_frame_;
    QElapsedTimer since_start_;
    CameraFault fault_ = CameraFault::none;
    QString fault_detail_;
    int attempt_ = 0;
    QSize view_size_{320, 240};
    QTimer* reconnect_ = nullptr;
    QTimer* watchdog_ = nullptr;
    QFutureWatcher<QImage>* decoding_ = nullptr;
    bool decode_again_ = false;
};

// The source for a camera's name as the settings hold it: an http:// or
// https:// URL, an rtsp:// URL, or the name of a local capture device.
std::unique_ptr<CameraSource> make_camera_source(const QString& name, QObject* parent = nullptr);

} // namespace tx
