#include "scale/traffic_log_panel.h"

#include "scale/scale_ports.h"
#include "ui/named_widgets.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace tx {

namespace {
QPlainTextEdit* memo(QWidget* parent, const char* name) {
    auto* m = ui::named(new QPlainTextEdit(parent), name);
    m->setReadOnly(true);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    m->setFont(f);
    // Two lines are enough: shown at the main window's own size, the logs
    // take what the lists can give and must not squeeze the weighing buttons.
    m->setMinimumHeight(QFontMetrics(f).lineSpacing() * 2 + 2 * m->frameWidth() + 4);
    return m;
}
} // namespace

TrafficLogPanel::TrafficLogPanel(ScalePorts& ports, QWidget* parent) : QWidget(parent), ports_(ports) {
    setObjectName(QStringLiteral("Pa_rs_log"));
    Mlog = memo(this, "Mlog");
    Mcr_log = memo(this, "Mcr_log");
    Ers_input = new QLineEdit(this);
    Ers_input->setObjectName(QStringLiteral("Ers_input"));
    auto* Brs_input = ui::named_button(this, "Brs_input", QStringLiteral("Symul.RS"));
    auto* Brs_pause = ui::named_button(this, "Brs_pause", QStringLiteral("pauza"));
    auto* Binit = ui::named_button(this, "Binit", QStringLiteral("start"));
    auto* SBsave_comport = new QToolButton(this);
    SBsave_comport->setObjectName(QStringLiteral("SBsave_comport"));
    SBsave_comport->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));

    auto* tools = new QHBoxLayout;
    tools->addWidget(SBsave_comport);
    tools->addWidget(Ers_input, 1);
    tools->addWidget(Brs_input);
    tools->addWidget(Brs_pause);
    tools->addWidget(Binit);
    // The card reader's log stands beside the scale's, so that both together
    // take no more height than one.
    auto* logs = new QHBoxLayout;
    logs->addWidget(Mlog, 2);
    logs->addWidget(Mcr_log, 1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(tools);
    outer->addLayout(logs);

    // Mirror the logs kept by ScalePorts (which applies the 2000-line rule).
    connect(&ports, &ScalePorts::log_line, this, [this](int log, const QString& line) {
        if (!isVisible()) {
            behind_ = true;
            return;
        }
        (log == ScalePorts::CardLog ? Mcr_log : Mlog)->appendPlainText(line);
    });
    connect(&ports, &ScalePorts::log_cleared, this, [this](int log) {
        if (!isVisible()) {
            behind_ = true;
            return;
        }
        (log == ScalePorts::CardLog ? Mcr_log : Mlog)->clear();
    });

    connect(Brs_input, &QPushButton::clicked, this, &TrafficLogPanel::Brs_inputClick);
    connect(Ers_input, &QLineEdit::returnPressed, this, &TrafficLogPanel::Brs_inputClick);
    connect(Brs_pause, &QPushButton::clicked, this, [this] { ports_.toggle_query_timer(); });
    connect(Binit, &QPushButton::clicked, this, [this] { ports_.set_next_query_kind(10); });
    connect(SBsave_comport, &QToolButton::clicked, this, [this] { ports_.save_logs(); });

    // Shown only while the settings dialog's technical switch is on (off at start).
    hide();
}

void TrafficLogPanel::showEvent(QShowEvent* event) {
    if (behind_)
        show_logs();
    QWidget::showEvent(event);
}

void TrafficLogPanel::show_logs() {
    Mlog->setPlainText(ports_.scale_log().lines().join(u'\n'));
    Mcr_log->setPlainText(ports_.card_log().lines().join(u'\n'));
    for (QPlainTextEdit* m : {Mlog, Mcr_log})
        m->moveCursor(QTextCursor::End);
    behind_ = false;
}

void TrafficLogPanel::Brs_inputClick() {
    ports_.parse_typed_frame(Ers_input->text());
}

} // namespace tx
