/*
 * Implements the two drawing targets. PainterSink scales page units to device pixels by k = target
 * width / page width and draws through a QPainter. RecordingSink stores each call as an Item,
 * which tests query with find_text and texts. Both report text widths in page units: PainterSink
 * measures them with font metrics on the painter's device, and RecordingSink estimates them from
 * the character count, so a layout that places text by its width behaves alike on both.
 */
#include "print/draw_sink.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace tx {

namespace {
// Rounding to the nearest integer with halves to even (the default rounding
// mode of the floating-point unit).
int round_even(double v) {
    // std::nearbyint follows the current rounding mode, which is round-to-nearest-even by default,
    // so 2.5 gives 2 and 3.5 gives 4, unlike std::round.
    return int(std::nearbyint(v));
}

const QColor shade(227, 227, 227);

RecordingSink::Item shape(RecordingSink::Kind kind, int x1, int y1, int x2, int y2) {
    RecordingSink::Item i;
    i.kind = kind;
    i.x = x1;
    i.y = y1;
    i.x2 = x2;
    i.y2 = y2;
    return i;
}
} // namespace

// Example with a 4800-unit page: an 800-pixel preview gives k = 1/6 and k * 4 ≈ 0.67, which rounds
// to a 1-pixel pen; a 4800-pixel printer page gives k = 1 and a 4-pixel pen.
PainterSink::PainterSink(QPainter& painter, int target_width, int page_width, Target target)
    : painter_(painter), k_(double(target_width) / page_width), target_(target) {
    // About a third of a millimetre on paper, at least one device pixel.
    pen_width_ = std::max(1, round_even(k_ * 4));
}

int PainterSink::device(int page_units) const {
    return round_even(k_ * page_units);
}

double PainterSink::font_points(int points) const {
    if (target_ == Target::Printer)
        return points;
    // Example: k = 0.2 and 10 points give 0.2 * 10 * 600 / 96 = 12.5, which rounds to 12 because
    // halves go to even.
    return std::max(1, round_even(k_ * points * 600.0 / 96.0));
}

QFont PainterSink::make_font(const DrawFont& f) const {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(font_points(f.points));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

void PainterSink::draw_text(int x, int y, const QString& text, const DrawFont& font, TextAlign align) {
    if (text.isEmpty())
        return;
    const QFont qfont = make_font(font);
    painter_.setFont(qfont);
    // The metrics are taken for the painter's device, so the width matches the resolution the text
    // is drawn at, not the screen's.
    const QFontMetricsF fm(qfont, painter_.device());
    double left = device(x);
    const double width = fm.horizontalAdvance(text);
    if (align == TextAlign::Right)
        left -= width;
    else if (align == TextAlign::Center)
        left -= width / 2;
    painter_.setPen(Qt::black);
    // drawText places the baseline, so adding the ascent puts the top edge of the text at y.
    painter_.drawText(QPointF(left, device(y) + fm.ascent()), text);
}

int PainterSink::text_width(const QString& text, const DrawFont& font) {
    const QFontMetricsF fm(make_font(font), painter_.device());
    // The advance is in device pixels; dividing by k_ turns it back into page units, the scale
    // callers use for coordinates.
    return round_even(fm.horizontalAdvance(text) / k_);
}

void PainterSink::draw_rect(int x1, int y1, int x2, int y2) {
    painter_.setPen(QPen(Qt::black, pen_width_));
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(QRect(QPoint(device(x1), device(y1)), QPoint(device(x2), device(y2))));
}

void PainterSink::fill_rect(int x1, int y1, int x2, int y2) {
    // A QRect built from two points includes both corners, so the far corner is pulled in by one
    // pixel; the fill then ends where a shape ending at x2, y2 begins.
    painter_.fillRect(QRect(QPoint(device(x1), device(y1)), QPoint(device(x2) - 1, device(y2) - 1)), shade);
}

void PainterSink::draw_line(int x1, int y1, int x2, int y2, LineStyle style) {
    painter_.setPen(QPen(Qt::black, pen_width_, style == LineStyle::Dotted ? Qt::DotLine : Qt::SolidLine));
    painter_.drawLine(device(x1), device(y1), device(x2), device(y2));
}

void PainterSink::draw_image(int x, int y, int width, int height, const QImage& image) {
    const QRect target(device(x), device(y), device(width), device(height));
    painter_.drawImage(target, image);
}

void RecordingSink::draw_text(int x, int y, const QString& text, const DrawFont& font, TextAlign align) {
    Item i = shape(Kind::Text, x, y, x, y);
    i.text = text;
    i.font = font;
    i.align = align;
    items.push_back(i);
}

int RecordingSink::text_width(const QString& text, const DrawFont& font) {
    // About half an em per character at 600 units per inch.
    return int(text.size()) * font.points * 600 / 72 / 2;
}

void RecordingSink::draw_rect(int x1, int y1, int x2, int y2) {
    items.push_back(shape(Kind::Rect, x1, y1, x2, y2));
}

void RecordingSink::fill_rect(int x1, int y1, int x2, int y2) {
    items.push_back(shape(Kind::Fill, x1, y1, x2, y2));
}

void RecordingSink::draw_line(int x1, int y1, int x2, int y2, LineStyle style) {
    Item i = shape(Kind::Line, x1, y1, x2, y2);
    i.style = style;
    items.push_back(i);
}

void RecordingSink::draw_image(int x, int y, int width, int height, const QImage&) {
    // The image is recorded by its bounds only, with the far corner at x + width, y + height; the
    // pixels are not kept.
    items.push_back(shape(Kind::Image, x, y, x + width, y + height));
}

const RecordingSink::Item* RecordingSink::find_text(const QString& text) const {
    // The returned pointer points into items, so it becomes invalid once further drawing calls
    // make the vector grow.
    for (const auto& i : items)
        if (i.kind == Kind::Text && i.text == text)
            return &i;
    return nullptr;
}

std::vector<RecordingSink::Item> RecordingSink::texts() const {
    std::vector<Item> r;
    for (const auto& i : items)
        if (i.kind == Kind::Text)
            r.push_back(i);
    return r;
}

} // namespace tx
