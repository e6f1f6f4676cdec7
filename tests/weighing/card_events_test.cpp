#include "catalog/vehicle_edit_window.h"
#include "catalog/vehicle_window.h"
#include "support/workspace.h"
#include "weighing/card_events.h"
#include "weighing/weighing_lists.h"

#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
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

namespace {
// The main window's on-site list with one vehicle, WA 2, with or without a material.
struct MainRig : Rig {
    QTreeWidget site;
    explicit MainRig(const QString& material = QString()) {
        w.ctx.settings.Czytnik_dzwiek_blad = true;
        w.write_data(QStringLiteral("pojazdy.txt"),
                     QStringLiteral("wa1\tJan\tFirma\t\t\t\t\t\tC1\nWA2\tOla\tFirma\t\t\t\t\t\tC2\n"));
        w.write_data(QStringLiteral("material.txt"), QStringLiteral("Piasek\t\t\t\t\t\t\tPIA\t55\n"));
        site.setColumnCount(site_column_count);
        auto* row = new QTreeWidgetItem(&site);
        row->setText(site_col_registry, QStringLiteral("WA 2"));
        row->setText(site_col_material, material);
        events.set_site_list(&site);
    }
};
} // namespace

TEST(CardEvents, MainWindowCardOfAVehicleNotOnSiteWaitsForTheKeypad) {
    MainRig rig;
    rig.card(QStringLiteral("C9"));
    EXPECT_EQ(rig.panels[CardEvents::panel_card], "C9 (brak)");
    EXPECT_EQ(rig.panels[CardEvents::panel_event],
              QStringLiteral("Błąd! Karta nie jest przypisana do pojazdu"));
    EXPECT_EQ(rig.sounds, QList<bool>{false});
    EXPECT_TRUE(rig.events.card_code().isEmpty());

    rig.card(QStringLiteral("C1"));
    EXPECT_EQ(rig.panels[CardEvents::panel_card], "C1 (WA1)");
    EXPECT_EQ(rig.panels[CardEvents::panel_event], "Zdarzenie: odczyt karty poprawny");
    EXPECT_EQ(rig.events.card_code(), "C1"); // kept for the keypad
    EXPECT_EQ(rig.events.pending_source(), CardEvent::None);
}

TEST(CardEvents, MainWindowKeypadCountsOnlyWithinTheTimeWindowOfTheCard) {
    struct Case {
        const char* name;
        const char* card; // nullptr: no card before the number
        int seconds_after;
        const char* key;
        const char* material_panel;
        const char* event_panel;
    };
    const Case cases[] = {
        {"eight seconds late", "C1", 8, "55", "55 (PIA)",
         "Błąd! Wprowadzono kod materiału, ale nie odczytano karty"},
        {"no card, zero", nullptr, 0, "0", "0 (pusty)",
         "Błąd! Wprowadzono kod materiału, ale nie odczytano karty"},
        {"no card, unknown", nullptr, 0, "9", "9 (brak)",
         "Błąd! Wprowadzono kod materiału, ale nie odczytano karty"},
        {"in time, unknown number", "C1", 5, "9", "9 (brak)", "Błąd! Nieprawidłowy kod materiału"},
    };
    for (const Case& c : cases) {
        MainRig rig;
        if (c.card)
            rig.card(QString::fromLatin1(c.card));
        rig.w.clock.advance_secs(c.seconds_after);
        rig.key(QString::fromLatin1(c.key));
        EXPECT_EQ(rig.panels[CardEvents::panel_material], QString::fromUtf8(c.material_panel)) << c.name;
        EXPECT_EQ(rig.panels[CardEvents::panel_event], QString::fromUtf8(c.event_panel)) << c.name;
        EXPECT_EQ(rig.sounds.value(rig.sounds.size() - 1, true), false) << c.name;
        EXPECT_TRUE(rig.events.material_key().isEmpty()) << c.name;
    }
}

TEST(CardEvents, MainWindowCardOfAVehicleOnSiteWithoutMaterialWritesNothing) {
    MainRig rig;
    const QString site_before = rig.w.read_data(QStringLiteral("plac.txt"));
    rig.card(QStringLiteral("C2"));
    EXPECT_EQ(rig.site.currentItem(), rig.site.topLevelItem(0));
    EXPECT_EQ(rig.panels[CardEvents::panel_event], QStringLiteral("Błąd! Nie wprowadzono materiału"));
    EXPECT_EQ(rig.sounds, QList<bool>{false});
    EXPECT_TRUE(rig.events.card_code().isEmpty());
    EXPECT_EQ(rig.w.read_data(QStringLiteral("plac.txt")), site_before);
}

TEST(CardEvents, AWeighingByCardAloneIsRefusedAloudAndWritesNothing) {
    MainRig rig;
    const QString site_before = rig.w.read_data(QStringLiteral("plac.txt"));
    rig.card(QStringLiteral("C1"));
    rig.w.clock.advance_secs(5);
    rig.key(QStringLiteral("55"));
    EXPECT_EQ(rig.panels[CardEvents::panel_material], "55 (PIA)");
    EXPECT_EQ(rig.panels[CardEvents::panel_event], unattended_unavailable_text());
    EXPECT_EQ(rig.sounds.value(rig.sounds.size() - 1, true), false);
    EXPECT_TRUE(rig.events.card_code().isEmpty());
    EXPECT_TRUE(rig.events.material_key().isEmpty());
    EXPECT_EQ(rig.w.read_data(QStringLiteral("plac.txt")), site_before);
}
