/*
 * Tests CardEvents, which takes card reads and keypad material numbers, decides what each means
 * from the active window, reports on numbered panels through panel_text, and plays an ok or error
 * sound through a hook. In the vehicle list and editor, a card is used only while that window's
 * read button is checked. In the main window, the card of a vehicle on site finishes its weighing
 * into the month file. The card of a vehicle not on site is held, and a keypad number entered
 * within a short time after it stores an initial weighing in plac.txt. The rigs write the data
 * files and replace the window, sound and live-mass hooks.
 */
#include "catalog/material_store.h"
#include "catalog/vehicle_edit_window.h"
#include "catalog/vehicle_window.h"
#include "core/data_file.h"
#include "core/data_lock.h"
#include "support/workspace.h"
#include "weighing/card_events.h"
#include "weighing/doc_number.h"
#include "weighing/w_record.h"
#include "weighing/weighing_lists.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <map>

using namespace tx;
using test::BoxKind;

namespace {

// Rig holds one vehicle, WA1, with card C1 in its last field. The hooks let each test set the
// active window and record the sounds, and panels keeps the last text sent to each panel index.
struct Rig {
    test::Workspace w;
    // cars is built before events, which takes a reference to it; the member order fixes this.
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
    // Events are stamped with the workspace clock, so time windows are measured against
    // advance_secs and set.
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
    // Even a dropped card writes the time panel, here with the workspace clock's start time, but
    // it writes no event panel and keeps neither a code nor a pending source.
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
    // The editor only fills its card field while its own read button is checked; the first C9 is
    // ignored.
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
    // No sound in the vehicle windows, even with the error sound enabled.
    EXPECT_TRUE(rig.sounds.isEmpty());
}

TEST(CardEvents, AnyOtherWindowAsksForTheMainWindowWithTheErrorSoundWhenConfigured) {
    // In any other window, the error sound plays only when Czytnik_dzwiek_blad is set;
    // Czytnik_dzwiek_ok does not matter here.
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

// Outside the main window a keypad number is dropped, though the time panel is still written.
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
    QLabel count;
    // Replaces the vehicle file with lowercase wa1 and WA2, and stores one on-site record whose
    // registry is written "WA 2". The material Piasek answers to keypad number 55. The on-site
    // list is loaded and given to the events.
    explicit MainRig(const QString& material = QString()) {
        w.ctx.settings.Czytnik_dzwiek_blad = true;
        w.write_data(QStringLiteral("pojazdy.txt"),
                     QStringLiteral("wa1\tJan\tFirma\t\t\t\t\t\tC1\nWA2\tOla\tFirma\t\t\t\t\t\tC2\n"));
        w.write_data(QStringLiteral("material.txt"), QStringLiteral("Piasek\t\t\t\t\t\t\tPIA\t55\n"));
        w_record r;
        r.weight_doc = QStringLiteral("3/2024");
        r.time_in = QDateTime(QDate(2024, 3, 5), QTime(6, 0));
        r.weight_in = r.weight_net = 9000;
        r.registry = QStringLiteral("WA 2");
        r.material_name = material;
        EXPECT_TRUE(append_w_record(r, w.ctx.data.plac, 0));
        setup_site_list_columns(&site);
        load_site_list(w.ctx, &site, &count);
        events.set_site_list(&site);
    }
};
} // namespace

// An unassigned card, C9, shows "(brak)", plays the error sound and keeps nothing. C1 belongs to
// wa1, which is not on site; it shows as WA1 and is kept for a keypad number.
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

// Eight seconds is past the keypad window, and with no card before it, any number, even 0 (shown
// as "(pusty)"), is an error. An unknown number entered in time is reported as a wrong material
// code. Each case clears the number.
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
        // value with a default of true means that a run with no sound at all also fails, so this
        // demands the last sound was an error.
        EXPECT_EQ(rig.sounds.value(rig.sounds.size() - 1, true), false) << c.name;
        EXPECT_TRUE(rig.events.material_key().isEmpty()) << c.name;
    }
}

// The window is 0.000084 day, 7257.6 ms: a number in its last millisecond
// still counts, one a millisecond later does not.
TEST(CardEvents, TheKeypadWindowEndsAfterItsLastMillisecond) {
    // The number 9 is unknown, so a key in time gives the wrong-code message, while one too late
    // gives the no-card message.
    for (const auto& [after_ms, in_time] : {std::pair{7257, true}, std::pair{7258, false}}) {
        MainRig rig;
        rig.card(QStringLiteral("C1"));
        rig.w.clock.set(rig.w.clock.now().addMSecs(after_ms));
        rig.key(QStringLiteral("9"));
        EXPECT_EQ(rig.panels[CardEvents::panel_event],
                  in_time ? QStringLiteral("Błąd! Nieprawidłowy kod materiału")
                          : QStringLiteral("Błąd! Wprowadzono kod materiału, ale nie odczytano karty"))
            << after_ms;
    }
}

// The card of WA2 selects the listed "WA 2" record. Because that record has no material, it gets
// an error and plac.txt stays byte for byte the same.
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

namespace {
// The main window's state for weighings by card: WA1 (card C1) and WA2 (card
// C2) in the catalogue, sand (keypad 55, 10.00 net, 23 %) with 50000 kg in
// stock, a steady 18000 kg on the scale, and the on-site list read from plac.txt.
struct WeighRig : Rig {
    // WeighRig fills the catalogue, the material line with its stock and prices, the VAT rates and
    // empty on-site list columns. The live_mass hook returns the live field, so a test can change
    // the scale reading before the card. The counters count the stored-weighing signals.
    QTreeWidget site;
    QLabel count;
    LiveMass live{SteadyMass::State::steady, 18000};
    int initial_stored = 0, final_stored = 0;

    WeighRig() {
        w.ctx.settings.Czytnik_dzwiek_blad = true;
        w.ctx.settings.Czytnik_dzwiek_ok = true;
        w.ctx.settings.Ilosc_miejsc_dziesietnych = 0;
        w.ctx.operator_name = QStringLiteral("ADMINISTRATOR");
        w.write_data(QStringLiteral("pojazdy.txt"),
                     QStringLiteral("WA1\tJan\tFirma\tul. Polna 1\tK1\t111\tFIR\t222\tC1\n"
                                    "WA2\tOla\tFirma\tul. Polna 1\tK1\t111\tFIR\t222\tC2\n"));
        w.write_data(QStringLiteral("material.txt"),
                     QStringLiteral("Piasek\t0\t50000\t0\t10.00\t23\t12.30\tPIA\t55\n"));
        w.write_data(QStringLiteral("vat.txt"), QStringLiteral("23\n8\n"));
        setup_site_list_columns(&site);
        events.set_site_list(&site);
        events.live_mass = [this] { return live; };
        QObject::connect(&events, &CardEvents::initial_weighing_stored, [this] { ++initial_stored; });
        QObject::connect(&events, &CardEvents::final_weighing_stored, [this] { ++final_stored; });
    }
    // WA2 on site since 06:00, weighed in with `mass`, with or without sand,
    // sand at its price or without one; `listed`: the list has been read since.
    void on_site(double mass, bool material = true, bool priced = true, bool listed = true) {
        w_record r;
        r.weight_doc = QStringLiteral("12/2024");
        r.time_in = QDateTime(QDate(2024, 3, 5), QTime(6, 0));
        r.weight_in = r.weight_net = mass;
        r.registry = QStringLiteral("WA2");
        r.driver = QStringLiteral("Ola");
        r.client_name = QStringLiteral("Firma");
        r.operator_name = QStringLiteral("ADMINISTRATOR");
        if (material) {
            r.material_code = QStringLiteral("PIA");
            r.material_name = QStringLiteral("Piasek");
            r.vat = QStringLiteral("23");
            r.price_net = priced ? 10 : -1;
            r.price_gross = priced ? 12.3 : -1;
        }
        ASSERT_TRUE(append_w_record(r, w.ctx.data.plac, 0));
        if (listed)
            load_site_list(w.ctx, &site, &count);
    }
    // Stock is read from the first line of the material file as it is now, after any booking.
    double stock() const {
        return parse_m_record(read_lines_or_empty(w.ctx.data.material).value(0)).value().stock;
    }
    QStringList lines(const char* name) const { return read_lines_or_empty(w.ctx.data.file(name)); }
};
} // namespace

// Card C1 at 07:04:09, then 55 five seconds later, gives a single-kind record stamped 07:04:14
// with in and net both 18000. It uses document number 7, advances the next number to 8 in both the
// file and the context, copies the vehicle and the priced material, and books no stock.
TEST(CardEvents, CardThenKeypadInTimeMakesTheInitialWeighingOfKindThree) {
    WeighRig rig;
    rig.w.write_data(QStringLiteral("nast_dok.txt"), QStringLiteral("7\n2024-03-05\n"));
    rig.card(QStringLiteral("C1"));
    rig.w.clock.advance_secs(5);
    rig.key(QStringLiteral("55"));

    const QStringList site = rig.lines("plac.txt");
    ASSERT_EQ(site.size(), 1) << rig.panels[CardEvents::panel_event].toStdString();
    const w_record r = parse_w_record(site[0]).value();
    EXPECT_EQ(r.kind, kind_single);
    EXPECT_EQ(r.weight_doc, format_doc_number(rig.w.ctx.settings.Format_dokumentu_wagowego, 7, r.time_in));
    EXPECT_EQ(r.time_in, QDateTime(QDate(2024, 3, 5), QTime(7, 4, 14)));
    EXPECT_FALSE(r.time_out.isValid());
    EXPECT_EQ(r.weight_in, 18000);
    EXPECT_EQ(r.weight_net, 18000);
    EXPECT_EQ(r.weight_out, 0);
    EXPECT_EQ(r.registry, "WA1");
    EXPECT_EQ(r.driver, "Jan");
    EXPECT_EQ(r.client_code, "K1");
    EXPECT_EQ(r.client_name, "Firma");
    EXPECT_EQ(r.client_regon, "222");
    EXPECT_EQ(r.material_code, "PIA");
    EXPECT_EQ(r.material_name, "Piasek");
    EXPECT_EQ(r.operator_name, "ADMINISTRATOR");
    EXPECT_EQ(r.vat, "23");
    EXPECT_EQ(r.price_net, 10);
    EXPECT_EQ(r.price_gross, 12.3);
    EXPECT_EQ(r.total_price_net, 0);
    EXPECT_EQ(rig.lines("nast_dok.txt").value(0), "8");
    EXPECT_EQ(rig.w.ctx.next_doc_number, 8);

    EXPECT_EQ(rig.panels[CardEvents::panel_material], "55 (PIA)");
    EXPECT_EQ(rig.panels[CardEvents::panel_event], "Zdarzenie: ważenie początkowe");
    EXPECT_EQ(rig.sounds, QList<bool>{true});
    EXPECT_EQ(rig.initial_stored, 1);
    EXPECT_TRUE(rig.events.card_code().isEmpty());
    EXPECT_TRUE(rig.w.dialogs.errors().isEmpty());
    EXPECT_EQ(rig.stock(), 50000); // nothing booked on the way in
}

// 60 s after the 07:04:09 start, out is 07:05:09. In 26000 and out 18000 is a receipt of 8000, so
// stock is 50000 + 8000 = 58000. In 8000 and out 18000 is an issue of 10000, so stock is 40000.
// Totals are the net times 10 and times 12.3, and plac.txt is emptied.
TEST(CardEvents, CardOfAVehicleOnSiteFinishesItsWeighingIntoTheMonthFile) {
    struct Case {
        double weight_in;
        int kind;
        double stock_after;
    };
    // 18000 kg on the scale: a truck that came in heavier unloaded sand, a
    // lighter one loaded it.
    for (const Case c : {Case{26000, kind_receipt, 58000}, Case{8000, kind_issue, 40000}}) {
        WeighRig rig;
        rig.on_site(c.weight_in);
        rig.w.clock.advance_secs(60);
        rig.card(QStringLiteral("C2"));

        const QStringList month = rig.lines("202403.txt");
        ASSERT_EQ(month.size(), 1) << rig.panels[CardEvents::panel_event].toStdString();
        const w_record r = parse_w_record(month[0]).value();
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.weight_doc, "12/2024");
        EXPECT_EQ(r.time_out, QDateTime(QDate(2024, 3, 5), QTime(7, 5, 9)));
        EXPECT_EQ(r.weight_in, c.weight_in);
        EXPECT_EQ(r.weight_out, 18000);
        EXPECT_EQ(r.weight_net, 8000 + (c.kind == kind_issue ? 2000 : 0));
        EXPECT_EQ(r.total_price_net, r.weight_net * 10);
        EXPECT_NEAR(r.total_price_gross, r.weight_net * 12.3, 0.005);
        EXPECT_TRUE(rig.lines("plac.txt").isEmpty());
        EXPECT_EQ(rig.stock(), c.stock_after);
        EXPECT_EQ(rig.panels[CardEvents::panel_card], "C2 (WA2)");
        EXPECT_EQ(rig.panels[CardEvents::panel_event], "Zdarzenie: ważenie końcowe");
        EXPECT_EQ(rig.sounds, QList<bool>{true});
        EXPECT_EQ(rig.final_stored, 1);
        EXPECT_TRUE(rig.w.dialogs.errors().isEmpty());
    }
}

// Without a price, every money field stays -1 while the net 26000 − 18000 = 8000 is still
// computed.
TEST(CardEvents, AFinalWeighingWithoutAPriceStoresNoValues) {
    WeighRig rig;
    rig.on_site(26000, true, false);
    rig.card(QStringLiteral("C2"));
    const QStringList month = rig.lines("202403.txt");
    ASSERT_EQ(month.size(), 1) << rig.panels[CardEvents::panel_event].toStdString();
    const w_record r = parse_w_record(month[0]).value();
    EXPECT_EQ(r.price_net, -1);
    EXPECT_EQ(r.total_price_net, -1);
    EXPECT_EQ(r.total_vat, -1);
    EXPECT_EQ(r.total_price_gross, -1);
    EXPECT_EQ(r.weight_net, 8000);
}

// Whether a card's vehicle is on site is what plac.txt says at that moment,
// not what this station's list showed last: a truck weighed in at the other
// scale a moment ago finishes its weighing here, and one weighed in there
// between the card and the keypad number is not weighed in a second time.
TEST(CardEvents, OnSiteOrNotIsDecidedFromTheFileAsItIsNow) {
    {
        // The record exists only in the file, yet the card still finishes it.
        WeighRig rig;
        rig.on_site(8000, true, true, false); // weighed in at the other station; not listed here yet
        rig.card(QStringLiteral("C2"));
        EXPECT_EQ(rig.lines("202403.txt").size(), 1) << rig.panels[CardEvents::panel_event].toStdString();
        EXPECT_TRUE(rig.lines("plac.txt").isEmpty());
        EXPECT_EQ(rig.final_stored, 1);
    }
    {
        // The card comes first, then another station weighs WA2 in, then the key is entered. The
        // number is refused rather than storing a second initial weighing.
        WeighRig rig;
        rig.card(QStringLiteral("C2"));
        rig.on_site(8000, true, true, false); // the other station is quicker
        rig.key(QStringLiteral("55"));
        EXPECT_EQ(rig.lines("plac.txt").size(), 1) << "no second initial weighing";
        EXPECT_TRUE(rig.lines("202403.txt").isEmpty());
        EXPECT_EQ(rig.initial_stored, 0);
        // Shown the card again, the truck finishes its weighing.
        rig.card(QStringLiteral("C2"));
        EXPECT_EQ(rig.lines("202403.txt").size(), 1);
        EXPECT_TRUE(rig.lines("plac.txt").isEmpty());
    }
    {
        // Between the number and the store: the store's own check under the
        // lock refuses it with the driver's message.
        WeighRig rig;
        // UnattendedWeighing with the default hooks is called directly. Its own on-site check
        // refuses WA2 with already_on_site_text and stores nothing.
        UnattendedWeighing unattended(rig.w.ctx, default_store_hooks(rig.w.ctx));
        rig.on_site(8000, true, true, false);
        const auto result = unattended.weigh_in(QStringLiteral("WA2"),
                                                {QStringLiteral("PIA"), QStringLiteral("Piasek"), {}, {}}, 18000);
        EXPECT_FALSE(result.stored);
        EXPECT_EQ(result.messages, QStringList{already_on_site_text()});
        EXPECT_EQ(rig.lines("plac.txt").size(), 1);
    }
}

// A moving or missing mass, or the empty scale standing still, never reaches
// a document: nothing is written, the driver hears the error and shows the
// card again.
TEST(CardEvents, WithoutASteadyLiveMassNothingIsWeighed) {
    struct Case {
        SteadyMass::State state;
        double mass;
        const char* text;
    };
    // Each bad mass is tried on both paths: the final one by card C2, and the initial one by C1
    // followed by 55. Each case gives its panel text and an error sound, and leaves plac.txt, the
    // month file and the stock untouched.
    for (const Case c : {Case{SteadyMass::State::moving, 18000, "Błąd! Masa niestabilna"},
                         Case{SteadyMass::State::no_reading, 18000, "Błąd! Brak odczytu z wagi"},
                         Case{SteadyMass::State::steady, 0, "Błąd! Brak pojazdu na wadze"},
                         Case{SteadyMass::State::steady, 0.15, "Błąd! Brak pojazdu na wadze"}}) { // Mg
        for (const bool final : {false, true}) {
            WeighRig rig;
            rig.on_site(26000);
            rig.live = {c.state, c.mass};
            const QString site_before = rig.w.read_data(QStringLiteral("plac.txt"));
            if (final) {
                rig.card(QStringLiteral("C2"));
            } else {
                rig.card(QStringLiteral("C1"));
                rig.key(QStringLiteral("55"));
            }
            EXPECT_EQ(rig.panels[CardEvents::panel_event], QString::fromUtf8(c.text)) << final;
            EXPECT_EQ(rig.sounds, QList<bool>{false}) << final;
            EXPECT_EQ(rig.w.read_data(QStringLiteral("plac.txt")), site_before) << final;
            EXPECT_FALSE(QFile::exists(rig.w.ctx.data.file("202403.txt"))) << final;
            EXPECT_EQ(rig.stock(), 50000) << final;
            EXPECT_TRUE(rig.events.card_code().isEmpty()) << final;
        }
    }
}

// Another station holds the data folder longer than this one waits: the
// message is on the panel, no box, and every file is as it was.
TEST(CardEvents, AFailedWriteLeavesTheFilesAsTheyWereAndSaysSo) {
    // The lock timing is shortened for this test and put back at its end.
    const DataLockTiming saved = data_lock_timing();
    set_data_lock_timing({200, 5000, 1000});
    for (const bool final : {false, true}) {
        WeighRig rig;
        rig.w.write_data(QStringLiteral("nast_dok.txt"), QStringLiteral("7\n2024-03-05\n"));
        rig.on_site(26000);
        const QString other_station = rig.w.dir() + "/station2";
        // A symlink to the data folder lets a DataLock taken on the link act as a second station
        // holding the same folder.
        ASSERT_TRUE(QFile::link(rig.w.ctx.data.folder, other_station));
        const QStringList names = {"plac.txt", "material.txt", "nast_dok.txt", "pojazdy.txt"};
        QStringList before;
        for (const QString& n : names)
            before << rig.w.read_data(n);
        {
            // The lock is held through the card and the key, and released when the block ends.
            const DataLock held(other_station);
            ASSERT_TRUE(held);
            if (final) {
                rig.card(QStringLiteral("C2"));
            } else {
                rig.card(QStringLiteral("C1"));
                rig.key(QStringLiteral("55"));
            }
        }
        // The busy text goes to the panel with an error sound and no error box, every listed file
        // is unchanged, and neither signal fires.
        EXPECT_EQ(rig.panels[CardEvents::panel_event], data_lock_busy_text()) << final;
        EXPECT_EQ(rig.sounds, QList<bool>{false}) << final;
        EXPECT_TRUE(rig.w.dialogs.errors().isEmpty()) << final;
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ(rig.w.read_data(names[i]), before[i]) << final << names[i].toStdString();
        EXPECT_FALSE(QFile::exists(rig.w.ctx.data.file("202403.txt"))) << final;
        EXPECT_EQ(rig.initial_stored + rig.final_stored, 0) << final;
    }
    set_data_lock_timing(saved);
}
