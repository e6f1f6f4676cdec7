#pragma once
// A label whose text may be longer than the room it gets: it shows the start
// of the text with "…" and offers the whole text as its tooltip, instead of
// cutting it mid-letter or pushing its neighbours out of the window.

#include <QLabel>

namespace tx::ui {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    // Sets the whole text; text() keeps returning it.
    void set_text(const QString& text);
    // A text longer than a line goes on over further lines (the label grows
    // in height) instead of ending in "…"; a word wider than the label still
    // ends in "…".
    void set_wrapping(bool on);
    // The text does not fit the label's room.
    bool elided() const;

    // Any width will do: the text gives way.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int text_room() const;
    void update_tool_tip();
};

} // namespace tx::ui
