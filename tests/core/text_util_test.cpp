#include "core/text_util.h"

#include <gtest/gtest.h>


using namespace tx;

TEST(Fields, GetFieldCountsTabsFromZero) {
    struct Case {
        QString line;
        // Zero-based field index. An index past the last tab gives an empty string, and "a\t\tc"
        // has an empty field 1, so field 2 is "c".
        int n;
        QString expected;
    } cases[] = {
        {"a\tb", 1, "b"}, {"a\tb", 2, ""}, {"a\t", 1, ""}, {"", 0, ""}, {"a\t\tc", 2, "c"}, {"x", 0, "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(get_field(c.line, c.n), c.expected) << c.line.toStdString() << " #" << c.n;
}

// pop_field returns the text before the first tab and leaves the line holding what follows it.
// With no tab, or a trailing tab, the rest is empty.
TEST(Fields, PopFieldSplitsAtFirstTab) {
    struct Case {
        QString line, field, rest;
    } cases[] = {{"x", "x", ""}, {"x\t", "x", ""}, {"a\tb\tc", "a", "b\tc"}, {"", "", ""}};
    for (auto c : cases) {
        QString line = c.line;
        EXPECT_EQ(pop_field(line), c.field);
        EXPECT_EQ(line, c.rest);
    }
}

TEST(Text, PaddingAndCase) {
    EXPECT_EQ(pad_left("7", 3), "  7");
    EXPECT_EQ(pad_left_zeros("7", 3), "007");
    // pad_right never truncates: "abcd" stays four characters at width 3.
    EXPECT_EQ(pad_right("abcd", 3), "abcd");
    EXPECT_EQ(pad_right("ab", 4), "ab  ");
    // upper_pl raises Polish and ASCII letters but leaves é as it is; upper_ascii raises only
    // ASCII, so ą stays.
    EXPECT_EQ(upper_pl(QString::fromUtf8("żółć ąę abc é")), QString::fromUtf8("ŻÓŁĆ ĄĘ ABC é"));
    EXPECT_EQ(upper_ascii(QString::fromUtf8("kr 12ąb")), QString::fromUtf8("KR 12ąB"));
    // Only spaces go; the tab stays.
    EXPECT_EQ(remove_spaces("a b\tc "), "ab\tc");
}

// The test in place answers as the upper-cased copy does.
TEST(Text, ContainsUpperPlAnswersAsTheUpperCasedCopy) {
    const char* texts[] = {"", "łąka", "Łąka Sp. z o.o.", "ul. Wólczańska", "WA", "żwir"};
    // The filter is not upper-cased: "ka" never matches, just as it never occurs in an upper-cased
    // copy.
    const char* filters[] = {"", "ŁĄKA", "ĄK", "WÓL", "WA1", "Ż", "ka"};
    for (const char* t : texts)
        for (const char* f : filters) {
            const QString text = QString::fromUtf8(t), filter = QString::fromUtf8(f);
            EXPECT_EQ(contains_upper_pl(text, filter), upper_pl(text).contains(filter)) << t << " / " << f;
        }
}

// to_local_decimal turns either separator into the one currently set.
TEST(Numbers, LocalDecimalFollowsTheSystemSeparator) {
    set_decimal_separator(u',');
    EXPECT_EQ(to_local_decimal("12.5"), "12,5");
    set_decimal_separator(u'.');
    EXPECT_EQ(to_local_decimal("12,5"), "12.5");
    EXPECT_EQ(to_local_decimal("12.5"), "12.5");
}

TEST(Numbers, ToNumberRejectsBlanksSeparatorsAndLetters) {
    EXPECT_EQ(to_number("12,5"), 12.5);
    EXPECT_EQ(to_number("-3.25"), -3.25);
    // The rejected forms include an overflowing exponent ("1e999") and a non-ASCII digit.
    for (const char* bad : {"", " 1", "1 000", "12kg", "abc", "1.2.3", "+-5", "--5", "+", "-", ".", "1e",
                            "e5", "1e999", "\u0663", "1.5e+"})
        EXPECT_FALSE(to_number(QString::fromUtf8(bad)).has_value()) << bad;
    // The forms a typed or received number takes, as the C locale reads them.
    for (const char* good : {"0", "007", "+5", "-0", "5.", ".5", "-.5", "1e3", "2.5E-2", "24580", "-3,75"}) {
        const QString text = QString::fromUtf8(good);
        EXPECT_EQ(to_number(text), QString(text).replace(u',', u'.').toDouble()) << good;
    }
    EXPECT_EQ(to_integer("0042"), 42);
    EXPECT_FALSE(to_integer("4.2").has_value());
}

// 2.675 and 1.005 lie just below their decimal value in binary, yet round up; -0.0004 prints with
// no minus sign.
TEST(Numbers, FormatFixedRoundsHalvesAwayFromZeroOnTheDecimalValue) {
    struct Case {
        double v;
        int decimals;
        const char* expected;
    } cases[] = {
        {100.5, 0, "101"},       {12.6, 0, "13"},         {-100.5, 0, "-101"},   {2.675, 2, "2.68"},
        {1.005, 2, "1.01"},      {0, 3, "0.000"},         {1.5, 2, "1.50"},      {-0.0004, 3, "0.000"},
        {123456.789, 3, "123456.790"}, {99999.995, 2, "100000.00"}, {0.05, 1, "0.1"}, {24580, 0, "24580"},
        {9.99, 1, "10.0"},       {0.5, 0, "1"},           {1e-9, 2, "0.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_fixed(c.v, c.decimals).toStdString(), c.expected) << c.v << " / " << c.decimals;
}

TEST(Dates, ParseAndFormatByPosition) {
    auto t = parse_datetime("2024-03-05, 07:04:09");
    ASSERT_TRUE(t);
    EXPECT_EQ(*t, QDateTime(QDate(2024, 3, 5), QTime(7, 4, 9)));
    EXPECT_EQ(format_datetime(*t), "2024-03-05, 07:04:09");
    EXPECT_FALSE(parse_datetime("2024-03-0x, 07:04:09"));
    EXPECT_FALSE(parse_datetime("2024-13-05, 07:04:09"));
    EXPECT_FALSE(parse_datetime(""));
}

TEST(Text, WrapAt40) {
    QString text45 = QString(29, u'a') + u' ' + QString(15, u'b');
    // 29 a's, a space and 15 b's make 45 characters. The break falls after the space, which stays
    // at the end of the first line, followed by CRLF.
    EXPECT_EQ(wrap_at_40(text45, 39), QString(29, u'a') + u' ' + "\r\n" + QString(15, u'b'));
    QString solid = QString(45, u'x');
    // With no blank to break at, the cut is hard at 40 characters.
    EXPECT_EQ(wrap_at_40(solid, 39), QString(40, u'x') + "\r\n" + QString(5, u'x'));
    EXPECT_EQ(wrap_at_40("short", 39), "short");
    QString blank_first = u' ' + QString(44, u'y'); // a break at character 1 is no break
    EXPECT_EQ(wrap_at_40(blank_first, 39), blank_first.left(40) + "\r\n" + blank_first.mid(40));
    QString hyphen = QString(10, u'a') + u'-' + QString(34, u'b');
    // The hyphen at index 10 ends the first line, which is 11 characters.
    EXPECT_EQ(wrap_at_40(hyphen, 39), hyphen.left(11) + "\r\n" + hyphen.mid(11));
}

TEST(Text, Cp852MapsPolishLettersAndTheBar) {
    QByteArray b = to_cp852(QString::fromUtf8("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ|A"));
    const unsigned char expected[] = {0xA5, 0x86, 0xA9, 0x88, 0xE4, 0xA2, 0x98, 0xAB, 0xBE, 0xA4,
                                      0x8F, 0xA8, 0x9D, 0xE3, 0xE0, 0x97, 0x8D, 0xBD, 179,  'A'};
    ASSERT_EQ(b.size(), int(sizeof expected));
    for (int i = 0; i < b.size(); ++i)
        EXPECT_EQ((unsigned char)b[i], expected[i]) << i;
}
