#pragma once
// The card reader and the drivers' material keypad share one serial line:
// SOH, a 5-character header whose characters 4 and 5 name the source ("A1"
// card, "A2" keypad), STX, the data, ETX. This file cuts that stream into
// events; what an event does (vehicle lookups, unattended weighings) is up to
// whoever listens to `CardReader::card_event`.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>

namespace tx {

class ScalePorts;

inline constexpr char soh = 0x01;
inline constexpr char etx = 0x03;

// What the valid frames of one chunk left behind. A chunk may hold several
// frames: the last card and the last material number win, and `source` names
// the kind of the last valid frame (0 when its header named neither).
struct CardEvent {
    enum Source { None = 0, Card = 1, Material = 2 };
    int source = None;
    std::optional<QString> card_code;
    QDateTime card_time;
    std::optional<QString> material_key;
    QDateTime material_time;
};

// The framing alone, without ports, logs or the display.
class CardFrameCutter {
public:
    // A reader frame is a few dozen bytes. A line that sends noise and never
    // an SOH must not grow the buffer without end: past this size the bytes
    // are dropped until the next SOH.
    static constexpr qsizetype capacity = 256;

    // Feeds one chunk; returns the event when at least one valid frame ended in it.
    std::optional<CardEvent> feed(QByteArrayView bytes, const QDateTime& now);
    void clear();
    const QByteArray& buffer() const { return buffer_; }

    // A frame (the bytes after SOH up to ETX) is valid when it is longer than
    // six characters and holds an STX that is not its last character.
    static bool valid(QByteArrayView frame);

private:
    QByteArray buffer_;
    bool overflowed_ = false;
};

// The reader on its port: takes the announced bytes, logs each chunk in the
// card traffic log, accepts frames only while the display shows a mass, and
// ignores a chunk that arrives while the previous event is still handled (a
// message box of a listener runs a nested event loop).
class CardReader : public QObject {
    Q_OBJECT
public:
    explicit CardReader(ScalePorts& ports, QObject* parent = nullptr);

    void assemble_card_frames(QByteArrayView bytes);
    bool busy() const { return busy_; }
    const CardFrameCutter& cutter() const { return cutter_; }

signals:
    // Emitted once per chunk that ended a valid frame; listeners run while
    // the reader is busy.
    void card_event(const tx::CardEvent& event);

private:
    void receive(qint64 count);

    ScalePorts& ports_;
    CardFrameCutter cutter_;
    bool busy_ = false;
};

} // namespace tx
