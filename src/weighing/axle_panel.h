#pragma once
// The axle panel `Pa_wheels` of the main window: the state of the axle
// weighing, its list of axles, "Zakończ" and "Usuń ważenie". It also drives
// the controls of the button column that belong to axle weighing (the limit
// button, "Zatwierdź oś", the running-mass label) and keeps the weighing
// buttons disabled until the axle weighing is finished. The rules live in
// AxleWeighing; this class shows them.

#include "weighing/axle_weighing.h"

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace tx {

struct AppContext;
class ScaleReading;

class AxlePanel : public QWidget {
    Q_OBJECT
public:
    AxlePanel(AppContext& ctx, ScaleReading& reading, QWidget* parent = nullptr);

    // The controls outside the panel: the limit button, "Zatwierdź oś", the
    // running-mass label and the weighing buttons the state enables.
    void attach(QPushButton* max_button, QPushButton* next_axle, QLabel* current_weight,
                QList<QWidget*> weighing_buttons);

    // Axle frames of the scale. The first one shows the panel: from then on
    // the scale in use is an axle scale.
    void axle_record(const QString& number_text, const QString& load_text);
    void axle_reading(const QString& load_text);
    // Called every half second: ends a weighing whose next axle is overdue.
    void check_waiting_time();
    // The indicator fell silent: the running mass is not known any more.
    void indicator_silent();
    // The axle sum stands on the display (see AxleWeighing::holds_display).
    bool holds_display() const { return weighing_.holds_display(); }

    void confirm_axle();
    void finish();
    void discard();
    void change_limit();
    // Shows the state's text anew, from the message table.
    void show_state_text();

    const AxleWeighing& weighing() const { return weighing_; }

signals:
    // The limit was changed here: its caption is to be shown anew.
    void limit_changed();

private:
    void show_axles();
    void show_state();
    void show_sum();
    void show_empty_scale();
    QString no_reading_text() const;
    void activate();
    // Shows what an axle frame changed; `had_axles`: the list before it.
    void show_change(bool changed, AxleWeighing::State before, bool had_axles);

    AppContext& ctx_;
    ScaleReading& reading_;
    AxleWeighing weighing_;
    QLabel* Pa_wheels_top = nullptr;
    QTreeWidget* LVwheels = nullptr;
    QPushButton* BBwheels_stop = nullptr;
    QPushButton* BBwheels_delete = nullptr;
    QPushButton* Bmax_wheel_weight = nullptr;
    QPushButton* BBnext_axle = nullptr;
    QLabel* Ldisplay_wheels_curr_weight = nullptr;
    QList<QWidget*> weighing_buttons_;
};

} // namespace tx
