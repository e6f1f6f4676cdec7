/*
 * Tests the tab-separated weighing line: format_w_record writes a w_record as 34 fields with
 * masses to a given count of decimals, append_w_record adds it to a file in CP1250 with CRLF, and
 * parse_w_record reads a line back or refuses it. Every test starts from the same fully filled
 * record and then alters single fields by their 0-based index. The checks cover round trips,
 * cutting text to field capacity, the kind worked out for 33-field lines, refused values, and a
 * failed append that leaves the file as it was.
 */
#include "core/data_file.h"
#include "support/disk_full.h"
#include "support/workspace.h"
#include "weighing/w_record.h"

#include <gtest/gtest.h>

using namespace tx;

namespace {

// The time is parsed from zero-padded "YYYY-MM-DD, hh:mm:ss" text, so (2024, 3, 5, 7, 4, 9)
// becomes "2024-03-05, 07:04:09". The dereference relies on every call passing a real date and
// time.
QDateTime at(int y, int mo, int d, int h, int mi, int s) {
    return *parse_record_time(QStringLiteral("%1-%2-%3, %4:%5:%6")
                                  .arg(y, 4, 10, QChar('0'))
                                  .arg(mo, 2, 10, QChar('0'))
                                  .arg(d, 2, 10, QChar('0'))
                                  .arg(h, 2, 10, QChar('0'))
                                  .arg(mi, 2, 10, QChar('0'))
                                  .arg(s, 2, 10, QChar('0')));
}

// Every field is filled, and Polish letters exercise the CP1250 encoding. The expected line shows
// that -1 money and deduction fields are written empty, while a 0 price is written "0.00".
w_record full_record() {
    w_record r;
    r.weight_doc = "dw-15/2024";
    r.time_in = at(2024, 3, 5, 7, 4, 9);
    r.time_out = at(2024, 3, 5, 8, 30, 0);
    // The kind goes last, as field 34.
    r.kind = 2;
    r.weight_in = 12000;
    r.weight_out = 4000.4;
    r.weight_net = 7999.6;
    r.registry = "WA12345";
    r.registry2 = "WA9999P";
    r.driver = QString::fromUtf8("Zbigniew Łęcki");
    r.client_code = "K01";
    r.client_shortname = "ŁĄKA";
    r.client_name = QString::fromUtf8("Przedsiębiorstwo Łąka");
    r.client_address = "ul. Polna 1";
    r.client_nip = "1234567890";
    r.client_regon = "123456789";
    r.material_code = "ZW1";
    r.material_name = QString::fromUtf8("Żwir");
    r.transport_name = "Trans";
    r.transport_address = "Wola 2";
    r.transport_nip = "9876543210";
    r.transport_regon = "987654321";
    r.info = "pilne";
    r.operator_name = "ADMINISTRATOR";
    r.price_net = 0;
    r.vat = "23";
    r.price_gross = -1;
    // Totals keep 8 significant digits: 1234567.891 is written "1234567.90", and 0.005 becomes
    // "0.01".
    r.total_price_net = 1234567.891;
    r.total_vat = 0.005;
    r.total_price_gross = -1;
    r.city = QString::fromUtf8("Łódź");
    r.box_name = "paleta";
    r.weight_dirty = -1;
    r.update_info = "2024-03-05 08:31 ADMINISTRATOR";
    return r;
}

} // namespace

TEST(WRecord, FormatWritesThe34FieldsInLineOrderAndAppendStoresCp1250CrLf) {
    const w_record r = full_record();
    const QString expected = QString::fromUtf8(
        "WA12345\tdw-15/2024\tZbigniew Łęcki\tpilne\tŻwir\tPrzedsiębiorstwo Łąka\tul. Polna 1\t"
        "2024-03-05, 07:04:09\t2024-03-05, 08:30:00\t12000.00\t4000.40\t7999.60\tK01\t1234567890\t"
        "ADMINISTRATOR\t0.00\t23\t\t1234567.90\t0.01\t\tZW1\tŁĄKA\tTrans\tWola 2\t9876543210\t987654321\t"
        "123456789\tŁódź\tpaleta\t\tWA9999P\t2024-03-05 08:31 ADMINISTRATOR\t2");
    EXPECT_EQ(format_w_record(r, 2).toStdString(), expected.toStdString());
    // 33 tabs mean exactly 34 fields, so no text field carried a tab into the line.
    EXPECT_EQ(format_w_record(r, 2).count(u'\t'), 33);
    // With no decimals the masses round half away from zero.
    EXPECT_TRUE(format_w_record(r, 0).contains("\t12000\t4000\t8000\t"));

    test::Workspace w;
    const QString file = w.ctx.data.file("202403.txt");
    // Two appends must give two whole lines, one after the other. This shows each call adds one
    // line without rewriting what the file already holds.
    ASSERT_TRUE(append_w_record(r, file, 2));
    ASSERT_TRUE(append_w_record(r, file, 2));
    const QByteArray one = encode_1250(expected) + "\r\n";
    EXPECT_EQ(w.read_bytes(file), one + one);
}

TEST(WRecord, ParseReadsBackWhatFormatWrote) {
    w_record r = full_record();
    // Write and read back can only match after the totals are set to their rounded stored values.
    r.total_price_net = 1234567.9; // as stored with 8 significant digits
    r.total_vat = 0.01;
    auto back = parse_w_record(format_w_record(r, 2));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, r);
    EXPECT_EQ(back->price_gross, -1);
    EXPECT_EQ(back->price_net, 0);

    // An on-site record: no final time, written as an empty field.
    w_record site = r;
    // A null time_out marks a vehicle still on site. It is written as an empty field 8 and read
    // back as null.
    site.time_out = QDateTime();
    const QString line = format_w_record(site, 0);
    EXPECT_EQ(line.split('\t')[8], "");
    auto site_back = parse_w_record(line);
    ASSERT_TRUE(site_back.has_value());
    EXPECT_TRUE(site_back->time_out.isNull());
}

// Whatever a line held, the line written from its record reads back to the
// same line: a number of any length (a 64-digit price, the top of the double
// range) never makes the record unreadable.
TEST(WRecord, AnyReadableLineIsWrittenSoItReadsBack) {
    const QStringList good = format_w_record(full_record(), 2).split('\t');
    // 17 digits followed by 292 zeros make the 309-digit integer part of the largest double.
    const std::string top = "17976931348623157" + std::string(292, '0');
    const struct {
        int field; // 0-based
        std::string text;
    } cases[] = {
        {15, "7" + std::string(63, '0')},  // price_net of 64 digits
        {20, "-7" + std::string(62, '9')}, // total gross
        {9, "1" + std::string(300, '0')},  // a mass of 301 digits
        {15, top},                         // the largest double: not rounded up past it
        {30, "0.000000000000000000000000000000001"},
        {11, "1e300"},
    };
    // The first write may differ from the hand-made text. Only the second write has to reproduce
    // it exactly, which shows the written form is stable.
    for (const auto& c : cases) {
        QStringList f = good;
        f[c.field] = QString::fromStdString(c.text);
        const auto read = parse_w_record(f.join('\t'));
        ASSERT_TRUE(read.has_value()) << c.text;
        const QString written = format_w_record(*read, 2);
        const auto again = parse_w_record(written);
        ASSERT_TRUE(again.has_value()) << written.toStdString();
        EXPECT_EQ(format_w_record(*again, 2), written) << c.text;
    }
}

TEST(WRecord, TextFieldsLoseLineBreakingCharactersAndAreCutToCapacity) {
    w_record r = full_record();
    // Tab, CR and LF are removed from text fields when writing, so "Jan\tKowal\r\nski" becomes
    // "JanKowalski" and "2\t3" becomes "23".
    r.driver = "Jan\tKowal\r\nski";
    r.vat = "2\t3";
    r.update_info = "a\tb";
    // The number is cut to 15 characters, the registry to 11 and the info to 60, as the checks
    // below expect.
    r.weight_doc = "dok 10/2012-03-15";
    r.registry = "ABCDEFGHIJKLMN";
    r.info = QString(70, 'i');
    const QString line = format_w_record(r, 0);
    const QStringList f = line.split('\t');
    ASSERT_EQ(f.size(), 34);
    EXPECT_FALSE(line.contains('\r') || line.contains('\n'));
    EXPECT_EQ(f[2], "JanKowalski");
    EXPECT_EQ(f[16], "23");
    EXPECT_EQ(f[32], "ab");
    EXPECT_EQ(f[1], "dok 10/2012-03-");
    EXPECT_EQ(f[0], "ABCDEFGHIJK");
    EXPECT_EQ(f[3].size(), 60);

    // Reading cuts too: a hand-made line with a long number gives 15 characters.
    QStringList fields = f;
    fields[1] = "dok 10/2012-03-15";
    // Parsing applies the same 15-character limit to the document number.
    auto back = parse_w_record(fields.join('\t'));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->weight_doc, "dok 10/2012-03-");

    w_record direct = r;
    // cut_to_capacity only shortens fields. The tab in vat stays until format_w_record strips it.
    cut_to_capacity(direct);
    EXPECT_EQ(direct.weight_doc, "dok 10/2012-03-");
    EXPECT_EQ(direct.vat, "2\t3"); // any length, untouched until written
}

// Without field 34, equal in and out times give kind 3 whatever the masses. Otherwise the kind is
// 2 when weight_in exceeds weight_out and 1 when it does not, including equal masses.
TEST(WRecord, KindOfALineWithout34thFieldComesFromMassesAndTimes) {
    struct Case {
        const char* weight_in;
        const char* weight_out;
        const char* time_out;
        int kind;
    } cases[] = {
        {"12000", "4000", "2024-03-05, 08:00:00", 2}, {"4000", "12000", "2024-03-05, 08:00:00", 1},
        {"4000", "4000", "2024-03-05, 08:00:00", 1},  {"12000", "4000", "2024-03-05, 07:04:09", 3},
        {"4000", "12000", "2024-03-05, 07:04:09", 3},
    };
    for (const Case& c : cases) {
        QStringList f = format_w_record(full_record(), 0).split('\t');
        f[8] = c.time_out;
        f[9] = c.weight_in;
        f[10] = c.weight_out;
        // Dropping the kind field forces parse_w_record to work the kind out. Field 33 is still
        // read as update_info.
        f.removeLast(); // 33 fields
        auto r = parse_w_record(f.join('\t'));
        ASSERT_TRUE(r.has_value()) << c.weight_in << " " << c.time_out;
        EXPECT_EQ(r->kind, c.kind) << c.weight_in << " " << c.weight_out << " " << c.time_out;
        EXPECT_EQ(r->update_info, "2024-03-05 08:31 ADMINISTRATOR");
    }
}

TEST(WRecord, MalformedLinesAreRefused) {
    const QStringList good = format_w_record(full_record(), 0).split('\t');
    ASSERT_TRUE(parse_w_record(good.join('\t')).has_value());
    struct Case {
        int field; // 0-based
        const char* text;
    } cases[] = {
        {7, ""},                     // time_in missing
        {7, "2024-13-05, 07:04:09"}, // no such month
        {8, "wczoraj"},              // time_out not a time
        {9, ""},                     // mass empty
        {10, "12 000"},              // blank inside a mass
        {11, "8000kg"},              // trailing letters
        {9, "1.2.3"},                // two points
        {10, "--4000"},              // two signs
        {11, "1e"},                  // exponent without digits
        {11, "1e999"},               // beyond a double
        {15, "abc"},                 // money not a number
        {30, "x"},                   // deduction not a number
        {33, "2a"},                  // kind not an integer
        {33, "99999999999"},         // kind beyond 32 bits
    };
    // Each case spoils one field of a line that parses correctly, so only that field can be the
    // cause of the refusal.
    for (const Case& c : cases) {
        QStringList f = good;
        f[c.field] = c.text;
        EXPECT_FALSE(parse_w_record(f.join('\t')).has_value()) << c.field << " " << c.text;
    }
    EXPECT_FALSE(parse_w_record(u"").has_value());
    // A line of 11 fields is refused, because weight_net is required.
    EXPECT_FALSE(parse_w_record(good.mid(0, 11).join('\t')).has_value()); // ends before weight_net

    // A comma as decimal point and fields beyond the 34th are accepted.
    QStringList f = good;
    // A comma is read as the decimal point, fields past the 34th are ignored, and the kind still
    // comes from field 34.
    f[9] = "12000,5";
    f << "extra";
    auto r = parse_w_record(f.join('\t'));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->weight_in, 12000.5);
    EXPECT_EQ(r->kind, 2);
}

TEST(WRecord, AppendFailureIsReportedAndLeavesNoHalfLine) {
    test::Workspace w;
    const QString file = w.ctx.data.file("plac.txt");
    {
        // The append must fail while test::DiskFull is in scope. The file must then hold no bytes,
        // so no partial line was left behind.
        test::DiskFull full(64);
        EXPECT_FALSE(append_w_record(full_record(), file, 0));
    }
    EXPECT_EQ(w.read_bytes(file), QByteArray());
    // A path in a missing folder is reported as a failure; the folder is not created.
    EXPECT_FALSE(append_w_record(full_record(), w.dir() + "/no/such/folder/plac.txt", 0));
}
