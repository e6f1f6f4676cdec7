// OK in the settings dialog reopens the serial port roles with the new
// choices: on port doubles for the status panels and on a pseudo-terminal
// standing in for the indicator.

#include "core/text_util.h"
#include "scale/pty.h"
#include "scale/scale_ports.h"
#include "scale/scale_reading.h"
#include "settings/params_window.h"
#include "settings/radio_group.h"
#include "support/workspace.h"
#include "ui/qt_serial_port.h"

#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <map>

using namespace tx;

namespace {

constexpr int patience_ms = 30000; // an upper bound for slow machines, never a measured time

// The main window's part of OK: the port roles close and reopen around the take-over.
void wire_ports(TFparams& dialog, ScalePorts& ports) {
    // The hooks stand in for the main window. The dialog calls close_ports and reopen_ports around
    // taking the new settings, so the ports pick up the new choices.
    dialog.hooks.close_ports = [&ports] { ports.close_all_ports(); };
    dialog.hooks.reopen_ports = [&ports] { ports.open_all_ports(); };
}

// Makes the tab holding the group current before clicking, so the clicked item is on the page that
// is shown.
void click_port(TFparams& dialog, const char* group, int item) {
    auto* g = dialog.findChild<RadioGroup*>(QString::fromLatin1(group));
    ASSERT_NE(g, nullptr);
    for (int i = 0; i < dialog.PCconf->count(); ++i)
        if (dialog.PCconf->widget(i)->isAncestorOf(g))
            dialog.PCconf->setCurrentIndex(i);
    QTest::mouseClick(g->item(item), Qt::LeftButton);
}

} // namespace

TEST(ParamsPorts, SwitchingTheThermalPrinterOffShowsNoneInItsPanel) {
    test::Workspace w;
    // The thermal printer starts on port 3, so its role is connected before the dialog opens.
    w.ctx.settings.Numer_portu_drukarki = 3;
    ScaleReading reading;
    ScalePorts ports(w.ctx, reading);
    std::map<int, QString> panels;
    // Keeps the latest text of each panel by its index, so the check after OK can read the printer
    // panel.
    QObject::connect(&ports, &ScalePorts::panel_text, [&](int i, const QString& t) { panels[i] = t; });
    ports.open_all_ports();
    EXPECT_TRUE(ports.is_connected(PortRole::Printer));

    TFparams dialog(w.ctx);
    wire_ports(dialog, ports);
    dialog.open_for_edit();
    dialog.show();
    // Item 16 of a port group is the "off" item. It is stored as port 17, as the check after OK
    // shows.
    click_port(dialog, "RGcomportprinter_port", 16);
    QTest::mouseClick(dialog.BBok, Qt::LeftButton);

    EXPECT_EQ(w.ctx.settings.Numer_portu_drukarki, 17);
    EXPECT_FALSE(ports.is_connected(PortRole::Printer));
    EXPECT_EQ(panels[ScalePorts::panel_printer], "<brak>");
}

TEST(ParamsPorts, APortChangeReopensScaleOneAndTheWeightFlows) {
    test::PtyPair indicator;
    ASSERT_TRUE(indicator.ok());
    test::Workspace w;
    // The reading's text is compared with "24580", so the decimal separator is fixed first.
    set_decimal_separator(u'.');
    QFile ini(w.dir() + "/konfig.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The ini file maps COM1 to a path that does not exist and COM3 to the pseudo-terminal. The
    // factory reads it from the workspace folder, so scale 1 on its default port cannot connect.
    ini.write(("[porty]\r\nCOM1=" + w.dir() + "/no-such-device\r\nCOM3=" + indicator.slave() + "\r\n")
                  .toLocal8Bit());
    ini.close();
    ui::QtSerialPortFactory factory(w.dir());
    w.ctx.ports = &factory;
    w.ctx.settings.Masa_w_Mg = false;
    ScaleReading reading;
    ScalePorts ports(w.ctx, reading);
    ports.open_all_ports();
    ASSERT_FALSE(ports.is_connected(PortRole::Scale1));

    TFparams dialog(w.ctx);
    wire_ports(dialog, ports);
    dialog.open_for_edit();
    dialog.show();
    // Items count from COM1, so item 2 is COM3. After OK the setting must be 3 and scale 1
    // connected.
    click_port(dialog, "RGcomport_port", 2); // COM3
    QTest::mouseClick(dialog.BBok, Qt::LeftButton);
    ASSERT_EQ(w.ctx.settings.Numer_portu, 3);
    ASSERT_TRUE(ports.is_connected(PortRole::Scale1));

    // An indicator frame between STX characters. The reading must show the mass as "24580",
    // without the leading zero or the unit, because Masa_w_Mg is off.
    ASSERT_TRUE(indicator.write("\x02"
                                "024580kg\r\n\x02"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return reading.text() == "24580"; }, patience_ms))
        << reading.text().toStdString();
}
