#pragma once
// What a card or keypad event does, by the window that is active when it
// arrives: the vehicle editor and the vehicle list take a card while their
// read button is down; on the main window a card and a material number make a
// vehicle's initial weighing and a card alone its final one; any other window
// only reports that the main window must be shown. The reader's state (the
// stored card and material number with their times) lives here.

#include "scale/card_reader.h"
#include "scale/steady_mass.h"
#include "weighing/unattended_weighing.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QTreeWidget;
class QTreeWidgetItem;

namespace tx {

struct AppContext;
class TFcars;
class TFcars_edit;

class CardEvents : public QObject {
    Q_OBJECT
public:
    enum class Window { main, vehicle_editor, vehicle_list, other };
    // Status panels of `StatusBar2` (index + 10 as the main window counts them).
    static constexpr int panel_time = 13, panel_card = 15, panel_material = 17, panel_event = 18;

    CardEvents(AppContext& ctx, TFcars& vehicles, QObject* parent = nullptr);

    // The window that is active; by default the active modal dialog decides
    // (none: the main window).
    std::function<Window()> active_window;
    // Plays the success (true) or error (false) cue; by default the system beep.
    std::function<void(bool success)> play;
    // The mass a weighing by card may take; unset: no live reading.
    std::function<LiveMass()> live_mass;
    // The main window's server-connection warning is shown: nothing is stored.
    std::function<bool()> server_warning_shown;

    // The main window's on-site list, where a card finds its vehicle.
    void set_site_list(QTreeWidget* list) { site_list_ = list; }
    // A material number counts for a card when it came at or after it and
    // less than this many days later (7.2576 s).
    static constexpr double material_window_days = 0.000084;

    // Takes a chunk's event over into the stored state and carries it out.
    void take(const CardEvent& event);
    void on_card_event();

    const QString& card_code() const { return card_code_; }
    const QDateTime& card_time() const { return card_time_; }
    const QString& material_key() const { return material_key_; }
    int pending_source() const { return pending_source_; }

signals:
    void panel_text(int panel_index, const QString& text);
    // A weighing by card was stored: an initial one (the on-site list
    // changed) or a final one (both lists changed).
    void initial_weighing_stored();
    void final_weighing_stored();
    // The on-site line of a listed vehicle is no longer in its file.
    void lists_stale();

private:
    void on_card();
    void on_card_on_main();
    void on_material();
    void show_site_row(const SiteRow& visit) const;
    bool material_in_time() const;
    void clear_card();
    void clear_material();
    // The live, steady mass, or nullopt after telling the driver why there is none.
    std::optional<double> steady_mass();
    void weigh_out(const SiteRow& row);
    // Panel 8 and the sound after a weighing by card.
    void report(const UnattendedWeighing::Result& result, const QString& done_text);
    void refuse(const QString& text);
    void sound(bool success);
    Window current_window() const;

    AppContext& ctx_;
    TFcars& vehicles_;
    UnattendedWeighing unattended_;
    QTreeWidget* site_list_ = nullptr;
    QString card_code_;
    QDateTime card_time_;
    QString material_key_;
    QDateTime material_time_;
    int pending_source_ = CardEvent::None;
};

} // namespace tx
