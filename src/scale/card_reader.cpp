/*
 * Turns the card line's byte stream into events. CardFrameCutter keeps the bytes since the last
 * SOH or ETX; on each ETX it checks the frame and copies its data into the chunk's event, by the
 * source code in the header. CardReader reads the announced bytes from its port and logs them. It
 * feeds them to the cutter only while the display shows a reading and no earlier event is being
 * handled.
 */
#include "scale/card_reader.h"

#include "core/app_context.h"
#include "scale/frame.h"
#include "scale/scale_ports.h"
#include "scale/scale_reading.h"
#include "core/devices.h"

namespace tx {

// E.g. "000A1", STX, "42": size 8 with STX at 5, so valid; "000A1" plus STX alone has size 6 and
// fails.
bool CardFrameCutter::valid(QByteArrayView frame) {
    const qsizetype at = frame.indexOf(stx);
    return frame.size() > 6 && at >= 0 && at != frame.size() - 1;
}

void CardFrameCutter::clear() {
    buffer_.clear();
    overflowed_ = false;
}

std::optional<CardEvent> CardFrameCutter::feed(QByteArrayView bytes, const QDateTime& now) {
    std::optional<CardEvent> event;
    for (const char byte : bytes) {
        // SOH starts a new frame from empty and also ends an overflow.
        if (byte == soh) {
            clear();
        } else if (byte == etx) {
            // After an overflow the buffer has lost its start, so the frame is dropped. The
            // clear() below resets the overflow too, so an ETX ends it as well as an SOH.
            if (!overflowed_ && valid(buffer_)) {
                if (!event)
                    event.emplace();
                // The data is everything after the first STX. Characters 4 and 5 of the header
                // (offsets 3 and 4) pick the field, and a header naming neither sets no field.
                const QString data = QString::fromLatin1(buffer_.sliced(buffer_.indexOf(stx) + 1));
                const QByteArrayView source = QByteArrayView(buffer_).sliced(3, 2);
                if (source == "A1") {
                    event->card_code = data;
                    event->card_time = now;
                    event->source = CardEvent::Card;
                } else if (source == "A2") {
                    event->material_key = data;
                    event->material_time = now;
                    event->source = CardEvent::Material;
                }
            }
            clear();
        } else if (!overflowed_) {
            // Past capacity the buffer is emptied and further bytes are ignored until the next SOH
            // or ETX.
            if (buffer_.size() >= capacity) {
                buffer_.clear();
                overflowed_ = true;
            } else {
                buffer_.append(byte);
            }
        }
    }
    // Once a chunk has produced an event, the bytes after its last ETX are dropped too.
    if (event)
        buffer_.clear();
    return event;
}

CardReader::CardReader(ScalePorts& ports, QObject* parent) : QObject(parent), ports_(ports) {
    connect(&ports_, &ScalePorts::card_reader_received, this, &CardReader::receive);
    // A reset of the ports' frame buffers also empties the cutter.
    connect(&ports_, &ScalePorts::frame_buffers_reset, this, [this] { cutter_.clear(); });
}

void CardReader::receive(qint64 count) {
    // Nothing is read unless bytes were announced and the port is still open.
    if (count <= 0)
        return;
    SerialPort& port = ports_.port(PortRole::CardReader);
    if (!port.is_open())
        return;
    const QByteArray bytes = port.read_all();
    if (!bytes.isEmpty())
        assemble_card_frames(bytes);
}

void CardReader::assemble_card_frames(QByteArrayView bytes) {
    // Every chunk is logged, including those ignored below.
    ports_.log_card_traffic(mark_received, printable_frame(frame_text(bytes)));
    if (busy_)
        return;
    // With no mass shown (empty, or the no-signal text) the chunk is discarded without reaching
    // the cutter, so its bytes are not kept for a later frame.
    const QString& shown = ports_.reading().text();
    if (shown.isEmpty() || shown == no_signal_text)
        return;
    // busy_ stays set through the emit: a listener's nested event loop may deliver another chunk,
    // which then returns at the check above.
    busy_ = true;
    const auto event = cutter_.feed(bytes, ports_.context().clock->now());
    if (event)
        emit card_event(*event);
    busy_ = false;
}

} // namespace tx
