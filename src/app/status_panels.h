#pragma once

#include <QFrame>
#include <QList>

namespace tx {

namespace ui {
class ElidedLabel;
}

// A status bar of text panels, addressed by index. A caption panel grows to
// its text; a value panel's text longer than its width goes on over further
// lines (the bar grows in height), and only a single word wider than the
// panel ends in "…" with the whole text as the panel's tooltip.
class StatusPanels : public QFrame {
    Q_OBJECT
public:
    struct Panel {
        QString text;
        int width;         // the panel's width; with `fit` or `fill`, the least width
        bool fit = false;  // the panel grows to show its whole text
        bool fill = false; // the panel takes the room the others leave in the bar
    };
    StatusPanels(const QString& object_name, const QList<Panel>& panels, QWidget* parent = nullptr);

    int count() const { return int(labels_.size()); }
    QString text(int index) const;
    void set_text(int index, const QString& text);
    int panel_width(int index) const;
    void set_panel_width(int index, int width);
    // The panel shows "…" instead of the end of its text.
    bool elided(int index) const;

private:
    void fit(int index);

    QList<ui::ElidedLabel*> labels_;
    QList<Panel> panels_;
};

} // namespace tx
