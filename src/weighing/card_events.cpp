#include "weighing/card_events.h"

#include "catalog/vehicle_edit_window.h"
#include "catalog/vehicle_store.h"
#include "catalog/vehicle_window.h"
#include "core/app_context.h"
#include "core/data_lock.h"
#include "core/text_util.h"
#include "weighing/weighing_files.h"
#include "weighing/weighing_lists.h"

#include <QApplication>
#include <QTimeZone>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace tx {

namespace {
// A cleared material number is dated a day after the time origin, so that an
// old number never falls inside the time window of a card.
const QDateTime cleared_material_time = QDateTime::fromSecsSinceEpoch(86400, QTimeZone::utc());
const QString card_read_text = QStringLiteral("Zdarzenie: odczytano kartę");
} // namespace

CardEvents::CardEvents(AppContext& ctx, TFcars& vehicles, QObject* parent)
    : QObject(parent), ctx_(ctx), vehicles_(vehicles), unattended_(ctx, [this, &ctx] {
          StoreHooks hooks = default_store_hooks(ctx);
          hooks.server_warning_shown = [this] { return server_warning_shown && server_warning_shown(); };
          return hooks;
      }()) {
    clear_material();
}

CardEvents::Window CardEvents::current_window() const {
    if (active_window)
        return active_window();
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return Window::main;
    if (modal == &vehicles_.editor())
        return Window::vehicle_editor;
    if (modal == &vehicles_)
        return Window::vehicle_list;
    return Window::other;
}

void CardEvents::sound(bool success) {
    if (!(success ? ctx_.settings.Czytnik_dzwiek_ok : ctx_.settings.Czytnik_dzwiek_blad))
        return;
    if (play)
        play(success);
    else
        QApplication::beep();
}

void CardEvents::clear_card() {
    card_code_.clear();
    card_time_ = QDateTime();
}

void CardEvents::clear_material() {
    material_key_.clear();
    material_time_ = cleared_material_time;
    pending_source_ = CardEvent::None;
}

void CardEvents::take(const CardEvent& event) {
    // Arrived while this station waits for the data folder inside another
    // store: carried out once that wait is over, not refused or lost.
    if (data_lock_waiting()) {
        QTimer::singleShot(50, this, [this, event] { take(event); });
        return;
    }
    if (event.card_code) {
        card_code_ = *event.card_code;
        card_time_ = event.card_time;
    }
    if (event.material_key) {
        material_key_ = *event.material_key;
        material_time_ = event.material_time;
    }
    if (event.source != CardEvent::None)
        pending_source_ = event.source;
    on_card_event();
}

void CardEvents::on_card_event() {
    if (pending_source_ == CardEvent::Card)
        on_card();
    else if (pending_source_ == CardEvent::Material)
        on_material();
}

void CardEvents::on_card() {
    emit panel_text(panel_time, card_time_.toString(QStringLiteral("HH:mm:ss")));
    emit panel_text(panel_material, QString());
    const QString code = card_code_;
    switch (current_window()) {
    case Window::vehicle_editor:
    case Window::vehicle_list: {
        const bool editor = current_window() == Window::vehicle_editor;
        QToolButton* button = editor ? vehicles_.editor().SBread_card : vehicles_.SBread_card;
        // The card is used up whatever the button says: with the button up
        // it is dropped without a word.
        clear_card();
        pending_source_ = CardEvent::None;
        if (!button->isChecked())
            return;
        emit panel_text(panel_card, code);
        emit panel_text(panel_event, card_read_text);
        if (editor)
            vehicles_.editor().card_read(code);
        else
            vehicles_.card_read(code);
        return;
    }
    case Window::other:
        emit panel_text(panel_event, QStringLiteral("Zdarzenie: błąd odczytu karty! Ustaw ekran główny!"));
        sound(false);
        clear_card();
        pending_source_ = CardEvent::None;
        return;
    case Window::main:
        on_card_on_main();
        return;
    }
}

// Shows the vehicle's row in the on-site list, when the list has it yet.
void CardEvents::show_site_row(const SiteRow& visit) const {
    if (!site_list_)
        return;
    for (int i = 0; i < site_list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = site_list_->topLevelItem(i);
        if (row->text(site_col_doc) == visit.weight_doc && row->text(site_col_time_in) == visit.time_in) {
            site_list_->setCurrentItem(row);
            site_list_->setFocus();
            return;
        }
    }
}

void CardEvents::on_card_on_main() {
    const QString code = card_code_;
    const QString registry = registry_by_card(ctx_.data.pojazdy, code);
    if (registry.isEmpty()) {
        emit panel_text(panel_card, code + QStringLiteral(" (brak)"));
        emit panel_text(panel_event, QStringLiteral("Błąd! Karta nie jest przypisana do pojazdu"));
        clear_card();
        pending_source_ = CardEvent::None;
        sound(false);
        return;
    }
    // On site or not is what plac.txt says now: the vehicle may have been
    // weighed in at another station a moment ago.
    const QString visit = site_line_of_registry(ctx_.data, registry);
    const QString shown = upper_ascii(registry);
    if (visit.isEmpty()) {
        // The card stays stored: a material number typed in time starts the
        // vehicle's initial weighing.
        emit panel_text(panel_card, code + QStringLiteral(" (") + shown + u')');
        emit panel_text(panel_event, QStringLiteral("Zdarzenie: odczyt karty poprawny"));
        pending_source_ = CardEvent::None;
        return;
    }
    const std::optional<w_record> site = parse_w_record(visit);
    if (!site) {
        refuse(document_damaged_text());
        return;
    }
    const SiteRow row{site->weight_doc, site->registry, format_record_time(site->time_in)};
    show_site_row(row);
    if (site->material_name.isEmpty()) {
        emit panel_text(panel_event, QStringLiteral("Błąd! Nie wprowadzono materiału"));
        clear_card();
        clear_material();
        sound(false);
        return;
    }
    emit panel_text(panel_card, code + QStringLiteral(" (") + shown + u')');
    // A vehicle on site twice finishes the weighing of its first line; the
    // other stays on site for the operator.
    weigh_out(row);
}

bool CardEvents::material_in_time() const {
    if (card_code_.isEmpty() || !card_time_.isValid() || material_time_ < card_time_)
        return false;
    // Compared in milliseconds as a real number: the window ends 0.6 ms after
    // its 7257th millisecond, which a whole count would cut off.
    return double(card_time_.msecsTo(material_time_)) < material_window_days * 86400000.0;
}

void CardEvents::on_material() {
    emit panel_text(panel_time, material_time_.toString(QStringLiteral("HH:mm:ss")));
    if (current_window() != Window::main) {
        clear_material();
        return;
    }
    const QString key = material_key_;
    const std::optional<KeypadMaterial> material = material_by_keypad(ctx_.data.material, key);
    const QString code = material ? material->code : QString();
    if (!material_in_time()) {
        const QString named = !code.isEmpty() ? code
                              : key == u"0"   ? QStringLiteral("pusty")
                                              : QStringLiteral("brak");
        emit panel_text(panel_material, key + QStringLiteral(" (") + named + u')');
        emit panel_text(panel_card, QString());
        emit panel_text(panel_event,
                        QStringLiteral("Błąd! Wprowadzono kod materiału, ale nie odczytano karty"));
        clear_material();
        sound(false);
        return;
    }
    if (!material || code.isEmpty()) {
        emit panel_text(panel_material, key + QStringLiteral(" (brak)"));
        emit panel_text(panel_event, QStringLiteral("Błąd! Nieprawidłowy kod materiału"));
        clear_material();
        sound(false);
        return;
    }
    emit panel_text(panel_material, key + QStringLiteral(" (") + code + u')');
    const QString registry = registry_by_card(ctx_.data.pojazdy, card_code_);
    if (registry.isEmpty()) {
        // The card lost its vehicle in the catalogue since it was read.
        refuse(QStringLiteral("Błąd! Karta nie jest przypisana do pojazdu"));
        return;
    }
    // A vehicle already on site ignores the number.
    if (!site_line_of_registry(ctx_.data, registry).isEmpty()) {
        clear_material();
        return;
    }
    const DataLock hold(ctx_.data.folder); // as for weigh_out
    const auto mass = steady_mass();
    if (!mass)
        return;
    const auto result = unattended_.weigh_in(upper_ascii(registry), *material, *mass);
    clear_card();
    clear_material();
    if (result.stored)
        emit initial_weighing_stored();
    report(result, QStringLiteral("Zdarzenie: ważenie początkowe"));
}

void CardEvents::weigh_out(const SiteRow& row) {
    // The folder first: should another station hold it for a while, the
    // truck is judged on the mass as it is after that wait.
    const DataLock hold(ctx_.data.folder);
    const auto mass = steady_mass();
    if (!mass)
        return;
    const auto result = unattended_.weigh_out(row, *mass);
    clear_card();
    clear_material();
    if (result.stored)
        emit final_weighing_stored();
    else if (result.gone)
        emit lists_stale();
    report(result, QStringLiteral("Zdarzenie: ważenie końcowe"));
}

// Nobody watches a weighing by card: only a live indicator reading that has
// stood still for a while may become its mass, and only one a vehicle can
// weigh — a card shown before the truck drove on finds the empty scale
// standing still. Otherwise the driver shows the card again.
std::optional<double> CardEvents::steady_mass() {
    const LiveMass live = live_mass ? live_mass() : LiveMass{};
    switch (live.state) {
    case SteadyMass::State::steady: {
        const double kg = ctx_.settings.Masa_w_Mg ? live.mass * 1000 : live.mass;
        if (kg >= ctx_.settings.Auto_waga_min)
            return live.mass;
        refuse(QStringLiteral("Błąd! Brak pojazdu na wadze"));
        return std::nullopt;
    }
    case SteadyMass::State::moving:
        refuse(QStringLiteral("Błąd! Masa niestabilna"));
        return std::nullopt;
    case SteadyMass::State::no_reading:
        break;
    }
    refuse(QStringLiteral("Błąd! Brak odczytu z wagi"));
    return std::nullopt;
}

// The first message wins the panel: it is what stopped or spoiled the weighing.
void CardEvents::report(const UnattendedWeighing::Result& result, const QString& done_text) {
    if (result.messages.isEmpty()) {
        emit panel_text(panel_event, done_text);
        sound(true);
        return;
    }
    emit panel_text(panel_event, result.messages.front());
    sound(false);
}

void CardEvents::refuse(const QString& text) {
    emit panel_text(panel_event, text);
    clear_card();
    clear_material();
    sound(false);
}

} // namespace tx
