#include "catalog/key_index.h"

#include "core/data_file.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <algorithm>
#include <array>
#include <numeric>
#include <utility>

namespace tx {

// ---- TextIds -------------------------------------------------------------------

TextIds::TextIds(qsizetype expected) {
    size_t cap = 16;
    while (cap < size_t(expected) * 2)
        cap *= 2;
    slots_.assign(cap, Slot{});
    keys_.reserve(size_t(expected));
}

int TextIds::insert(QByteArrayView text) {
    const size_t h = text_hash(text);
    const size_t i = slot_of(text, h);
    if (slots_[i].id >= 0)
        return slots_[i].id;
    const int id = int(keys_.size());
    slots_[i] = {id, quint32(h)};
    keys_.push_back(text);
    if (keys_.size() * 2 > slots_.size())
        grow();
    return id;
}

int TextIds::find(QByteArrayView text) const {
    return slots_[slot_of(text, text_hash(text))].id;
}

size_t TextIds::slot_of(QByteArrayView text, size_t h) const {
    size_t i = h & (slots_.size() - 1);
    while (slots_[i].id >= 0) {
        if (slots_[i].hash == quint32(h) && keys_[size_t(slots_[i].id)] == text)
            return i;
        i = (i + 1) & (slots_.size() - 1);
    }
    return i;
}

size_t text_hash(QByteArrayView text) {
    quint64 h = 14695981039346656037ull;
    for (char c : text) {
        h ^= uchar(c);
        h *= 1099511628211ull;
    }
    return size_t(h ^ (h >> 29));
}

void TextIds::grow() {
    std::vector<Slot> bigger(slots_.size() * 2);
    for (size_t id = 0; id < keys_.size(); ++id) {
        const size_t h = text_hash(keys_[id]);
        size_t i = h & (bigger.size() - 1);
        while (bigger[i].id >= 0)
            i = (i + 1) & (bigger.size() - 1);
        bigger[i] = {int(id), quint32(h)};
    }
    slots_ = std::move(bigger);
}

// ---- sorting ---------------------------------------------------------------------

namespace {

// An entry's head and where the entry stands.
struct Packed {
    quint64 key;
    quint32 at;
};

// A stable sort by the heads, a byte at a time from the lowest: a comparison
// sort of half a million registrations spends most of its time on
// mispredicted branches. A byte that is the same in every head is skipped.
void radix_sort(std::vector<Packed>& items) {
    std::array<std::array<size_t, 256>, 8> counts{};
    for (const Packed& p : items)
        for (int b = 0; b < 8; ++b)
            ++counts[size_t(b)][(p.key >> (8 * b)) & 0xff];
    std::vector<Packed> other(items.size());
    for (int b = 0; b < 8; ++b) {
        auto& count = counts[size_t(b)];
        if (std::find(count.begin(), count.end(), items.size()) != count.end())
            continue;
        size_t start = 0;
        for (size_t& c : count)
            start += std::exchange(c, start);
        for (const Packed& p : items)
            other[count[(p.key >> (8 * b)) & 0xff]++] = p;
        items.swap(other);
    }
}

} // namespace

void sort_index(KeyIndex& index) {
    if (index.size() < 2)
        return;
    std::vector<Packed> packed(index.size());
    for (size_t i = 0; i < index.size(); ++i)
        packed[i] = {index[i].head, quint32(i)};
    radix_sort(packed);
    // The entries are fetched in sorted order, far apart: each is asked for
    // a little ahead.
    KeyIndex sorted;
    sorted.reserve(index.size());
    for (size_t j = 0; j < packed.size(); ++j) {
#if defined(__GNUC__)
        if (j + 16 < packed.size())
            __builtin_prefetch(&index[packed[j + 16].at]);
#endif
        sorted.push_back(index[packed[j].at]);
    }
    // Equal heads: the texts beyond eight units and the lines decide.
    for (size_t i = 0; i < packed.size();) {
        size_t j = i + 1;
        while (j < packed.size() && packed[j].key == packed[i].key)
            ++j;
        if (j - i > 1 && !std::is_sorted(sorted.begin() + qsizetype(i), sorted.begin() + qsizetype(j)))
            std::sort(sorted.begin() + qsizetype(i), sorted.begin() + qsizetype(j));
        i = j;
    }
    index = std::move(sorted);
}

void index_insert(KeyIndex& index, KeyedLine entry) {
    index.insert(std::upper_bound(index.begin(), index.end(), entry), entry);
}

void index_erase(KeyIndex& index, KeyedLine entry) {
    auto it = std::lower_bound(index.begin(), index.end(), entry);
    if (it != index.end() && it->line == entry.line && it->key() == entry.key())
        index.erase(it);
}

KeyIndex::const_iterator first_with_prefix(const KeyIndex& index, QByteArrayView prefix) {
    return std::lower_bound(index.begin(), index.end(), KeyedLine{prefix, -1});
}

std::vector<int> lines_with_prefix(const KeyIndex& index, QByteArrayView prefix) {
    auto it = first_with_prefix(index, prefix);
    const KeyPrefix starts(prefix);
    std::vector<int> lines;
    for (; it != index.end() && starts.of(*it); ++it)
        lines.push_back(it->line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// ---- collation ---------------------------------------------------------------------

namespace {

QString text_of(const KeyedLine& e) {
    return decode_1250(e.key());
}

bool is_digit_or_capital(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z');
}

// Whether the collator puts texts of digits and capital ASCII letters in the
// order of their code units: each character before the next whatever follows
// them, and no two of them read as one letter (as "CH" is in some
// languages). Checked on every such character and pair of them.
bool collates_capitals_as_code_units(const QCollator& collator) {
    if (collator.numericMode() || collator.ignorePunctuation())
        return false;
    static const QString chars = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    QStringList texts;
    for (QChar c : chars)
        texts.append(QString(c));
    for (QChar a : chars)
        for (QChar b : chars)
            texts.append(QString(a) + b);
    // Single characters first, then the pairs, each list in code-unit order.
    for (qsizetype i = 1; i < texts.size(); ++i) {
        if (texts[i].size() != texts[i - 1].size())
            continue;
        if (collator.compare(texts[i - 1] + u'Z', texts[i] + u'0') >= 0)
            return false;
    }
    return true;
}

// Which keys the collator orders as their code units, worked out once per
// locale and setting.
class CodeUnitKeys {
public:
    explicit CodeUnitKeys(const QCollator& collator) {
        const bool c_locale = collator.locale().language() == QLocale::C;
        all_ = c_locale && collator.caseSensitivity() == Qt::CaseSensitive;
        capitals_ = all_ || known(collator);
    }
    bool operator()(const KeyedLine& e) const {
        return all_ || (capitals_ && e.all_units([](char16_t c) { return is_digit_or_capital(c); }));
    }

private:
    static bool known(const QCollator& collator) {
        static QMutex mutex;
        static QHash<QString, bool> checked;
        const QString name =
            collator.locale().bcp47Name() + u'/' + QString::number(int(collator.caseSensitivity())) + u'/' +
            QString::number(int(collator.numericMode())) + QString::number(int(collator.ignorePunctuation()));
        QMutexLocker lock(&mutex);
        auto it = checked.constFind(name);
        if (it == checked.constEnd())
            it = checked.insert(name, collates_capitals_as_code_units(collator));
        return *it;
    }
    bool all_ = false;
    bool capitals_ = false;
};

// Positions in `index` sorted by the collator, equal keys by line.
void collate(std::vector<int>& at, const KeyIndex& index, const QCollator& collator) {
    auto by_line = [&](int a, int b) { return index[size_t(a)].line < index[size_t(b)].line; };
    if (collator.locale().language() == QLocale::C) {
        std::sort(at.begin(), at.end(), [&](int a, int b) {
            const int c = collator.compare(text_of(index[size_t(a)]), text_of(index[size_t(b)]));
            return c != 0 ? c < 0 : by_line(a, b);
        });
        return;
    }
    // One sort key per text, then the sort compares keys (a byte comparison)
    // instead of collating each pair.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(at.size());
    for (int a : at)
        keys.push_back(collator.sortKey(text_of(index[size_t(a)])));
    std::vector<size_t> order(at.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        const int c = keys[x].compare(keys[y]);
        return c != 0 ? c < 0 : by_line(at[x], at[y]);
    });
    std::vector<int> sorted;
    sorted.reserve(at.size());
    for (size_t x : order)
        sorted.push_back(at[x]);
    at = std::move(sorted);
}

} // namespace

std::vector<int> collated_lines(const KeyIndex& index, const QCollator& collator) {
    // The keys the collator orders as code units are in order already; the
    // others are sorted by the collator and merged in.
    const CodeUnitKeys code_units(collator);
    std::vector<int> in_order, rest;
    in_order.reserve(index.size());
    for (size_t i = 0; i < index.size(); ++i)
        (code_units(index[i]) ? in_order : rest).push_back(int(i));
    std::vector<int> lines;
    lines.reserve(index.size());
    auto take = [&](auto from, auto to) {
        for (; from != to; ++from)
            lines.push_back(index[size_t(*from)].line);
    };
    if (rest.empty()) {
        take(in_order.begin(), in_order.end());
        return lines;
    }
    collate(rest, index, collator);
    auto goes_before = [&](int a, int b) {
        const int c = collator.compare(text_of(index[size_t(a)]), text_of(index[size_t(b)]));
        return c != 0 ? c < 0 : index[size_t(a)].line < index[size_t(b)].line;
    };
    // Each of the rest finds its place by a search that gallops from the
    // previous one's place: few collator calls when the rest are few, and
    // about one per line when they are many.
    auto from = in_order.begin();
    for (int r : rest) {
        auto lo = from, hi = from;
        for (qsizetype step = 1; hi != in_order.end() && goes_before(*hi, r); step *= 2) {
            lo = hi + 1;
            hi = lo + std::min(step, qsizetype(in_order.end() - lo));
        }
        auto place = std::partition_point(lo, hi, [&](int a) { return goes_before(a, r); });
        take(from, place);
        lines.push_back(index[size_t(r)].line);
        from = place;
    }
    take(from, in_order.end());
    return lines;
}

} // namespace tx
