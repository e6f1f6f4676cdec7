// "Ustawienia" in the main window: the administrator changes settings in the
// dialog and the ports, the window and konfig.ini follow at once.

#include "app/main_window.h"
#include "core/data_file.h"
#include "settings/params_window.h"
#include "settings/radio_group.h"
#include "support/workspace.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tx;

// Opens the settings dialog from the main window as administrator. A scripted handler picks the
// second serial port, switches to the other settings tab, clicks the mass-in-Mg box (checked at
// start because konfig.ini sets Masa_w_Mg=1) and presses OK. The checks after the dialog returns
// show the change took effect without a restart. The same fake port object now names COM2 and is
// open again, and the unit label reads kg instead of Mg. konfig.ini holds Numer_portu=2 and
// Masa_w_Mg=0.
TEST(SettingsFlow, OkInTheSettingsDialogReopensThePortAndAppliesTheUnit) {
    test::Workspace w;
    w.write_data("konfig.ini", "Masa_w_Mg=1\n");
    TForm1 form(w.ctx, {"ADMINISTRATOR", "583"});
    ASSERT_TRUE(form.start_working());
    test::FakeSerialPort& scale = *w.ports.made[0];
    EXPECT_EQ(scale.name, "COM1");
    EXPECT_EQ(form.findChild<QLabel*>("Ljednost")->text(), "Mg");

    w.dialogs.modal_handlers.push_back([](QDialog& d) {
        auto& params = static_cast<TFparams&>(d);
        EXPECT_EQ(params.objectName(), "Fparams");
        auto* port = params.findChild<RadioGroup*>("RGcomport_port");
        QTest::mouseClick(port->item(1), Qt::LeftButton); // COM2
        params.PCconf->setCurrentWidget(params.findChild<QWidget*>("TSconf_other"));
        auto* mg = params.findChild<QCheckBox*>("CBweight_in_mg");
        QTest::mouseClick(mg, Qt::LeftButton, {}, QPoint(6, mg->height() / 2));
        QTest::mouseClick(params.BBok, Qt::LeftButton);
        return params.result() == QDialog::Accepted;
    });
    auto* settings = form.findChild<QPushButton*>("BBparams");
    ASSERT_TRUE(settings->isEnabled());
    settings->click();
    ASSERT_TRUE(w.dialogs.errors().isEmpty()) << w.dialogs.errors().join("|").toStdString();

    EXPECT_EQ(scale.name, "COM2");
    EXPECT_TRUE(scale.is_open());
    EXPECT_EQ(form.findChild<QLabel*>("Ljednost")->text(), "kg");
    const QStringList file = read_lines_or_empty(w.ctx.data.konfig);
    EXPECT_TRUE(file.contains("Numer_portu=2"));
    EXPECT_TRUE(file.contains("Masa_w_Mg=0"));
}
