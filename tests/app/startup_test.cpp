#include "app/instance_guard.h"
#include "app/main_layout.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "app/status_panels.h"
#include "support/workspace.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QCoreApplication>
#include <QPrinter>
#include <QFileInfo>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tx;

namespace {

class NoPrinters : public ui::Printers {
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
    for (const auto& c : cases)
        EXPECT_EQ(scaled_column_width(c.base, c.size), c.expected) << c.base << "@" << c.size;
}

TEST(Layout, ValuePanelsGrowWithTheWindow) {
    EXPECT_EQ(value_panel_width(1004), 130);
    EXPECT_EQ(value_panel_width(1024), 134);
    EXPECT_EQ(value_panel_width(1280), 185);
}

TEST(Startup, DataFolderFromTheWorkingDirectoryIni) {
    test::Workspace w;
    EXPECT_EQ(resolve_data_folder(w.dir()), w.dir() + "/dane/");
    write_text(w.dir() + "/konfig.ini", "[serwer]\r\nfolder_dane=" + (w.dir() + "/inne").toUtf8() + "\r\n");
    EXPECT_EQ(resolve_data_folder(w.dir()), w.dir() + "/inne/");
    AppContext ctx;
    ctx.working_dir = w.dir();
    EXPECT_FALSE(prepare_data_folder(ctx)); // "inne" does not exist
    QDir(w.dir()).mkdir("inne");
    ASSERT_TRUE(prepare_data_folder(ctx));
    EXPECT_EQ(ctx.data.plac, w.dir() + "/inne/plac.txt");
    EXPECT_EQ(ctx.data.operator_file, w.dir() + "/inne/operator.txt");
}

TEST(Startup, MachineChecksEndTheProgramWithTheirTexts) {
    test::Workspace w;
    EXPECT_FALSE(machine_check_failure(w.ctx, 2'000'000).has_value());
    EXPECT_EQ(machine_check_failure(w.ctx, 1'999'999).value_or(""),
              QString::fromUtf8("Zbyt mało wolnego miejsca na dysku! Program potrzebuje około 2MB wolnej przestrzeni."));
    EXPECT_TRUE(machine_check_failure(w.ctx, -1).has_value());
    NoPrinters none;
    w.ctx.printers = &none;
    EXPECT_EQ(machine_check_failure(w.ctx, 10'000'000).value_or(""),
              QString::fromUtf8("Żadna drukarka nie jest zainstalowana. Program wymaga aby na komputerze była "
                                "zainstalowana conajmniej jedna drukarka."));
}

TEST(InstanceGuard, SecondCopyIsRefusedAndACrashedCopyDoesNotBlock) {
    test::Workspace w;
    {
        InstanceGuard first(w.dir());
        InstanceGuard second(w.dir());
        EXPECT_TRUE(first.acquire());
        EXPECT_FALSE(second.acquire());
    }
    // A lock left behind by a process that no longer runs.
    write_text(w.dir() + "/ApplicationTestMap.lock",
               "999999\n" + QCoreApplication::applicationName().toUtf8() + "\n" +
                   QSysInfo::machineHostName().toUtf8() + "\n");
    InstanceGuard after_crash(w.dir());
    EXPECT_TRUE(after_crash.acquire());
}

TEST(MainWindow, StatusPanelsAndColumnsFollowTheWindowSize) {
    test::Workspace w;
    TForm1 form(w.ctx, {});
    form.show();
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
    form.resize(1004, 586);
    EXPECT_EQ(bar->panel_width(1), 130);
    EXPECT_EQ(form.minimumSize(), QSize(1004, 586));
}

TEST(MainWindow, FirstStartCreatesTheOperatorFileAndLogsInByHand) {
    test::Workspace w;
    w.ctx.operator_name.clear();
    TForm1 form(w.ctx, {});
    w.dialogs.inputs.push_back(QString("583"));
    w.dialogs.modal_handlers.push_back([](QDialog& login) {
        EXPECT_EQ(login.objectName(), "Flogin");
        QMetaObject::invokeMethod(&login, "on_ok");
        return login.result() == QDialog::Accepted;
    });
    ASSERT_TRUE(form.start_working());
    EXPECT_EQ(w.ctx.operator_name, "ADMINISTRATOR");
    EXPECT_EQ(form.panel_text(9), "ADMINISTRATOR");
    EXPECT_EQ(QFileInfo(w.ctx.data.operator_file).size(), 256);
    EXPECT_TRUE(w.dialogs.errors().isEmpty());
}

TEST(MainWindow, CommandLineLoginAndRightsOfAnOrdinaryOperator) {
    test::Workspace w;
    w.ctx.operator_name.clear();
    {
        TForm1 admin_form(w.ctx, {"administrator", "583"});
        ASSERT_TRUE(admin_form.start_working());
    }
    // Typed in small letters the name logs in but is not the administrator.
    EXPECT_EQ(w.ctx.operator_name, "administrator");
    TForm1 form(w.ctx, {"administrator", "583"});
    ASSERT_TRUE(form.start_working());
    EXPECT_FALSE(form.findChild<QPushButton*>("BBparams")->isEnabled());
    EXPECT_TRUE(form.findChild<QToolButton*>("SBdel_site")->isHidden());
    EXPECT_TRUE(form.findChild<QToolButton*>("SBedit_last")->isHidden());
}

TEST(MainWindow, CancelledLoginEndsTheProgram) {
    test::Workspace w;
    TForm1 form(w.ctx, {});
    EXPECT_FALSE(form.start_working()); // the scripted login form is rejected
}
