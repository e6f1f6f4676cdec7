/*
 * Covers the weighing file helpers: naming month and part files, finding one record by document
 * number and registration, reading and counting the part lines of a weighing, and removing site or
 * finished weighings together with their part and axle lines. Every test builds its own
 * test::Workspace, so its data directory starts empty. Record lines come from record_line, which
 * formats a w_record whose masses are always 10000 in, 4000 out and 6000 net. Only the key fields,
 * times, material and prices differ between lines. The helpers under test are given the month or
 * site file name and find the matching "_p" part file and axle file themselves.
 */
#include "core/data_file.h"
#include "support/workspace.h"
#include "weighing/axle_file.h"
#include "weighing/weighing_files.h"

#include <gtest/gtest.h>

using namespace tx;

namespace {

// A record line with the given key fields and values; the rest stays minimal.
QString record_line(const QString& registry, const QString& doc, const QString& time_in, double total_net,
                    double dirty, const QString& material = "Piasek") {
    // Only registry, document number, entry time, material, net total and deduction vary between
    // lines, so any difference the helpers report comes from those fields.
    w_record r;
    r.registry = registry;
    r.weight_doc = doc;
    // time_in must be text parse_record_time accepts, in the "yyyy-MM-dd, HH:mm:ss" form all
    // callers use, because the result is dereferenced unchecked.
    r.time_in = *parse_record_time(time_in);
    r.time_out = r.time_in.addSecs(600);
    r.weight_in = 10000;
    r.weight_out = 4000;
    r.weight_net = 6000;
    r.material_name = material;
    // -1 is the "no value" marker; the summing tests rely on such fields adding nothing.
    r.price_net = r.price_gross = -1;
    r.total_price_net = total_net;
    // VAT and gross follow a 23% rate, and an unpriced line stays -1 in all three totals; for
    // example a net of 100 gives a VAT of 23 and a gross of 123.
    r.total_vat = total_net == -1 ? -1 : total_net * 0.23;
    r.total_price_gross = total_net == -1 ? -1 : total_net * 1.23;
    r.weight_dirty = dirty;
    r.kind = 2;
    return format_w_record(r, 0);
}

} // namespace

TEST(WeighingFiles, NamesOfMonthAndPartFiles) {
    test::Workspace w;
    // The part file takes "_p" before the extension, so 202403.txt becomes 202403_p.txt, and the
    // site file's part name matches the plac_p path.
    EXPECT_EQ(part_file_name("/d/dane/202403.txt"), "/d/dane/202403_p.txt");
    EXPECT_EQ(part_file_name(w.ctx.data.plac), w.ctx.data.plac_p);
    // The month file comes from year and month only, so the last day of January still gives
    // 202401.txt.
    EXPECT_EQ(month_file_name(w.ctx.data, QDate(2024, 1, 31)), w.ctx.data.file("202401.txt"));
    // The last second of a year, given as record time text, still belongs to that December's file.
    EXPECT_EQ(month_file_of_time_text(w.ctx.data, "2023-12-31, 23:59:59"), w.ctx.data.file("202312.txt"));
}

TEST(WeighingFiles, FindGivesFirstMatchAndDistinguishesMissingFileFromNoMatch) {
    test::Workspace w;
    const QString file = w.ctx.data.file("202403.txt");
    w_record rec;
    rec.weight_doc = "kept";
    // With no file, the search reports no_file and resets rec, with weight_doc "-1" and an empty
    // registry, instead of leaving the caller's "kept" value.
    EXPECT_EQ(find_w_record(file, "dw-1/2024", "WA1", rec), FindResult::no_file);
    EXPECT_EQ(rec.weight_doc, "-1");
    EXPECT_EQ(rec.registry, "");

    ASSERT_TRUE(
        append_lines(file, {record_line("WA1", "dw-1/2024", "2024-03-01, 08:00:00", 10, -1, "Piasek"),
                            record_line("WA2", "dw-1/2024", "2024-03-01, 09:00:00", 10, -1, "Żwir"),
                            record_line("WA1", "dw-1/2024", "2024-03-02, 08:00:00", 10, -1, "Glina")}));
    // rec is reset so that fields left over from the missing-file case cannot make a later check
    // pass.
    rec = w_record{};
    rec.weight_doc = "kept";
    // The registry is compared case-sensitively, so "wa1" finds nothing, and no_match leaves rec
    // untouched.
    EXPECT_EQ(find_w_record(file, "dw-1/2024", "wa1", rec), FindResult::no_match); // case-sensitive
    EXPECT_EQ(rec.weight_doc, "kept");
    // The key is document number plus registry: both WA1 lines share "dw-1/2024", and the first
    // one (Piasek) wins over the later Glina line.
    EXPECT_EQ(find_w_record(file, "dw-1/2024", "WA1", rec), FindResult::found);
    EXPECT_EQ(rec.material_name, "Piasek");
    EXPECT_EQ(find_w_record(file, "dw-1/2024", "WA2", rec), FindResult::found);
    // fromUtf8 is used so the comparison with the non-ASCII material name does not depend on how
    // the source literal is converted.
    EXPECT_EQ(rec.material_name, QString::fromUtf8("Żwir"));

    // A line with matching key fields but too few fields to parse gives malformed rather than
    // no_match, and rec is not overwritten.
    ASSERT_TRUE(append_line(file, "WA9\tdw-9/2024\tbroken"));
    rec.weight_doc = "kept";
    EXPECT_EQ(find_w_record(file, "dw-9/2024", "WA9", rec), FindResult::malformed);
    EXPECT_EQ(rec.weight_doc, "kept");
}

TEST(WeighingFiles, ReadPartsKeepsEveryPartInOrderAndSumsOnlyPresentValues) {
    test::Workspace w;
    const QString file = w.ctx.data.file("202403.txt");
    w_record summary;
    QList<w_record> parts;
    // With no part file both readers return -1, which marks "no file" as distinct from zero parts.
    EXPECT_EQ(read_parts(file, "dw-1/2024", "WA1", &parts, &summary), -1);
    EXPECT_EQ(count_parts("dw-1/2024", "WA1", file), -1);

    QStringList lines;
    // 120 parts of one weighing, interleaved with another weighing's parts.
    for (int i = 0; i < 120; ++i) {
        // Part times step one minute from 06:00, so part order can be checked through time_in and
        // material.
        const QString t =
            QDateTime(QDate(2024, 3, 1), QTime(6, 0)).addSecs(60 * i).toString("yyyy-MM-dd, HH:mm:ss");
        // Even parts are priced at 100 net and odd ones are unpriced (-1); only part 3 carries a
        // deduction, of 25; each material is "M" plus the index.
        lines << record_line("WA1", "dw-1/2024", t, i % 2 ? -1 : 100, i == 3 ? 25 : -1,
                             QString("M%1").arg(i));
        // WA2 lines with the same document number are inserted at i = 0, 40 and 80, so the reader
        // must skip them by registry.
        if (i % 40 == 0)
            lines << record_line("WA2", "dw-1/2024", t, 999, 999);
    }
    // The parts go into the part file, while read_parts and count_parts below are given the month
    // file name.
    ASSERT_TRUE(append_lines(part_file_name(file), lines));

    // The return value is the part count, 120, and the WA2 lines are not counted.
    EXPECT_EQ(read_parts(file, "dw-1/2024", "WA1", &parts, &summary), 120);
    ASSERT_EQ(parts.size(), 120);
    EXPECT_EQ(parts.first().material_name, "M0");
    EXPECT_EQ(parts[101].material_name, "M101");
    EXPECT_EQ(parts.last().material_name, "M119");
    // The summary starts at the first part's entry time and carries the 10000 entry mass every
    // part has.
    EXPECT_EQ(summary.time_in, parts.first().time_in);
    EXPECT_EQ(summary.weight_in, 10000);
    // 60 priced parts of 100 each; the unpriced (-1) parts add nothing.
    EXPECT_DOUBLE_EQ(summary.total_price_net, 6000);
    // Gross sums the same 60 priced parts: 60 × 123 = 7380.
    EXPECT_DOUBLE_EQ(summary.total_price_gross, 60 * 123.0);
    // Only part 3 has a deduction, so the summary deduction is its 25 alone.
    EXPECT_DOUBLE_EQ(summary.weight_dirty, 25);
    // The summary carries no material name of its own.
    EXPECT_TRUE(summary.material_name.isEmpty());
    EXPECT_EQ(count_parts("dw-1/2024", "WA1", file), 120);
    // An existing file without matching lines gives 0, not the -1 of a missing file.
    EXPECT_EQ(count_parts("dw-1/2024", "WA3", file), 0);

    // A damaged part line ends the reading; it still marks the weighing multi-part.
    const QString other = w.ctx.data.file("202402.txt");
    ASSERT_TRUE(append_lines(part_file_name(other),
                             {record_line("WA5", "dw-5/2024", "2024-02-01, 08:00:00", 10, -1),
                              "WA5\tdw-5/2024\tbroken",
                              record_line("WA5", "dw-5/2024", "2024-02-01, 09:00:00", 10, -1)}));
    // Reading stops at the damaged second line, so only the first part is returned, and a null
    // summary pointer is accepted.
    EXPECT_EQ(read_parts(other, "dw-5/2024", "WA5", &parts, nullptr), 1);
    // count_parts still counts all three matching lines, damaged one included, so the weighing
    // stays marked multi-part.
    EXPECT_EQ(count_parts("dw-5/2024", "WA5", other), 3);
}

TEST(WeighingFiles, RemovingAnOnSiteWeighingTakesItsPartLinesWithIt) {
    test::Workspace w;
    // t1 and t2 are the entry times that, with document number and registry, select the site line
    // and the axle lines to remove.
    const QString t1 = "2024-03-05, 06:00:00", t2 = "2024-03-05, 06:30:00";
    ASSERT_TRUE(append_lines(w.ctx.data.plac, {record_line("WA1", "dw-1/2024", t1, 1, -1),
                                               record_line("WA2", "dw-2/2024", t2, 1, -1)}));
    ASSERT_TRUE(
        append_lines(w.ctx.data.plac_p, {record_line("WA1", "dw-1/2024", "2024-03-05, 05:00:00", 1, -1),
                                         record_line("WA2", "dw-2/2024", "2024-03-05, 05:10:00", 1, -1),
                                         record_line("WA1", "dw-1/2024", "2024-03-05, 05:30:00", 1, -1)}));
    // WA1 has two part lines on site, interleaved with one WA2 part.
    EXPECT_EQ(count_parts("dw-1/2024", "WA1", w.ctx.data.plac), 2);
    // An axle line starts with document number and entry time, which tie it to one weighing.
    const QString kept_axles = "dw-2/2024\t" + t2 + "\t1\t8000\t2\t7000\t9000";
    ASSERT_TRUE(append_lines(site_axle_file(w.ctx.data),
                             {"dw-1/2024\t" + t1 + "\t1\t8000\t2\t6000\t9000", kept_axles}));

    // Removal takes document number, entry time and registry; the site line, its part lines and
    // its axle line all go.
    EXPECT_EQ(remove_site_weighing(w.ctx.data, "dw-1/2024", t1, "WA1"), SiteRemoval::ok);
    EXPECT_EQ(read_lines_or_empty(w.ctx.data.plac), QStringList{record_line("WA2", "dw-2/2024", t2, 1, -1)});
    EXPECT_EQ(read_lines_or_empty(site_axle_file(w.ctx.data)), QStringList{kept_axles});
    EXPECT_EQ(count_parts("dw-1/2024", "WA1", w.ctx.data.plac), 0);
    // Part lines of the other weighing on site stay.
    EXPECT_EQ(count_parts("dw-2/2024", "WA2", w.ctx.data.plac), 1);

    // A new weighing with the same number and registration starts without parts.
    ASSERT_TRUE(append_line(w.ctx.data.plac, record_line("WA1", "dw-1/2024", "2024-03-05, 07:00:00", 1, -1)));
    // The earlier removal took the old part lines with it, so a reused number and registration
    // begin with zero parts.
    EXPECT_EQ(count_parts("dw-1/2024", "WA1", w.ctx.data.plac), 0);

    // Without a part file there is nothing to remove and no failure.
    test::Workspace fresh;
    ASSERT_TRUE(append_line(fresh.ctx.data.plac, record_line("WA1", "dw-1/2024", t1, 1, -1)));
    // A missing part file still counts as a successful removal.
    EXPECT_EQ(remove_site_weighing(fresh.ctx.data, "dw-1/2024", t1, "WA1"), SiteRemoval::ok);
    EXPECT_TRUE(read_lines_or_empty(fresh.ctx.data.plac).isEmpty());
}

TEST(WeighingFiles, RemovingAFinishedWeighingTakesItsAxleLinesWithIt) {
    test::Workspace w;
    const QString t1 = "2024-03-05, 06:00:00", t2 = "2024-03-05, 06:30:00";
    const QString month = w.ctx.data.file("202403.txt");
    // These finished lines have no material and no prices.
    ASSERT_TRUE(append_lines(month, {record_line("WA1", "dw-1/2024", t1, -1, -1, ""),
                                     record_line("WA2", "dw-2/2024", t2, -1, -1, "")}));
    const QString kept_axles = "dw-2/2024\t" + t2 + "\t2\t8000\t2\t3000\t3000";
    // The removed weighing has two axle lines; the other weighing's single line must survive.
    ASSERT_TRUE(
        append_lines(month_axle_file(month), {"dw-1/2024\t" + t1 + "\t1\t8000\t2\t6000\t9000",
                                              "dw-1/2024\t" + t1 + "\t2\t8000\t2\t2000\t2000", kept_axles}));

    QStringList errors;
    // The selection carries the document number, the entry time t1, a second time, a mass text and
    // the registry.
    const SelWRecord sel{"dw-1/2024", t1, "2024-03-05, 06:10:00", "4000", "WA1"};
    EXPECT_EQ(remove_finished_weighing(w.ctx, sel, std::nullopt, errors), FinishedRemoval::ok);
    // Any collected error messages are printed when the check fails.
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // Both dw-1 axle lines are gone from the month's axle file and only the dw-2 line remains.
    EXPECT_EQ(read_lines_or_empty(month_axle_file(month)), QStringList{kept_axles});
}
