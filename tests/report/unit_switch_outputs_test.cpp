// After a switch from kg to Mg the stored weighings keep their numbers; every
// office output reads each in the unit it was stored in and shows today's.

#include "catalog/material_store.h"
#include "core/data_file.h"
#include "core/text_util.h"
#include "core/unit_history.h"
#include "print/weighing_printing.h"
#include "report/report_rules.h"
#include "report/template_rules.h"
#include "report/waste_cards.h"
#include "support/workspace.h"
#include "weighing/axle_file.h"
#include "weighing/w_record.h"
#include "weighing/weighing_files.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace tx;

namespace {

// Builds every time in March 2024 in UTC, so record times and the 10 March 08:00 switch compare
// without any local offset.
QDateTime at(int day, int hour) {
    return QDateTime(QDate(2024, 3, day), QTime(hour, 0), QTimeZone::utc());
}

// Three receipts of rubble from one client in March 2024: two weighed in kg,
// then the switch to Mg on the 10th at 08:00, then one in Mg.
struct SwitchedFolder {
    // The workspace supplies the context and data folder that each output under test reads.
    test::Workspace w;

    SwitchedFolder() {
        // With '.' as the separator, formatted masses come out as "20.220" rather than with a
        // comma.
        set_decimal_separator(u'.');
        // Today's unit is Mg, and the switches file dates the change to 10 March 08:00. The
        // receipts of the 5th and 7th are therefore read as kg, and the one of the 12th as Mg.
        w.ctx.settings.Masa_w_Mg = true;
        // Three decimals give report cells such as "12.220".
        w.ctx.settings.Ilosc_miejsc_dziesietnych = 3;
        w.write_data(unit_switches_file_name, "2024-03-10, 08:00:00\tMg\n");
        // Worked numbers for the nets: 20220-8000=12220 kg is 12.22 Mg, 26000-8000=18000 kg is 18
        // Mg, and 27.2-8 is 19.2 Mg as stored. Together they make 49.42 Mg. The inputs sum to
        // 20.22+26+27.2=73.42 Mg.
        const QStringList lines = {line("1/2024", at(5, 9), 20220, 8000, 0.05),
                                   line("2/2024", at(7, 9), 26000, 8000, 0.05),
                                   line("3/2024", at(12, 9), 27.2, 8, 50)};
        EXPECT_TRUE(write_lines_atomic(w.ctx.data.file("202403.txt"), lines));
        // the first weighing's axles, kept in kg beside it
        AxleSet axles{8000, {9000, 11220}};
        // The axle line carries the weighing's entry time, ten minutes before exit, which is the
        // same time record() gives time_in.
        EXPECT_TRUE(write_lines_atomic(month_axle_file(w.ctx.data.file("202403.txt")),
                                       {format_axle_line("1/2024", format_record_time(at(5, 9).addSecs(-600)),
                                                         AxleStep::final, axles, 0)}));
    }
    static w_record record(const char* doc, const QDateTime& out, double in_mass, double out_mass,
                           double price) {
        w_record r;
        r.weight_doc = QString::fromLatin1(doc);
        // Entry is placed ten minutes before exit, so both times fall on the same side of the
        // switch.
        r.time_in = out.addSecs(-600);
        r.time_out = out;
        r.kind = kind_receipt;
        r.weight_in = in_mass;
        r.weight_out = out_mass;
        r.weight_net = in_mass - out_mass;
        r.weight_dirty = 0;
        r.registry = QStringLiteral("WA1");
        r.client_code = r.client_shortname = QStringLiteral("K1");
        r.client_name = QStringLiteral("Firma");
        r.material_code = QStringLiteral("17");
        r.material_name = QStringLiteral("Gruz");
        r.price_net = price;
        r.vat = QStringLiteral("0");
        r.price_gross = price;
        // Money is mass times price in the stored unit: 12220 kg × 0.05 = 611, which every output
        // must keep unchanged.
        r.total_price_net = r.total_price_gross = r.weight_net * price;
        r.total_vat = 0;
        return r;
    }
    static QString line(const char* doc, const QDateTime& out, double in_mass, double out_mass, double price) {
        // Records are written with three decimals, the same setting the fixture uses.
        return format_w_record(record(doc, out, in_mass, out_mass, price), 3);
    }
    // Reads the unit history afresh from the folder on each call.
    UnitHistory units() const { return UnitHistory::read(w.ctx.data, true); }
};

} // namespace

TEST(UnitSwitchOutputs, ReportRowsAndTotalsAreInTodaysUnit) {
    SwitchedFolder f;
    report::ReportFilter filter;
    filter.from = QDate(2024, 3, 1);
    filter.to = QDate(2024, 3, 31);
    const auto result = report::generate_report(f.w.ctx.data, filter, 3, "<brak>", {}, f.units());
    // Three weighings plus one totals row, which the test reads as row 3.
    ASSERT_EQ(result.table.size(), 4u);
    const QStringList first = result.table.texts(0);
    EXPECT_EQ(first[report::col_weight_in], "20.220");
    EXPECT_EQ(first[report::col_net], "12.220");
    // The unit price is rescaled along with the mass: 0.05 per kg × 1000 kg per Mg = 50 per Mg.
    EXPECT_EQ(first[report::col_price_gross], "50.00"); // 0.05 zł/kg is 50 zł/Mg
    EXPECT_EQ(first[report::col_total_gross], "611.00"); // money stays as stored
    // Row 2 is the weighing stored in Mg: 27.2-8 = 19.2, shown as it is.
    EXPECT_EQ(result.table.texts(2)[report::col_net], "19.200");
    const QStringList totals = result.table.texts(3);
    EXPECT_EQ(totals[report::col_weight_in], "73.420");
    EXPECT_EQ(totals[report::col_net], "49.420");
    // the client filter and the rest see the same rows
    filter.client = QStringLiteral("firma");
    EXPECT_EQ(report::generate_report(f.w.ctx.data, filter, 3, "<brak>", {}, f.units()).table.size(), 4u);
}

TEST(UnitSwitchOutputs, TemplateReportsAndWasteCardsAddTheSameTonnes) {
    SwitchedFolder f;
    report::ReportTemplate t;
    t.name = QStringLiteral("Gruz");
    t.clients = {{QStringLiteral("K1"), QStringLiteral("Firma")}};
    t.materials = {{QStringLiteral("17"), QStringLiteral("Gruz")}};
    // Collects the template's weighings with nets already converted to today's unit.
    const auto c = report::collect_weighings(f.w.ctx.data, t, QDate(2024, 3, 1), QDate(2024, 3, 31), f.units());
    std::vector<double> nets;
    for (const auto& w : c.weighings)
        nets.push_back(w.weight_net);
    ASSERT_EQ(nets.size(), 3u);
    EXPECT_DOUBLE_EQ(nets[0], 12.22);
    EXPECT_DOUBLE_EQ(nets[1], 18);
    EXPECT_DOUBLE_EQ(nets[2], 19.2);

    // Month index 2 is March. Its received total must equal the sum of the three nets in Mg.
    const auto flows = report::year_flows(f.w.ctx.data, 2024, nullptr, f.units());
    ASSERT_TRUE(flows);
    const report::MonthFlows& gruz = flows->value(QStringLiteral("Gruz"));
    EXPECT_NEAR(gruz[2].received, 49.42, 1e-9);
    // H24 is March's received cell on the record card, so it carries the same 49.42.
    const auto card = report::record_card({2024, "17", "Gruz", {}, "ADMIN", true}, gruz);
    EXPECT_NEAR(card.at(QStringLiteral("H24")).toDouble(), 49.42, 1e-9);

    // the transfer card's month of the same weighings
    const auto month = report::load_month_weighings(f.w.ctx.data, 2024, 3, 10000, f.units());
    ASSERT_TRUE(month);
    EXPECT_DOUBLE_EQ((*month)[0].weight_net, 12.22);
}

TEST(UnitSwitchOutputs, AReprintShowsAnOldWeighingAndItsAxlesInTodaysUnit) {
    SwitchedFolder f;
    WeighingPrinter printer(f.w.ctx);
    // The record is built exactly as stored, in kg, before the switch.
    const w_record old = SwitchedFolder::record("1/2024", at(5, 9), 20220, 8000, 0.05);
    const A4Document d =
        printer.document_now(old, {}, read_axles(f.w.ctx.data.file("202403.txt"), old));
    EXPECT_DOUBLE_EQ(d.rec.weight_in, 20.22);
    EXPECT_DOUBLE_EQ(d.rec.weight_net, 12.22);
    EXPECT_DOUBLE_EQ(d.rec.price_net, 50);
    EXPECT_DOUBLE_EQ(d.rec.total_price_gross, 611);
    ASSERT_EQ(d.axles.final_masses.size(), 2);
    EXPECT_DOUBLE_EQ(d.axles.final_masses[1], 11.22);
    EXPECT_EQ(d.axles.limit_final, 8);
    // a weighing stored in today's unit prints as it is
    const w_record recent = SwitchedFolder::record("3/2024", at(12, 9), 27.2, 8, 50);
    // The Mg record must come back field for field equal, with no scaling applied.
    EXPECT_EQ(printer.document_now(recent, {}, {}).rec, recent);
}

TEST(UnitSwitchOutputs, DeletingAnOldWeighingGivesBackItsStockInTodaysUnit) {
    SwitchedFolder f;
    // The catalogue holds material 17 with a stock the test treats as 100 Mg.
    f.w.write_data("material.txt", "Gruz\t0.000\t100.000\tN\t50.00\t0\t50.00\t17\t1\n");
    const w_record old = SwitchedFolder::record("1/2024", at(5, 9), 20220, 8000, 0.05);
    const SelWRecord sel{"1/2024", format_record_time(old.time_in), format_record_time(old.time_out),
                         "8.000", "WA1"};
    QStringList errors;
    // Removing the kg receipt must return its 12220 kg to stock as 12.22 Mg.
    ASSERT_EQ(remove_finished_weighing(f.w.ctx, sel, old, errors), FinishedRemoval::ok);
    EXPECT_TRUE(errors.isEmpty());
    const auto m = parse_m_record(read_lines_or_empty(f.w.ctx.data.material).value(0));
    ASSERT_TRUE(m);
    EXPECT_DOUBLE_EQ(m->stock, 87.78); // 100 Mg less the 12.22 Mg the receipt had booked
}
