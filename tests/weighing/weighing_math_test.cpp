/*
 * Tests the weighing arithmetic that uses no data files: net mass after a typed or percentage
 * deduction, reading of the deduction and percent fields, VAT rates and price totals as
 * two-decimal texts, direction and weighing-kind codes, and the stock change booked for each
 * record kind. The last three tests drive a MaterialTable, which splits one net mass across
 * catalogue materials. Each of those tests calls set_context first to give the mass to split, the
 * decimals and a price lookup. It then edits rows with add, change_mass, fill_missing and remove,
 * checking the remaining mass and check_ok after each step.
 */
#include "catalog/material_store.h"
#include "weighing/weighing_math.h"

#include <gtest/gtest.h>

using namespace tx;

// Mode 0 subtracts the typed deduction from the absolute difference of the two masses. Mode 1
// ignores the typed value and takes a percentage of that difference instead. In the fourth row
// |12000 − 4000| = 8000, 2 % of it is 160, and net is 7840, although 999 was typed. With equal
// masses the difference is 0, so any percentage applies 0 and leaves net 0.
TEST(NetMass, BothDeductionModes) {
    struct Case {
        double reference, mass;
        int mode;
        double deduction;
        long long percent;
        double net, applied;
    };
    const Case cases[] = {
        {4000, 12000, 0, 0, 0, 8000, 0},     // issue
        {4000, 12000, 0, 150, 0, 7850, 150}, // packaging mass
        {12000, 4000, 0, 150, 0, 7850, 150}, // receipt: the difference is absolute
        {4000, 12000, 1, 999, 2, 7840, 160}, // 2 % dirt replaces the typed deduction
        {4000, 4000, 1, 0, 5, 0, 0},
        {0.1, 0.4, 1, 0, 50, 0.15, 0.15}, // decimal value, not binary noise
    };
    for (const Case& c : cases) {
        // EXPECT_DOUBLE_EQ allows only a few units in the last place, so the 0.4 − 0.1 row passes
        // only if net_mass yields the double closest to 0.15.
        const NetMass r = net_mass(c.reference, c.mass, c.mode, c.deduction, c.percent);
        EXPECT_DOUBLE_EQ(r.net, c.net) << c.reference << " " << c.mass;
        EXPECT_DOUBLE_EQ(r.deduction, c.applied);
    }
}

// Both readers give no value for text they cannot read, which EXPECT_FALSE detects, and read empty
// text as 0. Spaces inside a deduction are dropped and both comma and dot act as the decimal
// separator, while a percent must be a whole number. net_mass_text rounds to the given decimals:
// 7.8405 at 3 decimals gives "7.841".
TEST(NetMass, FieldReading) {
    EXPECT_EQ(deduction_value(""), 0.0);
    EXPECT_EQ(deduction_value(" 1 5 0 "), 150.0);
    EXPECT_EQ(deduction_value("1,5"), 1.5);
    EXPECT_EQ(deduction_value("1.5"), 1.5);
    EXPECT_FALSE(deduction_value("15a"));
    EXPECT_EQ(percent_value(""), 0);
    EXPECT_EQ(percent_value("12"), 12);
    EXPECT_FALSE(percent_value("1.5"));
    EXPECT_FALSE(percent_value("x"));
    EXPECT_EQ(net_mass_text(7840, 0), "7840");
    EXPECT_EQ(net_mass_text(7.8405, 3), "7.841");
}

// Gross unit price is the net price raised by the VAT rate, and totals are unit price times net
// mass, all shown with two decimals. In the first row 10 × 1.23 = 12.30, 10 × 2 = 20.00 net, 20 ×
// 0.23 = 4.60 VAT and 24.60 gross. "zw." yields rate 0, so VAT is 0.00. A missing price gives an
// empty gross text, and a missing mass keeps the gross price but zeroes every total.
TEST(Prices, TotalsAndRounding) {
    struct Case {
        std::optional<double> price;
        QString vat;
        std::optional<double> net;
        QString gross, total_net, total_vat, total_gross;
    };
    const Case cases[] = {
        {10, "23", 2, "12.30", "20.00", "4.60", "24.60"},
        {10, "zw.", 2, "10.00", "20.00", "0.00", "20.00"},
        {1.5, "23", 1, "1.85", "1.50", "0.35", "1.85"}, // 1.845 and 0.345 round up on the decimal value
        {std::nullopt, "23", 2, "", "0.00", "0.00", "0.00"},
        {10, "8", std::nullopt, "10.80", "0.00", "0.00", "0.00"}, // net shown as "-"
        {-10, "23", 2, "12.30", "20.00", "4.60", "24.60"},        // shown as absolute values
    };
    for (const Case& c : cases) {
        const PriceTexts t = price_texts(c.price, vat_rate_of(c.vat), c.net);
        EXPECT_EQ(t.price_gross, c.gross) << c.vat.toStdString();
        EXPECT_EQ(t.total_net, c.total_net);
        EXPECT_EQ(t.total_vat, c.total_vat);
        EXPECT_EQ(t.total_gross, c.total_gross);
    }
    // Empty or partly numeric text falls back to rate 0, the same as "zw.".
    EXPECT_EQ(vat_rate_of(""), 0);
    EXPECT_EQ(vat_rate_of("5a"), 0);
    EXPECT_EQ(vat_rate_of("8"), 8);
}

// A larger first mass gives issue, a smaller one gives receipt, and equal masses give none.
// kind_of_direction maps receipt, issue and none to 2, 1 and 0, or to 5, 4 and 3 when its flag is
// set. In the expected table, settings 0, 2 and 3 fix the kind at 3, 5 and 4, and only setting 1
// picks 5 or 4 by item.
TEST(Kinds, DirectionAndSingleSetting) {
    EXPECT_EQ(direction_of(12000, 4000), Direction::issue);
    EXPECT_EQ(direction_of(4000, 12000), Direction::receipt);
    EXPECT_EQ(direction_of(4000, 4000), Direction::none);
    EXPECT_EQ(kind_of_direction(Direction::receipt, false), 2);
    EXPECT_EQ(kind_of_direction(Direction::issue, false), 1);
    EXPECT_EQ(kind_of_direction(Direction::none, false), 0);
    EXPECT_EQ(kind_of_direction(Direction::receipt, true), 5);
    EXPECT_EQ(kind_of_direction(Direction::issue, true), 4);
    EXPECT_EQ(kind_of_direction(Direction::none, true), 3);
    const int expected[4][2] = {{3, 3}, {5, 4}, {5, 5}, {4, 4}};
    for (int setting = 0; setting < 4; ++setting)
        for (int item = 0; item < 2; ++item)
            EXPECT_EQ(single_weighing_kind(setting, item), expected[setting][item]) << setting << item;
}

TEST(Stock, BookedDeltaByKind) {
    // Builds a record whose weight_net follows the deduction rule, with −1 standing for no
    // deduction. For example, 12000 and 4000 with 150 give 7850.
    auto rec = [](int kind, double in, double out, double dirty) {
        w_record r;
        r.kind = kind;
        r.weight_in = in;
        r.weight_out = out;
        r.weight_dirty = dirty;
        r.weight_net = std::abs(in - out) - (dirty == -1 ? 0 : dirty);
        return r;
    };
    // Kinds 2 and 1 book weight_net with a plus or minus sign, so the deduction lowers the stock
    // change. Kinds 5 and 4 book ±8000, and kind 3 books nothing.
    EXPECT_EQ(booked_stock_delta(rec(2, 12000, 4000, 150)), 7850);  // receipt adds less the deduction
    EXPECT_EQ(booked_stock_delta(rec(1, 4000, 12000, 150)), -7850); // issue removes less the deduction
    EXPECT_EQ(booked_stock_delta(rec(1, 4000, 12000, -1)), -8000);
    EXPECT_EQ(booked_stock_delta(rec(4, 12000, 4000, 0)), -8000); // single issue: gross and tare
    EXPECT_EQ(booked_stock_delta(rec(5, 12000, 4000, 0)), 8000);
    EXPECT_EQ(booked_stock_delta(rec(3, 12000, 4000, 0)), 0);
}

namespace {
// The lookup knows code "1" at net 10 with 23 % VAT and code "2" at net 2 with "zw.". Any other
// code has no value, which stands for a material missing from the catalogue.
MaterialTable::PriceLookup catalogue() {
    return [](const QString& code, const QString& name) -> std::optional<m_record> {
        m_record m;
        m.code = code;
        m.name = name;
        if (code == "1") {
            m.price_net = 10;
            m.vat = "23";
        } else if (code == "2") {
            m.price_net = 2;
            m.vat = "zw.";
        } else {
            return std::nullopt;
        }
        return m;
    };
}
} // namespace

TEST(MaterialTable, SplitFillAndOkChecks) {
    MaterialTable t;
    // Net mass 8000 with 0 decimals. With no rows the remaining mass is the whole 8000, so OK is
    // refused.
    t.set_context(8000, 0, catalogue());
    EXPECT_EQ(t.remaining_text(), "8000");
    EXPECT_EQ(t.check_ok(), MaterialTable::OkCheck::remaining_not_zero);

    EXPECT_EQ(t.add("1", "A", QString("3000")), MaterialTable::MassInput::ok);
    // Row totals are mass times the catalogue price: 3000 × 10 = 30000 net, 23 % of that is 6900,
    // and the gross is 36900. The remaining mass drops to 8000 − 3000 = 5000.
    EXPECT_EQ(t.row(0).total_net, 30000);
    EXPECT_EQ(t.row(0).total_vat, 6900);
    EXPECT_EQ(t.row(0).total_gross, 36900);
    EXPECT_EQ(t.remaining_text(), "5000");

    // "Uzupełnij brak. masę" on the only row: complete, but one row is not a split
    ASSERT_TRUE(t.fill_missing(0));
    // fill_missing adds the remaining 5000 to the chosen row, bringing it to 8000 and the
    // remaining mass to zero.
    EXPECT_EQ(t.row(0).mass, 8000);
    EXPECT_EQ(t.check_ok(), MaterialTable::OkCheck::too_few_rows);

    EXPECT_EQ(t.change_mass(0, QString("3000")), MaterialTable::MassInput::ok);
    EXPECT_EQ(t.add("2", "B", QString("5000")), MaterialTable::MassInput::ok);
    EXPECT_EQ(t.row(1).total_vat, 0); // "zw."
    EXPECT_EQ(t.row(1).total_gross, t.row(1).total_net);
    EXPECT_EQ(t.check_ok(), MaterialTable::OkCheck::ok);
    // Row 1 adds 5000 × 2 = 10000 with no VAT, so the sums are 30000 + 10000 = 40000 net and 36900
    // + 10000 = 46900 gross.
    EXPECT_EQ(t.sum_net(), 40000);
    EXPECT_EQ(t.sum_gross(), 46900);

    // Out-of-range indexes on either side return false and leave the rows as they were.
    EXPECT_FALSE(t.fill_missing(5));
    EXPECT_FALSE(t.remove(-1));
    ASSERT_TRUE(t.remove(0));
    EXPECT_EQ(t.size(), 1);
    EXPECT_EQ(t.row(0).name, "B");
    // Removing the 3000 row shifts "B" to index 0 and puts 3000 back into the remaining mass.
    EXPECT_EQ(t.remaining_text(), "3000");
}

TEST(MaterialTable, InputsThatAreCancelledOrNotNumbers) {
    MaterialTable t;
    t.set_context(100, 0, catalogue());
    // A cancelled mass returns cancelled and adds nothing, while unreadable text still adds the
    // row with mass 0.
    EXPECT_EQ(t.add("1", "A", std::nullopt), MaterialTable::MassInput::cancelled);
    EXPECT_TRUE(t.empty()); // a cancelled mass adds no unreadable row
    EXPECT_EQ(t.add("1", "A", QString("abc")), MaterialTable::MassInput::not_a_number);
    ASSERT_EQ(t.size(), 1);
    EXPECT_EQ(t.row(0).mass, 0);
    EXPECT_EQ(t.change_mass(0, QString("40")), MaterialTable::MassInput::ok);
    // A rejected or cancelled change keeps the last good mass, 40.
    EXPECT_EQ(t.change_mass(0, QString("4x")), MaterialTable::MassInput::not_a_number);
    EXPECT_EQ(t.change_mass(0, std::nullopt), MaterialTable::MassInput::cancelled);
    EXPECT_EQ(t.row(0).mass, 40);
    // a material gone from the catalogue keeps its mass and has no values
    EXPECT_EQ(t.add("9", "Z", QString("60")), MaterialTable::MassInput::ok);
    EXPECT_FALSE(t.row(1).priced);
    EXPECT_EQ(t.row(1).total_gross, 0);
    // 40 + 60 equals the context mass of 100, and an unpriced row does not stop check_ok from
    // passing.
    EXPECT_EQ(t.check_ok(), MaterialTable::OkCheck::ok);
}

TEST(MaterialTable, DecimalMassesCompareAsShown) {
    MaterialTable t;
    // One decimal: masses are rounded to it before they are summed and compared. This way 0.1 +
    // 0.2 against 0.3 leaves "0.0" rather than a tiny binary remainder.
    t.set_context(0.3, 1, catalogue());
    t.add("1", "A", QString("0.1"));
    t.add("2", "B", QString("0,2"));
    EXPECT_EQ(t.remaining_text(), "0.0");
    EXPECT_EQ(t.check_ok(), MaterialTable::OkCheck::ok);
    // masses take the configured decimals, as shown in the table
    t.change_mass(0, QString("0.14"));
    EXPECT_EQ(t.mass_text_of(t.row(0).mass), "0.1");
    EXPECT_EQ(t.check_ok(), MaterialTable::OkCheck::ok);
    t.change_mass(1, QString("0.3"));
    // With 0.1 and 0.3 the rows sum to 0.4, which exceeds 0.3 by 0.1, so the remaining mass is
    // negative and OK is refused.
    EXPECT_EQ(t.remaining_text(), "-0.1");
    EXPECT_EQ(t.check_ok(), MaterialTable::OkCheck::remaining_not_zero);
}
