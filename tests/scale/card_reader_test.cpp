/*
 * Tests the card reader's frame cutting and its event gating against an in-memory serial port.
 * CardFrameCutter is tested on its own: bytes go in through feed, which returns at most one event
 * per call. After a call that gives an event, the buffer must be empty. ReaderRig wires a fake
 * port through ScalePorts into a CardReader and collects every card_event. The tests check that
 * frames become events only while a mass is shown, and that a chunk injected while an event is
 * being handled is logged but dropped.
 */
#include "scale/card_reader.h"
#include "scale/frame.h"
#include "scale/scale_ports.h"
#include "scale/scale_reading.h"
#include "support/fake_serial_port.h"
#include "support/workspace.h"

#include <gtest/gtest.h>

using namespace tx;

namespace {

// Builds one reader frame as SOH, header, STX, data, ETX; for example frame("s00A1", "1234") is
// the frame the table expects to give a Card event with code 1234.
QByteArray frame(const char* header, const char* data) {
    return QByteArray(1, soh) + header + stx + data + etx;
}

struct CutCase {
    const char* name;
    std::vector<QByteArray> chunks;
    int source;           // of the event after the last chunk, -1: no event
    const char* card;     // nullptr: no card in the event
    const char* material; // nullptr: no material in the event
};

} // namespace

TEST(CardFrameCutter, CutsFramesByTheTable) {
    const QDateTime now(QDate(2024, 3, 5), QTime(7, 4, 9));
    const QByteArray six = QByteArray(1, soh) + "s00A2" + stx + etx; // buffer of exactly 6
    const CutCase cases[] = {
        {"card", {frame("s00A1", "1234")}, CardEvent::Card, "1234", nullptr},
        {"keypad, byte after ETX", {frame("s00A2", "55") + "x"}, CardEvent::Material, nullptr, "55"},
        {"header plus STX, no data", {six}, -1, nullptr, nullptr},
        {"no STX", {QByteArray(1, soh) + "s00A1123" + etx}, -1, nullptr, nullptr},
        {"split over chunks",
         {QByteArray(1, soh) + "s0", QByteArray("0A1") + stx + "98", QByteArray("7") + etx},
         CardEvent::Card,
         "987",
         nullptr},
        {"card then keypad in one chunk",
         {frame("s00A1", "1") + frame("s00A2", "7")},
         CardEvent::Material,
         "1",
         "7"},
        {"unknown source still arrives", {frame("s00B9", "5")}, CardEvent::None, nullptr, nullptr},
        {"trailing bytes discarded at next SOH",
         {QByteArray("junk") + etx, frame("s00A1", "42")},
         CardEvent::Card,
         "42",
         nullptr},
        {"data keeps a second STX",
         {frame("s00A1", "1\x02"
                         "2")},
         CardEvent::Card,
         "1\x02"
         "2",
         nullptr},
    };
    for (const auto& c : cases) {
        CardFrameCutter cutter;
        std::optional<CardEvent> event;
        // Each chunk's result overwrites the last, so a case's expected event is the one from its
        // final chunk, and earlier chunks may only fill the buffer.
        for (const auto& chunk : c.chunks)
            event = cutter.feed(chunk, now);
        ASSERT_EQ(event.has_value(), c.source >= 0) << c.name;
        // A case without an event skips the checks below, the empty-buffer check included.
        if (!event)
            continue;
        EXPECT_EQ(event->source, c.source) << c.name;
        EXPECT_EQ(event->card_code.has_value(), c.card != nullptr) << c.name;
        if (c.card) {
            EXPECT_EQ(*event->card_code, QString::fromLatin1(c.card)) << c.name;
            // The card time comes from the now passed to feed, a fixed moment, so it matches
            // exactly.
            EXPECT_EQ(event->card_time, now) << c.name;
        }
        EXPECT_EQ(event->material_key.has_value(), c.material != nullptr) << c.name;
        if (c.material)
            EXPECT_EQ(*event->material_key, QString::fromLatin1(c.material)) << c.name;
        // A frame that gave an event leaves nothing behind, not even the stray "x" after the
        // keypad frame's ETX.
        EXPECT_TRUE(cutter.buffer().isEmpty()) << c.name;
    }
}

TEST(CardFrameCutter, NoiseWithoutSohNeitherGrowsTheBufferNorMakesAFrame) {
    CardFrameCutter cutter;
    // Four capacities of bytes with no SOH. The cutter must cap what it keeps, and the header,
    // STX, data and ETX that follow without an SOH must not form a frame.
    const QByteArray noise(CardFrameCutter::capacity * 4, 'z');
    EXPECT_FALSE(cutter.feed(noise + "s00A1" + stx + "1" + etx, QDateTime()));
    EXPECT_LE(cutter.buffer().size(), CardFrameCutter::capacity);
    // A proper frame right after the noise still gives an event, so the capped buffer does not
    // block later frames.
    EXPECT_TRUE(cutter.feed(frame("s00A1", "1"), QDateTime()).has_value());
}

namespace {
struct ReaderRig {
    test::Workspace w;
    test::FakeSerialPortFactory factory;
    ScaleReading reading;
    // Built in the constructor body after workspace, factory and reading exist. As members they
    // are destroyed in reverse order, so the reader goes before the ScalePorts it was made from.
    std::unique_ptr<ScalePorts> ports;
    std::unique_ptr<CardReader> reader;
    std::vector<CardEvent> events;
    ReaderRig() {
        w.ctx.ports = &factory;
        w.ctx.settings.Numer_portu_czytnika_kart = 3;
        ports = std::make_unique<ScalePorts>(w.ctx, reading);
        reader = std::make_unique<CardReader>(*ports);
        QObject::connect(reader.get(), &CardReader::card_event,
                         [this](const CardEvent& e) { events.push_back(e); });
        // Opens port 3, the number put in the settings, at 9600 baud, so a fake port exists for
        // port() to return.
        ports->open_device_port(PortRole::CardReader, 3, 9600);
    }
    test::FakeSerialPort& port() {
        // The cast relies on ctx.ports pointing at the fake factory.
        return static_cast<test::FakeSerialPort&>(ports->port(PortRole::CardReader));
    }
};
} // namespace

TEST(CardReader, FramesFromThePortBecomeEventsOnlyWhileAMassIsShown) {
    ReaderRig rig;
    // Both an empty reading and no_signal_text mean no mass is shown, so the same card frame gives
    // no event either time.
    for (const QString& shown : {QString(), no_signal_text}) {
        rig.reading.set_text(shown);
        rig.port().inject(frame("s00A1", "1234"));
        EXPECT_TRUE(rig.events.empty()) << shown.toStdString();
    }
    // Every chunk is logged, ignored or not.
    EXPECT_EQ(rig.ports->card_log().lines().size(), 2);

    // Any mass text, here 12340, lets the next frame through, and the event's card time is the
    // workspace clock's now.
    rig.reading.set_text(QStringLiteral("12340"));
    rig.port().inject(frame("s00A1", "1234"));
    ASSERT_EQ(rig.events.size(), 1u);
    EXPECT_EQ(rig.events[0].card_code.value_or(QString()), "1234");
    EXPECT_EQ(rig.events[0].card_time, rig.w.clock.now());
}

TEST(CardReader, AChunkArrivingWhileAnEventIsHandledIsDropped) {
    ReaderRig rig;
    rig.reading.set_text(QStringLiteral("500"));
    bool nested_seen = false;
    // Connected after the rig's own handler, so Qt runs it second, when the first event is already
    // in rig.events. nested_seen stops it re-entering if the nested chunk ever did emit.
    QObject::connect(rig.reader.get(), &CardReader::card_event, [&](const CardEvent&) {
        if (nested_seen)
            return;
        nested_seen = true;
        // As a message box's nested loop would deliver it.
        EXPECT_TRUE(rig.reader->busy());
        // Injected synchronously from inside the handler while busy() is true. This chunk is
        // expected to be logged and never to become an event.
        rig.port().inject(frame("s00A2", "55"));
    });
    rig.port().inject(frame("s00A1", "1"));
    ASSERT_EQ(rig.events.size(), 1u);
    EXPECT_EQ(rig.events[0].source, CardEvent::Card);
    EXPECT_FALSE(rig.reader->busy());
    // Two log lines, one per chunk: the dropped keypad chunk was still logged.
    EXPECT_EQ(rig.ports->card_log().lines().size(), 2);
}
