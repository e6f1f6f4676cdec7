/*
 * Covers what happens before and around the main window's work: column and panel sizes, where the
 * data folder and station name come from, the disk and printer checks, and the single-instance
 * lock. It also covers how the window lays itself out and applies settings. Most tests build a
 * throwaway workspace, make a main window over its context, change a setting or file, then read
 * widgets back by object name. Settings reach the widgets only through apply_settings or
 * start_working, so tests change the context first and then call one of them. Most tests that log
 * in pass the administrator's name and code as the window's arguments.
 */
#include "app/instance_guard.h"
#include "core/data_lock.h"
#include "app/main_layout.h"
#include "weighing/weighing_lists.h"
#include "app/main_window.h"
#include "app/pictures.h"
#include "app/startup.h"
#include "app/status_panels.h"
#include "print/print_preview.h"
#include "ui/elided_label.h"
#include "catalog/material_edit_window.h"
#include "catalog/material_window.h"
#include "catalog/vehicle_edit_window.h"
#include "catalog/vehicle_window.h"
#include "support/workspace.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLibraryInfo>
#include <QFile>
#include <QSysInfo>
#include <QApplication>
#include <QCoreApplication>
#include <QPrinter>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tx;

// Lets GoogleTest print QString values as quoted text in failure messages.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// A printer list with nothing installed, giving the start-up printer check a machine to fail on.
class NoPrinters : public Printers {
public:
    QStringList installed() const override { return {}; }
    QString current() const override { return {}; }
    void set_current(const QString&) override {}
    std::unique_ptr<QPrinter> make_printer(const QString&, const QString&) override { return nullptr; }
};

void write_text(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(Layout, ColumnWidthsGrowWithTheFontAndRoundHalvesToEven) {
    struct Case {
        int base, size, expected;
    } cases[] = {
        {100, 8, 100}, {135, 8, 135}, {100, 24, 244}, {55, 24, 134}, // 55 * 2.44 = 134.2
        {60, 10, 71},                                                 // 60 + 10.8
        {50, 10, 59},                                                 // 50 + 9.0
        {250, 10, 295},                                               // 250 + 45.0
        {150, 18, 285},                                               // 150 + 135.0
        {125, 10, 147}, // 125 + 22.5 -> 22 (even)
        {175, 10, 207}, // 175 + 31.5 -> 32 (even)
    };
    // The cases fit a growth of 9% of the base per point above size 8, rounded half to even. At
    // size 10, 125 grows by 22.5 to 147 and 175 by 31.5 to 207; at size 8 nothing changes.
    for (const auto& c : cases)
        EXPECT_EQ(scaled_column_width(c.base, c.size), c.expected) << c.base << "@" << c.size;
}

TEST(Layout, ValuePanelsGrowWithTheWindow) {
    // Each 20 px of window width adds about 4 px: 1004 gives 130, 1024 gives 134 and 1280 gives
    // 185.
    EXPECT_EQ(value_panel_width(1004), 130);
    EXPECT_EQ(value_panel_width(1024), 134);
    EXPECT_EQ(value_panel_width(1280), 185);
}

TEST(Startup, DataFolderFromTheWorkingDirectoryIni) {
    test::Workspace w;
    // With no konfig.ini in the working folder, the data folder is dane/ inside it, with a
    // trailing slash.
    EXPECT_EQ(resolve_data_folder(w.dir()), w.dir() + "/dane/");
    // A [serwer] folder_dane entry overrides the default, and the result gains the trailing slash
    // that the entry lacks.
    write_text(w.dir() + "/konfig.ini", "[serwer]\r\nfolder_dane=" + (w.dir() + "/inne").toUtf8() + "\r\n");
    EXPECT_EQ(resolve_data_folder(w.dir()), w.dir() + "/inne/");
    AppContext ctx;
    ctx.working_dir = w.dir();
    EXPECT_FALSE(prepare_data_folder(ctx)); // "inne" does not exist
    QDir(w.dir()).mkdir("inne");
    ASSERT_TRUE(prepare_data_folder(ctx));
    // Once the folder exists, the data file paths are built inside it.
    EXPECT_EQ(ctx.data.plac, w.dir() + "/inne/plac.txt");
    EXPECT_EQ(ctx.data.operator_file, w.dir() + "/inne/operator.txt");
    // No konfig_net.txt exists yet, so the station takes the host's name; the file's [stacja]
    // nazwa replaces it on the next prepare.
    EXPECT_EQ(ctx.station_name, QSysInfo::machineHostName());
    write_text(w.dir() + "/konfig_net.txt", "[stacja]\r\nnazwa=Waga wjazdowa\r\n");
    ASSERT_TRUE(prepare_data_folder(ctx));
    EXPECT_EQ(ctx.station_name, "Waga wjazdowa");
}

TEST(Startup, MachineChecksEndTheProgramWithTheirTexts) {
    test::Workspace w;
    // Two million bytes free is exactly enough; one byte less gives the disk text.
    EXPECT_FALSE(machine_check_failure(w.ctx, 2'000'000).has_value());
    EXPECT_EQ(machine_check_failure(w.ctx, 1'999'999).value_or(""),
              QString::fromUtf8("Zbyt mało wolnego miejsca na dysku! Program potrzebuje około 2MB wolnej przestrzeni."));
    // A negative free-space count also fails the check.
    EXPECT_TRUE(machine_check_failure(w.ctx, -1).has_value());
    NoPrinters none;
    w.ctx.printers = &none;
    // With ample disk space, a machine without printers still fails, this time with the printer
    // text.
    EXPECT_EQ(machine_check_failure(w.ctx, 10'000'000).value_or(""),
              QString::fromUtf8("Żadna drukarka nie jest zainstalowana. Program wymaga aby na komputerze była "
                                "zainstalowana conajmniej jedna drukarka."));
}

TEST(InstanceGuard, SecondCopyIsRefusedAndACrashedCopyDoesNotBlock) {
    test::Workspace w;
    {
        // Two guards over one folder: only the first acquires.
        InstanceGuard first(w.dir());
        InstanceGuard second(w.dir());
        EXPECT_TRUE(first.acquire());
        EXPECT_FALSE(second.acquire());
    }
    // A lock left behind by a process that no longer runs.
    write_text(w.dir() + "/ApplicationTestMap.lock",
               "999999\n" + QCoreApplication::applicationName().toUtf8() + "\n" +
                   QSysInfo::machineHostName().toUtf8() + "\n");
    // Acquiring over the stale lock, rather than being refused, shows that a crash does not keep
    // the next start out.
    InstanceGuard after_crash(w.dir());
    EXPECT_TRUE(after_crash.acquire());
}

TEST(MainWindow, StatusPanelsAndColumnsFollowTheWindowSize) {
    test::Workspace w;
    TForm1 form(w.ctx, {});
    form.show();
    // At 1024 wide each value panel is 134 px, matching value_panel_width above, while panel 9
    // stays at 100.
    form.resize(1024, 686);
    auto* bar = form.findChild<StatusPanels*>("StatusBar");
    auto* bar2 = form.findChild<StatusPanels*>("StatusBar2");
    ASSERT_TRUE(bar && bar2);
    EXPECT_EQ(bar->text(0), "Waga 1:");
    EXPECT_EQ(bar->text(8), "Operator:");
    EXPECT_EQ(bar2->text(6), "Kod (mat):");
    for (int p : {1, 3, 5, 7})
        EXPECT_EQ(bar->panel_width(p), 134) << p;
    EXPECT_EQ(bar2->panel_width(1), 134);
    EXPECT_EQ(bar->panel_width(9), 100);
    // At 1004 wide the panel is 130, and 1004 by 586 is also the window's minimum size.
    form.resize(1004, 586);
    EXPECT_EQ(bar->panel_width(1), 130);
    EXPECT_EQ(form.minimumSize(), QSize(1004, 586));
}

// The card reader's controls follow its port each time the settings are
// applied, in both directions, and the vehicle list keeps the card column's
// width when it reloads its rows.
TEST(MainWindow, CardReaderControlsFollowTheReaderPort) {
    test::Workspace w;
    // One vehicle, so the list has a real row to reload each time it is activated.
    w.write_data("pojazdy.txt", "WA123\tJan\t\t\t\t\t\t\tK1\n");
    TForm1 form(w.ctx, {});
    auto* cars = form.findChild<TFcars*>("Fcars");
    auto* materials = form.findChild<TFmaterial*>("Fmaterial");
    ASSERT_TRUE(cars && materials);
    TFcars_edit& car_edit = cars->editor();
    TFmaterial_edit& material_edit = *materials->edit_dialog();
    // Port 3, then off, then 5: the middle step hides everything and the last shows it again, so
    // both directions are checked.
    for (int port : {3, AppSettings::port_off, 5}) {
        const bool on = port != AppSettings::port_off;
        w.ctx.settings.Numer_portu_czytnika_kart = port;
        form.apply_settings();
        // Activating the vehicle list reloads its rows, which must not undo the column widths just
        // applied.
        cars->activate();
        SCOPED_TRACE(port);
        EXPECT_EQ(form.findChild<StatusPanels*>("StatusBar2")->isHidden(), !on);
        EXPECT_EQ(cars->SBread_card->isHidden(), !on);
        // With a reader, column 10 is 190 px wide; without one it is collapsed to 0.
        EXPECT_EQ(cars->LVcar->columnWidth(10), on ? 190 : 0);
        EXPECT_EQ(cars->LVcar->columnWidth(9), 130); // the tare time column stays
        for (QWidget* card :
             {static_cast<QWidget*>(car_edit.Ecr_card_id), static_cast<QWidget*>(car_edit.Lcr_card_id),
              static_cast<QWidget*>(car_edit.SBread_card)})
            EXPECT_EQ(card->isHidden(), !on) << card->objectName().toStdString();
        // The material list and its edit dialog follow the same port: column 9 is 90 px, and
        // Ecr_pin and Lcr_pin are shown only with a reader.
        EXPECT_EQ(materials->LVmaterial->columnWidth(9), on ? 90 : 0);
        EXPECT_EQ(material_edit.Ecr_pin->isHidden(), !on);
        EXPECT_EQ(material_edit.findChild<QLabel*>("Lcr_pin")->isHidden(), !on);
    }
}

TEST(MainWindow, ApplySettingsCarriesUnitAxleAndPictureSettings) {
    test::Workspace w;
    TForm1 form(w.ctx, {});
    auto* max_axle = form.findChild<QPushButton*>("Bmax_wheel_weight");
    auto* next_axle = form.findChild<QPushButton*>("BBnext_axle");
    auto* initial = form.findChild<QPushButton*>("BBweight1");
    auto* final_ = form.findChild<QPushButton*>("BBweight2");
    ASSERT_TRUE(max_axle && next_axle && initial && final_);
    auto image = [](const QIcon& icon) { return icon.pixmap(48, 32).toImage(); };
    // The two truck pictures, compared as 48 by 32 images. They must differ, or the icon checks
    // below prove nothing.
    const QImage empty = image(truck_picture(false)), full = image(truck_picture(true));
    ASSERT_NE(empty, full);
    // Before the settings are applied the buttons already show their pictures.
    EXPECT_EQ(image(initial->icon()), empty);

    AppSettings& s = w.ctx.settings;
    s.Maks_masa_osi = 4000;
    s.Masa_w_Mg = false;
    // With Masa_w_Mg false, the free unit text lb shows on the max axle button.
    s.Jednostka = "lb";
    s.Reczne_zatwierdzanie_osi = true;
    // With Rysunki_wazen off, the initial button shows the full picture and the final button the
    // empty one; turning it on below swaps them.
    s.Rysunki_wazen = false;
    form.apply_settings();
    EXPECT_EQ(max_axle->text(), "4000 lb");
    EXPECT_FALSE(next_axle->isHidden());
    EXPECT_EQ(image(initial->icon()), full);
    EXPECT_EQ(image(final_->icon()), empty);

    // Masa_w_Mg true wins over Jednostka, so the same 4000 reads Mg.
    s.Masa_w_Mg = true;
    s.Reczne_zatwierdzanie_osi = false;
    s.Rysunki_wazen = true;
    form.apply_settings();
    EXPECT_EQ(max_axle->text(), "4000 Mg");
    EXPECT_TRUE(next_axle->isHidden());
    EXPECT_EQ(image(initial->icon()), empty);
    EXPECT_EQ(image(final_->icon()), full);
}

TEST(MainWindow, FirstStartCreatesTheOperatorFileAndLogsInByHand) {
    test::Workspace w;
    // Clearing the operator and passing no arguments forces the login form.
    w.ctx.operator_name.clear();
    TForm1 form(w.ctx, {});
    w.dialogs.inputs.push_back(QString("583"));
    w.dialogs.modal_handlers.push_back([](QDialog& login) {
        EXPECT_EQ(login.objectName(), "Flogin");
        // Calls the form's on_ok slot by name through the meta-object system.
        QMetaObject::invokeMethod(&login, "on_ok");
        return login.result() == QDialog::Accepted;
    });
    ASSERT_TRUE(form.start_working());
    EXPECT_EQ(w.ctx.operator_name, "ADMINISTRATOR");
    EXPECT_EQ(form.panel_text(9), "ADMINISTRATOR");
    // The operator file made at first start is 256 bytes.
    EXPECT_EQ(QFileInfo(w.ctx.data.operator_file).size(), 256);
    EXPECT_TRUE(w.dialogs.errors().isEmpty());
}

TEST(MainWindow, CommandLineLoginAndRightsOfAnOrdinaryOperator) {
    test::Workspace w;
    w.ctx.operator_name.clear();
    {
        // A lower-case name still logs in with the code. The scope closes the first window before
        // the second opens.
        TForm1 admin_form(w.ctx, {"administrator", "583"});
        ASSERT_TRUE(admin_form.start_working());
    }
    // Typed in small letters the name logs in but is not the administrator.
    EXPECT_EQ(w.ctx.operator_name, "administrator");
    TForm1 form(w.ctx, {"administrator", "583"});
    ASSERT_TRUE(form.start_working());
    // As a non-administrator, the operator finds settings disabled and the site delete and last
    // edit buttons hidden.
    EXPECT_FALSE(form.findChild<QPushButton*>("BBparams")->isEnabled());
    EXPECT_TRUE(form.findChild<QToolButton*>("SBdel_site")->isHidden());
    EXPECT_TRUE(form.findChild<QToolButton*>("SBedit_last")->isHidden());
}

// A lock left by a station that is gone (another computer's, so it is only
// taken over once it is old) is no reason to hold up the start: the window
// reads its lists and logs in without it, and leaves the lock alone.
TEST(MainWindow, StartsAtOnceBesideAnotherStationsLeftLock) {
    test::Workspace w;
    {
        TForm1 first(w.ctx, {"ADMINISTRATOR", "583"});
        ASSERT_TRUE(first.start_working()); // operator.txt is made
    }
    const QString lock = w.ctx.data.file(data_lock_file_name());
    // Written after the first window has closed, so the second start meets it. The bytes are
    // compared afterwards to show the lock was left alone.
    const QByteArray left = "waga-serwer-2 4242 a1b2c3 7 Waga wyjazdowa\n";
    write_text(lock, left);
    TForm1 form(w.ctx, {"ADMINISTRATOR", "583"});
    // Shown before start_working, so the test can check that the window stays open through the
    // start.
    form.show();
    ASSERT_TRUE(form.start_working());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(w.ctx.operator_name, "ADMINISTRATOR");
    EXPECT_EQ(w.read_bytes(lock), left);
    EXPECT_TRUE(w.dialogs.errors().isEmpty());
}

TEST(MainWindow, CancelledLoginEndsTheProgram) {
    test::Workspace w;
    TForm1 form(w.ctx, {});
    EXPECT_FALSE(form.start_working()); // the scripted login form is rejected
}

TEST(Startup, QtStandardButtonsSpeakPolish) {
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                           QStringLiteral("/qtbase_pl.qm")))
        GTEST_SKIP() << "Qt's Polish translations are not installed";
    QDialogButtonBox english(QDialogButtonBox::Cancel);
    ASSERT_EQ(english.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
    {
        // The returned translator is held only for this scope; releasing it at the end of the
        // scope removes the Polish texts.
        const auto translator = install_polish_qt_translations();
        ASSERT_NE(translator, nullptr);
        QDialogButtonBox polish(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
        EXPECT_EQ(polish.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Anuluj"));
        EXPECT_EQ(polish.button(QDialogButtonBox::Save)->text(), QStringLiteral("Zachowaj"));
    }
    // Released, the translator leaves the other tests in Qt's own texts.
    QDialogButtonBox again(QDialogButtonBox::Cancel);
    EXPECT_EQ(again.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
}

// At the window's own size the traffic log (F12) takes its room from the
// lists, with and without the card reader's status bar and log: the weighing
// buttons keep their height and never overlap; a long company name ends in "…"
// with the whole text as a tooltip, and the status panels' messages are shown
// whole, over two lines where one is too short.
TEST(MainWindow, LayoutAtItsOwnSizeKeepsButtonsAndTextsWhole) {
    // Each pass uses a fresh workspace: once without and once with the card reader port set.
    for (const bool card_reader : {false, true}) {
        SCOPED_TRACE(card_reader ? "card reader" : "no card reader");
        test::Workspace w;
        const QString company = QStringLiteral(
            "Przedsiębiorstwo Handlowo-Usługowe Przykładowe Sp. z o.o. Oddział Wagowy w Miejscowości Długiej");
        // The company name goes into konfig.ini in the working folder; the card reader port goes
        // into the data folder's konfig.ini.
        write_text(w.dir() + "/konfig.ini", "[firma]\nlinia1=" + company.toUtf8() + "\n");
        if (card_reader)
            w.write_data("konfig.ini", "Numer_portu_czytnika_kart=3\n");
        // Refusing COM1 puts the long no-connection message into panel 1, which is checked below.
        w.ports.refused = {QStringLiteral("COM1")};
        TForm1 form(w.ctx, {"ADMINISTRATOR", "583"});
        ASSERT_TRUE(form.start_working());
        form.show();
        form.resize(1024, 686);
        QApplication::setActiveWindow(&form);
        QApplication::processEvents();
        auto* bar2 = form.findChild<StatusPanels*>("StatusBar2");
        ASSERT_EQ(bar2->isVisible(), card_reader);
        bar2->set_text(3, QStringLiteral("09:41:07"));
        bar2->set_text(8, QStringLiteral("Błąd! Karta nie jest przypisana do pojazdu"));

        auto* buttons = form.findChild<QWidget*>("Pbuttons");
        ASSERT_NE(buttons, nullptr);
        const QList<QPushButton*> pushes = buttons->findChildren<QPushButton*>();
        // Hidden buttons give a null rect, so indices stay aligned between the two snapshots and
        // the loop can skip them.
        auto geometries = [&] {
            QList<QRect> r;
            for (QPushButton* b : pushes)
                r << (b->isVisible() ? QRect(b->mapTo(&form, QPoint(0, 0)), b->size()) : QRect());
            return r;
        };
        QApplication::processEvents();
        const QList<QRect> before = geometries();
        const int site_height = form.findChild<QWidget*>("LVsite")->height();
        // F12 opens the traffic log panel Pa_rs_log. The window keeps its size, so the room must
        // come from the site list.
        QTest::keyClick(&form, Qt::Key_F12);
        QApplication::processEvents();
        ASSERT_TRUE(form.findChild<QWidget*>("Pa_rs_log")->isVisible());
        EXPECT_EQ(form.size(), QSize(1024, 686));
        if (const QString shots = qEnvironmentVariable("TARVOMEX_SHOTS"); !shots.isEmpty())
            form.grab().save(shots + (card_reader ? "/Form1_f12_card_reader.png" : "/Form1_f12.png"));
        const QList<QRect> after = geometries();
        for (int i = 0; i < pushes.size(); ++i) {
            if (after[i].isNull())
                continue;
            const std::string name = pushes[i]->objectName().toStdString();
            EXPECT_EQ(after[i].height(), before[i].height()) << name;
            EXPECT_GE(after[i].height(), pushes[i]->minimumSizeHint().height()) << name;
            EXPECT_TRUE(form.rect().contains(after[i])) << name;
            // Every pair of visible buttons is checked once for overlap.
            for (int j = i + 1; j < pushes.size(); ++j)
                EXPECT_FALSE(after[i].intersects(after[j]))
                    << name << " / " << pushes[j]->objectName().toStdString();
        }
        EXPECT_LT(form.findChild<QWidget*>("LVsite")->height(), site_height);

        auto* name = form.findChild<ui::ElidedLabel*>("Lfirma1str");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), company);
        EXPECT_TRUE(name->elided());
        EXPECT_EQ(name->toolTip(), company);

        auto* bar = form.findChild<StatusPanels*>("StatusBar");
        EXPECT_EQ(bar->text(9), "ADMINISTRATOR");
        EXPECT_TRUE(bar->text(1).startsWith("Brak połączenia! (COM1"));
        // No status panel may be cut short, including panel 1 with its long error.
        for (int panel = 0; panel < bar->count(); ++panel)
            EXPECT_FALSE(bar->elided(panel)) << panel << " " << bar->text(panel).toStdString();
        // Because panel 1 is shown whole, it carries no tooltip.
        EXPECT_TRUE(form.findChild<QLabel*>("StatusBar_panel1")->toolTip().isEmpty());
        EXPECT_LE(bar->sizeHint().width(), form.width());
        if (card_reader) {
            for (int panel = 0; panel < bar2->count(); ++panel)
                EXPECT_FALSE(bar2->elided(panel)) << panel << " " << bar2->text(panel).toStdString();
            EXPECT_LE(bar2->sizeHint().width(), form.width());
        }

        // "Nr rej." shows registrations of the record's whole 11 characters.
        for (const char* list : {"LVsite", "LVlast"}) {
            auto* lv = form.findChild<QTreeView*>(list);
            // WPR 12345AB is an 11-character sample; the column must fit it plus 8 px.
            const int text = lv->fontMetrics().horizontalAdvance(QStringLiteral("WPR 12345AB"));
            EXPECT_GE(lv->columnWidth(1), text + 8) << list;
        }
    }
}

TEST(MainWindow, WindowsFitTheScreen) {
    test::Workspace w;
    TForm1 form(w.ctx, {});
    // The available geometry leaves out areas such as task bars, so each window must fit the space
    // the user can actually see.
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    for (const char* name : {"Fcars", "Fwazenie", "Fclient", "Fmaterial"}) {
        auto* window = form.findChild<QWidget*>(name);
        ASSERT_NE(window, nullptr) << name;
        EXPECT_LE(window->width(), screen.width()) << name;
        EXPECT_LE(window->height(), screen.height()) << name;
    }
    // The print preview is a separate window and is checked against the same area.
    TFprint_preview preview(w.ctx);
    EXPECT_LE(preview.width(), screen.width());
    EXPECT_LE(preview.height(), screen.height());
}
