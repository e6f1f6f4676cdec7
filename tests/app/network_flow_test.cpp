// The network station mode in the main window: a desk that follows another
// station's weight weighs with it by the same rules as with its own
// indicator, and a station whose data folder falls away shows the server
// warning, which stops the work that would write there.

#include "app/main_window.h"
#include "core/data_file.h"
#include "core/server_warning.h"
#include "core/station_file.h"
#include "network/weight_service.h"
#include "support/workspace.h"
#include "weighing/weighing_dialog.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

using namespace tx;

namespace {

// Drives the main window against a live weight service on the loopback interface and against a
// data folder renamed away on disk, checking what the operator sees and what reaches the site
// file. The first test starts a publisher on its own port and points the desk's station file at
// that port with the same key. It weighs once the display mirrors the published reading, then
// drops the publisher: the display must blank and the next weighing must fail without adding a
// line. The second test renames the data folder away and back, and watches the server warning
// appear and vanish.
constexpr int patience_ms = 30000; // an upper bound for slow machines, never a measured time
// Publisher and follower must carry the same key, so the test writes this one into both the
// service config and the station file.
const QByteArray key = "0123456789abcdef-flow";

void write_station_file(const test::Workspace& w, const QByteArray& text) {
    QFile f(StationFile::path_in(w.dir()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Reads the main weight display by object name; the tests poll it until it mirrors the publisher
// or shows the dashes.
QString shown(TForm1& form) {
    return form.findChild<QLabel*>("Ldisplay")->text();
}

} // namespace

TEST(NetworkFlow, AFollowingDeskWeighsWithThePublishersWeightAndRefusesWithoutIt) {
    test::Workspace w;
    w.write_data("konfig.ini", "Masa_w_Mg=0\nDrukowanie_dok_wazenia=3\nDrukowanie_dok_wazenia_norvel=3\n");
    w.write_data("vat.txt", "23\n");
    w.write_data("material.txt", "");
    network::DisplayReading display{"24580", 24580, "kg", 1, true};
    network::ServiceConfig c;
    c.enabled = true;
    c.key = key;
    // The publisher has its own data folder under inna/, apart from the desk's. Its reading is
    // captured by reference, so the display value above is what it sends.
    auto publisher = std::make_unique<network::WeightService>(c, "Waga wjazdowa", DataFolder::at(w.dir() + "/inna/"),
                                                              [&] { return display; });
    ASSERT_TRUE(publisher->start());
    // Read after start, so the station file below names the port that was actually bound.
    const quint16 port = publisher->port();
    write_station_file(w, "[stacja]\nnazwa=Biuro\n[odbiorca]\nwlaczony=1\nadres=127.0.0.1\nport=" +
                              QByteArray::number(port) + "\nklucz=" + key + "\n");

    TForm1 form(w.ctx, {"ADMINISTRATOR", "583"});
    ASSERT_TRUE(form.start_working());
    EXPECT_EQ(form.panel_text(1), QString("Sieć: 127.0.0.1:%1").arg(port));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(form) == "24580"; }, patience_ms)) << shown(form).toStdString();

    // Stands in for the operator in the modal weighing dialog: it fills a registry, presses OK and
    // reports whether the dialog was accepted.
    w.dialogs.modal_handlers.push_back([](QDialog& d) {
        auto& dialog = static_cast<TFwazenie&>(d);
        dialog.set_registry("KR12345");
        dialog.ok();
        return dialog.result() == QDialog::Accepted;
    });
    form.findChild<QPushButton*>("BBweight1")->click();
    ASSERT_TRUE(w.dialogs.errors().isEmpty()) << w.dialogs.errors().join("|").toStdString();
    const QStringList site = read_lines_or_empty(w.ctx.data.plac);
    ASSERT_EQ(site.size(), 1);
    // The tabs on both sides show that the published mass was stored as a whole field of the site
    // line.
    EXPECT_TRUE(site[0].contains("\t24580\t")) << site[0].toStdString();

    // The publisher goes: the display says so and no weighing takes a mass.
    publisher.reset();
    // Resetting destroys the service, so the follower loses its source; its display must fall back
    // to dashes within the patience bound.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(form) == "- - - - -"; }, patience_ms));
    form.findChild<QPushButton*>("BBweight_single")->click();
    ASSERT_EQ(w.dialogs.errors().size(), 1);
    EXPECT_TRUE(w.dialogs.errors()[0].startsWith(QString::fromUtf8("Brak połączenia z wagą.")))
        << w.dialogs.errors()[0].toStdString();
    // Still one line, so the refused weighing wrote nothing.
    EXPECT_EQ(read_lines_or_empty(w.ctx.data.plac).size(), 1);
    form.close();
}

TEST(NetworkFlow, ALostDataFolderShowsTheServerWarningUntilItIsBack) {
    test::Workspace w;
    w.write_data("konfig.ini", "Masa_w_Mg=0\n");
    write_station_file(w, "[stacja]\nnazwa=Biuro\n");
    TForm1 form(w.ctx, {"ADMINISTRATOR", "583"});
    ASSERT_TRUE(form.start_working());
    form.show();
    auto* warning = form.findChild<QLabel*>("Lerror_refreshing_lvsite");
    // Half a second with the folder still in place, so a warning raised without cause would
    // already be visible.
    QTest::qWait(500);
    EXPECT_FALSE(warning->isVisible());

    const QString folder = w.dir() + "/dane";
    ASSERT_TRUE(QDir().rename(folder, w.dir() + "/dane_away"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return warning->isVisible(); }, patience_ms));
    EXPECT_FALSE(warning->toolTip().isEmpty());
    // With the folder gone, opening the vehicle list must be refused with the server text.
    form.findChild<QPushButton*>("BBcars")->click();
    ASSERT_FALSE(w.dialogs.errors().isEmpty());
    EXPECT_EQ(w.dialogs.errors().last(), server_unreachable_text());

    ASSERT_TRUE(QDir().rename(w.dir() + "/dane_away", folder));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !warning->isVisible(); }, patience_ms));
    form.close();
}
