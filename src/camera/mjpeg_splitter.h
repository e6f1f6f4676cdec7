#pragma once
// Cutting the JPEG pictures out of an MJPEG stream (multipart/x-mixed-replace)
// as it arrives. Pure functions over bytes: the reader appends what the
// network delivered and asks for the next picture.
//
// A picture is found by the structure of the JPEG itself (start marker,
// segments with their lengths, the coded data up to the end marker), so a
// camera that puts the multipart boundary in odd places, leaves out the
// part headers or sends a wrong Content-Length still gives its pictures. The
// boundary from the header only serves to drop a picture that was cut short:
// the part ended before the picture did.

#include <QByteArray>
#include <QByteArrayView>

namespace tx {

// The largest picture kept: a stream that sends more without a picture's end
// is dropped in pieces of this size, so memory stays bounded.
inline constexpr qsizetype max_camera_frame_bytes = 8 * 1024 * 1024;

// The boundary of a Content-Type header such as
// `multipart/x-mixed-replace; boundary="--frame"`, without its quotes and
// without the leading "--" some cameras include; empty when there is none.
QByteArray multipart_boundary(QByteArrayView content_type);

// Where the scan of the buffer stands between two calls; a fresh value starts
// at the buffer's beginning. Offsets are into the caller's buffer, which keeps
// every byte from `consumed` of the last result on.
struct JpegScan {
    qsizetype start = -1;    // the picture's start marker, -1 while looking for one
    qsizetype pos = 0;       // the next byte not yet scanned
    bool coded_data = false; // inside the coded data after a scan header
    qsizetype boundary_searched = 0; // where the next search for the boundary begins
};

struct NextJpeg {
    enum class Status {
        need_more, // no whole picture yet: append more bytes and call again
        picture,   // [begin, end) is a whole picture
        too_large, // the picture grew past max_camera_frame_bytes and was dropped
        cut_short, // the picture ended early or is broken; it was dropped
    };
    Status status = Status::need_more;
    qsizetype begin = 0;
    qsizetype end = 0;
    // The bytes before this offset are no longer needed: the caller removes
    // them and subtracts it from every offset of the scan (rebase_scan).
    qsizetype consumed = 0;
};

// The next picture in `buffer`, continuing `scan`. After a picture, too_large
// or cut_short the scan starts afresh after the consumed bytes.
NextJpeg next_jpeg(QByteArrayView buffer, QByteArrayView boundary, JpegScan& scan);

// Moves the scan's offsets after the caller dropped `consumed` bytes from the
// front of its buffer.
void rebase_scan(JpegScan& scan, qsizetype consumed);

// The pictures of a stream fed in pieces: the buffer and its scan together.
class MjpegSplitter {
public:
    explicit MjpegSplitter(QByteArray boundary = {}) : boundary_(std::move(boundary)) {}

    void append(QByteArrayView bytes) { buffer_.append(bytes); }
    // The next whole picture, or an empty array when more bytes are needed.
    // `dropped` counts pictures dropped as too large or cut short.
    QByteArray next();
    int dropped() const { return dropped_; }
    // Why the last dropped picture was dropped (too_large or cut_short).
    NextJpeg::Status last_dropped() const { return last_dropped_; }
    qsizetype buffered() const { return buffer_.size(); }

private:
    QByteArray boundary_;
    QByteArray buffer_;
    JpegScan scan_;
    int dropped_ = 0;
    NextJpeg::Status last_dropped_ = NextJpeg::Status::need_more;
};

} // namespace tx
