/*
 * Lays out one A4 weighing document through a DrawSink, as one full page or as an original and a
 * copy on one sheet. A Page draws from top to bottom: the header, then either the parts table or
 * the mass box with optional axles and material, then client, times and signatures, and on a full
 * page photos and the footer. Each section takes the y where it starts and returns where the next
 * may start. Every position is written in full-page units and passes through x() and d(), which
 * turn it into copy or squeezed units. draw_a4_page tries squeeze levels on a RecordingSink before
 * drawing for real.
 */
#include "print/a4_document.h"

#include "core/app_settings.h"
#include "core/mass_unit.h"
#include "core/text_util.h"
#include "print/draw_sink.h"
#include "core/message_table.h"

#include <QRegularExpression>
#include <cmath>

namespace tx {

namespace {

int round_even(double v) {
    // Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4.
    return int(std::nearbyint(v));
}

// The loop in draw_a4_page probes 100, 95 and 90; when none fits, 85 is used without a probe.
constexpr int min_squeeze = 85;

QString short_time(const QDateTime& t) {
    // An invalid time prints nothing rather than a placeholder.
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd, HH:mm")) : QString();
}

bool is_single(int kind) {
    return kind == kind_single || kind == kind_single_issue || kind == kind_single_receipt;
}

bool with_parts(const A4Document& doc) {
    // Single weighings are drawn as form A even when they carry parts.
    return !doc.parts.isEmpty() && !is_single(doc.rec.kind);
}

// A receipt was weighed axle by axle when it arrived loaded; any other
// weighing when it was weighed last.
const QList<double>& printed_loads(const A4Document& doc) {
    return doc.rec.kind == kind_receipt ? doc.axles.first : doc.axles.final_masses;
}

// One rendering of the document: the whole page, or one of the two reduced
// copies. Positions are written as on the full page; in a copy every x moves
// 40 units right and every vertical distance shrinks to 11/15 (truncated).
//
// A full page whose body would run into the footer (axles, prices, carrier,
// place and remarks together) has its vertical distances below the title
// shortened to `squeeze` percent instead, so that nothing is printed over the
// footer.
class Page {
public:
    Page(DrawSink& sink, const A4Document& doc, const A4Options& opt, const AppSettings& settings,
         const MessageTable& msg, bool copy, int squeeze = 100)
        : s_(sink), doc_(doc), r_(doc.rec), opt_(opt), set_(settings), msg_(msg), copy_(copy),
          num_(copy ? 11 : squeeze), den_(copy ? 15 : 100) {
        base_ = {copy ? 9 : 11};
        table_ = {copy ? 7 : 9};
        unit_ = document_mass_unit(settings);
    }

    // Draws the document from `top` (its first rule), with `label` under the
    // header and the footer at `footer_rule`; false when the body runs into
    // the footer.
    bool draw(int top, const QString& label, int footer_rule);

private:
    int x(int v) const { return v + (copy_ ? 40 : 0); }
    // Integer arithmetic truncates: d(150) is 110 in a copy and 135 at squeeze 90; d(300) is 220
    // in a copy.
    int d(int v) const { return v * num_ / den_; }
    // The comma operator sets the flag on the by-value copy and returns that copy; the caller's
    // font is untouched.
    DrawFont bold(DrawFont f) const { return f.bold = true, f; }
    DrawFont italic(DrawFont f) const { return f.italic = true, f; }
    void text(int px, int y, const QString& t, const DrawFont& f, TextAlign a = TextAlign::Left) {
        s_.draw_text(x(px), y, t, f, a);
    }
    void rule(int x1, int x2, int y) { s_.draw_line(x(x1), y, x(x2), y); }
    void frame(int x1, int y1, int x2, int y2) { s_.draw_rect(x(x1), y1, x(x2), y2); }
    void band(int x1, int y1, int x2, int y2) { s_.fill_rect(x(x1), y1, x(x2), y2); }
    QString m(const QString& key) const { return msg_.text(key); }
    // Where the value after a label at 310 starts: at 910, or right after the
    // label when the label is wider ("Miasto przezn.: " in 11 points is).
    int value_x(const QString& label, const DrawFont& f) {
        return std::max(910, 310 + s_.text_width(label, f));
    }
    int widest(const QStringList& texts, const DrawFont& f) {
        int w = 0;
        for (const QString& t : texts)
            w = std::max(w, s_.text_width(t, f));
        return w;
    }
    DrawFont table_font(int P);
    QString mass(double v) const { return format_fixed(v, set_.Ilosc_miejsc_dziesietnych) + u' ' + unit_; }
    QString money(double v) const {
        // -1 marks an absent price or value: nothing is printed for it.
        if (v == -1)
            return {};
        return format_fixed(v, 2) + u' ' + m(QStringLiteral("M_FPRINT_CURRENCY"));
    }

    void header(int top, const QString& label);
    int mass_simple(int top);
    int mass_parts(int top);
    int axles(int c);
    int material(int c);
    int client(int c);
    int times(int e);
    void photos(int top, int bottom);
    void footer(int rule_y);

    DrawSink& s_;
    const A4Document& doc_;
    const w_record& r_;
    const A4Options& opt_;
    const AppSettings& set_;
    const MessageTable& msg_;
    bool copy_;
    int num_, den_;
    DrawFont base_, table_;
    QString unit_;
};

bool Page::draw(int top, const QString& label, int footer_rule) {
    header(top, label);
    // The mass section starts at a fixed distance below the header's first rule, in copy or full
    // units.
    const int mass_top = top + (copy_ ? 824 : 1240);
    int c = with_parts(doc_) ? mass_parts(mass_top) : mass_simple(mass_top);
    if (!with_parts(doc_)) {
        if (opt_.axles)
            c = axles(c);
        c = material(c);
    }
    const int bottom = times(client(c));
    // Photos get the band between the body and the footer, with margins of 150 and 60; a copy has
    // none.
    if (!copy_)
        photos(bottom + 150, footer_rule - 60);
    footer(footer_rule);
    // A full page keeps half a line clear above its footer.
    return bottom + (copy_ ? 0 : 60) <= footer_rule;
}

void Page::header(int top, const QString& label) {
    rule(310, 4510, top);
    const int logo_h = copy_ ? 150 : 200;
    int logo_w = 0;
    if (!doc_.logo.isNull() && doc_.logo.height() > 0) {
        // Width follows the logo's aspect ratio at a fixed height: a 400 by 200 logo becomes 400
        // wide on a full page and 300 in a copy. With no logo the text starts at 360.
        logo_w = round_even(double(logo_h) * doc_.logo.width() / doc_.logo.height());
        s_.draw_image(x(310), top + 60, logo_w, logo_h, doc_.logo);
        frame(310, top + 60, 310 + logo_w, top + 60 + logo_h);
    }
    const QStringList& h = doc_.header;
    text(360 + logo_w, top + 50, h.value(0), base_);
    text(4460, top + 50, h.value(3), base_, TextAlign::Right);
    QString second = h.value(1);
    // The third header line is appended only when the second exists; an empty second line hides
    // the third as well.
    if (!second.isEmpty() && !h.value(2).isEmpty())
        second += QStringLiteral(", ") + h.value(2);
    text(360 + logo_w, top + (copy_ ? 130 : 160), second, base_);
    rule(310, 4510, top + (copy_ ? 240 : 310));

    text(4460, top + (copy_ ? 295 : 385), label, italic(base_), TextAlign::Right);
    QString date;
    if (!doc_.place.isEmpty())
        date = doc_.place + QStringLiteral(", ");
    date += m(QStringLiteral("M_FPRINT_DATE")) + u' ' + format_datetime(doc_.now);
    text(4460, top + (copy_ ? 405 : 535), date, italic(base_), TextAlign::Right);

    DrawFont title{copy_ ? 13 : 16, true};
    text(1510, top + (copy_ ? 515 : 760), a4_title(set_.Nazwa_wydruku, r_.kind, r_.weight_doc), title);
    QString reg = m(QStringLiteral("M_FPRINT_REGISTRATION_NUMBER")) + u' ' + r_.registry;
    if (!r_.registry2.isEmpty())
        reg +=
            QStringLiteral(", ") + m(QStringLiteral("M_FPRINT_REGISTRATION_NUMBER2")) + u' ' + r_.registry2;
    text(1510, top + (copy_ ? 661 : 960), reg, base_);
}

// Forms A (single weighings) and C (two-step weighings without parts).
int Page::mass_simple(int top) {
    double gross = r_.weight_out, tare = r_.weight_in;
    // Normally the last weighing is the gross; for single weighings and for receipts, which arrive
    // loaded, the first is.
    if (is_single(r_.kind) || r_.kind == kind_receipt)
        std::swap(gross, tare);
    const bool dirty = r_.weight_dirty > 0;
    const int y0 = top + 20;
    // A box mass adds one 150-unit row above the net line.
    const int a = y0 + d(dirty ? 300 : 150);
    // Masses with three decimals in kg ("32000.000 kg") would run into their
    // labels: the values then take a smaller size, down to 3 points smaller.
    const QStringList labels{m(QStringLiteral("M_FPRINT_GROSS")), m(QStringLiteral("M_FPRINT_TARE")),
                             m(QStringLiteral("M_FPRINT_BOX")), m(QStringLiteral("M_FPRINT_NET"))};
    const QStringList values{mass(gross), mass(tare), mass(r_.weight_dirty), mass(r_.weight_net)};
    constexpr int gap = 40;
    DrawFont vf = bold(base_);
    // Shrinks while the labels, the gap and the values need more than the 800 units between 1210
    // and 2010, stopping 3 points below base: from 11 it goes no lower than 8.
    while (vf.points > base_.points - 3 && 1210 + widest(labels, bold(base_)) + gap + widest(values, vf) > 2010)
        --vf.points;
    frame(290, top, 2030, a + d(300));
    text(310, y0, m(QStringLiteral("M_FPRINT_CAR_WEIGHT")), base_);
    text(1210, y0, labels[0], base_);
    text(2010, y0, values[0], vf, TextAlign::Right);
    text(1210, y0 + d(150), labels[1], base_);
    text(2010, y0 + d(150), values[1], vf, TextAlign::Right);
    if (dirty) {
        text(1210, a, labels[2], base_);
        text(2010, a, values[2], vf, TextAlign::Right);
    }
    rule(1210, 2010, a + d(130));
    band(310, a + d(150), 2010, a + d(270));
    text(310, a + d(150), m(QStringLiteral("M_FPRINT_MAT_WEIGHT")), bold(base_));
    text(1210, a + d(150), labels[3], bold(base_));
    text(2010, a + d(150), values[3], vf, TextAlign::Right);
    return a + d(450);
}

// Form B: one row per part and a totals line.
int Page::mass_parts(int top) {
    // A box mass in the record adds a 400-unit box column; every column right of it shifts by P.
    const int P = r_.weight_dirty > 0 ? 400 : 0;
    const int n = int(doc_.parts.size());
    const int y0 = top + 20;
    // The totals row follows the heading row and n part rows: with two parts it lies d(450) below
    // y0.
    const int t = y0 + d(150) * (n + 1);
    const DrawFont f = table_font(P);
    const DrawFont fb = bold(f);
    frame(290, top, P + 3180, t + d(150));
    if (opt_.prices)
        frame(P + 3200, top, P + 4130, t + d(150));
    band(310, y0, P + 3160, y0 + d(120));
    if (opt_.prices)
        band(P + 3220, y0, P + 4110, y0 + d(120));
    text(310, y0, m(QStringLiteral("M_FPRINT_WEIGHT_TIME")), fb);
    text(1010, y0, m(QStringLiteral("M_FPRINT_MATERIAL")), fb);
    text(2360, y0, m(QStringLiteral("M_FPRINT_GROSS_WEIGHT")), fb, TextAlign::Right);
    text(2710, y0, m(QStringLiteral("M_FPRINT_TARE")), fb, TextAlign::Right);
    if (P > 0)
        text(3160, y0, m(QStringLiteral("M_FPRINT_BOX")), fb, TextAlign::Right);
    text(P + 3160, y0, m(QStringLiteral("M_FPRINT_NET_WEIGHT")), fb, TextAlign::Right);
    if (opt_.prices) {
        text(P + 3610, y0, m(QStringLiteral("M_FPRINT_PRICE_1KG")) + unit_, fb, TextAlign::Right);
        text(P + 4110, y0, m(QStringLiteral("M_FPRINT_VALUE")), fb, TextAlign::Right);
    }
    for (int i = 0; i < n; ++i) {
        const w_record& p = doc_.parts[i];
        const int y = y0 + d(150) * (i + 1);
        const bool receipt = p.kind == kind_receipt;
        text(310, y, short_time(p.time_out), f);
        text(1010, y, p.material_name, f);
        // A received part swaps gross and tare, as in mass_simple.
        text(2360, y, mass(receipt ? p.weight_in : p.weight_out), f, TextAlign::Right);
        text(2710, y, mass(receipt ? p.weight_out : p.weight_in), f, TextAlign::Right);
        if (P > 0)
            text(3160, y, mass(std::max(0.0, p.weight_dirty)), f, TextAlign::Right);
        text(P + 3160, y, mass(p.weight_net), f, TextAlign::Right);
        if (opt_.prices) {
            text(P + 3610, y, money(p.price_gross), f, TextAlign::Right);
            text(P + 4110, y, money(p.total_price_gross), f, TextAlign::Right);
        }
    }
    const QString total = m(QStringLiteral("M_FPRINT_TOTAL"));
    const int tw = s_.text_width(total, fb);
    // The rule and band start one label width left of 2710 so they also cover the right-aligned
    // total label.
    rule(2710 - tw, P + 3160, t - d(20));
    band(2710 - tw, t, P + 3160, t + d(120));
    text(2710, t, total, fb, TextAlign::Right);
    if (P > 0)
        text(3160, t, mass(r_.weight_dirty), fb, TextAlign::Right);
    text(P + 3160, t, mass(r_.weight_net), fb, TextAlign::Right);
    if (opt_.prices) {
        rule(P + 3610 - tw, P + 4110, t - d(20));
        band(P + 3610 - tw, t, P + 4110, t + d(120));
        text(P + 3610, t, total, fb, TextAlign::Right);
        text(P + 4110, t, money(r_.total_price_gross), fb, TextAlign::Right);
    }
    return t + d(300);
}

DrawFont Page::table_font(int P) {
    // The mass columns end 350 to 500 units apart: masses with decimals in kg
    // ("32000.00 kg") are wider than that in 9 points and would run into the
    // column on their left. The table then takes the largest size, down to 3
    // points smaller, at which every entry clears its left neighbour.
    struct Column {
        int right, left_limit;
        QStringList plain, bold;
    };
    // Collects one mass per part, chosen by `pick`, formatted as printed.
    auto part_mass = [&](auto pick) {
        QStringList l;
        for (const w_record& p : doc_.parts)
            l << mass(pick(p));
        return l;
    };
    // Each column's room runs from its neighbour's right edge to its own, less a 10-unit gap; the
    // gross column is not among them.
    std::vector<Column> cols;
    cols.push_back(
        {2710,
         2360,
         part_mass([](const w_record& p) { return p.kind == kind_receipt ? p.weight_out : p.weight_in; }),
         {m(QStringLiteral("M_FPRINT_TARE"))}});
    if (P > 0)
        cols.push_back({3160,
                        2710,
                        part_mass([](const w_record& p) { return std::max(0.0, p.weight_dirty); }),
                        {m(QStringLiteral("M_FPRINT_BOX")), mass(r_.weight_dirty)}});
    cols.push_back({P + 3160,
                    P > 0 ? 3160 : 2710,
                    part_mass([](const w_record& p) { return p.weight_net; }),
                    {m(QStringLiteral("M_FPRINT_NET_WEIGHT")), mass(r_.weight_net)}});
    if (opt_.prices) {
        QStringList prices, values;
        for (const w_record& p : doc_.parts) {
            prices << money(p.price_gross);
            values << money(p.total_price_gross);
        }
        cols.push_back(
            {P + 3610,
             P + 3220,
             prices,
             {m(QStringLiteral("M_FPRINT_PRICE_1KG")) + unit_, m(QStringLiteral("M_FPRINT_TOTAL"))}});
        cols.push_back(
            {P + 4110, P + 3610, values, {m(QStringLiteral("M_FPRINT_VALUE")), money(r_.total_price_gross)}});
    }
    constexpr int gap = 10;
    DrawFont f = table_;
    // The loop tries table_ and up to two smaller sizes; when none fits it ends at the smallest, 3
    // below table_, which is returned without a check.
    for (; f.points > table_.points - 3; --f.points) {
        bool fits = true;
        for (const Column& c : cols) {
            const int room = c.right - c.left_limit - gap;
            for (const QString& t : c.plain)
                fits = fits && s_.text_width(t, f) <= room;
            for (const QString& t : c.bold)
                fits = fits && s_.text_width(t, bold(f)) <= room;
        }
        if (fits)
            break;
    }
    return f;
}

int Page::axles(int c) {
    const QList<double>& loads = printed_loads(doc_);
    // A receipt is checked against the limit for its first weighing, anything else against the
    // final one.
    const int limit = r_.kind == kind_receipt ? doc_.axles.limit_first : doc_.axles.limit_final;
    const int n = int(loads.size());
    if (n == 0)
        return c;
    const QString limit_text = QString::number(limit) + u' ' + unit_;
    const QString overload = m(QStringLiteral("M_FPRINT_WARNING_OVERLOAD"));
    QStringList load_texts;
    for (double load : loads)
        load_texts << mass(load);
    // Loads with decimals ("32000.000 kg") can be wider than the room between
    // the limit column and their own: the load and the result columns then
    // move right, and the frame widens with them, rather than the numbers
    // running together.
    constexpr int gap = 60;
    const int widest_load = widest(load_texts, base_);
    // Example: a widest load of 600 units gives 1010 + 60 + 600 - 1560 = 110, so the load column
    // ends at 1670 and results start at 1920.
    const int shift = std::max(0, 1010 + gap + widest_load - 1560);
    const int result_x = 1810 + shift;
    // The frame never gets narrower than 2810, and widens to fit the longer result word with a
    // 20-unit margin.
    const int right = std::max(2810, result_x + widest({overload, QStringLiteral("OK")}, base_) + 20);
    frame(290, c - d(20), right, c + (n + 1) * d(150));
    band(310, c, right - 20, c + d(120));
    const DrawFont fb = bold(base_);
    text(310, c, m(QStringLiteral("M_FPRINT_AXLE_NUM")), fb);
    text(960, c, m(QStringLiteral("M_FPRINT_MAX_WHEEL_WEIGHT")), fb, TextAlign::Right);
    text(1510 + shift, c, m(QStringLiteral("M_FPRINT_AXLE_WEIGHT")), fb, TextAlign::Right);
    text(result_x, c, m(QStringLiteral("M_FPRINT_OVERLOAD_CONTROL")), fb);
    rule(310, right - 20, c + d(130));
    for (int i = 1; i <= n; ++i) {
        const int y = c + d(150) * i;
        text(410, y, QString::number(i), base_);
        text(1010, y, limit_text, base_, TextAlign::Right);
        text(1560 + shift, y, load_texts[i - 1], base_, TextAlign::Right);
        // A load equal to the limit still counts as OK.
        text(result_x, y, loads[i - 1] <= limit ? QStringLiteral("OK") : overload, base_);
    }
    // Returns below the heading and n rows, plus a blank of d(150).
    return c + n * d(150) + d(300);
}

int Page::material(int c) {
    const QString code_word = m(QStringLiteral("M_FPRINT_CODE"));
    const QString label = m(QStringLiteral("M_FPRINT_MATERIAL")) + QStringLiteral(": ");
    text(310, c, label, base_);
    QString name = r_.material_name;
    if (set_.Drukuj_kod_materialu && !r_.material_code.isEmpty())
        name += QStringLiteral(" (") + code_word + QStringLiteral(": ") + r_.material_code + u')';
    text(value_x(label, base_), c, name, bold(base_));
    // A box name takes one more line under the material.
    if (!r_.box_name.isEmpty()) {
        c += d(120);
        const QString box_label = m(QStringLiteral("M_FPRINT_BOX_NAME")) + u' ';
        text(310, c, box_label, base_);
        text(value_x(box_label, base_), c, r_.box_name, bold(base_));
    }
    // Without prices only a blank follows; otherwise a net, VAT and gross table of d(800) in all.
    if (!opt_.prices)
        return c + d(250);
    frame(290, c + d(230), 2630, c + d(700));
    const int h = c + d(250);
    text(1410, h, m(QStringLiteral("M_FPRINT_NET")), base_, TextAlign::Right);
    text(2010, h, m(QStringLiteral("M_FPRINT_VAT")), base_, TextAlign::Right);
    text(2610, h, m(QStringLiteral("M_FPRINT_GROSS")), base_, TextAlign::Right);
    rule(910, 2610, c + d(380));
    const int v = c + d(400);
    text(310, v, m(QStringLiteral("M_FPRINT_PRICE_1KG")) + unit_, base_);
    text(1410, v, money(r_.price_net), base_, TextAlign::Right);
    text(2010, v, vat_text(r_.vat), base_, TextAlign::Right);
    text(2610, v, money(r_.price_gross), base_, TextAlign::Right);
    const int b = c + d(550);
    band(310, b, 2610, c + d(670));
    const DrawFont fb = bold(base_);
    text(310, b, m(QStringLiteral("M_FPRINT_VALUE")) + u':', fb);
    text(1410, b, money(r_.total_price_net), fb, TextAlign::Right);
    text(2010, b, money(r_.total_vat), fb, TextAlign::Right);
    text(2610, b, money(r_.total_price_gross), fb, TextAlign::Right);
    return c + d(800);
}

int Page::client(int c) {
    const QString nip = m(QStringLiteral("M_FPRINT_NIP"));
    const DrawFont fb = bold(base_);
    const QString label = m(QStringLiteral("M_FPRINT_CLIENT")) + u' ';
    text(310, c, label, base_);
    QString name = r_.client_name;
    if (set_.Drukuj_kod_kontrahenta && !r_.client_code.isEmpty())
        name += QStringLiteral(" (") + m(QStringLiteral("M_FPRINT_CODE")) + QStringLiteral(": ") +
                r_.client_code + u')';
    // The address is drawn at the name's x, so a wide label moves both together.
    const int vx = value_x(label, base_); // the address stays under the name
    text(vx, c, name, fb);
    QString address = r_.client_address;
    if (!r_.client_nip.isEmpty())
        address += QStringLiteral(", ") + nip + u' ' + r_.client_nip;
    text(vx, c + d(120), address, fb);
    // e tracks the last line drawn: the address, or the carrier's address when there is a carrier.
    int e = c + d(120);
    if (!r_.transport_name.isEmpty()) {
        const QString t_label = m(QStringLiteral("M_FPRINT_TRANSPORT")) + u' ';
        const int tx = value_x(t_label, base_);
        text(310, c + d(360), t_label, base_);
        text(tx, c + d(360), r_.transport_name, fb);
        QString t_address = r_.transport_address;
        if (!r_.transport_nip.isEmpty())
            t_address += QStringLiteral(", ") + nip + u' ' + r_.transport_nip;
        text(tx, c + d(480), t_address, fb);
        e = c + d(480);
    }
    // City and remarks each take a 240-unit step only when not empty, so an empty one leaves no
    // gap.
    for (const auto& [key, value] :
         {std::pair{"M_FPRINT_CITY", &r_.city}, std::pair{"M_FPRINT_INFO", &r_.info}}) {
        if (value->isEmpty())
            continue;
        e += d(240);
        const QString l = m(QString::fromLatin1(key)) + u' ';
        text(310, e, l, base_);
        text(value_x(l, base_), e, *value, base_);
    }
    // A mass that is not the indicator's (typed, or from the simulation)
    // carries its note onto the paper.
    if (!r_.update_info.isEmpty()) {
        e += d(240);
        const QString l = QStringLiteral("Korekta masy: ");
        text(310, e, l, base_);
        text(value_x(l, base_), e, r_.update_info, base_);
    }
    return e;
}

// Returns the lowest point of the body: the foot of the signature names.
int Page::times(int e) {
    int sign;
    // A single weighing has one time line; a two-step one has first, last and standing time, so
    // its signatures start lower.
    if (is_single(r_.kind)) {
        text(310, e + d(300), m(QStringLiteral("M_FPRINT_SINGLE_WEIGHT_TIME")), base_);
        text(1810, e + d(300), short_time(r_.time_in), base_, TextAlign::Right);
        sign = e + d(300);
    } else {
        text(310, e + d(300), m(QStringLiteral("M_FPRINT_WEIGHT_FIRST_TIME")), base_);
        text(2110, e + d(300), short_time(r_.time_in), base_, TextAlign::Right);
        text(310, e + d(420), m(QStringLiteral("M_FPRINT_WEIGHT_LAST_TIME")), base_);
        text(2110, e + d(420), short_time(r_.time_out), base_, TextAlign::Right);
        text(310, e + d(540), m(QStringLiteral("M_FPRINT_WAITING_TIME")), base_);
        text(2110, e + d(540), standing_time_text(r_.time_in, r_.time_out, msg_), base_, TextAlign::Right);
        sign = e + d(840);
    }
    text(1310, sign + d(300), m(QStringLiteral("M_FPRINT_USER_SIGNATURE")), base_, TextAlign::Center);
    text(3310, sign + d(300), m(QStringLiteral("M_FPRINT_DRIVER_SIGNATURE")), base_, TextAlign::Center);
    text(1310, sign + d(450), r_.operator_name, italic(base_), TextAlign::Center);
    text(3310, sign + d(450), r_.driver, italic(base_), TextAlign::Center);
    // The extra d(120) is the height of the name line, giving the foot of the body that draw()
    // checks against the footer.
    return sign + d(450) + d(120);
}

// The photos take what the body leaves above the footer: up to three in a
// row, each fitted into its cell with its caption under it. Photos that would
// come out smaller than a thumbnail are left out rather than drawn unreadable.
void Page::photos(int top, int bottom) {
    constexpr int left = 310, right = 4510, gap = 60, caption_height = 110, min_cell_height = 500;
    const int count = int(doc_.photos.size());
    if (count == 0)
        return;
    const int columns = std::min(count, 3);
    // Up to three per row: four photos give three columns and two rows.
    const int rows = (count + columns - 1) / columns;
    const int cell_width = (right - left - gap * (columns - 1)) / columns;
    const int room = (bottom - top - gap * (rows - 1)) / rows - caption_height;
    // Example: four photos with top 4000 and bottom 6240 give cells 1360 wide; the 3:4 height of
    // 1020 exceeds the room of 980, so cells are 980 high.
    const int cell_height = std::min(cell_width * 3 / 4, room);
    // All or nothing: when cells would be smaller than the minimum, no photo is drawn.
    if (cell_height < min_cell_height)
        return;
    for (int i = 0; i < count; ++i) {
        const A4Photo& photo = doc_.photos[i];
        const int cx = left + (i % columns) * (cell_width + gap);
        const int cy = top + (i / columns) * (cell_height + caption_height + gap);
        QSize fitted = photo.image.size().scaled(QSize(cell_width, cell_height), Qt::KeepAspectRatio);
        // A photo with no image keeps a frame the size of its cell, so the caption still has its
        // place.
        if (photo.image.isNull())
            fitted = QSize(cell_width, cell_height);
        const int x0 = cx + (cell_width - fitted.width()) / 2;
        if (!photo.image.isNull())
            s_.draw_image(x(x0), cy, fitted.width(), fitted.height(), photo.image);
        s_.draw_rect(x(x0), cy, x(x0 + fitted.width()), cy + fitted.height());
        text(cx + cell_width / 2, cy + fitted.height() + 15, photo.caption, DrawFont{8}, TextAlign::Center);
    }
}

void Page::footer(int rule_y) {
    const QString line1 = footer_in_unit(set_.Stopka_wydruku_linia1, unit_);
    const QString line2 = footer_in_unit(set_.Stopka_wydruku_linia2, unit_);
    // A full page has two centred lines between two rules; a copy joins the non-empty lines with
    // semicolons on one smaller line.
    if (!copy_) {
        const DrawFont f{9};
        rule(310, 4510, rule_y);
        text(2460, rule_y + 15, line1, f, TextAlign::Center);
        text(2460, rule_y + 115, line2, f, TextAlign::Center);
        rule(310, 4510, rule_y + 215);
        return;
    }
    QStringList lines;
    for (const QString& l : {line1, line2})
        if (!l.isEmpty())
            lines << l;
    rule(310, 4510, rule_y);
    text(2460, rule_y + 10, lines.join(QStringLiteral("; ")), DrawFont{8}, TextAlign::Center);
    rule(310, 4510, rule_y + 97);
}

} // namespace

// The same condition under which Page::draw prints axles, plus loads being present, so a caller
// can tell in advance whether the table appears.
bool a4_shows_axles(const A4Document& doc, const A4Options& options) {
    return options.axles && !with_parts(doc) && !printed_loads(doc).isEmpty();
}

// Example: with unit t, a line reading e = d = 20 kg becomes e = d = 0.02 t. Only the first match
// changes, and only for Mg or t; an unreadable number counts as 0.
QString footer_in_unit(const QString& line, const QString& unit) {
    static const QRegularExpression interval(
        QStringLiteral(R"((e\s*=\s*d\s*=\s*)(\d+(?:[.,]\d+)?)(\s*)kg\b)"));
    const QRegularExpressionMatch m = interval.match(line);
    const bool thousands = unit == QStringLiteral("Mg") || unit == QStringLiteral("t");
    if (!m.hasMatch() || !thousands)
        return line;
    const double kg = to_number(m.captured(2)).value_or(0);
    QString converted = line;
    converted.replace(m.capturedStart(), m.capturedLength(),
                      m.captured(1) + QString::number(kg / 1000, 'g', 8) + m.captured(3) + unit);
    return converted;
}

QString document_mass_unit(const AppSettings& settings) {
    return mass_unit(settings);
}

QString a4_title(const QString& setting, int kind, const QString& weight_doc) {
    static const QString tag = QStringLiteral("%typ%");
    QString title = setting;
    // The tag is found case-insensitively, and only its first occurrence is replaced.
    const qsizetype at = title.indexOf(tag, 0, Qt::CaseInsensitive);
    if (at >= 0) {
        // Issues get WZ, receipts get PZ, any other kind an empty text; the weighing document text
        // always follows after a space.
        const QString type = kind == kind_issue     ? QStringLiteral("WZ")
                             : kind == kind_receipt ? QStringLiteral("PZ")
                                                    : QString();
        title.replace(at, tag.size(), type);
    }
    return title + u' ' + weight_doc;
}

QString standing_time_text(const QDateTime& time_in, const QDateTime& time_out, const MessageTable& msg) {
    const double minutes = time_in.secsTo(time_out) / 60.0;
    const int rounded = round_even(minutes);
    const QString min = msg.text(u"M_FPRINT_MINUTES");
    // Example: 95 min 30 s is 95.5 minutes, rounded to 96, and printed as 1 hour and 36 minutes;
    // below 59.5 minutes only minutes are printed.
    if (minutes >= 59.5)
        return QStringLiteral("%1 %2 %3 %4")
            .arg(rounded / 60)
            .arg(msg.text(u"M_FPRINT_HOURS"))
            .arg(rounded % 60)
            .arg(min);
    return QStringLiteral("%1 %2").arg(rounded % 60).arg(min);
}

QString vat_text(const QString& vat) {
    // This exempt marker is printed as it stands; any other rate gets a percent sign.
    if (vat == QStringLiteral("zw."))
        return vat;
    return vat + QStringLiteral(" %");
}

bool draw_a4_page(DrawSink& sink, const A4Document& doc, const A4Options& options,
                  const AppSettings& settings, const MessageTable& msg) {
    if (!options.two_in_one) {
        const QString label = msg.text(u"M_FPRINT_WEIGHT_DOC_ORIGINAL") + QStringLiteral(" / ") +
                              msg.text(u"M_FPRINT_WEIGHT_DOC_COPY");
        // The layout as designed when it fits above the footer; otherwise the
        // body's vertical distances shrink in steps down to 85 % (the 11-point
        // lines still clear each other there).
        int squeeze = 100;
        // Each try draws onto a RecordingSink, so nothing reaches the real sink until the chosen
        // level is drawn once more below.
        for (; squeeze > min_squeeze; squeeze -= 5) {
            RecordingSink probe;
            if (Page(probe, doc, options, settings, msg, false, squeeze).draw(460, label, 6300))
                break;
        }
        return Page(sink, doc, options, settings, msg, false, squeeze).draw(460, label, 6300);
    }
    // Both halves are drawn as reduced copies; only the original's fit is returned.
    Page original(sink, doc, options, settings, msg, true);
    const bool fits = original.draw(200, msg.text(u"M_FPRINT_WEIGHT_DOC_ORIGINAL"), 3270);
    Page copy(sink, doc, options, settings, msg, true);
    copy.draw(3600, msg.text(u"M_FPRINT_WEIGHT_DOC_COPY"), 6690);
    // A dotted cut line between the two halves.
    sink.draw_line(116, 3450, 4782, 3450, LineStyle::Dotted);
    return fits;
}

} // namespace tx
