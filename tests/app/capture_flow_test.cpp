// Automatic capture in the main window: the switch, a captured mass picked
// from the list and registered by the next weighing, the way back to the live
// mass, and the mark of captures the file has not taken.

#include "app/main_window.h"
#include "core/data_file.h"
#include "settings/params_window.h"
#include "support/disk_full.h"
#include "support/workspace.h"
#include "weighing/autoadd_weights_window.h"
#include "weighing/w_record.h"
#include "weighing/weighing_dialog.h"
#include "weighing/weighing_store.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace tx;

namespace {

struct CaptureWindow {
    test::Workspace w;
    std::unique_ptr<TForm1> form;
    test::FakeSerialPort* scale = nullptr;

    explicit CaptureWindow(bool marker = false) {
        w.write_data("konfig.ini", "Masa_w_Mg=0\nDrukowanie_dok_wazenia=3\nDrukowanie_dok_wazenia_norvel=3\n"
                                   "Rodzaj_wazenia_pojedynczego=3\n");
        w.write_data("vat.txt", "23\n8\nzw.\n");
        w.write_data("pojazdy_tara.txt", "KR12345\t\t4000\t2024-03-01, 10:00:00\n");
        w.write_data("auto_waga.txt", "2024-03-04, 22:15:01\t24380\n2024-03-04, 23:40:12\t18004\n");
        if (marker)
            w.write_data("auto_waga_wl.txt", "");
        w.ctx.station_name = QStringLiteral("Waga 1");
        form = std::make_unique<TForm1>(w.ctx, QStringList{"ADMINISTRATOR", "583"});
        EXPECT_TRUE(form->start_working());
        scale = w.ports.made.at(0);
        frame("015020");
    }
    void frame(const QByteArray& six) { scale->inject("\x02" + six + "\x02"); }
    template <class W> W* child(const char* name) const {
        W* c = form->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    QString display() const { return child<QLabel>("Ldisplay")->text(); }
    bool picked_panel_shown() const { return child<QWidget>("Pautoadd_datetime")->isVisibleTo(form.get()); }
    // Opens the list and picks its row `row` with "Wybierz".
    void pick(int row) {
        w.dialogs.modal_handlers.push_back([row](QDialog& d) {
            auto& list = static_cast<TFautoadd_weights&>(d);
            list.LVweights->setCurrentIndex(list.model().index(row, 0));
            QTest::mouseClick(list.BBok, Qt::LeftButton);
            return list.result() == QDialog::Accepted;
        });
        QTest::mouseClick(child<QToolButton>("SBautoadd_weights"), Qt::LeftButton);
    }
    QStringList captured() const { return read_lines_or_empty(w.ctx.data.auto_waga); }
};

} // namespace

TEST(CaptureFlow, PickedMassIsRegisteredWithItsTimeByTheNextWeighingOnly) {
    CaptureWindow c;
    ASSERT_EQ(c.display(), "15020");
    EXPECT_FALSE(c.picked_panel_shown());
    c.pick(1);
    EXPECT_EQ(c.display(), "18004");
    EXPECT_TRUE(c.picked_panel_shown());
    EXPECT_EQ(c.child<QLabel>("Lautoadd_datetime")->text(), "2024-03-04, 23:40:12");
    // the indicator goes on sending; the picked mass stays
    c.frame("010000");
    EXPECT_EQ(c.display(), "18004");

    c.w.dialogs.modal_handlers.push_back([](QDialog& d) {
        auto& f = static_cast<TFwazenie&>(d);
        f.set_registry("KR12345");
        f.ok();
        return f.result() == QDialog::Accepted;
    });
    c.child<QPushButton>("BBweight_single")->click();
    ASSERT_TRUE(c.w.dialogs.errors().isEmpty()) << c.w.dialogs.errors().join("|").toStdString();
    const QStringList month = read_lines_or_empty(c.w.ctx.data.file("202403.txt"));
    ASSERT_EQ(month.size(), 1);
    const w_record r = parse_w_record(month[0]).value();
    EXPECT_EQ(r.weight_in, 18004);
    EXPECT_EQ(r.weight_net, 14004);
    EXPECT_EQ(r.time_out, QDateTime(QDate(2024, 3, 4), QTime(23, 40, 12)));
    EXPECT_EQ(c.captured(), QStringList{"2024-03-04, 22:15:01\t24380"});

    // one weighing used it: the display shows the indicator's last frame
    EXPECT_FALSE(c.picked_panel_shown());
    EXPECT_EQ(c.display(), "10000");
    c.frame("011000");
    EXPECT_EQ(c.display(), "11000");
}

// Going back never brings the mass from before the pick: a silent indicator
// shows no signal, and no weighing can take a mass then.
TEST(CaptureFlow, ReturnShowsWhatTheIndicatorSaysNow) {
    CaptureWindow c;
    c.pick(0);
    c.frame("024000");
    ASSERT_EQ(c.display(), "24380");
    QTest::mouseClick(c.child<QToolButton>("SBautoadd_delete"), Qt::LeftButton);
    EXPECT_EQ(c.display(), "24000");

    c.pick(1);
    c.scale->close(); // the indicator's adapter is pulled while the pick holds the display
    QTest::qWait(100);
    EXPECT_EQ(c.display(), "18004");
    QTest::mouseClick(c.child<QToolButton>("SBautoadd_delete"), Qt::LeftButton);
    EXPECT_EQ(c.display(), "- - - - -");
    bool dialog_opened = false;
    c.w.dialogs.modal_handlers.push_back([&](QDialog&) { return dialog_opened = true; });
    c.child<QPushButton>("BBweight1")->click();
    EXPECT_FALSE(dialog_opened);
    EXPECT_EQ(c.w.dialogs.errors().size(), 1);
    c.w.dialogs.modal_handlers.clear();
}

// A capture used or deleted at another station since it was picked is no
// longer this station's to weigh with: the OK says so and stores nothing, and
// the display goes back to the live mass.
TEST(CaptureFlow, ACaptureGoneMeanwhileIsNotWeighedWith) {
    CaptureWindow c;
    c.pick(0);
    // Used by the other station's weighing.
    ASSERT_TRUE(write_lines_atomic(c.w.ctx.data.auto_waga, {"2024-03-04, 23:40:12\t18004"}));
    c.w.dialogs.modal_handlers.push_back([](QDialog& d) {
        auto& f = static_cast<TFwazenie&>(d);
        f.set_registry("KR12345");
        f.ok();
        return f.result() == QDialog::Accepted;
    });
    c.child<QPushButton>("BBweight_single")->click();
    EXPECT_EQ(c.w.dialogs.errors(), QStringList{capture_gone_text("2024-03-04, 22:15:01")});
    EXPECT_FALSE(QFile::exists(c.w.ctx.data.file("202403.txt")));
    EXPECT_EQ(c.captured(), QStringList{"2024-03-04, 23:40:12\t18004"});
    EXPECT_FALSE(c.picked_panel_shown());
    EXPECT_EQ(c.display(), "15020");
}

TEST(CaptureFlow, ReturnAndSettingsOkGoBackToTheLiveMassKeepingTheLine) {
    CaptureWindow c;
    c.pick(0);
    EXPECT_EQ(c.display(), "24380");
    QTest::mouseClick(c.child<QToolButton>("SBautoadd_delete"), Qt::LeftButton);
    EXPECT_FALSE(c.picked_panel_shown());
    EXPECT_EQ(c.display(), "15020");

    c.pick(0);
    c.w.dialogs.modal_handlers.push_back([](QDialog& d) {
        auto& params = static_cast<TFparams&>(d);
        QTest::mouseClick(params.BBok, Qt::LeftButton);
        return params.result() == QDialog::Accepted;
    });
    c.child<QPushButton>("BBparams")->click();
    EXPECT_FALSE(c.picked_panel_shown());
    c.frame("011000");
    EXPECT_EQ(c.display(), "11000");
    EXPECT_EQ(c.captured().size(), 2);
}

TEST(CaptureFlow, SwitchButtonAndMarkerAndTheRestoreAfterLogin) {
    {
        CaptureWindow c;
        auto* sw = c.child<QToolButton>("SBautoadd_enabled");
        EXPECT_FALSE(sw->isChecked());
        QTest::mouseClick(sw, Qt::LeftButton);
        EXPECT_TRUE(sw->isChecked());
        EXPECT_TRUE(QFile::exists(c.w.ctx.data.auto_waga_wl));
        QTest::mouseClick(sw, Qt::LeftButton);
        EXPECT_FALSE(QFile::exists(c.w.ctx.data.auto_waga_wl));
    }
    CaptureWindow restarted(true);
    EXPECT_TRUE(restarted.child<QToolButton>("SBautoadd_enabled")->isChecked());
    EXPECT_TRUE(restarted.child<QTimer>("Timer1")->isActive());
}

TEST(CaptureFlow, CaptureTheDiskRefusesIsMarkedUntilWritten) {
    CaptureWindow c;
    c.w.ctx.settings.Auto_waga_ilosc = 5;
    QTest::mouseClick(c.child<QToolButton>("SBautoadd_enabled"), Qt::LeftButton);
    auto* mark = c.child<QLabel>("Lautoadd_unsaved");
    const size_t boxes = c.w.dialogs.shown.size();
    {
        test::DiskFull full;
        for (int i = 0; i < 6; ++i) // the 15020 shown before ends the first window
            c.frame("031260");
        EXPECT_TRUE(mark->isVisibleTo(c.form.get()));
        EXPECT_EQ(c.w.dialogs.shown.size(), boxes); // no box stops the night
    }
    EXPECT_EQ(c.captured().size(), 2);
    // the next tick of Timer1 writes it
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.captured().size() == 3; }, 5000));
    EXPECT_EQ(c.captured().back(), "2024-03-05, 07:04:09\t31260\tWaga 1\t1");
    EXPECT_FALSE(mark->isVisibleTo(c.form.get()));
}

// The capture controls and the list window at 1024 x 768: whole and apart
// (TARVOMEX_SHOTS=<folder> saves both for a look by eye).
TEST(CaptureFlow, ControlsAndListFitTheScreen) {
    CaptureWindow c;
    c.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(c.form.get()));
    const QString shots = qEnvironmentVariable("TARVOMEX_SHOTS");
    c.w.dialogs.modal_handlers.push_back([&](QDialog& d) {
        auto& list = static_cast<TFautoadd_weights&>(d);
        list.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
        EXPECT_LE(list.frameGeometry().height(), 768 - 40);
        for (QWidget* b : {list.BBok, list.BBcancel, list.BBdelete, list.BBdelete_all})
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
        if (!shots.isEmpty())
            list.grab().save(shots + "/Fautoadd_weights.png");
        list.LVweights->setCurrentIndex(list.model().index(1, 0));
        QTest::mouseClick(list.BBok, Qt::LeftButton);
        return list.result() == QDialog::Accepted;
    });
    QTest::mouseClick(c.child<QToolButton>("SBautoadd_weights"), Qt::LeftButton);
    QCoreApplication::processEvents();
    QWidget* bar = c.child<QWidget>("Pautoadd");
    const QRect shown = c.child<QWidget>("Pweight")->geometry();
    const QRect bar_rect(bar->mapTo(c.form.get(), QPoint()), bar->size());
    EXPECT_FALSE(
        bar_rect.intersects(QRect(c.child<QWidget>("Pweight")->mapTo(c.form.get(), QPoint()), shown.size())));
    for (const char* name :
         {"SBautoadd_enabled", "SBautoadd_weights", "Lautoadd_datetime", "SBautoadd_delete"}) {
        QWidget* w = c.child<QWidget>(name);
        EXPECT_TRUE(w->isVisibleTo(c.form.get())) << name;
        EXPECT_GE(w->width(), w->sizeHint().width()) << name;
        EXPECT_TRUE(bar->rect().contains(QRect(w->mapTo(bar, QPoint()), w->size()))) << name;
    }
    if (!shots.isEmpty())
        c.form->grab().save(shots + "/main_window_picked_mass.png");
}
