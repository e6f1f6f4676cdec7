#pragma once
// Indices over the lines of a catalogue file held in memory. Keys are views
// into the lines, so half a million of them cost no string each.

#include <QStringView>

#include <algorithm>
#include <compare>
#include <vector>

class QCollator;

namespace tx {

// Numbers the distinct texts of a column (first appearance first). Open
// addressing over views with a plain FNV-1a hash: a QHash keyed by
// QStringView spends most of a cold load in its seeded hash.
class TextIds {
public:
    explicit TextIds(qsizetype expected);
    // The number of `text`, given to it now when it is new.
    int insert(QStringView text);
    // The number of `text`; -1 when it never appeared.
    int find(QStringView text) const;
    int size() const { return int(keys_.size()); }
    QStringView text(int id) const { return keys_[size_t(id)]; }

private:
    static size_t hash(QStringView text);
    // The slot holding `text`, or the empty one where it would go.
    size_t slot_of(QStringView text, size_t hash) const;
    void grow();

    // A number and the low half of its text's hash: a probe past another
    // text rarely needs to look further than the slot.
    struct Slot {
        int id = -1;
        quint32 hash = 0;
    };
    std::vector<Slot> slots_;
    std::vector<QStringView> keys_;
    std::vector<size_t> hashes_;
};

// The first eight code units of a text packed into two numbers, in the
// order of the texts' code units as far as those go (a shorter text first):
// sorting half a million registrations compares numbers, not strings.
struct Head {
    quint64 a = 0, b = 0;
    Head() = default;
    explicit Head(QStringView t) {
        for (qsizetype k = 0; k < 8; ++k) {
            quint64& h = k < 4 ? a : b;
            h = (h << 16) | (k < t.size() ? t[k].unicode() : 0u);
        }
    }
    char16_t unit(int k) const { return char16_t(((k < 4 ? a : b) >> (48 - 16 * (k % 4))) & 0xffff); }
    auto operator<=>(const Head&) const = default;
};

// A sorted index of keys, each with the line it came from. Keys compare by
// code units, equal keys by line, so a range of one key lists its lines in
// file order.
struct KeyedLine {
    Head head;
    QStringView key;
    int line = 0;
    KeyedLine(QStringView k, int l) : head(k), key(k), line(l) {}
    bool operator<(const KeyedLine& o) const {
        if (head != o.head)
            return head < o.head;
        // Equal heads of texts of at most eight units: the shorter text, padded
        // with zeros, is the start of the longer one.
        const int c =
            key.size() <= 8 && o.key.size() <= 8 ? int(key.size() - o.key.size()) : key.compare(o.key);
        return c != 0 ? c < 0 : line < o.line;
    }
    bool same_key(const KeyedLine& o) const {
        return head == o.head && key.size() == o.key.size() && (key.size() <= 8 || key == o.key);
    }
    // Whether `test` holds for every unit of the key. A key of up to eight
    // units is read from its head: in an index's order the lines themselves
    // lie far apart in memory.
    template <class Test> bool all_units(Test test) const {
        if (key.size() > 8)
            return std::all_of(key.begin(), key.end(), [&](QChar c) { return test(c.unicode()); });
        for (int k = 0; k < int(key.size()); ++k)
            if (!test(head.unit(k)))
                return false;
        return true;
    }
};

using KeyIndex = std::vector<KeyedLine>;

// Puts an index in the order of KeyedLine::operator<.
void sort_index(KeyIndex& index);
void index_insert(KeyIndex& index, KeyedLine entry);
void index_erase(KeyIndex& index, KeyedLine entry);

// The first entry whose key is not before `prefix`: the start of the keys
// beginning with it.
KeyIndex::const_iterator first_with_prefix(const KeyIndex& index, QStringView prefix);
// The lines whose key starts with `prefix`, in file order.
std::vector<int> lines_with_prefix(const KeyIndex& index, QStringView prefix);

// The lines of a sorted index in the order of `collator`, lines whose keys it
// finds equal in file order.
std::vector<int> collated_lines(const KeyIndex& index, const QCollator& collator);

} // namespace tx
