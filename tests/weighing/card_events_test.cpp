#include "catalog/vehicle_edit_window.h"
#include "catalog/vehicle_window.h"
#include "support/workspace.h"
#include "weighing/card_events.h"

#include <QLineEdit>
#include <QToolButton>
#include <gtest/gtest.h>
#include <map>

using namespace tx;
using test::BoxKind;

namespace {

struct Rig {
    test::Workspace w;
    TFcars cars{w.ctx};
    CardEvents events{w.ctx, cars};
    CardEvents::Window window = CardEvents::Window::main;
    std::map<int, QString> panels;
    QList<bool> sounds;

    Rig() {
        w.write_data(QStringLiteral("pojazdy.txt"), QStringLiteral("WA1\tJan\tFirma\t\t\t\t\t\tC1\n"));
        events.active_window = [this] { return window; };
        events.play = [this](bool ok) { sounds << ok; };
        QObject::connect(&events, &CardEvents::panel_text,
                         [this](int i, const QString& t) { panels[i] = t; });
    }
    void card(const QString& code) {
        CardEvent e;
        e.source = CardEvent::Card;
        e.card_code = code;
        e.card_time = w.clock.now();
        events.take(e);
    }
    void key(const QString& number) {
        CardEvent e;
        e.source = CardEvent::Material;
        e.material_key = number;
        e.material_time = w.clock.now();
        events.take(e);
    }
};

} // namespace

TEST(CardEvents, VehicleWindowsTakeACardOnlyWithTheirReadButtonDown) {
    Rig rig;
    rig.w.ctx.settings.Czytnik_dzwiek_blad = true;

    // The list with its button up: the card is dropped without a word.
    rig.window = CardEvents::Window::vehicle_list;
    rig.card(QStringLiteral("C1"));
    EXPECT_TRUE(rig.w.dialogs.texts(BoxKind::Information).isEmpty());
    EXPECT_EQ(rig.panels[CardEvents::panel_time], "07:04:09");
    EXPECT_FALSE(rig.panels.contains(CardEvents::panel_event));
    EXPECT_TRUE(rig.events.card_code().isEmpty());
    EXPECT_EQ(rig.events.pending_source(), CardEvent::None);

    // Button down: the vehicle of the card is shown and the button goes up.
    rig.cars.SBread_card->setChecked(true);
    rig.card(QStringLiteral("C1"));
    EXPECT_EQ(rig.w.dialogs.texts(BoxKind::Information).last(),
              QStringLiteral("Pojazd przypisany do karty:\rnr rej: WA1\rkierowca: Jan\rkontrahent: Firma"));
    EXPECT_FALSE(rig.cars.SBread_card->isChecked());
    EXPECT_EQ(rig.panels[CardEvents::panel_card], "C1");
    EXPECT_EQ(rig.panels[CardEvents::panel_event], "Zdarzenie: odczytano kartę");

    // The editor fills its card field.
    rig.window = CardEvents::Window::vehicle_editor;
    TFcars_edit& editor = rig.cars.editor();
    editor.prepare_add();
    rig.card(QStringLiteral("C9"));
    EXPECT_TRUE(editor.Ecr_card_id->text().isEmpty());
    editor.SBread_card->setChecked(true);
    rig.card(QStringLiteral("C9"));
    EXPECT_EQ(editor.Ecr_card_id->text(), "C9");
    EXPECT_EQ(rig.w.dialogs.last_text(), QStringLiteral("Karta została odczytana."));
    EXPECT_EQ(rig.panels[CardEvents::panel_card], "C9");
    EXPECT_TRUE(rig.events.card_code().isEmpty());
    EXPECT_TRUE(rig.sounds.isEmpty());
}

TEST(CardEvents, AnyOtherWindowAsksForTheMainWindowWithTheErrorSoundWhenConfigured) {
    for (const bool error_sound : {false, true}) {
        Rig rig;
        rig.w.ctx.settings.Czytnik_dzwiek_blad = error_sound;
        rig.w.ctx.settings.Czytnik_dzwiek_ok = true;
        rig.window = CardEvents::Window::other;
        rig.card(QStringLiteral("C1"));
        EXPECT_EQ(rig.panels[CardEvents::panel_event],
                  QStringLiteral("Zdarzenie: błąd odczytu karty! Ustaw ekran główny!"));
        EXPECT_EQ(rig.sounds, error_sound ? QList<bool>{false} : QList<bool>{});
        EXPECT_TRUE(rig.events.card_code().isEmpty());
        EXPECT_TRUE(rig.w.dialogs.texts(BoxKind::Information).isEmpty());
    }
}

TEST(CardEvents, AMaterialNumberOutsideTheMainWindowIsCleared) {
    Rig rig;
    rig.window = CardEvents::Window::vehicle_list;
    rig.key(QStringLiteral("55"));
    EXPECT_EQ(rig.panels[CardEvents::panel_time], "07:04:09");
    EXPECT_TRUE(rig.events.material_key().isEmpty());
    EXPECT_EQ(rig.events.pending_source(), CardEvent::None);
}
