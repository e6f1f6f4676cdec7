// Axle weighing in the main window: axle frames from the scale fill the axle
// panel, the weighing buttons wait for its end, and the weighing stores the sum.

#include "app/main_window.h"
#include "core/data_file.h"
#include "print/print_preview.h"
#include "support/workspace.h"
#include "weighing/w_record.h"
#include "weighing/weighing_dialog.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tx;

namespace {

struct AxleWindow {
    test::Workspace w;
    std::unique_ptr<TForm1> form;
    test::FakeSerialPort* scale = nullptr;

    AxleWindow() {
        w.write_data("konfig.ini", "Masa_w_Mg=0\nDrukowanie_dok_wazenia=3\nDrukowanie_dok_wazenia_norvel=3\n"
                                   "Rodzaj_wazenia_pojedynczego=3\nMaks_masa_osi=8000\n");
        w.write_data("vat.txt", "23\n8\nzw.\n");
        w.write_data("pojazdy_tara.txt", "KR12345\t\t4000\t2024-03-01, 10:00:00\n");
        form = std::make_unique<TForm1>(w.ctx, QStringList{"ADMINISTRATOR", "583"});
        EXPECT_TRUE(form->start_working());
        scale = w.ports.made.at(0);
    }
    void frames(const QByteArray& bytes) { scale->inject(bytes); }
    template <class W> W* child(const char* name) const {
        W* c = form->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    QString text(const char* label) const { return child<QLabel>(label)->text(); }
};

} // namespace

TEST(AxleFlow, AxleFramesFillThePanelAndTheWeighingStoresTheSum) {
    AxleWindow a;
    auto* panel = a.child<QWidget>("Pa_wheels");
    EXPECT_FALSE(panel->isVisibleTo(a.form.get()));
    a.frames("\x02#OSB#50\r\n\x02#OSB#3000\x02#OSB#6500\x02#OSB#80\x02#OSB#9100\x02#OSB#40\x02");
    EXPECT_TRUE(panel->isVisibleTo(a.form.get()));
    EXPECT_EQ(a.child<QTreeWidget>("LVwheels")->topLevelItemCount(), 2);
    EXPECT_EQ(a.text("Ldisplay"), "15600");
    EXPECT_EQ(a.text("Ldisplay_wheels_curr_weight"), "40");
    EXPECT_EQ(a.text("Pa_wheels_top"), "Trwa ważenie");
    EXPECT_FALSE(a.child<QPushButton>("BBweight_single")->isEnabled());
    // An axle record of the same scale adds the third axle.
    a.frames("#OSR#003   2000 kg\r\n\x02");
    EXPECT_EQ(a.text("Ldisplay"), "17600");

    QTest::mouseClick(a.child<QPushButton>("BBwheels_stop"), Qt::LeftButton);
    EXPECT_EQ(a.text("Pa_wheels_top"), "Ważenie zakończone");
    ASSERT_TRUE(a.child<QPushButton>("BBweight_single")->isEnabled());
    a.w.dialogs.modal_handlers.push_back([](QDialog& d) {
        auto& f = static_cast<TFwazenie&>(d);
        f.set_registry("KR12345");
        f.ok();
        return f.result() == QDialog::Accepted;
    });
    a.child<QPushButton>("BBweight_single")->click();
    ASSERT_TRUE(a.w.dialogs.errors().isEmpty()) << a.w.dialogs.errors().join("|").toStdString();
    const QStringList month = read_lines_or_empty(a.w.ctx.data.file("202403.txt"));
    ASSERT_EQ(month.size(), 1);
    EXPECT_EQ(parse_w_record(month[0]).value().weight_in, 17600);
}

// An indicator that reports each axle once as it rolls off and is silent in
// between: every record counts when it arrives, the silence between axles
// (the query cycle times out) leaves the sum on the display, a mass frame of
// the same scale does not replace it, and once a weighing has taken the sum
// the next vehicle's first record starts a new axle weighing by itself.
TEST(AxleFlow, AxleRecordsBetweenSilencesAddUpAndTheNextVehicleStartsAnew) {
    AxleWindow a;
    auto* list = a.child<QTreeWidget>("LVwheels");
    auto* log = a.child<QPlainTextEdit>("Mlog");
    // The traffic log is laid out while it is shown (the technical panel on).
    a.form->show();
    log->parentWidget()->show();
    a.frames("\x02#OSR#001   9000 kg\r\n");
    EXPECT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(a.text("Ldisplay"), "9000");
    ASSERT_TRUE(QTest::qWaitFor([&] { return log->toPlainText().contains("timeout"); }, 60000));
    EXPECT_EQ(a.text("Ldisplay"), "9000");
    a.frames("\x02#OSR#002   9000 kg\r\n");
    a.frames("\x02 24000kg\r\n\x02");
    a.frames("#OSR#003   9000 kg\r\n");
    EXPECT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(a.text("Ldisplay"), "27000");

    QTest::mouseClick(a.child<QPushButton>("BBwheels_stop"), Qt::LeftButton);
    a.w.dialogs.modal_handlers.push_back([](QDialog& d) {
        auto& f = static_cast<TFwazenie&>(d);
        f.set_registry("KR12345");
        f.ok();
        return f.result() == QDialog::Accepted;
    });
    a.child<QPushButton>("BBweight_single")->click();
    ASSERT_TRUE(a.w.dialogs.errors().isEmpty()) << a.w.dialogs.errors().join("|").toStdString();
    const QStringList month = read_lines_or_empty(a.w.ctx.data.file("202403.txt"));
    ASSERT_EQ(month.size(), 1);
    EXPECT_EQ(parse_w_record(month[0]).value().weight_in, 27000);
    EXPECT_EQ(a.text("Pa_wheels_top"), "Ważenie zakończone");

    a.frames("\x02#OSR#001   5000 kg\r\n");
    EXPECT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(a.text("Ldisplay"), "5000");
    EXPECT_EQ(a.text("Pa_wheels_top"), "Trwa ważenie");
}

// With the running mass a weighed vehicle's axle list goes when the platform
// is empty again; the running-mass label does not outlive a silent indicator.
TEST(AxleFlow, RunningMassStartsAnewOnTheEmptyPlatformAfterTheWeighing) {
    AxleWindow a;
    a.frames("\x02#OSB#6500\x02#OSB#80\x02#OSB#9100\x02");
    QTest::mouseClick(a.child<QPushButton>("BBwheels_stop"), Qt::LeftButton);
    a.frames("#OSB#40\x02");
    // not yet weighed: the finished list stays whatever the platform shows
    EXPECT_EQ(a.child<QTreeWidget>("LVwheels")->topLevelItemCount(), 2);
    a.w.dialogs.modal_handlers.push_back([](QDialog& d) {
        auto& f = static_cast<TFwazenie&>(d);
        f.set_registry("KR12345");
        f.ok();
        return f.result() == QDialog::Accepted;
    });
    a.child<QPushButton>("BBweight_single")->click();
    ASSERT_EQ(read_lines_or_empty(a.w.ctx.data.file("202403.txt")).size(), 1);
    a.frames("#OSB#40\x02");
    EXPECT_EQ(a.child<QTreeWidget>("LVwheels")->topLevelItemCount(), 0);
    EXPECT_EQ(a.text("Pa_wheels_top"), "Można ważyć");
    EXPECT_EQ(a.text("Ldisplay"), "- - - - -");
    a.frames("#OSB#7000\x02");
    EXPECT_EQ(a.text("Ldisplay"), "7000");
    EXPECT_EQ(a.text("Ldisplay_wheels_curr_weight"), "7000");
    a.scale->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return a.text("Ldisplay_wheels_curr_weight") == "- - - - -"; }, 5000));
}

// The panel at 1024 x 768 beside the buttons and lists (TARVOMEX_SHOTS=<folder>
// saves the window for a look by eye).
TEST(AxleFlow, PanelFitsTheScreen) {
    AxleWindow a;
    a.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(a.form.get()));
    a.frames("\x02#OSR#001   6500\x02#OSR#002   9100\x02#OSB#40\x02");
    auto* panel = a.child<QWidget>("Pa_wheels");
    for (const char* name : {"BBwheels_stop", "BBwheels_delete", "Pa_wheels_top"}) {
        auto* c = panel->findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_GE(c->width(), c->sizeHint().width()) << name;
    }
    EXPECT_LE(a.form->frameGeometry().height(), 768);
    const QString shots = qEnvironmentVariable("TARVOMEX_SHOTS");
    if (!shots.isEmpty())
        a.form->grab().save(shots + "/Form1_axles.png");
}

// A loaded vehicle weighed axle by axle on arrival and again empty on leaving:
// both steps are kept, and the printed receipt lists the loaded (first)
// weighing's axles with the overloaded one marked. The page goes to the PDF
// printer (TARVOMEX_SHOTS=<folder> keeps it for a look by eye).
TEST(AxleFlow, ReceiptWeighedByAxlesAtBothStepsPrintsTheFirstWeighingsAxles) {
    AxleWindow a;
    AppSettings& s = a.w.ctx.settings;
    s.Drukowanie_dok_wazenia = 0;
    s.Domyslny_wydruk_osi = 1;
    s.Nazwa_drukarki = "PDF";
    auto stop = [&] { QTest::mouseClick(a.child<QPushButton>("BBwheels_stop"), Qt::LeftButton); };
    a.frames("\x02#OSR#001   7000 kg\r\n\x02#OSR#002   9100 kg\r\n\x02");
    stop();
    a.w.dialogs.modal_handlers.push_back([](QDialog& d) {
        auto& f = static_cast<TFwazenie&>(d);
        f.set_registry("KR12345");
        f.ok();
        return f.result() == QDialog::Accepted;
    });
    a.child<QPushButton>("BBweight1")->click();
    ASSERT_TRUE(a.w.dialogs.errors().isEmpty()) << a.w.dialogs.errors().join("|").toStdString();
    EXPECT_EQ(read_lines_or_empty(a.w.ctx.data.file("plac_osie.txt")).size(), 1);

    a.w.dialogs.answers.push_back(Answer::Yes);
    QTest::mouseClick(a.child<QPushButton>("BBwheels_delete"), Qt::LeftButton);
    a.frames("#OSR#001   3000 kg\r\n\x02#OSR#002   2500 kg\r\n\x02");
    stop();
    EXPECT_EQ(a.text("Ldisplay"), "5500");
    auto* site = a.child<QTreeWidget>("LVsite");
    site->setCurrentItem(site->topLevelItem(0));
    a.w.dialogs.modal_handlers.push_back([](QDialog& d) {
        static_cast<TFwazenie&>(d).ok();
        return static_cast<TFwazenie&>(d).result() == QDialog::Accepted;
    });
    AxleData shown;
    a.w.dialogs.modal_handlers.push_back([&](QDialog& d) {
        auto& preview = static_cast<TFprint_preview&>(d);
        shown = preview.document().axles;
        EXPECT_TRUE(preview.options().axles);
        preview.BBprint1->click();
        return preview.result() == QDialog::Accepted;
    });
    a.child<QPushButton>("BBweight2")->click();
    ASSERT_TRUE(a.w.dialogs.errors().isEmpty()) << a.w.dialogs.errors().join("|").toStdString();

    const w_record stored =
        parse_w_record(read_lines_or_empty(a.w.ctx.data.file("202403.txt")).value(0)).value();
    EXPECT_EQ(stored.kind, kind_receipt);
    EXPECT_EQ(stored.weight_in, 16100);
    EXPECT_EQ(stored.weight_out, 5500);
    EXPECT_EQ(read_lines_or_empty(a.w.ctx.data.file("202403_osie.txt")).size(), 2);
    EXPECT_EQ(shown.first, (QList<double>{7000, 9100}));
    EXPECT_EQ(shown.final_masses, (QList<double>{3000, 2500}));

    const QString pdf =
        a.w.dir() + "/wydruki/Dok_wazenia_nr_" + QString(stored.weight_doc).replace('/', '_') + ".pdf";
    ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString page = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(page.contains("Wynik kontroli")) << page.toStdString();
    EXPECT_TRUE(page.contains("9100 kg")) << page.toStdString();
    EXPECT_TRUE(page.contains("UWAGA - przeciążenie!")) << page.toStdString();
    EXPECT_FALSE(page.contains("2500 kg")) << page.toStdString();
    const QString shots = qEnvironmentVariable("TARVOMEX_SHOTS");
    if (!shots.isEmpty())
        QFile::copy(pdf, shots + "/A4_axles.pdf");
}
