// Indices over catalogue lines: the sorted index and the collated order must
// be exactly what a plain comparison sort by the same rules gives.

#include "catalog/key_index.h"
#include "core/data_file.h"

#include <QCollator>
#include <QLocale>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

using namespace tx;

namespace {

// Registrations as an office's catalogue holds them: mostly capitals and
// digits, some typed in lower case, with blanks, Polish letters, a control
// character or punctuation; repeated ones, short ones, empty ones, and long
// ones sharing their first eight characters.
QStringList mixed_keys(int count, unsigned seed) {
    std::mt19937 rng(seed);
    static const QString plain = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    static const QString odd = QStringLiteral("abcwxyz ŁłŻżĄą-_.\u0001\u00ad");
    QStringList keys;
    for (int i = 0; i < count; ++i) {
        const int kind = int(rng() % 10);
        if (kind == 0 && !keys.isEmpty()) {
            keys.append(keys[int(rng() % unsigned(keys.size()))]);
            continue;
        }
        QString k;
        const int length = kind == 1 ? int(rng() % 3) : kind == 2 ? 9 + int(rng() % 4) : 4 + int(rng() % 5);
        for (int c = 0; c < length; ++c)
            k += kind >= 7 && rng() % 3 == 0 ? odd[int(rng() % unsigned(odd.size()))]
                                             : plain[int(rng() % unsigned(plain.size()))];
        if (kind == 2)
            k.replace(0, 8, QStringLiteral("WA123456"));
        keys.append(k);
    }
    return keys;
}

// The keys as the files hold them; the index's views point into the list.
QByteArrayList bytes_of(const QStringList& keys) {
    QByteArrayList out;
    for (const QString& k : keys)
        out.append(encode_1250(k));
    return out;
}

KeyIndex index_of(const QByteArrayList& keys) {
    KeyIndex index;
    for (int i = 0; i < keys.size(); ++i)
        index.push_back({keys[i], i});
    return index;
}

std::vector<int> lines_of(const KeyIndex& index) {
    std::vector<int> lines;
    for (const KeyedLine& e : index)
        lines.push_back(e.line);
    return lines;
}

} // namespace

// The index is in the order of the decoded keys' code units, equal keys in
// file order, whatever order the bytes of the code page lie in.
TEST(KeyIndex, SortsAsTheDecodedKeysCompare) {
    QStringList every_byte;
    for (int b = 1; b < 256; ++b)
        every_byte.append(decode_1250(QByteArray(1, char(b))) + QStringLiteral("A"));
    for (const QStringList& keys : {mixed_keys(20000, 1), mixed_keys(3, 2), QStringList(), every_byte}) {
        SCOPED_TRACE(keys.size());
        const QByteArrayList bytes = bytes_of(keys);
        KeyIndex sorted = index_of(bytes);
        std::reverse(sorted.begin(), sorted.end()); // no help from file order
        sort_index(sorted);
        std::vector<int> expected(size_t(keys.size()));
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) { return keys[a] < keys[b]; });
        EXPECT_EQ(lines_of(sorted), expected);
    }
}

TEST(KeyIndex, CollatedLinesAreAStableSortByTheCollator) {
    const QStringList keys = mixed_keys(6000, 3);
    const QByteArrayList bytes = bytes_of(keys);
    KeyIndex index = index_of(bytes);
    sort_index(index);
    const QLocale saved;
    // Czech reads "CH" as one letter after "H": capitals are not in code-unit order there.
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Polish, QLocale::Poland),
                                  QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::Czech, QLocale::CzechRepublic)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        const QCollator collator;
        std::vector<int> expected(size_t(keys.size()));
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(),
                         [&](int a, int b) { return collator.compare(keys[a], keys[b]) < 0; });
        EXPECT_EQ(collated_lines(index, collator), expected);
    }
    QLocale::setDefault(saved);
}
