#pragma once
// Text kept as the code page 1250 bytes of a data file, compared and searched
// without decoding it: a catalogue of half a million lines is held at one
// byte a character and searched at one byte a character.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <optional>

namespace tx {

// A byte's place among the 256 characters of the code page in the order of
// their UTF-16 units. Bytes below 128 are characters below 128 and keep their
// value, so an ASCII test gives the same answer on the place as on the byte.
quint8 order_1250(unsigned char byte);
// Compares two texts as their decoded forms compare by UTF-16 units.
int compare_1250(QByteArrayView a, QByteArrayView b);

// Field n (from 0) of a TAB-separated line; empty when the line has fewer fields.
QByteArrayView field_view(QByteArrayView line, int n);

// The text in the code page; nullopt when a character has no byte there (no
// text read from a data file can then be equal to it or start with it).
std::optional<QByteArray> encode_1250_exactly(QStringView text);

// Finds where upper_pl of a code page 1250 text holds an upper-cased filter.
// The first two characters of the filter are looked for sixteen bytes at a
// time, in either case; only where both stand is the rest compared.
class UpperPlFinder {
public:
    explicit UpperPlFinder(QStringView upper_filter);
    // The first position at or after `from` where the filter stands; -1 when none.
    qsizetype find(QByteArrayView text, qsizetype from = 0) const;
    bool found_in(QByteArrayView text) const { return find(text) >= 0; }
    // Bytes a match takes: one a character.
    qsizetype length() const { return filter_.size(); }

private:
    bool matches_at(const unsigned char* p) const;
    qsizetype find_one_by_one(const unsigned char* p, qsizetype from, qsizetype last) const;
    qsizetype find_wide(const unsigned char* p, qsizetype n, qsizetype from, qsizetype* rest) const;

    QString filter_;
    bool never_ = false;      // a filter character no byte turns into
    bool vectored_ = false;   // the first two characters have at most two bytes each
    std::array<unsigned char, 2> first_{}, second_{};
};

} // namespace tx
