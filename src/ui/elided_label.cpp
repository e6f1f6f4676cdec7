/*
 * A QLabel that, when not wrapping, paints its own text cut with "…" to the room between its
 * margins, and otherwise leaves painting to QLabel. The tooltip holds the whole text only while
 * elided() says it does not fit. It is refreshed after every text, wrapping or size change.
 */
#include "ui/elided_label.h"

#include <QPainter>
#include <QStyle>

namespace tx::ui {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    update_tool_tip();
}

void ElidedLabel::set_text(const QString& text) {
    setText(text);
    update_tool_tip();
}

// The contents width minus the margin on both sides, e.g. 200 − 2·4 = 192.
int ElidedLabel::text_room() const {
    return contentsRect().width() - 2 * margin();
}

void ElidedLabel::set_wrapping(bool on) {
    setWordWrap(on);
    updateGeometry();
    update_tool_tip();
}

bool ElidedLabel::elided() const {
    if (!wordWrap())
        return fontMetrics().horizontalAdvance(text()) > text_room();
    const QRect needed =
        fontMetrics().boundingRect(QRect(0, 0, text_room(), 100000), Qt::TextWordWrap, text());
    return needed.width() > text_room() || needed.height() > contentsRect().height() - 2 * margin();
}

QSize ElidedLabel::minimumSizeHint() const {
    QSize s = QLabel::minimumSizeHint();
    // The label can shrink to the width of "…" plus its frame, unless QLabel already asks for
    // less.
    s.setWidth(std::min(s.width(), fontMetrics().horizontalAdvance(QStringLiteral("…")) + 2 * frameWidth()));
    return s;
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    if (wordWrap()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    drawFrame(&p);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, text_room());
    style()->drawItemText(&p, room, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    update_tool_tip();
}

void ElidedLabel::update_tool_tip() {
    setToolTip(elided() ? text() : QString());
}

} // namespace tx::ui
