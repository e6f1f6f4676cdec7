// The card reader over a real serial line: the card reader simulator plays
// the reader and the keypad on a pseudo-terminal opened through the [porty]
// mapping, and its frames reach the reader's event signal.

#include "core/text_util.h"
#include "scale/card_reader.h"
#include "scale/scale_ports.h"
#include "scale/scale_reading.h"
#include "support/simulator.h"
#include "support/workspace.h"
#include "ui/qt_serial_port.h"

#include <QTest>
#include <gtest/gtest.h>

#ifdef TARVOMEX_CARD_READER_SIM

using namespace tx;

namespace {
constexpr int patience_ms = 30000; // an upper bound for slow machines, never a measured time
} // namespace

TEST(CardReaderEndToEnd, SimulatorCardAndKeypadReachTheEventSignalMalformedFrameDoesNot) {
    // Each --wait holds the simulator until the test writes a line.
    test::Simulator sim(TARVOMEX_CARD_READER_SIM,
                        {"--wait", "--card", "1234", "--malformed", "--wait", "--key", "55"});
    ASSERT_FALSE(sim.slave.isEmpty()) << sim.errors();

    test::Workspace w;
    set_decimal_separator(u'.');
    test::map_ports(w.dir(), {{4, sim.slave}});
    ui::QtSerialPortFactory factory(w.dir());
    w.ctx.ports = &factory;
    ScaleReading reading;
    reading.set_text(QStringLiteral("18000"));
    ScalePorts ports(w.ctx, reading);
    CardReader reader(ports);
    std::vector<CardEvent> events;
    QObject::connect(&reader, &CardReader::card_event, [&](const CardEvent& e) { events.push_back(e); });
    ASSERT_TRUE(ports.open_device_port(PortRole::CardReader, 4, 9600));

    sim.next();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.empty(); }, patience_ms));
    EXPECT_EQ(events[0].source, CardEvent::Card);
    EXPECT_EQ(events[0].card_code.value_or(QString()), "1234");
    sim.next();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() >= 2; }, patience_ms));
    EXPECT_EQ(events[1].source, CardEvent::Material);
    EXPECT_EQ(events[1].material_key.value_or(QString()), "55");
    EXPECT_FALSE(events[1].card_code.has_value());
    QTest::qWait(100);
    EXPECT_EQ(events.size(), 2u);
    // Every chunk, the malformed frame's too, is in the card traffic log.
    EXPECT_TRUE(ports.card_log().lines().join("").contains("<01>s00A1<02><03>"))
        << ports.card_log().lines().join("|").toStdString();

    ports.close_all_ports();
}

#endif
