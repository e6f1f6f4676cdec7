#pragma once

#include <QFrame>
#include <QList>

class QLabel;

namespace tx {

// A status bar of fixed-width text panels, addressed by index.
class StatusPanels : public QFrame {
    Q_OBJECT
public:
    struct Panel {
        QString text;
        int width;
    };
    StatusPanels(const QString& object_name, const QList<Panel>& panels, QWidget* parent = nullptr);

    int count() const { return int(labels_.size()); }
    QString text(int index) const;
    void set_text(int index, const QString& text);
    int panel_width(int index) const;
    void set_panel_width(int index, int width);

private:
    QList<QLabel*> labels_;
};

} // namespace tx
