#include "core/text_util.h"
#include "scale/frame.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace tx;

namespace {
struct MassCase {
    const char* text;
    int decimals;
    bool in_mg;
    const char* shown;
};
} // namespace

TEST(FormatMass, KeepsDigitsSignAndSeparatorsThenFormats) {
    set_decimal_separator(u'.');
    const MassCase cases[] = {
        {"045670", 0, false, "45670"},
        {" -4580", 0, false, "-4580"},
        {"+04580", 0, false, "4580"},
        {"0045.6", 2, false, "45.60"},
        {"0045,6", 2, false, "45.60"},
        {"045670", 3, true, "45.670"},
        {"ERROR7", 0, false, "7"},
        {"OL----", 0, false, "err"},
        {"12.3.4", 0, false, "err"},
        {"-", 0, false, "err"},
        {"kg", 0, false, ""},
        {"", 2, false, ""},
        {"100.5", 0, false, "101"},
        {"-0", 1, false, "0.0"},
        {"1e5", 0, false, "15"},
        // Six digits and three decimals are nine significant digits: none lost.
        {"999999", 3, false, "999999.000"},
        // A mass that rounds to zero shows no minus sign.
        {"-0.004", 2, false, "0.00"},
        {"-00001", 2, true, "0.00"},
        {"-.5", 0, false, "-1"},
        // Whole numbers, whose digits are copied, next to the ones that are not.
        {"-0", 0, false, "0"},
        {"000000", 2, false, "0.00"},
        {"-00120", 1, false, "-120.0"},
        {"--5", 0, false, "err"},
        {"5-", 0, false, "err"},
        {"12345678", 0, false, "12345678"},
        {"123456789", 0, false, "123456790"},
        {"000012345678", 1, false, "12345678.0"},
        {"001200", -1, false, "1200"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_mass(QString::fromLatin1(c.text), c.decimals, c.in_mg), QString::fromLatin1(c.shown))
            << c.text;
}

TEST(FormatMass, ShowsPointWhateverTheSystemSeparator) {
    set_decimal_separator(u',');
    EXPECT_EQ(format_mass(QStringLiteral("0045.6"), 2, false), "45.60");
    EXPECT_EQ(format_mass(QStringLiteral("0045,6"), 1, false), "45.6");
    set_decimal_separator(u'.');
}

TEST(FrameDisplayText, UsesOnlyTheFirstSixCharactersAndEmptiesOnMalformed) {
    set_decimal_separator(u'.');
    EXPECT_EQ(frame_display_text(u"045670kg\r\n", 0, false), "45670");
    EXPECT_EQ(frame_display_text(u"1234567890", 0, false), "123456");
    EXPECT_EQ(frame_display_text(u"OL----  ST", 0, false), "");
    EXPECT_EQ(frame_display_text(u"  ST  12", 0, false), "");
}

TEST(PrintableFrame, OneLinePerFrame) {
    EXPECT_EQ(printable_frame(u"045670kg\r\n"), "045670kg");
    EXPECT_EQ(printable_frame(QStringView(u"a\rb\x03")), "a<0D>b<03>");
    EXPECT_EQ(printable_frame(u"żwir"), "żwir");
    // A noise line's overlong frame is cut, so one frame cannot make a line
    // the memo struggles to draw; an indicator's frame is never cut.
    const QString longest(max_logged_chars, u'7');
    EXPECT_EQ(printable_frame(longest), longest);
    const QString noise = printable_frame(QString(4 * max_logged_chars, QChar(0x01)));
    EXPECT_LE(noise.size(), max_logged_chars + 4);
    EXPECT_TRUE(noise.startsWith("<01><01>"));
    EXPECT_TRUE(noise.endsWith(u'…'));
}

namespace {
std::vector<QByteArray> feed(FrameAssembler& a, const QByteArray& bytes) {
    std::vector<QByteArray> frames;
    a.feed(bytes, [&](QByteArrayView f) { frames.push_back(f.toByteArray()); });
    return frames;
}
} // namespace

TEST(FrameAssembler, CutsAtStxAcrossChunks) {
    FrameAssembler a;
    // Bytes before the first STX form the first (partial) frame.
    auto f = feed(a, "70kg\r\n\x02"
                     "045670kg\r\n\x02"
                     "0456");
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0], "70kg\r\n");
    EXPECT_EQ(f[1], "045670kg\r\n");
    EXPECT_EQ(a.buffer(), "0456");
    f = feed(a, "80kg");
    EXPECT_TRUE(f.empty());
    f = feed(a, "\r\n\x02\x02");
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0], "045680kg\r\n");
    EXPECT_EQ(f[1], ""); // two STX in a row: an empty frame
    EXPECT_TRUE(a.buffer().isEmpty());
}

// An indicator that reports each axle once sends nothing until the next axle:
// its record is complete at the line end, and the STX that opens the next
// record completes nothing more. Mass frames still end at the next STX.
TEST(FrameAssembler, AxleFramesEndAtTheirLineEnd) {
    FrameAssembler a;
    auto f = feed(a, "\x02#OSR#001   9000 kg\r\n");
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0], "");
    EXPECT_EQ(f[1], "#OSR#001   9000 kg\r\n");
    EXPECT_TRUE(a.buffer().isEmpty());
    // a record in two chunks, then a time-out between them
    f = feed(a, "\x02#OSR#002   90");
    EXPECT_TRUE(f.empty());
    a.time_out();
    f = feed(a, "00 kg\r\n");
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0], "#OSR#002   9000 kg\r\n");
    // a mass frame waits for the STX, and a time-out drops half of one
    f = feed(a, "\x02 24000kg\r\n");
    EXPECT_TRUE(f.empty());
    a.time_out();
    EXPECT_TRUE(a.buffer().isEmpty());
    f = feed(a, "\x02#OSB#  6400\r\n\x02 18000kg\r\n\x02");
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0], "");
    EXPECT_EQ(f[1], "#OSB#  6400\r\n");
    EXPECT_EQ(f[2], " 18000kg\r\n");
}

TEST(FrameAssembler, NoiseWithoutStxKeepsOnlyTheNewestBytes) {
    FrameAssembler a(64);
    QByteArray noise(1000, 'x');
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(feed(a, noise).empty());
    EXPECT_EQ(a.buffer().size(), 64);
    // The oldest bytes go: a frame that finally ends holds the newest ones.
    auto f = feed(a, QByteArray(60, 'y') + "045670\x02");
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0], QByteArray(58, 'y') + "045670");
    // A single overlong frame inside one chunk is cut the same way.
    f = feed(a, QByteArray(100, 'z') + "\x02");
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].size(), 64);
}

TEST(FrameAssembler, RandomBytesNeverBreakAssemblerOrParser) {
    set_decimal_separator(u'.');
    QRandomGenerator rng(12345);
    FrameAssembler a(256);
    qsizetype total_frame_bytes = 0, stx_count = 0, fed = 0;
    for (int round = 0; round < 2000; ++round) {
        QByteArray chunk(int(rng.bounded(1, 300)), Qt::Uninitialized);
        for (char& c : chunk)
            c = char(rng.bounded(256));
        stx_count += chunk.count(stx);
        fed += chunk.size();
        a.feed(chunk, [&](QByteArrayView frame) {
            EXPECT_LE(frame.size(), 256);
            EXPECT_EQ(frame.indexOf(stx), -1);
            total_frame_bytes += frame.size();
            const QString shown = frame_display_text(frame_text(frame), 2, round % 2 == 0);
            EXPECT_TRUE(shown.isEmpty() || shown.contains(u'.')) << shown.toStdString();
            (void)printable_frame(frame_text(frame));
        });
        EXPECT_LE(a.buffer().size(), 256);
    }
    // Without the cap every non-STX byte ends in a frame or the buffer.
    EXPECT_LE(total_frame_bytes + a.buffer().size(), fed - stx_count);
}

TEST(AxleFrames, TagsSelectTheFieldsByPosition) {
    const auto record = axle_record_fields(u"#OSR#003    6500 kg\r\n");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->number, "003");
    EXPECT_EQ(record->load, "    6500 kg\r\n");
    const QString long_load = QString(u'1').repeated(45);
    EXPECT_EQ(axle_record_fields(QStringLiteral("#OSR#1  ") + long_load)->load, long_load.left(40));
    EXPECT_EQ(axle_record_fields(u"#OSR#12")->number, "12"); // shorter frames give shorter fields
    EXPECT_EQ(axle_record_fields(u"#OSR#12")->load, "");

    EXPECT_EQ(axle_mass_field(u"#OSB#  6400\r\n"), "  6400\r\n");
    EXPECT_EQ(axle_mass_field(QStringLiteral("#OSB#") + long_load), long_load.left(40));

    // Neither tag is a mass frame, and a mass frame is neither axle frame.
    for (const char16_t* frame : {u"045670kg\r\n", u" #OSR#", u"#OSB", u"#osr#0016500", u""}) {
        EXPECT_FALSE(axle_record_fields(frame)) << QString::fromUtf16(frame).toStdString();
        EXPECT_FALSE(axle_mass_field(frame));
    }
    EXPECT_FALSE(axle_mass_field(u"#OSR#0016500"));
}
