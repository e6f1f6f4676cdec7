#pragma once
// Indicator protocol 10: frames cut at STX, the mass in the first six
// characters. Pure functions and the frame assembler; no ports, no widgets.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tx {

inline constexpr char stx = 0x02;
inline constexpr int indicator_protocol = 10;
// The display text while the indicator sends nothing.
inline const QString no_signal_text = QStringLiteral("- - - - -");

// The display text of an indicator mass text: only "," "-" "." and digits are
// kept; nothing left gives the empty text, a malformed number "err"; the number
// is divided by 1000 when masses are shown in Mg, then written in fixed notation
// with `decimals` decimals and "." as the point.
QString format_mass(const QString& text, int decimals, bool mass_in_mg);

// The characters 1 to 6 of a frame (fewer when it is shorter).
inline QStringView mass_field(QStringView frame) {
    return frame.left(6);
}

// What a non-empty frame puts on the display: the formatted mass field, or the
// empty text when it holds no usable mass.
QString frame_display_text(QStringView frame, int decimals, bool mass_in_mg);

// Axle frames of an axle scale. Characters 1 to 5 carry a tag with "#", which
// a mass field (digits, blanks, sign, point) never holds:
//   "#OSR#" axle record: characters 6 to 8 the axle number, 9 to 48 its load;
//   "#OSB#" running axle mass: characters 6 to 45 the mass on the platform.
// Anything after the fields (status, CR LF) is ignored.
inline constexpr char axle_record_tag[] = "#OSR#";
inline constexpr char axle_mass_tag[] = "#OSB#";

struct AxleRecordFields {
    QString number;
    QString load;
};
// The fields of an axle-record frame; nothing for any other frame.
std::optional<AxleRecordFields> axle_record_fields(QStringView frame);
// The mass field of a running-axle-mass frame; nothing for any other frame.
std::optional<QString> axle_mass_field(QStringView frame);

// The frame as one readable log line: line ends at its end dropped, other
// control characters shown as <hex> so a frame never splits the log. A line
// that sends noise makes frames far longer than any indicator's; such a line
// is cut after `max_logged_chars` characters and ends in "…", which keeps the
// traffic memo and log.txt readable and quick to draw.
inline constexpr qsizetype max_logged_chars = 256;
QString printable_frame(QStringView frame);

// Indicator bytes are ASCII; every byte maps to one character so noise cannot
// fail a decode.
inline QString frame_text(QByteArrayView bytes) {
    return QString::fromLatin1(bytes);
}

// Cuts the byte stream at STX. The bytes after the last STX wait in the buffer
// until the next STX completes the frame. A line that sends noise and never an
// STX cannot grow the buffer past its capacity: the oldest bytes are dropped.
//
// An axle frame is complete at its line end (LF): an indicator that reports
// an axle once, as it rolls off, may send nothing more until the next axle,
// and its record must count now, not when the next one comes. What follows
// the line end up to the next STX belongs to no frame.
class FrameAssembler {
public:
    static constexpr qsizetype default_capacity = 1024;
    explicit FrameAssembler(qsizetype capacity = default_capacity) : capacity_(capacity) {}

    // Calls on_frame(QByteArrayView frame) once per completed frame, in order.
    template <class OnFrame> void feed(QByteArrayView bytes, OnFrame&& on_frame);

    void clear() {
        buffer_.clear();
        line_taken_ = false;
    }
    // The indicator did not answer in time: half a mass frame is stale and
    // goes, a started axle frame still ends at its line end.
    void time_out() {
        if (!started_axle_frame())
            clear();
    }
    const QByteArray& buffer() const { return buffer_; }
    qsizetype capacity() const { return capacity_; }

private:
    void keep_tail(QByteArrayView tail);
    bool started_axle_frame() const;
    template <class OnFrame> void take_finished_axle_frame(OnFrame&& on_frame);

    QByteArray buffer_;
    qsizetype capacity_;
    // The frame now arriving was an axle frame already taken at its line end.
    bool line_taken_ = false;
};

template <class OnFrame> void FrameAssembler::feed(QByteArrayView bytes, OnFrame&& on_frame) {
    qsizetype start = 0;
    for (qsizetype at = bytes.indexOf(stx); at >= 0; at = bytes.indexOf(stx, start)) {
        QByteArrayView piece = bytes.sliced(start, at - start);
        if (line_taken_) {
            line_taken_ = false;
            buffer_.clear();
        } else if (buffer_.isEmpty()) {
            // The whole frame arrived in this chunk: no copy needed.
            on_frame(piece.size() > capacity_ ? piece.last(capacity_) : piece);
        } else {
            keep_tail(piece);
            QByteArray frame;
            frame.swap(buffer_);
            on_frame(QByteArrayView(frame));
        }
        start = at + 1;
    }
    if (start < bytes.size() && !line_taken_) {
        keep_tail(bytes.sliced(start));
        take_finished_axle_frame(on_frame);
    }
}

template <class OnFrame> void FrameAssembler::take_finished_axle_frame(OnFrame&& on_frame) {
    if (!started_axle_frame())
        return;
    const qsizetype end = buffer_.indexOf('\n');
    if (end < 0)
        return;
    QByteArray frame;
    frame.swap(buffer_);
    line_taken_ = true;
    on_frame(QByteArrayView(frame).first(end + 1));
}

} // namespace tx
