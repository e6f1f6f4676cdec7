#pragma once
// The remote log's panel in the main window's status area: "Dziennik:
// wysłano", "Dziennik: czeka N" or "Dziennik: błąd" in red, the reason in its
// tooltip; hidden while the station has no remote log.

#include "servicelog/log_state.h"

#include <QLabel>

namespace tx::servicelog {

class LogIndicator : public QLabel {
    Q_OBJECT
public:
    explicit LogIndicator(QWidget* parent = nullptr);

public slots:
    void show_state(const tx::servicelog::LogState& state);
};

} // namespace tx::servicelog
