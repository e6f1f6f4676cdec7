#include "core/cp1250_text.h"
#include "core/data_file.h"
#include "core/text_util.h"

#include <gtest/gtest.h>

#include <random>

using namespace tx;

// The search over code page bytes finds exactly what a search of the
// decoded, upper-cased copy finds: texts and filters of both cases of ASCII
// and Polish letters, at every starting point, long enough to run past the
// sixteen-byte steps.
TEST(Cp1250Text, UpperPlSearchOverBytesFindsWhatTheUpperCasedCopyHolds) {
    std::mt19937 rng(7);
    const QString alphabet = QString::fromUtf8("aAwWłŁóÓżŻ1 \té-");
    auto random_text = [&](int length) {
        QString t;
        for (int i = 0; i < length; ++i)
            t += alphabet[int(rng() % unsigned(alphabet.size()))];
        return t;
    };
    for (int round = 0; round < 300; ++round) {
        const QString text = random_text(int(rng() % 130));
        const QByteArray bytes = encode_1250(text);
        const QString upper = upper_pl(text);
        QString filter = round % 2 == 0 && text.size() > 3
                             ? upper.mid(int(rng() % unsigned(text.size() - 2)), 1 + int(rng() % 3))
                             : upper_pl(random_text(1 + int(rng() % 3)));
        const UpperPlFinder finder(filter);
        for (qsizetype from = 0; from <= text.size(); ++from)
            ASSERT_EQ(finder.find(bytes, from), upper.indexOf(filter, from))
                << text.toStdString() << " / " << filter.toStdString() << " from " << from;
    }
    auto find = [](const char* text, const char* filter) {
        return UpperPlFinder(QString::fromUtf8(filter)).find(encode_1250(QString::fromUtf8(text)));
    };
    EXPECT_EQ(find("Łódź, ul. Wólczańska", "WÓL"), 10);
    EXPECT_EQ(find("WA", "WA1"), -1);
    EXPECT_EQ(find("Cena 5 €", "€"), 7);
    EXPECT_EQ(find("Ǆ Ǆ", "Ǆ"), -1); // no byte of the code page is it, nor turns into it
}

// Texts compare as their decoded forms do, Polish letters (whose bytes lie in
// another order than their characters) included.
TEST(Cp1250Text, ComparesInTheOrderOfTheDecodedText) {
    const QString texts[] = {"", "A", "AB", "Ą", "Ł", "Z", "a", "ą", "ł", "Ś", "Ź", "Ż", "é", "€", "ABĄ", "ABZ", "AB "};
    for (const QString& a : texts)
        for (const QString& b : texts) {
            const int want = a.compare(b);
            const int got = compare_1250(encode_1250(a), encode_1250(b));
            EXPECT_EQ((got > 0) - (got < 0), (want > 0) - (want < 0)) << a.toStdString() << " / " << b.toStdString();
        }
    for (int b = 0; b < 128; ++b)
        EXPECT_EQ(order_1250(uchar(b)), b);
    EXPECT_EQ(encode_1250_exactly(QString::fromUtf8("Łódź")), encode_1250(QString::fromUtf8("Łódź")));
    EXPECT_FALSE(encode_1250_exactly(QString::fromUtf8("Ǆ")));
}
