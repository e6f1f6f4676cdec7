/*
 * Lays out a row of sunken ElidedLabels from Panel specs. panels_ keeps each spec with its current
 * width, and every text or width change passes through fit, which widens fit panels to their whole
 * text.
 */
#include "app/status_panels.h"

#include "ui/elided_label.h"

#include <QHBoxLayout>
#include <algorithm>

namespace tx {

StatusPanels::StatusPanels(const QString& object_name, const QList<Panel>& panels, QWidget* parent)
    : QFrame(parent), panels_(panels) {
    setObjectName(object_name);
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(2);
    for (int i = 0; i < panels.size(); ++i) {
        auto* label = new ui::ElidedLabel(panels[i].text, this);
        label->setObjectName(QStringLiteral("%1_panel%2").arg(object_name).arg(i));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        // A value panel's message is read whole: it takes a second line
        // rather than losing its end.
        label->set_wrapping(!panels[i].fit);
        labels_ << label;
        // Only fill panels get a stretch factor, so they share the room the fixed ones leave.
        layout->addWidget(label, panels[i].fill ? 1 : 0);
        set_panel_width(i, panels[i].width);
    }
    // Without a fill panel the stretch takes the spare room, keeping the panels packed to the
    // left.
    if (std::none_of(panels.begin(), panels.end(), [](const Panel& p) { return p.fill; }))
        layout->addStretch();
}

QString StatusPanels::text(int index) const {
    return index >= 0 && index < labels_.size() ? labels_[index]->text() : QString();
}

void StatusPanels::set_text(int index, const QString& text) {
    if (index < 0 || index >= labels_.size())
        return;
    labels_[index]->set_text(text);
    fit(index);
}

int StatusPanels::panel_width(int index) const {
    return index >= 0 && index < labels_.size() ? labels_[index]->width() : 0;
}

void StatusPanels::set_panel_width(int index, int width) {
    if (index < 0 || index >= labels_.size())
        return;
    panels_[index].width = width;
    // A fill panel may grow beyond its width; any other is held at it until fit widens it.
    if (panels_[index].fill)
        labels_[index]->setMinimumWidth(width);
    else
        labels_[index]->setFixedWidth(width);
    fit(index);
}

bool StatusPanels::elided(int index) const {
    return index >= 0 && index < labels_.size() && labels_[index]->elided();
}

void StatusPanels::fit(int index) {
    if (!panels_[index].fit)
        return;
    ui::ElidedLabel* label = labels_[index];
    // Two pixels more than the text and the frame: rounding never elides a fitting text.
    const int whole = label->fontMetrics().horizontalAdvance(label->text()) + 2 * label->frameWidth() + 2;
    // A fit panel of width 80 showing text 100 px wide in a 1 px frame becomes 100 + 2 + 2 = 104
    // wide; a 50 px text keeps it at 80.
    label->setFixedWidth(std::max(panels_[index].width, whole));
}

} // namespace tx
