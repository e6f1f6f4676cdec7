#pragma once
// Indices over the lines of a catalogue file held in memory as its code page
// 1250 bytes. Keys are views into the lines, so half a million of them cost
// no string each.

#include "core/cp1250_text.h"

#include <QByteArrayView>

#include <algorithm>
#include <compare>
#include <vector>

class QCollator;

namespace tx {

// FNV-1a over the bytes: cheap, and spread well enough for tables that are
// at most half full.
size_t text_hash(QByteArrayView text);

// Numbers the distinct texts of a column (first appearance first). Open
// addressing over views with a plain FNV-1a hash: a QHash keyed by views
// spends most of a cold load in its seeded hash.
class TextIds {
public:
    explicit TextIds(qsizetype expected);
    // The number of `text`, given to it now when it is new.
    int insert(QByteArrayView text);
    // The number of `text`; -1 when it never appeared.
    int find(QByteArrayView text) const;
    int size() const { return int(keys_.size()); }
    QByteArrayView text(int id) const { return keys_[size_t(id)]; }

private:
    // The slot holding `text`, or the empty one where it would go.
    size_t slot_of(QByteArrayView text, size_t hash) const;
    void grow();

    // A number and the low half of its text's hash: a probe past another
    // text rarely needs to look further than the slot.
    struct Slot {
        int id = -1;
        quint32 hash = 0;
    };
    std::vector<Slot> slots_;
    std::vector<QByteArrayView> keys_;
};

// A sorted index of code page 1250 keys, each with the line it came from.
// Keys compare as their decoded texts do by code units, equal keys by line,
// so a range of one key lists its lines in file order. The first eight
// characters' places in that order are packed into one number: sorting half a
// million registrations compares numbers, not texts.
struct KeyedLine {
    quint64 head = 0;
    const char* data = nullptr;
    qint32 size = 0;
    int line = 0;
    KeyedLine(QByteArrayView k, int l) : head(head_of(k)), data(k.data()), size(qint32(k.size())), line(l) {}
    QByteArrayView key() const { return {data, size}; }
    // The head of a key, as a KeyedLine holds it.
    static quint64 head_of(QByteArrayView k) {
        quint64 h = 0;
        for (qsizetype i = 0; i < 8; ++i)
            h = (h << 8) | (i < k.size() ? order_1250(uchar(k[i])) : 0u);
        return h;
    }
    // The place of character k (< 8) in the order of characters; 0 past the end.
    quint8 unit(int k) const { return quint8(head >> (56 - 8 * k)); }
    bool operator<(const KeyedLine& o) const {
        if (head != o.head)
            return head < o.head;
        // Equal heads of texts of at most eight characters: the shorter text,
        // padded with zeros, is the start of the longer one.
        const int c = size <= 8 && o.size <= 8 ? size - o.size : compare_1250(key(), o.key());
        return c != 0 ? c < 0 : line < o.line;
    }
    bool same_key(const KeyedLine& o) const {
        return head == o.head && size == o.size && (size <= 8 || key() == o.key());
    }
    // Whether `test` holds for the place of every character of the key (below
    // 128 a place is the ASCII character itself). A key of up to eight
    // characters is read from its head: in an index's order the lines
    // themselves lie far apart in memory.
    template <class Test> bool all_units(Test test) const {
        if (size > 8)
            return std::all_of(data, data + size, [&](char c) { return test(char16_t(order_1250(uchar(c)))); });
        for (int k = 0; k < size; ++k)
            if (!test(char16_t(unit(k))))
                return false;
        return true;
    }
};

// Whether keys start with a text. A text of up to eight characters is
// compared with the keys' heads: a pass over an index's range then reads no
// line, which in the index's order lie far apart in memory.
class KeyPrefix {
public:
    explicit KeyPrefix(QByteArrayView prefix)
        : prefix_(prefix), head_(KeyedLine::head_of(prefix)),
          mask_(prefix.size() >= 8 ? ~quint64(0) : ~(~quint64(0) >> (8 * prefix.size()))) {}
    bool of(const KeyedLine& e) const {
        if (e.size < prefix_.size())
            return false;
        if ((e.head & mask_) != head_)
            return false;
        return prefix_.size() <= 8 || e.key().startsWith(prefix_);
    }

private:
    QByteArrayView prefix_;
    quint64 head_, mask_;
};

using KeyIndex = std::vector<KeyedLine>;

// Puts an index in the order of KeyedLine::operator<.
void sort_index(KeyIndex& index);
void index_insert(KeyIndex& index, KeyedLine entry);
void index_erase(KeyIndex& index, KeyedLine entry);

// The first entry whose key is not before `prefix`: the start of the keys
// beginning with it.
KeyIndex::const_iterator first_with_prefix(const KeyIndex& index, QByteArrayView prefix);
// The lines whose key starts with `prefix`, in file order.
std::vector<int> lines_with_prefix(const KeyIndex& index, QByteArrayView prefix);

// The lines of a sorted index in the order of `collator`, lines whose keys it
// finds equal in file order.
std::vector<int> collated_lines(const KeyIndex& index, const QCollator& collator);

} // namespace tx
