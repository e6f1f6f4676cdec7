/*
 * Checks the A4 weighing document by drawing it into a RecordingSink, which keeps every text,
 * line, rectangle, fill and image with its page coordinates, font and alignment, so layouts are
 * compared unit for unit rather than by pixels. The page tests start from issue(), settings() and
 * document() and change one record field or A4Options flag at a time. They check the result with
 * expect_texts, has and overlapping_texts. The preview tests click through TFprint_preview, set
 * the workspace settings before each open_for, and rasterise printed PDFs with pdftoppm. The
 * printing tests script modal dialogs and answers through the workspace to follow
 * WeighingPrinter's preview and ticket windows.
 */
#include "print/a4_document.h"
#include "print/draw_sink.h"
#include "print/print_preview.h"
#include "print/weighing_printing.h"
#include "support/workspace.h"

#include "weighing/weighing_store.h"
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>

#include <QPainter>
#include <gtest/gtest.h>

using namespace tx;
using Kind = RecordingSink::Kind;

namespace {

// Every time in these tests falls on 2024-03-05 in UTC.
QDateTime at(int h, int m, int s = 0) {
    return QDateTime(QDate(2024, 3, 5), QTime(h, m, s), Qt::UTC);
}

// A two-step issue: in at 06:00 with 14000, out at 07:04:09 with 32000, net 18000. A zero
// weight_dirty means no deduction row is drawn. total_vat 414 is 23 % of 1800, and the gross total
// 2214 is their sum. The 64 minutes 9 seconds between the two weighings print as "1 godz. 4 min.".
w_record issue() {
    w_record r;
    r.weight_doc = QStringLiteral("dw-1/2024");
    r.kind = kind_issue;
    r.registry = QStringLiteral("WA 1");
    r.registry2 = QStringLiteral("WB 2");
    r.time_in = at(6, 0, 0);
    r.time_out = at(7, 4, 9);
    r.weight_in = 14000;
    r.weight_out = 32000;
    r.weight_net = 18000;
    r.weight_dirty = 0;
    r.material_name = QStringLiteral("Żwir");
    r.material_code = QStringLiteral("ZW");
    r.client_name = QStringLiteral("Klient");
    r.client_code = QStringLiteral("K1");
    r.client_address = QStringLiteral("ul. Polna 1");
    r.client_nip = QStringLiteral("123");
    r.city = QStringLiteral("Gdańsk");
    r.info = QStringLiteral("uwagi");
    r.operator_name = QStringLiteral("Operator");
    r.driver = QStringLiteral("Kierowca");
    r.price_net = 100;
    r.vat = QStringLiteral("23");
    r.price_gross = 123;
    r.total_price_net = 1800;
    r.total_vat = 414;
    r.total_price_gross = 2214;
    return r;
}

// Masses in kg with no decimals, so 32000 prints as "32000 kg"; the two footer lines are plain
// texts that are easy to find.
AppSettings settings() {
    AppSettings s;
    s.Masa_w_Mg = false;
    s.Jednostka = QStringLiteral("kg");
    s.Ilosc_miejsc_dziesietnych = 0;
    s.Stopka_wydruku_linia1 = QStringLiteral("Stopka 1");
    s.Stopka_wydruku_linia2 = QStringLiteral("Stopka 2");
    return s;
}

// The header's second and third lines are printed joined as "ul. Wagowa 1, 00-001 Miasto". now
// equals the exit time, so the date line reads "Miasto, dnia: 2024-03-05, 07:04:09".
A4Document document(const w_record& r) {
    A4Document d;
    d.rec = r;
    d.header = {QStringLiteral("Firma"), QStringLiteral("ul. Wagowa 1"), QStringLiteral("00-001 Miasto"),
                QStringLiteral("NIP 9")};
    d.place = QStringLiteral("Miasto");
    d.now = at(7, 4, 9);
    return d;
}

// Draws one page with default options and an empty MessageTable, returning everything the sink
// recorded.
RecordingSink draw(const A4Document& d, A4Options o = {}, const AppSettings& s = settings()) {
    RecordingSink sink;
    draw_a4_page(sink, d, o, s, MessageTable());
    return sink;
}

// One expected text: its anchor point, font and alignment, left-aligned unless given.
struct T {
    const char* text;
    int x, y;
    DrawFont font;
    TextAlign align = TextAlign::Left;
};
// Shorthand for the fonts the expectations use: 11 points on a full page, 9 on the reduced copies
// and in the part table. The prefix follows which flag is set after the size.
constexpr DrawFont n11{11}, b11{11, true}, i11{11, false, true};
constexpr DrawFont n9{9}, b9{9, true}, i9{9, false, true};

// Every expected text is drawn exactly there, in that font and alignment.
void expect_texts(const RecordingSink& sink, std::initializer_list<T> expected) {
    // A failed ASSERT inside this helper returns from the helper only, skipping the rest of the
    // list but not the calling test.
    for (const T& e : expected) {
        const QString text = QString::fromUtf8(e.text);
        const RecordingSink::Item* item = nullptr;
        // The item drawn there, else any item of that text (to show where it went).
        for (const auto& i : sink.items)
            if (i.kind == Kind::Text && i.text == text && (!item || (i.y == e.y && i.x == e.x)))
                item = &i;
        ASSERT_NE(item, nullptr) << "missing: " << e.text;
        EXPECT_EQ(item->x, e.x) << e.text;
        EXPECT_EQ(item->y, e.y) << e.text;
        EXPECT_EQ(item->font, e.font) << e.text;
        EXPECT_EQ(item->align, e.align) << e.text;
    }
}

// Both corners must match exactly; a frame one unit off is not found.
bool has(const RecordingSink& sink, Kind kind, int x1, int y1, int x2, int y2) {
    for (const auto& i : sink.items)
        if (i.kind == kind && i.x == x1 && i.y == y1 && i.x2 == x2 && i.y2 == y2)
            return true;
    return false;
}

constexpr auto R = TextAlign::Right;
constexpr auto C = TextAlign::Center;

// The first two texts of one line that run into each other (by the sink's
// widths), as "a | b"; empty when none do.
QString overlapping_texts(RecordingSink& sink) {
    struct Span {
        int y, left, right;
        QString text;
    };
    std::vector<Span> spans;
    // Turns each text into a horizontal span from its anchor and width. For a right-aligned "32000
    // kg" at 2010 of width w this is 2010 - w to 2010; centred texts extend w / 2 each way.
    for (const auto& i : sink.texts()) {
        const int w = sink.text_width(i.text, i.font);
        const int left = i.align == TextAlign::Left    ? i.x
                         : i.align == TextAlign::Right ? i.x - w
                                                       : i.x - w / 2;
        spans.push_back({i.y, left, left + w, i.text});
    }
    // Only texts on exactly the same y are compared, and the test is strict, so two spans that
    // merely touch (one's right equal to the other's left) do not count as overlapping.
    for (size_t a = 0; a < spans.size(); ++a)
        for (size_t b = a + 1; b < spans.size(); ++b)
            if (spans[a].y == spans[b].y && spans[a].left < spans[b].right && spans[b].left < spans[a].right)
                return spans[a].text + QStringLiteral(" | ") + spans[b].text;
    return {};
}

} // namespace

TEST(A4Page, TwoStepIssueWithoutParts) {
    RecordingSink s = draw(document(issue()));
    // "Miasto przezn.: " is wider than the 600 units before the value column:
    // the place follows the label instead of being printed over it.
    const int city_x = 310 + s.text_width(QStringLiteral("Miasto przezn.: "), n11);
    // The value column starts at 910, 600 units after the label's 310; a larger x proves the label
    // is wider than that room.
    EXPECT_GT(city_x, 910);
    EXPECT_EQ(overlapping_texts(s), QString());
    EXPECT_TRUE(has(s, Kind::Line, 310, 460, 4510, 460));
    EXPECT_TRUE(has(s, Kind::Line, 310, 770, 4510, 770));
    // The mass frame runs 20 units outside the text area on each side and ends 30 units below the
    // last row's fill.
    EXPECT_TRUE(has(s, Kind::Rect, 290, 1700, 2030, 2170));
    EXPECT_TRUE(has(s, Kind::Line, 1210, 2000, 2010, 2000));
    // Only the net row is filled, from the net line's x down to its row height of 120.
    EXPECT_TRUE(has(s, Kind::Fill, 310, 2020, 2010, 2140));
    EXPECT_TRUE(has(s, Kind::Line, 310, 6300, 4510, 6300));
    EXPECT_TRUE(has(s, Kind::Line, 310, 6515, 4510, 6515));
    expect_texts(s, {
                        {"Firma", 360, 510, n11},
                        {"NIP 9", 4460, 510, n11, R},
                        {"ul. Wagowa 1, 00-001 Miasto", 360, 620, n11},
                        {"ORYGINAŁ / KOPIA", 4460, 845, i11, R},
                        {"Miasto, dnia: 2024-03-05, 07:04:09", 4460, 995, i11, R},
                        {"Protokół wagowy nr dw-1/2024", 1510, 1220, {16, true}},
                        {"Numer rejestracyjny pojazdu: WA 1, przyczepa: WB 2", 1510, 1420, n11},
                        // issue: the gross mass is the final one
                        {"Masa pojazdu:", 310, 1720, n11},
                        {"Brutto", 1210, 1720, n11},
                        {"32000 kg", 2010, 1720, b11, R},
                        {"Tara", 1210, 1870, n11},
                        {"14000 kg", 2010, 1870, b11, R},
                        {"Masa ładunku:", 310, 2020, b11},
                        {"Netto", 1210, 2020, b11},
                        {"18000 kg", 2010, 2020, b11, R},
                        {"Materiał: ", 310, 2320, n11},
                        {"Żwir (kod: ZW)", 910, 2320, b11},
                        {"Kontrahent: ", 310, 2570, n11},
                        {"Klient (kod: K1)", 910, 2570, b11},
                        {"ul. Polna 1, NIP: 123", 910, 2690, b11},
                        {"Miasto przezn.: ", 310, 2930, n11},
                        {"Gdańsk", city_x, 2930, n11},
                        {"Uwagi: ", 310, 3170, n11},
                        {"Pierwsze ważenie dnia:", 310, 3470, n11},
                        {"2024-03-05, 06:00", 2110, 3470, n11, R},
                        {"Ostatnie ważenie dnia:", 310, 3590, n11},
                        {"2024-03-05, 07:04", 2110, 3590, n11, R},
                        {"Czas postoju pojazdu:", 310, 3710, n11},
                        {"1 godz. 4 min.", 2110, 3710, n11, R},
                        {"Podpis operatora wagi:", 1310, 4310, n11, C},
                        {"Podpis kierowcy pojazdu:", 3310, 4310, n11, C},
                        {"Operator", 1310, 4460, i11, C},
                        {"Kierowca", 3310, 4460, i11, C},
                        {"Stopka 1", 2460, 6315, n9, C},
                        {"Stopka 2", 2460, 6415, n9, C},
                    });
    // With weight_dirty at zero there is no deduction row, and with no carrier there is no
    // transport section.
    EXPECT_EQ(s.find_text(QStringLiteral("Opak.")), nullptr);
    EXPECT_EQ(s.find_text(QStringLiteral("Transport: ")), nullptr);

    // A receipt takes the first mass as gross; without codes, NIP and place
    // the texts stand alone; a carrier moves place and remarks down.
    w_record r = issue();
    r.kind = kind_receipt;
    // After the swap weight_in is 32000. For a receipt the first mass is the gross, so the gross
    // and tare rows show the same numbers as the issue.
    std::swap(r.weight_in, r.weight_out);
    // Without a NIP the address line has no ", NIP:" part.
    r.client_nip.clear();
    r.transport_name = QStringLiteral("Przewoźnik");
    r.transport_address = QStringLiteral("ul. Leśna 2");
    r.transport_nip = QStringLiteral("456");
    AppSettings no_codes = settings();
    no_codes.Drukuj_kod_materialu = false;
    no_codes.Drukuj_kod_kontrahenta = false;
    A4Document d = document(r);
    // With no place the date line starts at "dnia:".
    d.place.clear();
    const RecordingSink s2 = draw(d, {}, no_codes);
    // The two-line carrier section takes the place's old row at 2930, pushing the place from 2930
    // to 3290 and the remarks from 3170 to 3530: 360 units each.
    expect_texts(s2, {
                         {"32000 kg", 2010, 1720, b11, R},
                         {"14000 kg", 2010, 1870, b11, R},
                         {"dnia: 2024-03-05, 07:04:09", 4460, 995, i11, R},
                         {"Żwir", 910, 2320, b11},
                         {"Klient", 910, 2570, b11},
                         {"ul. Polna 1", 910, 2690, b11},
                         {"Transport: ", 310, 2930, n11},
                         {"Przewoźnik", 910, 2930, b11},
                         {"ul. Leśna 2, NIP: 456", 910, 3050, b11},
                         {"Miasto przezn.: ", 310, 3290, n11},
                         {"Uwagi: ", 310, 3530, n11},
                     });
}

TEST(A4Page, SingleWeighingWithDeductionPackagingAndPrices) {
    w_record r = issue();
    r.kind = kind_single_issue;
    // For a single weighing the first mass is the gross, as the 32000 printed first shows.
    r.weight_in = 32000; // single weighing: gross first, tare second
    r.weight_out = 14000;
    r.weight_dirty = 50;
    r.weight_net = 17950;
    r.box_name = QStringLiteral("Big-bag");
    r.vat = QStringLiteral("zw.");
    r.city.clear();
    r.info.clear();
    const RecordingSink s = draw(document(r), {.prices = true});
    // The deduction row adds one 150-unit row: the mass frame now ends at 2320 instead of 2170,
    // and the net fill moves from 2020 to 2170.
    EXPECT_TRUE(has(s, Kind::Rect, 290, 1700, 2030, 2320));
    EXPECT_TRUE(has(s, Kind::Fill, 310, 2170, 2010, 2290));
    // With prices on, a price table with Netto, Vat and Brutto columns is framed below the
    // material lines.
    EXPECT_TRUE(has(s, Kind::Rect, 290, 2820, 2630, 3290));
    EXPECT_TRUE(has(s, Kind::Line, 910, 2970, 2610, 2970));
    EXPECT_TRUE(has(s, Kind::Fill, 310, 3140, 2610, 3260));
    // The empty place and remarks drop out of the layout. Prices print with two decimals and "zł",
    // and "zw." is printed as given. A single weighing has one "Ważenie dnia:" line with its value
    // ending at 1810, where a two-step weighing's values end at 2110. The signatures rise to 4110.
    expect_texts(s, {
                        {"32000 kg", 2010, 1720, b11, R},
                        {"14000 kg", 2010, 1870, b11, R},
                        {"Opak.", 1210, 2020, n11},
                        {"50 kg", 2010, 2020, b11, R},
                        {"17950 kg", 2010, 2170, b11, R},
                        {"Materiał: ", 310, 2470, n11},
                        {"Nazwa opak.: ", 310, 2590, n11},
                        {"Big-bag", 910, 2590, b11},
                        {"Netto", 1410, 2840, n11, R},
                        {"Vat", 2010, 2840, n11, R},
                        {"Brutto", 2610, 2840, n11, R},
                        {"Cena 1kg", 310, 2990, n11},
                        {"100.00 zł", 1410, 2990, n11, R},
                        {"zw.", 2010, 2990, n11, R},
                        {"123.00 zł", 2610, 2990, n11, R},
                        {"Wartość:", 310, 3140, b11},
                        {"1800.00 zł", 1410, 3140, b11, R},
                        {"414.00 zł", 2010, 3140, b11, R},
                        {"2214.00 zł", 2610, 3140, b11, R},
                        {"Kontrahent: ", 310, 3390, n11},
                        {"Ważenie dnia:", 310, 3810, n11},
                        {"2024-03-05, 06:00", 1810, 3810, n11, R},
                        {"Podpis operatora wagi:", 1310, 4110, n11, C},
                    });
    EXPECT_EQ(s.find_text(QStringLiteral("Pierwsze ważenie dnia:")), nullptr);
}

TEST(A4Page, MultiPartWeighingTable) {
    w_record r = issue();
    r.material_name = QStringLiteral("<ważenie wielokrotne>");
    r.weight_dirty = 50;
    r.weight_net = 17950;
    // Two parts: an issue whose gross is its exit mass, with a 50 kg deduction, and a receipt
    // whose gross is its entry mass, with no deduction (-1).
    w_record p1 = issue(), p2 = issue();
    // The part's time prints as 06:30: the seconds are dropped, not rounded up.
    p1.time_out = at(6, 30, 59);
    p1.material_name = QStringLiteral("Piasek");
    p1.weight_in = 14000;
    p1.weight_out = 20000;
    p1.weight_net = 5950;
    p1.weight_dirty = 50;
    p1.price_gross = 10;
    p1.total_price_gross = 59.5;
    p2.kind = kind_receipt;
    p2.material_name = QStringLiteral("Glina");
    p2.weight_in = 32000; // receipt part: gross is its first mass
    p2.weight_out = 20000;
    p2.weight_net = 12000;
    p2.weight_dirty = -1;
    A4Document d = document(r);
    d.parts = {p1, p2};
    // With parts, the table spans two frames: the masses up to 3580 and the price columns from
    // 3600 to 4530. Each frame lies 20 units outside its header fill.
    const RecordingSink s = draw(d, {.prices = true, .axles = true});
    EXPECT_TRUE(has(s, Kind::Rect, 290, 1700, 3580, 2320));
    EXPECT_TRUE(has(s, Kind::Rect, 3600, 1700, 4530, 2320));
    EXPECT_TRUE(has(s, Kind::Fill, 310, 1720, 3560, 1840));
    EXPECT_TRUE(has(s, Kind::Fill, 3620, 1720, 4510, 1840));
    // The totals row takes the net sum 17950 and the value 2214.00 from the document's record, not
    // by adding up the parts.
    expect_texts(s, {
                        {"Czas ważenia", 310, 1720, b9},      {"Materiał", 1010, 1720, b9},
                        {"Masa brutto", 2360, 1720, b9, R},   {"Tara", 2710, 1720, b9, R},
                        {"Opak.", 3160, 1720, b9, R},         {"Masa netto", 3560, 1720, b9, R},
                        {"Cena 1kg", 4010, 1720, b9, R},      {"Wartość", 4510, 1720, b9, R},
                        {"2024-03-05, 06:30", 310, 1870, n9}, {"Piasek", 1010, 1870, n9},
                        {"20000 kg", 2360, 1870, n9, R},      {"14000 kg", 2710, 1870, n9, R},
                        {"5950 kg", 3560, 1870, n9, R},       {"10.00 zł", 4010, 1870, n9, R},
                        {"59.50 zł", 4510, 1870, n9, R},      {"Glina", 1010, 2020, n9},
                        {"32000 kg", 2360, 2020, n9, R},      {"12000 kg", 3560, 2020, n9, R},
                        {"Razem:", 2710, 2170, b9, R},        {"Razem:", 4010, 2170, b9, R},
                        {"17950 kg", 3560, 2170, b9, R},      {"2214.00 zł", 4510, 2170, b9, R},
                        {"Kontrahent: ", 310, 2470, n11},
                    });
    // The totals band starts where "Razem:" starts.
    RecordingSink probe;
    // "Razem:" is right-aligned at 2710, so its band starts at 2710 minus the text's width.
    const int w = probe.text_width(QStringLiteral("Razem:"), b9);
    EXPECT_TRUE(has(s, Kind::Fill, 2710 - w, 2170, 3560, 2290));
    EXPECT_TRUE(has(s, Kind::Line, 2710 - w, 2150, 3560, 2150));
    // No material section and no axle section with parts.
    EXPECT_EQ(s.find_text(QStringLiteral("Materiał: ")), nullptr);
    EXPECT_EQ(s.find_text(QStringLiteral("Nr osi")), nullptr);

    // Without a deduction the column disappears and the frames get narrower.
    d.rec.weight_dirty = 0;
    const RecordingSink s2 = draw(d, {.prices = false});
    EXPECT_TRUE(has(s2, Kind::Rect, 290, 1700, 3180, 2320));
    EXPECT_EQ(s2.find_text(QStringLiteral("Opak.")), nullptr);
    EXPECT_EQ(s2.find_text(QStringLiteral("Wartość")), nullptr);
    expect_texts(s2, {{"Masa netto", 3160, 1720, b9, R}});
}

TEST(A4Page, PartTableTakesASmallerFontWhenMassesWouldRunTogether) {
    // In kg with 2 decimals "14000.00 kg" is wider than the 350 units between
    // the gross and the tare column at 9 points.
    AppSettings kg2 = settings();
    // Two decimals widen the masses to "14000.00 kg", which no longer fits the 350 units between
    // the gross and tare columns at 9 points.
    kg2.Ilosc_miejsc_dziesietnych = 2;
    w_record r = issue();
    r.weight_dirty = 50;
    w_record p = issue();
    p.weight_dirty = 50;
    // Large prices so the price columns are wide too.
    p.price_gross = 123456.78;
    p.total_price_gross = 2222222.22;
    A4Document d = document(r);
    d.parts = {p, p};
    RecordingSink s = draw(d, {.prices = true}, kg2);
    EXPECT_EQ(overlapping_texts(s), QString());
    const auto* tare = s.find_text(QStringLiteral("14000.00 kg"));
    ASSERT_NE(tare, nullptr);
    // The part table shrinks below 9 points so its cells stay apart.
    EXPECT_LT(tare->font.points, 9);
    // The bold column headers take the same reduced size as the cells, so the whole table shrinks
    // together.
    EXPECT_EQ(s.find_text(QStringLiteral("Masa netto"))->font, (DrawFont{tare->font.points, true}));
}

TEST(A4Page, AFullBodyMovesCloserTogetherRatherThanIntoTheFooter) {
    w_record r = issue();
    r.weight_dirty = 50;
    r.box_name = QStringLiteral("Big-bag");
    r.transport_name = QStringLiteral("Przewoźnik");
    r.update_info = QStringLiteral("2024-03-05, 07:04, ADMINISTRATOR, symulacja");
    A4Document d = document(r);
    // A limit and axle loads for the first weighing, then for the final one, as the axle section
    // test below uses them.
    d.axles = {8000, {}, 8000, {7000, 9000, 6000}};
    RecordingSink s;
    // Every optional section is present here, and the page is drawn with prices and axles;
    // draw_a4_page returns true here.
    EXPECT_TRUE(draw_a4_page(s, d, {.prices = true, .axles = true}, settings(), MessageTable()));
    // Header and footer stay where they belong; the signatures end above the footer.
    expect_texts(s, {{"Protokół wagowy nr dw-1/2024", 1510, 1220, {16, true}},
                     {"Masa pojazdu:", 310, 1720, n11},
                     {"Stopka 1", 2460, 6315, n9, C}});
    EXPECT_TRUE(has(s, Kind::Line, 310, 6300, 4510, 6300));
    const auto* driver = s.find_text(QStringLiteral("Kierowca"));
    ASSERT_NE(driver, nullptr);
    // The driver's name, 120 units tall, must end above the footer line at 6300, so the body is
    // drawn tighter rather than pushed into the footer.
    EXPECT_LE(driver->y + 120, 6300);
    EXPECT_LT(s.find_text(QStringLiteral("Podpis kierowcy pojazdu:"))->y, driver->y);
    EXPECT_EQ(overlapping_texts(s), QString());
    // A corrected or simulated mass keeps its note on paper, below the remarks.
    const auto* note = s.find_text(QStringLiteral("2024-03-05, 07:04, ADMINISTRATOR, symulacja"));
    ASSERT_NE(note, nullptr);
    // The correction note sits on the same line as its label, below the remarks.
    EXPECT_EQ(s.find_text(QStringLiteral("Korekta masy: "))->y, note->y);
    EXPECT_GT(note->y, s.find_text(QStringLiteral("uwagi"))->y);
}

TEST(A4Page, ScaleIntervalOfTheFooterFollowsTheDocumentUnit) {
    // Each case gives a footer line, the document unit and the expected printed line.
    struct Case {
        const char* line;
        const char* unit;
        const char* printed;
    } cases[] = {
        {"Pojazd zważono na wadze e = d = 20kg", "Mg", "Pojazd zważono na wadze e = d = 0.02Mg"},
        {"Pojazd zważono na wadze e = d = 20kg", "kg", "Pojazd zważono na wadze e = d = 20kg"},
        {"e=d=10 kg, legalizacja 2024", "t", "e=d=0.01 t, legalizacja 2024"},
        {"e = d = 0,5kg", "Mg", "e = d = 0.0005Mg"},
        {"Waga 60 t, działka 20kg", "Mg", "Waga 60 t, działka 20kg"}, // not the interval's form
    };
    // Shown by the cases: 20kg becomes 0.02Mg, a kg document keeps the line, "10 kg" in t keeps
    // its space as "0.01 t", and "0,5kg" is read with a comma and printed with a dot as 0.0005Mg.
    // The last line has no "e = d =" pattern and is left alone.
    for (const Case& c : cases)
        EXPECT_EQ(footer_in_unit(QString::fromUtf8(c.line), QString::fromUtf8(c.unit)),
                  QString::fromUtf8(c.printed))
            << c.line << " in " << c.unit;

    AppSettings mg = settings();
    mg.Masa_w_Mg = true;
    mg.Ilosc_miejsc_dziesietnych = 3;
    // The first footer line is set back to the default, which is expected to print as "e = d =
    // 0.02Mg" under these settings.
    mg.Stopka_wydruku_linia1 = AppSettings().Stopka_wydruku_linia1;
    // The conversion must hold both for a single page and for the reduced copies, where the footer
    // lines are printed joined.
    for (bool two_in_one : {false, true}) {
        const RecordingSink s = draw(document(issue()), {.two_in_one = two_in_one}, mg);
        bool in_kg = false, in_mg = false;
        for (const auto& i : s.texts()) {
            in_kg = in_kg || i.text.contains(QStringLiteral("20kg"));
            in_mg = in_mg || i.text.contains(QStringLiteral("e = d = 0.02Mg"));
        }
        EXPECT_FALSE(in_kg) << two_in_one;
        EXPECT_TRUE(in_mg) << two_in_one;
    }
}

TEST(A4Page, AxleSectionUsesTheWeighingOfTheLoadedVehicle) {
    w_record r = issue();
    r.kind = kind_receipt;
    A4Document d = document(r);
    // The receipt's first weighing is the loaded one, so its limit 5000 and loads 4000 and 6000
    // are printed. 4000 is within the limit and shows OK; 6000 exceeds it and shows the overload
    // warning.
    d.axles = {5000, {4000, 6000}, 7000, {1000}};
    const RecordingSink s = draw(d, {.axles = true});
    // The axle section comes before the material section, moving the material from 2470 to 2920.
    EXPECT_TRUE(has(s, Kind::Rect, 290, 2300, 2810, 2770));
    EXPECT_TRUE(has(s, Kind::Fill, 310, 2320, 2790, 2440));
    expect_texts(s, {
                        {"Nr osi", 310, 2320, b11},
                        {"Limit", 960, 2320, b11, R},
                        {"Pomiar", 1510, 2320, b11, R},
                        {"Wynik kontroli", 1810, 2320, b11},
                        {"1", 410, 2470, n11},
                        {"4000 kg", 1560, 2470, n11, R},
                        {"OK", 1810, 2470, n11},
                        {"2", 410, 2620, n11},
                        {"6000 kg", 1560, 2620, n11, R},
                        {"UWAGA - przeciążenie!", 1810, 2620, n11},
                        {"Materiał: ", 310, 2920, n11},
                    });
    ASSERT_NE(s.find_text(QStringLiteral("5000 kg")), nullptr);
    EXPECT_EQ(s.find_text(QStringLiteral("5000 kg"))->x, 1010);

    // For an issue the final weighing is the loaded one: limit 7000 and a single load of 1000. The
    // section loses a row, so the material moves up 150 units to 2770.
    d.rec.kind = kind_issue; // the final weighing's axles
    const RecordingSink s2 = draw(d, {.axles = true});
    expect_texts(
        s2,
        {{"7000 kg", 1010, 2470, n11, R}, {"1000 kg", 1560, 2470, n11, R}, {"Materiał: ", 310, 2770, n11}});
    // Without the axle option there is no section at all.
    EXPECT_EQ(draw(d, {}).find_text(QStringLiteral("Nr osi")), nullptr);
}

TEST(A4Page, AxleLoadsWithDecimalsKeepClearOfTheLimitColumn) {
    // In kg with 3 decimals "31999.500 kg" is as wide as the room between
    // the limit and the load column: the loads and the results move right
    // and the frame widens with them. The masses above, as wide, take a
    // smaller size rather than run into their labels.
    AppSettings kg3 = settings();
    kg3.Ilosc_miejsc_dziesietnych = 3;
    A4Document d = document(issue());
    // Limit 40000; the first load is within it, the second is over it.
    d.axles = {8000, {}, 40000, {31999.5, 41000.5}};
    RecordingSink s = draw(d, {.axles = true}, kg3);
    EXPECT_EQ(overlapping_texts(s), QString());
    const auto* limit = s.find_text(QStringLiteral("40000 kg"));
    const auto* load = s.find_text(QStringLiteral("31999.500 kg"));
    const auto* over = s.find_text(QStringLiteral("UWAGA - przeciążenie!"));
    ASSERT_TRUE(limit && load && over);
    // The load is right-aligned, so its left edge is x minus its width, and the limit's right edge
    // is its x; at least 60 units must stay between them.
    EXPECT_GE(load->x - s.text_width(load->text, load->font) - limit->x, 60);
    // The frame is the first rectangle whose top and bottom enclose the load's line.
    const auto frame = std::find_if(s.items.begin(), s.items.end(), [&](const auto& i) {
        return i.kind == Kind::Rect && i.y < load->y && i.y2 > load->y;
    });
    ASSERT_NE(frame, s.items.end());
    // The frame widens to enclose the overload warning, which moves right with the loads.
    EXPECT_GT(frame->x2, over->x + s.text_width(over->text, over->font));
}

TEST(A4Page, TwoReducedCopiesOnOnePage) {
    A4Document d = document(issue());
    // A logo with sides 3:1.
    d.logo = QImage(300, 100, QImage::Format_RGB32);
    d.logo.fill(Qt::black);
    const RecordingSink single = draw(d);
    // The logo is fitted into a 600 by 200 box at the top left, keeping its 3:1 sides, and the
    // header text moves from 360 to 960, 50 units after the logo's right edge.
    EXPECT_TRUE(has(single, Kind::Image, 310, 520, 910, 720));
    EXPECT_TRUE(has(single, Kind::Rect, 310, 520, 910, 720));
    expect_texts(single, {{"Firma", 960, 510, n11}});

    const RecordingSink s = draw(d, {.two_in_one = true});
    // The copies use margins of 350 and 4550 instead of 310 and 4510.
    EXPECT_TRUE(has(s, Kind::Line, 350, 200, 4550, 200));
    EXPECT_TRUE(has(s, Kind::Line, 350, 440, 4550, 440));
    // The reduced logo is 450 by 150, still 3:1.
    EXPECT_TRUE(has(s, Kind::Image, 350, 260, 800, 410));
    EXPECT_TRUE(has(s, Kind::Rect, 330, 1024, 2070, 1374));
    EXPECT_TRUE(has(s, Kind::Fill, 350, 1264, 2050, 1352));
    // The second copy's mass frame lies exactly 3400 units below the first one's, at 4424 instead
    // of 1024.
    EXPECT_TRUE(has(s, Kind::Rect, 330, 4424, 2070, 4774));
    // Each copy has its own footer lines, the second pair 3420 units below the first.
    EXPECT_TRUE(has(s, Kind::Line, 350, 3270, 4550, 3270));
    EXPECT_TRUE(has(s, Kind::Line, 350, 3367, 4550, 3367));
    EXPECT_TRUE(has(s, Kind::Line, 350, 6690, 4550, 6690));
    EXPECT_TRUE(has(s, Kind::Line, 350, 6787, 4550, 6787));
    // A dotted cut line at 3450 runs nearly the full page width, between the first copy's footer
    // (3367) and the second copy's header line (3600).
    bool cut_line = false;
    for (const auto& i : s.items)
        cut_line |= i.kind == Kind::Line && i.style == LineStyle::Dotted && i.x == 116 && i.y == 3450 &&
                    i.x2 == 4782 && i.y2 == 3450;
    EXPECT_TRUE(cut_line);
    // The first copy is marked ORYGINAŁ and the second KOPIA. The two footer lines are printed
    // joined by "; " at 8 points.
    expect_texts(s, {
                        {"Firma", 850, 250, n9},
                        {"NIP 9", 4500, 250, n9, R},
                        {"ul. Wagowa 1, 00-001 Miasto", 850, 330, n9},
                        {"ORYGINAŁ", 4500, 495, i9, R},
                        {"Miasto, dnia: 2024-03-05, 07:04:09", 4500, 605, i9, R},
                        {"Protokół wagowy nr dw-1/2024", 1550, 715, {13, true}},
                        {"Numer rejestracyjny pojazdu: WA 1, przyczepa: WB 2", 1550, 861, n9},
                        {"Masa pojazdu:", 350, 1044, n9},
                        {"32000 kg", 2050, 1044, b9, R},
                        {"14000 kg", 2050, 1154, b9, R},
                        {"18000 kg", 2050, 1264, b9, R},
                        {"Materiał: ", 350, 1484, n9},
                        {"Kontrahent: ", 350, 1667, n9},
                        {"KOPIA", 4500, 3895, i9, R},
                        {"Stopka 1; Stopka 2", 2500, 3280, {8}, C},
                    });
    // The copy repeats the document 3400 units lower.
    int titles = 0;
    for (const auto& i : s.texts())
        if (i.text == QStringLiteral("Protokół wagowy nr dw-1/2024")) {
            EXPECT_EQ(i.y, titles == 0 ? 715 : 4115);
            ++titles;
        }
    EXPECT_EQ(titles, 2);
}

TEST(A4Texts, TitleStandingTimeAndVat) {
    const QString setting = QStringLiteral("Dokument %TYP% nr %typ%");
    // As these cases show, only the first placeholder is replaced, whatever its case. An issue
    // gives WZ and a receipt gives PZ, and the second placeholder stays as text. The number always
    // follows after a space.
    EXPECT_EQ(a4_title(setting, kind_issue, "12/2024"), QStringLiteral("Dokument WZ nr %typ% 12/2024"));
    EXPECT_EQ(a4_title(setting, kind_receipt, "12/2024"), QStringLiteral("Dokument PZ nr %typ% 12/2024"));
    // A single weighing's type is empty, which leaves two spaces.
    EXPECT_EQ(a4_title(QStringLiteral("Dokument %typ% nr"), kind_single, "12/2024"),
              QStringLiteral("Dokument  nr 12/2024"));
    EXPECT_EQ(a4_title(QStringLiteral("Protokół wagowy nr"), kind_issue, "7"),
              QStringLiteral("Protokół wagowy nr 7"));

    const MessageTable msg;
    struct {
        int secs;
        const char* text;
    } cases[] = {{59 * 60 + 40, "1 godz. 0 min."},
                 {25 * 60 + 20, "25 min."},
                 {59 * 60 + 29, "59 min."},
                 {150 * 60 + 30, "2 godz. 30 min."}, // 150.5 rounds to the even 150
                 {151 * 60 + 30, "2 godz. 32 min."}};
    for (const auto& c : cases)
        EXPECT_EQ(standing_time_text(at(6, 0), at(6, 0).addSecs(c.secs), msg), QString::fromUtf8(c.text))
            << c.secs;

    // An exemption text is printed as is; a rate gets " %".
    EXPECT_EQ(vat_text("zw."), QStringLiteral("zw."));
    EXPECT_EQ(vat_text("23"), QStringLiteral("23 %"));
}

// The form is built before SetUp replaces the settings, and each test changes settings before its
// open_for. pdfs() lists the PDFs printed to the wydruki directory, sorted by name.
class Preview : public ::testing::Test {
protected:
    test::Workspace w;
    TFprint_preview form{w.ctx};
    A4Document doc = document(issue());
    void SetUp() override { w.ctx.settings = settings(); }
    QStringList pdfs() const {
        return QDir(w.dir() + QStringLiteral("/wydruki"))
            .entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    }
};

// Setting 1 opens a toggle checked and 2 unchecked; here the axle toggle is also shown disabled.
TEST_F(Preview, ToggleDefaultsDownUpOrAsLeft) {
    w.ctx.settings.Domyslny_wydruk_2na1kartce = 1;
    w.ctx.settings.Domyslny_wydruk_ceny = 2;
    w.ctx.settings.Domyslny_wydruk_osi = 1;
    form.open_for(doc, true);
    EXPECT_TRUE(form.SBprint_2in1->isChecked());
    EXPECT_FALSE(form.SBprint_prices->isChecked());
    EXPECT_TRUE(form.SBprint_wheels->isChecked());
    EXPECT_FALSE(form.SBprint_wheels->isEnabled());

    // Setting 3 keeps a toggle as it was left: print two-in-one stays checked from the first open,
    // and prices keep the operator's click. Axles at 2 are unchecked.
    w.ctx.settings.Domyslny_wydruk_2na1kartce = 3;
    w.ctx.settings.Domyslny_wydruk_ceny = 3;
    w.ctx.settings.Domyslny_wydruk_osi = 2;
    form.SBprint_prices->click(); // the operator turns prices on
    form.open_for(doc, true);
    EXPECT_TRUE(form.SBprint_2in1->isChecked());
    EXPECT_TRUE(form.SBprint_prices->isChecked());
    EXPECT_FALSE(form.SBprint_wheels->isChecked());
    EXPECT_EQ(form.options().prices, true);
}

TEST_F(Preview, ZoomStopsAtItsLimits) {
    form.resize(800, 900);
    form.open_for(doc, true);
    // The picture fills the height less 98, 802 units, with sides 420:592. Integer arithmetic
    // gives 802 * 420 / 592 = 568.
    EXPECT_EQ(form.picture_size(), QSize(568, 802)); // 900 - 98 high, 802 * 420 / 592 wide
    QList<int> widths;
    for (int i = 0; i < 6; ++i) {
        form.BBzoom_in->click();
        widths << form.picture_size().width();
    }
    // 887.5 and 1387.5 round to even; beyond 1500 it stops.
    EXPECT_EQ(widths, QList<int>({710, 888, 1110, 1388, 1735, 1735}));
    EXPECT_EQ(form.Ipreview->pixmap().width(), 1735);
    for (int i = 0; i < 10; ++i)
        form.BBzoom_out->click();
    // Zooming out divides by 1.25 through 1388, 1110, 888, 710, 568 and 454; at 454, below 500, it
    // stops.
    EXPECT_EQ(form.picture_size().width(), 454); // below 500 it stops
}

TEST_F(Preview, PictureTakesTheHeightTheDialogIsShownWith) {
    form.resize(800, 900);
    form.open_for(doc, true);
    form.BBzoom_in->click();
    form.resize(800, 700); // shown smaller (or maximized) than it was prepared
    form.show();
    // Showing the form at 700 high fits the picture to 602 again; the earlier zoom step does not
    // carry over.
    EXPECT_EQ(form.picture_size(), QSize(602 * 420 / 592, 602));
    form.hide();
}

// The second argument of open_for says whether the weighing is being stored; only then is BBok
// shown.
TEST_F(Preview, ConfirmWithoutPrintingOnlyWhenStoring) {
    form.open_for(doc, true);
    EXPECT_FALSE(form.BBok->isHidden());
    form.BBok->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.printed());
    form.open_for(doc, false);
    EXPECT_TRUE(form.BBok->isHidden());
    form.BBback->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_TRUE(pdfs().isEmpty());
}

// Rasterises the first page of a PDF at low resolution.
QImage render_pdf(const QString& pdf, const QString& dir) {
    // pdftoppm must be installed. It renders the first page at 40 dpi as dir/page.png; a failure
    // or a run longer than 30 seconds gives a null image.
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf, dir + QStringLiteral("/page")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QImage(dir + QStringLiteral("/page.png"));
}

// Counts pixels darker than mid-grey, to tell a printed page from a blank one.
int dark_pixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 128;
    return n;
}

TEST_F(Preview, PrintsToThePdfPrinterAsOneOrTwoJobs) {
    w.ctx.settings.Nazwa_drukarki = QStringLiteral("PDF");
    // Setting 2 leaves print two-in-one off, so one document per page.
    w.ctx.settings.Domyslny_wydruk_2na1kartce = 2;
    form.open_for(doc, true);
    EXPECT_GT(dark_pixels(form.Ipreview->pixmap().toImage()), 500); // the preview shows the page
    form.BBprint1->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(form.printed());
    EXPECT_TRUE(w.dialogs.errors().isEmpty());
    // The file name is the job name with the slash of the document number replaced by an
    // underscore.
    ASSERT_EQ(pdfs(), QStringList{QStringLiteral("Dok_wazenia_nr_dw-1_2024.pdf")});
    const QImage single = render_pdf(w.dir() + QStringLiteral("/wydruki/") + pdfs()[0], w.dir());
    ASSERT_FALSE(single.isNull());
    // A4 portrait has sides 210:297, which gives 707 per thousand.
    EXPECT_EQ(single.width() * 1000 / single.height(), 707); // A4 portrait
    EXPECT_GT(dark_pixels(single), 500);

    QDir(w.dir() + QStringLiteral("/wydruki")).removeRecursively();
    w.ctx.settings.Domyslny_wydruk_2na1kartce = 1;
    w.ctx.settings.Domyslny_wydruk_ceny = 2;
    form.open_for(doc, true);
    // Clears the result the first print left, so the check below sees only this click.
    form.setResult(0);
    form.BBprint2->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // BBprint2 prints two jobs, named 1z2 and 2z2.
    ASSERT_EQ(pdfs(), QStringList({QStringLiteral("Protokol_wagowy_nr_1z2_dw-1_2024.pdf"),
                                   QStringLiteral("Protokol_wagowy_nr_2z2_dw-1_2024.pdf")}));
    const QImage first = render_pdf(w.dir() + QStringLiteral("/wydruki/") + pdfs()[0], w.dir());
    const QImage second = render_pdf(w.dir() + QStringLiteral("/wydruki/") + pdfs()[1], w.dir());
    EXPECT_GT(dark_pixels(first), dark_pixels(single)); // two copies print more than one
    EXPECT_EQ(first, second);                           // both jobs print the same page
}

TEST_F(Preview, TwoCopiesThatRunIntoTheirFootersAreNotPrinted) {
    w.ctx.settings.Nazwa_drukarki = QStringLiteral("PDF");
    w.ctx.settings.Domyslny_wydruk_2na1kartce = 1;
    // Prices and axles on top of two-in-one make each copy longer than half a page.
    w.ctx.settings.Domyslny_wydruk_ceny = 1; // prices, place and remarks: too long for half a page
    w.ctx.settings.Domyslny_wydruk_osi = 1;
    doc.axles.set_final({8000, {6000, 7000, 9000}});
    form.open_for(doc, true);
    // fits_on_page() reports false before anything is printed.
    EXPECT_FALSE(form.fits_on_page());
    form.BBprint1->click();
    // The print is refused: the result stays 0 and no PDF is written.
    EXPECT_EQ(form.result(), 0);
    // The advice to turn off axles is given only because axles are on the page.
    EXPECT_EQ(
        w.dialogs.texts(test::BoxKind::Warning),
        QStringList{QStringLiteral("Wydruk podwójny nie zmieści się na jednej kartce.\rAby wykonać wydruk "
                                   "podwójny na jednej kartce wyłącz drukowanie osi.")});
    EXPECT_TRUE(pdfs().isEmpty());
    // without axles on the page, turning them off is no advice
    w.dialogs.shown.clear();
    // A fresh document has no axles, so the same refusal comes without the advice.
    form.open_for(document(issue()), true);
    form.BBprint1->click();
    EXPECT_EQ(w.dialogs.texts(test::BoxKind::Warning),
              QStringList{QStringLiteral("Wydruk podwójny nie zmieści się na jednej kartce.")});
    // Switching two-in-one off gives one document per page, which fits.
    form.SBprint_2in1->click(); // one document per page fits
    EXPECT_TRUE(form.fits_on_page());
}

TEST(PrintJobs, NamesAreCutToTheirLengths) {
    // The number is cut to 15 characters after the prefix; the single job keeps its slash.
    EXPECT_EQ(single_job_name("dw-1/2024"), QStringLiteral("Dok_wazenia_nr_dw-1/2024"));
    EXPECT_EQ(single_job_name("123456789012345678"), QStringLiteral("Dok_wazenia_nr_123456789012345"));
    EXPECT_EQ(double_job_name(2, "123456789012345678"),
              QStringLiteral("Protokol_wagowy_nr_2z2_123456789012345"));
}

TEST(WeighingPrinting, WhenTheWindowsAreDue) {
    struct {
        int setting, kind;
        bool due;
    } cases[] = {{0, kind_issue, true},          {0, kind_on_site, true},      {1, kind_receipt, true},
                 {1, kind_issue, false},         {2, kind_issue, true},        {2, kind_receipt, false},
                 {3, kind_receipt, false},       {1, kind_single_issue, true}, {2, kind_single, true},
                 {3, kind_single_receipt, false}};
    for (const auto& c : cases) {
        AppSettings s;
        s.Drukowanie_dok_wazenia = c.setting;
        // Kinds from kind_single upward are the single-weighing ones, asked in mode_single.
        const bool single = c.kind >= kind_single;
        // In these cases, 0 prints every kind listed, 1 prints receipts but not issues, 2 issues
        // but not receipts, and 3 none. The single issue and single weighing are due under 1 and 2
        // alike.
        EXPECT_EQ(print_choice(s, single ? mode_single : mode_final, c.kind).a4, c.due)
            << c.setting << "/" << c.kind;
    }
}

class Printing : public ::testing::Test {
protected:
    test::Workspace w;
    void SetUp() override {
        w.ctx.settings = settings();
        w.ctx.settings.Nazwa_drukarki = QStringLiteral("PDF");
    }
    // Captions of the modal windows in the order they were shown, so tests can check which windows
    // opened and in what sequence.
    QStringList modal_forms() const {
        QStringList r;
        for (const auto& b : w.dialogs.shown)
            if (b.kind == test::BoxKind::Modal)
                r << b.caption;
        return r;
    }
};

TEST_F(Printing, AfterStoringA4ThenTicketAndCancelStops) {
    WeighingPrinter printer(w.ctx);
    // With receipts only and the ticket setting at 3, storing an issue opens no window and counts
    // as confirmed without printing.
    w.ctx.settings.Drukowanie_dok_wazenia = 1; // receipts only
    w.ctx.settings.Drukowanie_dok_wazenia_norvel = 3;
    EXPECT_EQ(printer.print_after_storing(issue()), PrintResult::ConfirmedWithoutPrint);
    EXPECT_TRUE(modal_forms().isEmpty());

    w.ctx.settings.Drukowanie_dok_wazenia = 0;
    w.ctx.settings.Drukowanie_dok_wazenia_norvel = 0;
    // The preview is confirmed without printing, the ticket window cancelled.
    w.dialogs.modal_handlers = {[](QDialog& d) {
                                    auto* ok = d.findChild<QPushButton*>(QStringLiteral("BBok"));
                                    EXPECT_FALSE(ok->isHidden());
                                    ok->click();
                                    return d.result() == QDialog::Accepted;
                                },
                                [](QDialog& d) {
                                    EXPECT_FALSE(
                                        d.findChild<QPushButton*>(QStringLiteral("BBok"))->isHidden());
                                    return false;
                                }};
    // Cancelling the second window makes the whole run Cancelled, even though the preview was
    // confirmed.
    EXPECT_EQ(printer.print_after_storing(issue()), PrintResult::Cancelled);
    EXPECT_EQ(modal_forms(), QStringList({"Fprint_preview", "Fprint_comportprinter"}));

    // A cancelled preview: the ticket window is not shown.
    w.dialogs.shown.clear();
    // With no handlers set again, the preview ends cancelled and the ticket window never opens.
    EXPECT_EQ(printer.print_after_storing(issue()), PrintResult::Cancelled);
    EXPECT_EQ(modal_forms(), QStringList{"Fprint_preview"});

    // Printed on A4, ticket confirmed without printing.
    w.dialogs.shown.clear();
    w.dialogs.modal_handlers = {[](QDialog& d) {
                                    d.findChild<QPushButton*>(QStringLiteral("BBprint1"))->click();
                                    return d.result() == QDialog::Accepted;
                                },
                                [](QDialog& d) {
                                    d.findChild<QPushButton*>(QStringLiteral("BBok"))->click();
                                    return d.result() == QDialog::Accepted;
                                }};
    // Printing the preview and confirming the ticket gives Printed, and the A4 PDF is written.
    EXPECT_EQ(printer.print_after_storing(issue()), PrintResult::Printed);
    EXPECT_TRUE(QFile::exists(w.dir() + QStringLiteral("/wydruki/Dok_wazenia_nr_dw-1_2024.pdf")));
}

TEST_F(Printing, ReprintAsksAndHidesTheConfirmButton) {
    WeighingPrinter printer(w.ctx);
    w.ctx.settings.Drukowanie_dok_wazenia = 0;
    w.ctx.settings.Drukowanie_dok_wazenia_norvel = 0;
    // Yes to the question, then a preview handler that cancels.
    w.dialogs.answers = {Answer::Yes};
    w.dialogs.modal_handlers = {[](QDialog& d) {
        // On a reprint the preview hides BBok, so confirming without printing is not offered.
        EXPECT_TRUE(d.findChild<QPushButton*>(QStringLiteral("BBok"))->isHidden());
        return false; // cancelled: the ticket question is not asked
    }};
    printer.reprint(issue());
    // Only the A4 question is asked: the cancelled preview stops the chain before the ticket
    // question.
    EXPECT_EQ(w.dialogs.texts(test::BoxKind::YesNo),
              QStringList{QStringLiteral("Czy wydrukować dokument ważenia na drukarce A4?")});

    w.dialogs.shown.clear();
    // At setting 3 no A4 question is asked; the thermal question comes and the ticket window opens
    // with BBok hidden.
    w.ctx.settings.Drukowanie_dok_wazenia = 3;
    w.dialogs.answers = {Answer::Yes};
    w.dialogs.modal_handlers = {[](QDialog& d) {
        EXPECT_EQ(d.objectName(), QStringLiteral("Fprint_comportprinter"));
        EXPECT_TRUE(d.findChild<QPushButton*>(QStringLiteral("BBok"))->isHidden());
        return false;
    }};
    printer.reprint(issue());
    EXPECT_EQ(w.dialogs.texts(test::BoxKind::YesNo),
              QStringList{QStringLiteral("Czy wydrukować dokument ważenia na drukarce termicznej?")});
    EXPECT_EQ(modal_forms(), QStringList{"Fprint_comportprinter"});
}

TEST_F(Printing, CompanyHeaderPlaceAndLogoFromTheWorkingDirectory) {
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(w.dir() + QStringLiteral("/logo.png")));
    QFile ini(w.dir() + QStringLiteral("/konfig.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The ini is written with CRLF line ends and a place name that is not UTF-8, which must come
    // back as "Płock". The file has no linia2 and only posiadacz2 of the holder lines.
    ini.write("[firma]\r\nlinia1=Firma\r\nlinia3=NIP 1\r\nlinia4=tel. 2\r\nmiejscowosc=P\xB3ock\r\n"
              "logo=logo.png\r\nposiadacz2=Posiadacz\r\n");
    ini.close();
    WeighingPrinter printer(w.ctx);
    // Missing holder lines are kept as empty strings, so the middle one keeps its place.
    EXPECT_EQ(printer.company().holder_lines, QStringList({"", "Posiadacz", ""}));
    const A4Document d = printer.document(issue(), {}, {});
    EXPECT_EQ(d.header, QStringList({"Firma", "", "NIP 1", "tel. 2"}));
    EXPECT_EQ(d.place, QStringLiteral("Płock"));
    EXPECT_EQ(d.logo.size(), QSize(40, 20));
    // The document's time comes from the workspace clock.
    EXPECT_EQ(d.now, w.clock.now());
    // Line 3 is not printed without line 2.
    const RecordingSink s = draw(d);
    EXPECT_EQ(s.find_text(QStringLiteral("NIP 1")), nullptr);
    // The 40 by 20 logo is fitted 200 units high, so 400 wide, keeping its 2:1 sides.
    EXPECT_TRUE(has(s, Kind::Image, 310, 520, 710, 720));
}

// The photos of the weighing take the room between the body and the footer,
// three to a row with their captions, without covering anything; the reduced
// copies of two-in-one have no room for them.
TEST(A4Document, PhotosGoBetweenTheBodyAndTheFooter) {
    A4Document d = document(issue());
    for (int i = 0; i < 6; ++i) {
        // The fifth picture is 16:9, the others 4:3.
        QImage picture(i == 4 ? QSize(1280, 720) : QSize(640, 480), QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        // Captions are numbered by weighing (1 for the first three, 2 for the rest) and by camera
        // 1 to 3 within each.
        d.photos << A4Photo{picture, QStringLiteral("Ważenie %1, kamera %2").arg(i < 3 ? 1 : 2).arg(i % 3 + 1)};
    }
    const RecordingSink sink = draw(d);
    std::vector<RecordingSink::Item> images, others;
    for (const auto& item : sink.items)
        (item.kind == Kind::Image ? images : others).push_back(item);
    ASSERT_EQ(images.size(), 6u);
    for (size_t i = 0; i < images.size(); ++i) {
        // Built from two corners, so right() and bottom() are the recorded x2 and y2.
        const QRect photo(QPoint(images[i].x, images[i].y), QPoint(images[i].x2, images[i].y2));
        EXPECT_GE(photo.left(), 310);
        EXPECT_LE(photo.right(), 4510);
        EXPECT_LT(photo.bottom(), 6300) << "over the footer";
        // Every photo shares its y with the first photo of its row of three.
        EXPECT_EQ(images[i].y, images[i / 3 * 3].y) << "three to a row";
        for (const auto& o : others) {
            // Only the anchor point of each other text is checked against the photo, and the
            // photo's own caption is exempt.
            if (o.kind != Kind::Text || o.text == d.photos[int(i)].caption)
                continue;
            EXPECT_FALSE(photo.contains(o.x, o.y)) << o.text.toStdString() << " under photo " << i;
        }
        // A photo counts as captioned when its caption is drawn somewhere below its bottom edge.
        const bool captioned = std::ranges::any_of(others, [&](const auto& o) {
            return o.kind == Kind::Text && o.text == d.photos[int(i)].caption && o.y > photo.bottom();
        });
        EXPECT_TRUE(captioned) << i;
    }
    // The wide picture keeps its aspect.
    EXPECT_NEAR(double(images[4].x2 - images[4].x) / (images[4].y2 - images[4].y), 16.0 / 9.0, 0.05);

    // When the named environment variable holds a directory, the page is also painted to a 1240 by
    // 1754 image there, with sides 210:297 like A4.
    if (const QString shots = qEnvironmentVariable("TARVOMEX_SHOTS"); !shots.isEmpty()) {
        QImage page(1240, 1754, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        // Scales page units from a4_page_width to the image's width.
        PainterSink painted(painter, page.width(), a4_page_width, PainterSink::Target::Preview);
        draw_a4_page(painted, d, {}, settings(), MessageTable());
        painter.end();
        page.save(shots + "/a4_with_photos.png");
    }

    A4Options two_in_one;
    two_in_one.two_in_one = true;
    const RecordingSink copies = draw(d, two_in_one);
    // The reduced copies leave the photos out entirely; this document has no logo, so no image of
    // any kind is drawn.
    EXPECT_TRUE(std::ranges::none_of(copies.items, [](const auto& i) { return i.kind == Kind::Image; }));
}
