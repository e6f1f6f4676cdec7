/*
 * Tests the weight display and traffic log panels, both built on one ScalePorts over a fake serial
 * port factory. PanelRig builds the ports first, with a display hold callback and a frame_shown
 * listener. It then creates both panels as children of one window, so they can be found by object
 * name and are destroyed with it. The tests drive the panels through their buttons and through
 * ScalePorts calls, and check the labels, the scale selection, the log memos and the query timer.
 */
#include "core/text_util.h"
#include "scale/scale_ports.h"
#include "scale/scale_reading.h"
#include "scale/traffic_log_panel.h"
#include "scale/weight_display_panel.h"
#include "support/fake_serial_port.h"
#include "support/workspace.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tx;

namespace {
struct PanelRig {
    test::Workspace w;
    test::FakeSerialPortFactory factory;
    ScaleReading reading;
    bool held = false;    // a picked captured mass holds the display
    QString last_fed;     // what the capture detector would be fed
    std::unique_ptr<ScalePorts> ports;
    QWidget window;
    WeightDisplayPanel* display;
    TrafficLogPanel* log;
    PanelRig() {
        set_decimal_separator(u'.');
        w.ctx.ports = &factory;
        w.ctx.settings.Masa_w_Mg = false;
        ports = std::make_unique<ScalePorts>(w.ctx, reading);
        // The callback returns held as it is at that call, so a test can flip held to freeze the
        // display without rebuilding the ports.
        ports->set_display_hold([this] { return held; });
        QObject::connect(ports.get(), &ScalePorts::frame_shown, [this](const QString& t) { last_fed = t; });
        display = new WeightDisplayPanel(*ports, &window);
        log = new TrafficLogPanel(*ports, &window);
    }
    template <class T> T* find(const char* name) {
        T* c = window.findChild<T*>(QString::fromLatin1(name));
        // A missing child is recorded as a failure naming the widget, and nullptr is returned.
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
};
} // namespace

TEST(WeightDisplayPanel, ShowsTheReadingAndDrivesTheSimulation) {
    PanelRig r;
    auto* Ldisplay = r.find<QLabel>("Ldisplay");
    auto* Ljednost = r.find<QLabel>("Ljednost");
    EXPECT_EQ(Ldisplay->text(), "0");
    EXPECT_EQ(Ljednost->text(), "kg");
    EXPECT_EQ(r.find<QLabel>("Lsimul")->text(), "symulacja (przyciski -/+)");
    EXPECT_EQ(r.find<QLabel>("Lsymulacja")->text(), "SYMULACJA");
    r.find<QPushButton>("BBsymulup")->click();
    r.find<QPushButton>("BBsymulup")->click();
    r.find<QPushButton>("BBsymuldown_small")->click();
    // Two large up steps and one small down step give 195, then a large down and a small up give
    // 100. Solving both, a large step is 100 and a small one 5.
    EXPECT_EQ(Ldisplay->text(), "195");
    r.find<QPushButton>("BBsymuldown")->click();
    r.find<QPushButton>("BBsymulup_small")->click();
    EXPECT_EQ(Ldisplay->text(), "100");
    r.reading.set_unit("Mg");
    EXPECT_EQ(Ljednost->text(), "Mg");
    EXPECT_TRUE(r.find<QWidget>("Psymul_small")->isHidden());
}

TEST(WeightDisplayPanel, ScaleSelectorShownWithASecondScale) {
    PanelRig r;
    auto* selector = r.find<QWidget>("Pweight_num");
    auto* one = r.find<QToolButton>("SBweight_num1");
    auto* two = r.find<QToolButton>("SBweight_num2");
    EXPECT_TRUE(selector->isHidden());
    EXPECT_TRUE(one->isChecked());
    // The second scale's port number takes effect when the ports are reopened, and that shows the
    // selector.
    r.w.ctx.settings.Numer_portu2 = 2;
    r.ports->open_all_ports();
    EXPECT_FALSE(selector->isHidden());
    // Clicking the second button selects scale 2 in ScalePorts and unchecks the first, so the two
    // buttons act as one choice.
    two->click();
    EXPECT_EQ(r.ports->selected_scale(), 2);
    EXPECT_FALSE(one->isChecked());
    // Scale 2 switched off again: back to scale 1, selector hidden.
    r.ports->close_all_ports();
    r.w.ctx.settings.Numer_portu2 = 17;
    r.ports->open_all_ports();
    EXPECT_TRUE(selector->isHidden());
    EXPECT_EQ(r.ports->selected_scale(), 1);
    EXPECT_TRUE(one->isChecked());
}

TEST(TrafficLogPanel, MirrorsTheLogsAndSendsTypedFrames) {
    PanelRig r;
    EXPECT_EQ(r.log->objectName(), "Pa_rs_log");
    EXPECT_TRUE(r.log->isHidden());
    auto* Mlog = r.find<QPlainTextEdit>("Mlog");
    auto* Mcr_log = r.find<QPlainTextEdit>("Mcr_log");
    r.find<QLineEdit>("Ers_input")->setText("000321");
    r.find<QPushButton>("Brs_input")->click();
    // The typed frame is handled like a received one: leading zeros are dropped, so 000321 shows
    // as 321.
    EXPECT_EQ(r.reading.text(), "321");
    r.ports->log_card_traffic(mark_received, "card");
    // Lines logged while the panel is hidden are laid out when it is shown;
    // from then on each line as it comes.
    EXPECT_TRUE(Mlog->toPlainText().isEmpty());
    // Both are shown: the panel becomes visible only once its window is, and the memos fill when
    // that happens.
    r.log->window()->show();
    r.log->show();
    EXPECT_EQ(Mlog->toPlainText(), QString("07-04-09.000 << 000321"));
    EXPECT_EQ(Mcr_log->toPlainText(), QString("07-04-09.000 << card"));
    for (int i = 0; i < 2000; ++i)
        r.ports->log_traffic(mark_sent, {});
    // One received line plus 2000 sent lines make 2001 blocks.
    EXPECT_EQ(Mlog->blockCount(), 2001);
    r.ports->log_traffic(mark_fault, "timeout");
    // At this size the next line empties the memo first, so only the fault line remains.
    EXPECT_EQ(Mlog->toPlainText(), QString("07-04-09.000 !! timeout"));

    r.ports->start_query_timer();
    // Brs_pause toggles: the first click stops the query timer and the second starts it again.
    r.find<QPushButton>("Brs_pause")->click();
    EXPECT_FALSE(r.ports->query_timer().isActive());
    r.find<QPushButton>("Brs_pause")->click();
    EXPECT_TRUE(r.ports->query_timer().isActive());
    EXPECT_EQ(r.ports->findChild<QTimer*>("TimerComPort")->interval(), 9);
    r.find<QPushButton>("Binit")->click();
    EXPECT_EQ(r.ports->query_state().next_kind, 10);
}
