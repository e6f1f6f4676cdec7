/*
 * Builds the automatic-capture strip and wires it both ways to AutoCapture. The operator's clicks
 * call into the capture object, and its signals drive the switch's check state, the visibility of
 * the picked-mass panel and the unsaved-captures warning. Picking from the list runs the
 * TFautoadd_weights dialog modally and hands the chosen record to AutoCapture. The return button
 * hands the display back to the live mass.
 */
#include "app/capture_bar.h"

#include "core/app_context.h"
#include "core/data_file.h"
#include "ui/named_widgets.h"
#include "weighing/auto_capture.h"
#include "weighing/autoadd_weights_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace tx {

using ui::named;
using ui::named_tool;

CaptureBar::CaptureBar(AppContext& ctx, AutoCapture& capture, QWidget* parent)
    : QWidget(parent), ctx_(ctx), capture_(capture) {
    setObjectName(QStringLiteral("Pautoadd"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);

    auto* buttons = new QHBoxLayout;
    SBautoadd_enabled = named_tool(this, "SBautoadd_enabled", QStringLiteral("Autozapis"),
                                   QStringLiteral("Włącz/wyłącz automatyczne zapisywanie ważeń"));
    // Checkable, so its state can mirror capture_switched as well as the operator's click.
    SBautoadd_enabled->setCheckable(true);
    SBautoadd_enabled->setAutoRaise(false);
    // Seen from across the office: capture on is green.
    SBautoadd_enabled->setStyleSheet(
        QStringLiteral("QToolButton:checked { background: #2e8b57; color: white; font-weight: bold; }"));
    SBautoadd_weights = named_tool(this, "SBautoadd_weights", QStringLiteral("Zapisane ważenia"),
                                   QStringLiteral("Wybierz ważenie spośród automatycznie zapisanych ważeń"));
    SBautoadd_weights->setAutoRaise(false);
    buttons->addWidget(SBautoadd_enabled);
    buttons->addWidget(SBautoadd_weights);
    buttons->addStretch();
    col->addLayout(buttons);

    Pautoadd_datetime = named(new QWidget(this), "Pautoadd_datetime");
    auto* picked = new QHBoxLayout(Pautoadd_datetime);
    picked->setContentsMargins(0, 0, 0, 0);
    Lautoadd_datetime = ui::named_label(Pautoadd_datetime, "Lautoadd_datetime");
    QFont bold = Lautoadd_datetime->font();
    bold.setBold(true);
    Lautoadd_datetime->setFont(bold);
    Lautoadd_datetime->setStyleSheet(QStringLiteral("color: #0000c0"));
    SBautoadd_delete = named_tool(Pautoadd_datetime, "SBautoadd_delete", QStringLiteral("Powrót"),
                                  QStringLiteral("Powrót do masy bieżącej"));
    SBautoadd_delete->setAutoRaise(false);
    picked->addWidget(Lautoadd_datetime);
    picked->addWidget(SBautoadd_delete);
    picked->addStretch();
    // Hidden at first; captured_weight_changed shows or hides it once a captured mass is taken
    // into use or released.
    Pautoadd_datetime->setVisible(false);
    col->addWidget(Pautoadd_datetime);

    // Not a message box: at night nobody would close it, and captures go on.
    Lautoadd_unsaved = ui::named_label(this, "Lautoadd_unsaved");
    Lautoadd_unsaved->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    Lautoadd_unsaved->setWordWrap(true);
    Lautoadd_unsaved->setVisible(false);
    col->addWidget(Lautoadd_unsaved);

    // Made once and reused for every pick; it is a child of this bar, so it lives as long as the
    // bar.
    Fautoadd_weights = new TFautoadd_weights(ctx_, this);

    // The click has already toggled the button, and this handler never toggles it back. When
    // set_capture refuses, the operator gets the write error, and the button changes again only
    // through capture_switched.
    connect(SBautoadd_enabled, &QToolButton::clicked, this, [this](bool on) {
        if (!capture_.set_capture(on))
            ctx_.dialogs->error(write_error_text());
    });
    // Keeps the switch in step with changes of capture that start outside this bar.
    connect(&capture_, &AutoCapture::capture_switched, SBautoadd_enabled, &QToolButton::setChecked);
    connect(SBautoadd_weights, &QToolButton::clicked, this, &CaptureBar::pick_from_list);
    connect(SBautoadd_delete, &QToolButton::clicked, &capture_, &AutoCapture::return_to_live);
    connect(&capture_, &AutoCapture::captured_weight_changed, Pautoadd_datetime, &QWidget::setVisible);
    connect(&capture_, &AutoCapture::unsaved_changed, this, &CaptureBar::show_unsaved);
}

void CaptureBar::pick_from_list() {
    Fautoadd_weights->open_list();
    // Nothing changes when the dialog is cancelled or closed without a pick: the label, the panel
    // and the live mass stay as they were.
    if (!ctx_.dialogs->run_modal(*Fautoadd_weights) || !Fautoadd_weights->picked())
        return;
    const CapturedWeight& c = *Fautoadd_weights->picked();
    // The label is filled before use_captured, so it already holds the time if the panel is shown
    // in response.
    Lautoadd_datetime->setText(c.time);
    capture_.use_captured(c);
}

void CaptureBar::show_unsaved(int count) {
    // A count of 0 hides the warning. The text is rewritten on every call, so it is current when
    // it next appears; a count of 3, for example, ends the message in ": 3".
    Lautoadd_unsaved->setVisible(count > 0);
    Lautoadd_unsaved->setText(
        QStringLiteral("Błąd zapisu do pliku auto_waga.txt! Ważenia automatyczne czekające "
                       "na zapis: %1")
            .arg(count));
}

} // namespace tx
