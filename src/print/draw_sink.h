#pragma once
// Where a page is drawn: the A4 document draws in page units onto this small
// interface, so one drawing routine serves the preview, the printer and the
// tests (which record what was drawn instead of rasterising it).

#include <QFont>
#include <QImage>
#include <QString>
#include <vector>

class QPainter;

namespace tx {

struct DrawFont {
    int points = 11;
    bool bold = false;
    bool italic = false;
    bool operator==(const DrawFont&) const = default;
};

// How x places a text: its left edge, its right end or its middle.
enum class TextAlign { Left, Right, Center };
enum class LineStyle { Solid, Dotted };

class DrawSink {
public:
    virtual ~DrawSink() = default;
    // Text whose top edge is at y.
    virtual void draw_text(int x, int y, const QString& text, const DrawFont& font,
                           TextAlign align = TextAlign::Left) = 0;
    // The width of a text in page units.
    virtual int text_width(const QString& text, const DrawFont& font) = 0;
    // A black frame (outline only) with the two corners given.
    virtual void draw_rect(int x1, int y1, int x2, int y2) = 0;
    // A shaded band (RGB 227, 227, 227) with the two corners given.
    virtual void fill_rect(int x1, int y1, int x2, int y2) = 0;
    virtual void draw_line(int x1, int y1, int x2, int y2, LineStyle style = LineStyle::Solid) = 0;
    virtual void draw_image(int x, int y, int width, int height, const QImage& image) = 0;
};

// Draws onto a painter whose device is `target_width` pixels across the page:
// every coordinate is scaled by k = target_width / page_width and rounded
// (halves to even). A printer takes font sizes in points as they are; the
// preview, a picture of screen resolution, takes max(1, round(k * points *
// 600 / 96)) points so that it shows the page as the printer prints it.
class PainterSink : public DrawSink {
public:
    enum class Target { Printer, Preview };
    PainterSink(QPainter& painter, int target_width, int page_width, Target target);

    void draw_text(int x, int y, const QString& text, const DrawFont& font, TextAlign align) override;
    int text_width(const QString& text, const DrawFont& font) override;
    void draw_rect(int x1, int y1, int x2, int y2) override;
    void fill_rect(int x1, int y1, int x2, int y2) override;
    void draw_line(int x1, int y1, int x2, int y2, LineStyle style) override;
    void draw_image(int x, int y, int width, int height, const QImage& image) override;

    int device(int page_units) const;
    // The point size used on this target for a font of `points`.
    double font_points(int points) const;

private:
    QFont make_font(const DrawFont& f) const;
    QPainter& painter_;
    double k_;
    Target target_;
    int pen_width_;
};

// Records every drawing call, for tests. Text widths are an estimate from the
// number of characters and the font size, so recorded layouts do not depend
// on the fonts installed on the machine.
class RecordingSink : public DrawSink {
public:
    enum class Kind { Text, Rect, Fill, Line, Image };
    struct Item {
        Kind kind = Kind::Text;
        int x = 0, y = 0, x2 = 0, y2 = 0;
        QString text;
        DrawFont font;
        TextAlign align = TextAlign::Left;
        LineStyle style = LineStyle::Solid;
    };
    std::vector<Item> items;

    void draw_text(int x, int y, const QString& text, const DrawFont& font, TextAlign align) override;
    int text_width(const QString& text, const DrawFont& font) override;
    void draw_rect(int x1, int y1, int x2, int y2) override;
    void fill_rect(int x1, int y1, int x2, int y2) override;
    void draw_line(int x1, int y1, int x2, int y2, LineStyle style) override;
    void draw_image(int x, int y, int width, int height, const QImage& image) override;

    // The first text item equal to `text`; nullptr when none.
    const Item* find_text(const QString& text) const;
    // Every text item, in drawing order.
    std::vector<Item> texts() const;
};

} // namespace tx
