// The axle panel as the operator meets it: axle frames fill it, the state
// decides which buttons work, "Zakończ", "Usuń ważenie" and the limit button.

#include "scale/scale_reading.h"
#include "support/workspace.h"
#include "weighing/axle_panel.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tx;

namespace {

// PanelRig sets up one AxlePanel inside a shown window. The axle settings are written before the
// panel is constructed: Masa_w_Mg off, no decimals, a 100 minimum and an 8000 limit. The window
// parents the limit button, the confirm button, the current-reading label and two weighing
// buttons, so tests can read back the enabled states the panel gives them.
struct PanelRig {
    test::Workspace w;
    ScaleReading reading;
    QWidget window;
    AxlePanel* panel;
    QPushButton* max_button = new QPushButton(&window);
    QPushButton* next_axle = new QPushButton(&window);
    QLabel* current = new QLabel(&window);
    QPushButton* weigh1 = new QPushButton(&window);
    QPushButton* weigh2 = new QPushButton(&window);

    PanelRig() {
        w.ctx.settings.Masa_w_Mg = false;
        w.ctx.settings.Ilosc_miejsc_dziesietnych = 0;
        w.ctx.settings.Min_masa_osi = 100;
        w.ctx.settings.Maks_masa_osi = 8000;
        // The panel is a child of the window, so it is destroyed with it.
        panel = new AxlePanel(w.ctx, reading, &window);
        // attach hands the panel the limit button, the axle-confirm button, the label for the
        // current reading and the list of weighing buttons; buttons() reports the enabled state of
        // the weighing and confirm buttons.
        panel->attach(max_button, next_axle, current, {weigh1, weigh2});
        // The window must be shown for isVisible on the panel and for focusWidget to report real
        // values.
        window.show();
    }
    // These helpers find the panel's own widgets by object name, so a renamed widget gives a null
    // pointer and crashes the test rather than failing it.
    QString top() const { return panel->findChild<QLabel*>("Pa_wheels_top")->text(); }
    QTreeWidget* list() const { return panel->findChild<QTreeWidget*>("LVwheels"); }
    QPushButton* button(const char* name) const { return panel->findChild<QPushButton*>(name); }
    // Each row reads as "number load", from columns 0 and 1; for example, "2 9100".
    QStringList rows() const {
        QStringList r;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            r << list()->topLevelItem(i)->text(0) + " " + list()->topLevelItem(i)->text(1);
        return r;
    }
    // Enabled state of: weighing buttons, "Zakończ", "Usuń", "Zatwierdź oś".
    QString buttons() const {
        // One character per button in a fixed order: weighing 1, weighing 2, stop, delete, confirm
        // axle. For example, "00101" means only stop and confirm are enabled.
        QString r;
        for (QWidget* b :
             {static_cast<QWidget*>(weigh1), static_cast<QWidget*>(weigh2),
              static_cast<QWidget*>(button("BBwheels_stop")),
              static_cast<QWidget*>(button("BBwheels_delete")), static_cast<QWidget*>(next_axle)})
            r += b->isEnabled() ? u'1' : u'0';
        return r;
    }
};

} // namespace

// Runs one whole cycle. The first axle frame shows the panel and puts it in Ready, running masses
// make two axles, stop finishes the weighing, and delete with a No answer and then a Yes answer
// brings it back to Ready.
TEST(AxlePanel, HiddenUntilTheFirstAxleFrameThenThroughItsThreeStates) {
    PanelRig r;
    EXPECT_FALSE(r.panel->isVisible());
    EXPECT_TRUE(r.weigh1->isEnabled()); // an ordinary scale weighs at once

    // A reading of 50 is below the 100 minimum and makes no axle, yet it still shows the panel in
    // Ready with all five buttons disabled.
    r.panel->axle_reading("50");
    EXPECT_TRUE(r.panel->isVisible());
    EXPECT_EQ(r.top(), "Można ważyć");
    EXPECT_EQ(r.buttons(), "00000");

    // The masses 3000, 6500 and 6400 form axle 1 at its peak of 6500. Then 80 falls under the
    // minimum and ends that axle. Next, 5200 and 9100 form axle 2 at 9100, which is over the 8000
    // limit. Last, 40 is the empty platform. The sum shown is 6500 + 9100 = 15600.
    for (const char* m : {"3000", "6500", "6400", "80", "5200", "9100", "40"})
        r.panel->axle_reading(m);
    EXPECT_EQ(r.top(), "Trwa ważenie");
    EXPECT_EQ(r.buttons(), "00101");
    EXPECT_EQ(r.rows(), (QStringList{"1 6500", "2 9100"}));
    EXPECT_EQ(r.current->text(), "40");
    EXPECT_EQ(r.reading.text(), "15600");
    // The newest axle row is the current item.
    EXPECT_EQ(r.list()->currentItem(), r.list()->topLevelItem(1));
    // The overload shows another icon than an axle within the limit.
    EXPECT_NE(r.list()->topLevelItem(0)->icon(0).cacheKey(), r.list()->topLevelItem(1)->icon(0).cacheKey());

    // Once finished, the weighing buttons and delete are enabled, stop and confirm are disabled,
    // and focus moves to the first weighing button.
    QTest::mouseClick(r.button("BBwheels_stop"), Qt::LeftButton);
    EXPECT_EQ(r.top(), "Ważenie zakończone");
    EXPECT_EQ(r.buttons(), "11010");
    EXPECT_EQ(r.window.focusWidget(), r.weigh1);
    // After the finish, a record and a reading add no row and leave the sum at 15600, but the
    // current label still follows the reading.
    r.panel->axle_record("3", "7000");
    r.panel->axle_reading("7000");
    EXPECT_EQ(r.rows().size(), 2);
    EXPECT_EQ(r.reading.text(), "15600");
    EXPECT_EQ(r.current->text(), "7000");

    // Dialog answers are used in queue order: the No keeps both rows, and the Yes clears them. The
    // same question is asked each time.
    r.w.dialogs.answers.push_back(Answer::No);
    QTest::mouseClick(r.button("BBwheels_delete"), Qt::LeftButton);
    EXPECT_EQ(r.rows().size(), 2);
    r.w.dialogs.answers.push_back(Answer::Yes);
    QTest::mouseClick(r.button("BBwheels_delete"), Qt::LeftButton);
    EXPECT_EQ(r.w.dialogs.texts(test::BoxKind::YesNo),
              (QStringList{"Czy napewno usunąć ważenie?", "Czy napewno usunąć ważenie?"}));
    EXPECT_TRUE(r.rows().isEmpty());
    EXPECT_EQ(r.top(), "Można ważyć");
    // Deleting also resets the shared reading to its dash placeholder.
    EXPECT_EQ(r.reading.text(), "- - - - -");
}

TEST(AxlePanel, FinishWhenReadyWarnsAndChangesNothing) {
    PanelRig r;
    r.panel->axle_reading("50");
    // finish is called directly in Ready. It gives the warning text and leaves the state as it
    // was.
    r.panel->finish(); // the button is disabled in this state; the rule still holds
    EXPECT_EQ(r.w.dialogs.texts(test::BoxKind::Warning),
              QStringList{"Aktualnie nie jest wykonywane ważenie."});
    EXPECT_EQ(r.top(), "Można ważyć");
}

// With manual confirmation on, readings only move the current label. Clicking the confirm button
// adds the label's 6600, not the earlier 6500. With a waiting time of 10, the weighing is still in
// progress at 9 s after that axle and finished at exactly 10 s.
TEST(AxlePanel, ManualConfirmationAndTheWaitingTime) {
    PanelRig r;
    r.w.ctx.settings.Reczne_zatwierdzanie_osi = true;
    r.w.ctx.settings.Maks_czas_miedzy_osiami = 10;
    r.panel->axle_reading("6500");
    r.panel->axle_reading("6600");
    EXPECT_TRUE(r.rows().isEmpty());
    QTest::mouseClick(r.next_axle, Qt::LeftButton);
    EXPECT_EQ(r.rows(), QStringList{"1 6600"});
    EXPECT_EQ(r.reading.text(), "6600");

    // The workspace clock is the time check_waiting_time measures against, so advancing it stands
    // in for real waiting.
    r.w.clock.advance_secs(9);
    r.panel->check_waiting_time();
    EXPECT_EQ(r.top(), "Trwa ważenie");
    r.w.clock.advance_secs(1);
    r.panel->check_waiting_time();
    EXPECT_EQ(r.top(), "Ważenie zakończone");
}

// A limit input of "65x" gives the error box and leaves the setting at 8000 with no limit_changed
// signal. An input of 6500 is accepted: the box opens with the current 8000 filled in, the setting
// and konfig.ini take 6500, and the signal fires.
TEST(AxlePanel, LimitButtonTakesAWholeNumberAndWritesTheSettings) {
    PanelRig r;
    QString caption_shown;
    QObject::connect(r.panel, &AxlePanel::limit_changed, [&] { caption_shown = "new"; });
    r.panel->axle_record("1", "7000");
    r.w.dialogs.inputs.push_back(QStringLiteral("65x"));
    QTest::mouseClick(r.max_button, Qt::LeftButton);
    EXPECT_EQ(r.w.dialogs.errors(), QStringList{"Błędna wartość!"});
    EXPECT_EQ(r.w.ctx.settings.Maks_masa_osi, 8000);
    EXPECT_TRUE(caption_shown.isEmpty());

    r.w.dialogs.inputs.push_back(QStringLiteral("6500"));
    QTest::mouseClick(r.max_button, Qt::LeftButton);
    EXPECT_EQ(r.w.dialogs.shown.back().caption, "Zmiana maks. masy / oś");
    EXPECT_EQ(r.w.dialogs.shown.back().text, "Podaj nową maksymalną masę (nacisk) / oś:");
    EXPECT_EQ(r.w.dialogs.last_input_initial, "8000");
    EXPECT_EQ(r.w.ctx.settings.Maks_masa_osi, 6500);
    EXPECT_EQ(caption_shown, "new");
    EXPECT_TRUE(r.w.read_data("konfig.ini").contains("Maks_masa_osi=6500"));
    // The axle already listed keeps its check; the next one meets the new limit.
    r.panel->axle_record("2", "7000");
    EXPECT_NE(r.list()->topLevelItem(0)->icon(0).cacheKey(), r.list()->topLevelItem(1)->icon(0).cacheKey());
}

// The state texts and the limit's input box come from the message table, so
// a translated program shows them in its language.
TEST(AxlePanel, StateTextsAndTheLimitQuestionAreTranslated) {
    PanelRig r;
    // The message keys must match the table exactly as spelled, FINNISHED included, or the
    // untranslated text is shown.
    r.w.write_data("tr_m_en.ini", "[Fmain]\n"
                                  "M_FMAIN_WHEELS_READY=Ready to weigh\n"
                                  "M_FMAIN_WHEELS_IN_PROGRESS=Weighing\n"
                                  "M_FMAIN_WHEELS_FINNISHED=Weighing finished\n"
                                  "M_FMAIN_CHANGE_MAX_AXIS_WEIGHT=Axle limit\n"
                                  "M_FMAIN_ENTER_MAX_AXIS_WEIGHT=New limit per axle:\n");
    r.w.ctx.messages.load(r.w.ctx.data.tr_m);
    r.panel->axle_reading("50");
    EXPECT_EQ(r.top(), "Ready to weigh");
    r.panel->axle_reading("3000");
    EXPECT_EQ(r.top(), "Weighing");
    QTest::mouseClick(r.button("BBwheels_stop"), Qt::LeftButton);
    EXPECT_EQ(r.top(), "Weighing finished");
    // No input is queued here; the test checks only that the input box used the translated caption
    // and question.
    QTest::mouseClick(r.max_button, Qt::LeftButton);
    ASSERT_EQ(r.w.dialogs.shown.back().kind, test::BoxKind::Input);
    EXPECT_EQ(r.w.dialogs.shown.back().caption, "Axle limit");
    EXPECT_EQ(r.w.dialogs.shown.back().text, "New limit per axle:");
}
