/*
 * Keeps the axle panel in step with AxleWeighing: each axle frame or button goes to the weighing
 * first, and the panel then redraws only what the returned flag and the state before the call say
 * has changed. The panel stays hidden until the first axle frame. attach must run before any frame
 * arrives, since the frame handlers and show_state use the attached controls unchecked. While
 * axles are listed the scale display shows their sum, and the no-reading text once the list
 * empties. A weighing_stored event marks the finished weighing used, so the next vehicle starts a
 * fresh one by itself.
 */
#include "weighing/axle_panel.h"

#include "core/app_context.h"
#include "scale/frame.h"
#include "scale/scale_reading.h"
#include "ui/named_widgets.h"
#include "weighing/weighing_math.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tx {

using ui::named;
using ui::named_button;

namespace {

struct StateLook {
    const char16_t* message_key;
    const char* colour;
};

// Finished, and any value outside the three, falls through the switch to the blue finished look,
// so a look is always returned.
StateLook look_of(AxleWeighing::State s) {
    switch (s) {
    case AxleWeighing::State::Ready:
        return {u"M_FMAIN_WHEELS_READY", "green"};
    case AxleWeighing::State::InProgress:
        return {u"M_FMAIN_WHEELS_IN_PROGRESS", "rgb(187, 0, 0)"};
    case AxleWeighing::State::Finished:
        break;
    }
    return {u"M_FMAIN_WHEELS_FINNISHED", "rgb(17, 17, 153)"};
}

} // namespace

AxlePanel::AxlePanel(AppContext& ctx, ScaleReading& reading, QWidget* parent)
    : QWidget(parent), ctx_(ctx), reading_(reading), weighing_(ctx.settings) {
    setObjectName(QStringLiteral("Pa_wheels"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    Pa_wheels_top = named(new QLabel(this), "Pa_wheels_top");
    Pa_wheels_top->setAlignment(Qt::AlignCenter);
    col->addWidget(Pa_wheels_top);
    LVwheels = named(new QTreeWidget(this), "LVwheels");
    LVwheels->setRootIsDecorated(false);
    LVwheels->setHeaderLabels({QStringLiteral("Oś"), QStringLiteral("Masa")});
    LVwheels->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Room for the eight axles the list can hold, and no more.
    LVwheels->setFixedHeight((AxleWeighing::max_axles + 1) * (fontMetrics().height() + 6) + 6);
    col->addWidget(LVwheels);
    auto* row = new QHBoxLayout;
    BBwheels_stop =
        named_button(this, "BBwheels_stop", QStringLiteral(" Zakończ"), QStringLiteral("Zakończ ważenie"));
    BBwheels_delete =
        named_button(this, "BBwheels_delete", QStringLiteral("Usuń"), QStringLiteral("Usuń ważenie"));
    row->addWidget(BBwheels_stop);
    row->addWidget(BBwheels_delete);
    col->addLayout(row);
    connect(BBwheels_stop, &QPushButton::clicked, this, &AxlePanel::finish);
    connect(BBwheels_delete, &QPushButton::clicked, this, &AxlePanel::discard);
    // Without an events object the weighing is never marked used, so a finished axle weighing
    // stays until "Usuń ważenie".
    if (ctx_.events)
        connect(ctx_.events, &StationEvents::happened, this, [this](const StationEvent& e) {
            if (e.kind == StationEvent::Kind::weighing_stored)
                weighing_.mark_used();
        });
    setVisible(false);
}

void AxlePanel::attach(QPushButton* max_button, QPushButton* next_axle, QLabel* current_weight,
                       QList<QWidget*> weighing_buttons) {
    Bmax_wheel_weight = max_button;
    BBnext_axle = next_axle;
    Ldisplay_wheels_curr_weight = current_weight;
    weighing_buttons_ = std::move(weighing_buttons);
    connect(Bmax_wheel_weight, &QPushButton::clicked, this, &AxlePanel::change_limit);
    connect(BBnext_axle, &QPushButton::clicked, this, &AxlePanel::confirm_axle);
}

void AxlePanel::activate() {
    if (isVisible())
        return;
    setVisible(true);
    show_state();
}

void AxlePanel::axle_record(const QString& number_text, const QString& load_text) {
    activate();
    // The state and list are taken before the frame so show_change can tell what the frame
    // altered.
    const auto before = weighing_.state();
    const bool had_axles = holds_display();
    const bool changed = weighing_.axle_record(number_text, load_text, ctx_.clock->now());
    show_change(changed, before, had_axles);
}

void AxlePanel::axle_reading(const QString& load_text) {
    activate();
    const auto before = weighing_.state();
    const bool had_axles = holds_display();
    const bool changed = weighing_.axle_reading(load_text, ctx_.clock->now());
    Ldisplay_wheels_curr_weight->setText(weighing_.current_text());
    show_change(changed, before, had_axles);
}

void AxlePanel::show_change(bool changed, AxleWeighing::State before, bool had_axles) {
    if (changed)
        show_axles();
    // axle_record discards a used weighing at the next record, and axle_reading does so once the
    // platform empties; either empties the list, and the old sum would otherwise stay on the scale
    // display.
    if (had_axles && !holds_display())
        show_empty_scale(); // a new axle weighing began by itself
    if (weighing_.state() != before)
        show_state();
}

// Can run before attach, hence the check; the next axle reading overwrites the label.
void AxlePanel::indicator_silent() {
    if (Ldisplay_wheels_curr_weight)
        Ldisplay_wheels_curr_weight->setText(no_reading_text());
}

void AxlePanel::check_waiting_time() {
    // Runs on the half-second timer; only the state caption and buttons change, the list stays as
    // it is.
    if (weighing_.finish_if_idle(ctx_.clock->now()))
        show_state();
}

void AxlePanel::confirm_axle() {
    if (weighing_.confirm_axle(ctx_.clock->now()))
        show_axles();
}

void AxlePanel::finish() {
    // finish refuses unless a weighing is in progress, so Ready and Finished both warn.
    if (!weighing_.finish()) {
        ctx_.dialogs->warning(ctx_.msg(u"M_FMAIN_NO_CURRENT_WHEELS_WEIGHT"));
        return;
    }
    show_state();
}

void AxlePanel::discard() {
    if (!ctx_.dialogs->ask_yes_no(ctx_.msg(u"M_FMAIN_CONFIRM_DELETE_WHEEL_WEIGHT")))
        return;
    weighing_.discard();
    // show_axles is not called here, so the rows are cleared directly and the sum on the display
    // replaced.
    LVwheels->clear();
    show_empty_scale();
    show_state();
}

QString AxlePanel::no_reading_text() const {
    // The setting chooses between a zero mass in the configured decimals and the fixed no-signal
    // text.
    return ctx_.settings.Wyswietl_0_gdy_brak_polaczenia ? mass_text(0, ctx_.settings.Ilosc_miejsc_dziesietnych)
                                                        : no_signal_text;
}

void AxlePanel::show_empty_scale() {
    reading_.set_text(no_reading_text());
}

void AxlePanel::change_limit() {
    const auto text = ctx_.dialogs->input(ctx_.msg(u"M_FMAIN_CHANGE_MAX_AXIS_WEIGHT"),
                                          ctx_.msg(u"M_FMAIN_ENTER_MAX_AXIS_WEIGHT"),
                                          QString::number(ctx_.settings.Maks_masa_osi));
    // An empty optional means the dialog was cancelled; the limit stays.
    if (!text)
        return;
    bool ok = false;
    const int limit = text->trimmed().toInt(&ok);
    // toInt refuses empty text and anything not a whole number, such as "12.5"; the sign is not
    // checked.
    if (!ok) {
        ctx_.dialogs->error(ctx_.msg(u"M_FWEIGHT_WRONG_WEIGHT"));
        return;
    }
    // Rows already listed keep their overload marks; the new limit applies to axles added or
    // raised from now on and to finished_set.
    ctx_.settings.Maks_masa_osi = limit;
    // A failed write has shown its message; the new limit holds until the program ends.
    (void)write_settings(ctx_.settings, ctx_.data.konfig, *ctx_.dialogs);
    emit limit_changed();
}

void AxlePanel::show_axles() {
    // At most eight rows: rebuilding them is simpler than tracking the one that changed.
    LVwheels->clear();
    const QIcon within = style()->standardIcon(QStyle::SP_DialogApplyButton);
    const QIcon over = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (const AxleWeighing::Axle& a : weighing_.axles()) {
        auto* item = new QTreeWidgetItem(LVwheels, {a.number, a.load});
        item->setIcon(0, a.overload ? over : within);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    // With no rows the index is -1 and topLevelItem gives null, so selecting and focusing are
    // skipped.
    if (QTreeWidgetItem* last = LVwheels->topLevelItem(LVwheels->topLevelItemCount() - 1)) {
        LVwheels->setCurrentItem(last);
        LVwheels->setFocus();
    }
    show_sum();
}

void AxlePanel::show_sum() {
    // An empty list leaves the display alone; callers that empty the list set the empty-scale text
    // themselves.
    if (!weighing_.axles().isEmpty())
        reading_.set_text(weighing_.sum_text());
}

void AxlePanel::show_state_text() {
    const StateLook look = look_of(weighing_.state());
    Pa_wheels_top->setText(ctx_.msg(look.message_key));
    Pa_wheels_top->setStyleSheet(
        QStringLiteral("color: white; font-weight: bold; background: %1").arg(QLatin1String(look.colour)));
}

// In Ready every one of these controls is disabled; in progress only "Zakończ" and "Zatwierdź oś";
// once finished only the weighing buttons and "Usuń".
void AxlePanel::show_state() {
    show_state_text();
    const AxleWeighing::State s = weighing_.state();
    const bool finished = s == AxleWeighing::State::Finished;
    const bool in_progress = s == AxleWeighing::State::InProgress;
    for (QWidget* b : weighing_buttons_)
        b->setEnabled(finished);
    BBwheels_stop->setEnabled(in_progress);
    BBwheels_delete->setEnabled(finished);
    BBnext_axle->setEnabled(in_progress);
    if (finished && !weighing_buttons_.isEmpty())
        weighing_buttons_.first()->setFocus();
}

} // namespace tx
