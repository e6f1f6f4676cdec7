/*
 * Shows the remote log's state in a sunken status-area label: hidden while the log is off, its
 * text and tooltip taken from log_state, and red bold text on error.
 */
#include "servicelog/log_indicator.h"

namespace tx::servicelog {

LogIndicator::LogIndicator(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("Ldziennik"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setContentsMargins(4, 0, 4, 0);
    setVisible(false);
}

void LogIndicator::show_state(const LogState& state) {
    setVisible(state.status != LogState::Status::off);
    setText(indicator_text(state));
    setToolTip(indicator_tooltip(state));
    // Any other status clears the style sheet, so the red goes away once a try succeeds.
    setStyleSheet(state.status == LogState::Status::error ? QStringLiteral("color: red; font-weight: bold")
                                                           : QString());
}

} // namespace tx::servicelog
