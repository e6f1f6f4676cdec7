#include "app/status_panels.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tx {

StatusPanels::StatusPanels(const QString& object_name, const QList<Panel>& panels, QWidget* parent)
    : QFrame(parent) {
    setObjectName(object_name);
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(2);
    for (int i = 0; i < panels.size(); ++i) {
        auto* label = new QLabel(panels[i].text, this);
        label->setObjectName(QStringLiteral("%1_panel%2").arg(object_name).arg(i));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setFixedWidth(panels[i].width);
        layout->addWidget(label);
        labels_ << label;
    }
    layout->addStretch();
}

QString StatusPanels::text(int index) const {
    return index >= 0 && index < labels_.size() ? labels_[index]->text() : QString();
}

void StatusPanels::set_text(int index, const QString& text) {
    if (index >= 0 && index < labels_.size())
        labels_[index]->setText(text);
}

int StatusPanels::panel_width(int index) const {
    return index >= 0 && index < labels_.size() ? labels_[index]->width() : 0;
}

void StatusPanels::set_panel_width(int index, int width) {
    if (index >= 0 && index < labels_.size())
        labels_[index]->setFixedWidth(width);
}

} // namespace tx
