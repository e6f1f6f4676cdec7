#include "catalog/vehicle_store.h"

#include "core/file_watch.h"

#include "catalog/key_index.h"
#include "core/app_context.h"
#include "core/data_file.h"
#include "core/data_lock.h"
#include "core/text_lines.h"
#include "core/text_util.h"
#include "core/cp1250_text.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace tx {

// ---- records ---------------------------------------------------------------

namespace {

// Splits a line into exactly `count` fields (missing ones empty, further ones dropped).
template <int count> std::array<QString, count> split_fields(QStringView line) {
    std::array<QString, count> f;
    qsizetype start = 0;
    for (int i = 0; i < count; ++i) {
        qsizetype tab = line.indexOf(u'\t', start);
        f[i] = line.mid(start, tab < 0 ? -1 : tab - start).toString();
        if (tab < 0)
            break;
        start = tab + 1;
    }
    return f;
}

} // namespace

vehicle_record parse_vehicle_record(QStringView line) {
    auto f = split_fields<9>(line);
    return {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]};
}

QString format_vehicle_record(const vehicle_record& r) {
    const QChar t = u'\t';
    QString line = clean_field_text(r.registry);
    for (const QString* f : {&r.driver, &r.client_name, &r.client_address, &r.client_code, &r.client_nip,
                             &r.client_shortname, &r.client_regon, &r.cr_card_id})
        line += t + clean_field_text(*f);
    return line;
}

vehicle_tare_record parse_vehicle_tare_record(QStringView line) {
    auto f = split_fields<4>(line);
    return {f[0], f[1], f[2], f[3]};
}

QString format_vehicle_tare_record(const vehicle_tare_record& r) {
    const QChar t = u'\t';
    return clean_field_text(r.registry) + t + clean_field_text(r.registry2) + t + r.tare + t + r.tare_time;
}

// ---- parsed copies of the files ----------------------------------------------

namespace {

FileStamp stamp_of(const QString& path) {
    return file_stamp(path);
}

// A tare field as a number: a plain run of digits is read directly (exactly
// what the general conversion gives for it), anything else goes through it.
std::optional<double> tare_number(QByteArrayView field) {
    if (!field.isEmpty() && field.size() <= 15) {
        double v = 0;
        bool digits = true;
        for (char c : field) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            v = v * 10 + (c - '0');
        }
        if (digits)
            return v;
    }
    return to_number(decode_1250(field));
}

// The registration of a line, its first field.
QByteArrayView first_field(QByteArrayView line) {
    if (line.isEmpty()) // an empty view may have no memory at all
        return line;
    const void* tab = std::memchr(line.data(), '\t', size_t(line.size()));
    return tab ? line.first(static_cast<const char*>(tab) - line.data()) : line;
}

QByteArray upper_ascii_of(QByteArrayView text) {
    QByteArray out = text.toByteArray();
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return out;
}

bool has_lower_ascii(QByteArrayView text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

QByteArray without_spaces(QByteArrayView text) {
    QByteArray out = text.toByteArray();
    out.removeIf([](char c) { return c == ' '; });
    return out;
}

// Lines and keys made by the file object itself (appended and replaced
// lines, upper-cased or blank-free registrations): views into them stay
// valid because a QByteArray's bytes do not move when the QByteArray does.
class OwnTexts {
public:
    QByteArrayView keep(QByteArray text) {
        texts_.push_back(std::move(text));
        return texts_.back();
    }

private:
    std::deque<QByteArray> texts_;
};

} // namespace

// The lines of a file as read, then the lines this module appended or
// replaced itself since (or another station appended), all as code page
// bytes: a weighing that remembers its vehicle keeps the parsed copy and its
// indices. The lines another station appended are taken on whichever thread
// looks at the file first, while a list may be reading its rows: the lines
// added since the reading are therefore read and added under a lock of
// their own (the lines read never change).
class CatalogueLines {
public:
    explicit CatalogueLines(TextLines text) : text_(std::move(text)) {}

    int size() const { return int(text_.size()) + added_count_.load(std::memory_order_acquire); }
    QByteArrayView line(int i) const {
        if (i >= text_.size()) {
            QMutexLocker lock(&added_mutex_);
            return added_[size_t(i - text_.size())];
        }
        if (!replaced_.isEmpty())
            if (auto it = replaced_.constFind(i); it != replaced_.constEnd())
                return *it;
        return text_.line(i);
    }
    QString decoded_line(int i) const { return decode_1250(line(i)); }
    // The bytes' memory for a new copy; this one is dropped right after.
    QByteArray release_text() { return text_.release(); }
    const TextLines& text() const { return text_; }
    bool replaced(int i) const { return replaced_.contains(i); }
    // The lines not as read: appended or replaced since.
    std::vector<int> own_lines() const {
        std::vector<int> out(replaced_.keyBegin(), replaced_.keyEnd());
        for (int i = int(text_.size()); i < size(); ++i)
            out.push_back(i);
        return out;
    }

    int add(QByteArray line) {
        const QByteArrayView kept = own_.keep(std::move(line));
        QMutexLocker lock(&added_mutex_);
        added_.push_back(kept);
        added_count_.store(int(added_.size()), std::memory_order_release);
        return size() - 1;
    }
    void replace(int i, QByteArrayView kept) {
        if (i >= text_.size()) {
            QMutexLocker lock(&added_mutex_);
            added_[size_t(i - text_.size())] = kept;
        } else {
            replaced_.insert(i, kept);
        }
    }
    QByteArrayView keep(QByteArray text) const { return own_.keep(std::move(text)); }

private:
    TextLines text_;
    mutable QMutex added_mutex_;
    std::vector<QByteArrayView> added_;
    std::atomic<int> added_count_{0};
    QHash<int, QByteArrayView> replaced_; // lines of the text replaced since it was read
    mutable OwnTexts own_;
};

// pojazdy.txt as read, with the indices the lookups use. The derived forms
// are built the first time they are asked for and kept up to date by append()
// and replace() from then on.
class VehicleFile {
public:
    explicit VehicleFile(TextLines text) : lines_(std::move(text)) {}

    int size() const { return lines_.size(); }
    QByteArrayView line(int i) const { return lines_.line(i); }
    QString decoded_line(int i) const { return lines_.decoded_line(i); }
    QByteArray release_text() { return lines_.release_text(); }

    // ---- changes of this module's own writes
    void append(QByteArray text) {
        QMutexLocker lock(&mutex_);
        const int i = lines_.add(std::move(text));
        add_to_indices(i);
        if (order_built_)
            insert_in_order(i);
    }
    // Every line equal to `old_line` becomes `new_line`.
    void replace(QByteArrayView old_line, QByteArray new_line) {
        QMutexLocker lock(&mutex_);
        const std::vector<int> hits = equal_lines(old_line);
        if (hits.empty())
            return;
        const QByteArrayView kept = lines_.keep(std::move(new_line));
        for (int i : hits) {
            remove_from_indices(i);
            lines_.replace(i, kept);
            add_to_indices(i);
        }
        // A changed registration moves in the collated list; its next use sorts again.
        order_built_ = false;
        cards_.reset();
        card_lines_.clear();
    }

    // ---- lookups
    bool contains(QByteArrayView line) const {
        QMutexLocker lock(&mutex_);
        return !equal_lines(line).empty();
    }
    // Lines whose text starts with the registration `prefix`, in file order.
    std::vector<int> registry_prefix(QByteArrayView prefix) const {
        QMutexLocker lock(&mutex_);
        if (prefix.contains('\t')) {
            std::vector<int> out;
            for (int i = 0; i < size(); ++i)
                if (line(i).startsWith(prefix))
                    out.push_back(i);
            return out;
        }
        return lines_with_prefix(by_registry(), prefix);
    }
    // Lines whose registration without blanks starts with `compact`, in file
    // order: the registrations without blanks from the registration index,
    // the few with blanks from their own.
    std::vector<int> compact_prefix(QByteArrayView compact) const {
        QMutexLocker lock(&mutex_);
        std::vector<int> out;
        const KeyIndex& regs = by_registry();
        const KeyPrefix starts(compact);
        for (auto it = first_with_prefix(regs, compact); it != regs.end() && starts.of(*it); ++it)
            if (without_blank(*it))
                out.push_back(it->line);
        build_spaced();
        for (auto it = first_with_prefix(spaced_, compact); it != spaced_.end() && starts.of(*it); ++it)
            out.push_back(it->line);
        std::sort(out.begin(), out.end());
        return out;
    }
    // The distinct offered registrations starting with `upper_prefix`, at
    // most `limit`: those in capitals from the registration index, which has
    // them in order already, merged with the upper-cased ones that had small
    // letters.
    std::vector<QByteArrayView> offered(QByteArrayView upper_prefix, int limit) const {
        QMutexLocker lock(&mutex_);
        build_lowered();
        const KeyIndex& regs = by_registry();
        auto capital = first_with_prefix(regs, upper_prefix), lowered = first_with_prefix(lowered_, upper_prefix);
        const KeyPrefix starts(upper_prefix);
        auto more = [&](KeyIndex::const_iterator it, const KeyIndex& index) {
            return it != index.end() && starts.of(*it);
        };
        std::vector<QByteArrayView> out;
        const KeyedLine* last = nullptr;
        while (int(out.size()) < limit) {
            while (more(capital, regs) && (!offered_registry(capital->key()) || !upper_case(*capital)))
                ++capital;
            const bool from_capitals = more(capital, regs), from_lowered = more(lowered, lowered_);
            if (!from_capitals && !from_lowered)
                break;
            const KeyedLine& e = from_capitals && (!from_lowered || !(*lowered < *capital)) ? *capital++ : *lowered++;
            if (!last || !last->same_key(e))
                out.push_back(e.key());
            last = &e;
        }
        return out;
    }
    // Builds what the registration field and the list ask for first.
    void prepare() const {
        QMutexLocker lock(&mutex_);
        build_lowered();
        if (!order_built_)
            build_order();
    }
    // Line indices in list order: registration in the locale's order, lines
    // the collator finds equal in file order.
    std::vector<int> list_order() const {
        QMutexLocker lock(&mutex_);
        if (!order_built_)
            build_order();
        return order_;
    }
    // The lines whose upper_pl form contains `upper_filter`, as flags by line.
    std::vector<char> matching(const QString& upper_filter) const {
        QMutexLocker lock(&mutex_);
        if (upper_filter.isEmpty())
            return std::vector<char>(size_t(size()), 1);
        const UpperPlFinder finder(upper_filter);
        std::vector<char> hit(size_t(size()), 0);
        // The two halves of the file are searched at once, on two cores;
        // each marks only its own lines.
        const TextLines& text = lines_.text();
        const qsizetype read = text.size();
        const qsizetype split = read > 1 ? text.line_end(read / 2 - 1) : text.bytes().size();
        auto second = std::async(std::launch::async,
                                 [&] { mark_hits(finder, split, text.bytes().size(), hit); });
        mark_hits(finder, 0, split, hit);
        second.get();
        for (int i : lines_.own_lines())
            hit[size_t(i)] = finder.found_in(line(i));
        return hit;
    }
    // First line index of a card code; -1 when none.
    int first_with_card(QByteArrayView card) const {
        QMutexLocker lock(&mutex_);
        if (!cards_) {
            cards_.emplace(size());
            card_lines_.clear();
            for (int i = 0; i < size(); ++i)
                if (cards_->insert(field_view(line(i), 8)) == int(card_lines_.size()))
                    card_lines_.push_back(i);
        }
        const int id = cards_->find(card);
        return id < 0 ? -1 : card_lines_[size_t(id)];
    }

private:
    // Marks the lines of the text as read whose match starts within [from,
    // to): a hit marks its line and the search goes on after that line. A
    // match that runs on into the line end is not one of the line's.
    void mark_hits(const UpperPlFinder& finder, qsizetype from, qsizetype to, std::vector<char>& hit) const {
        const TextLines& text = lines_.text();
        qsizetype i = from > 0 ? text.line_at(from) : 0;
        for (qsizetype at = finder.find(text.bytes(), from); at >= 0 && at < to;) {
            i = text.line_at_from(at, i);
            if (at + finder.length() > text.line_end(i)) {
                at = finder.find(text.bytes(), at + 1);
                continue;
            }
            if (!lines_.replaced(int(i)))
                hit[size_t(i)] = 1;
            at = finder.find(text.bytes(), text.line_end(i));
        }
    }
    std::vector<int> equal_lines(QByteArrayView l) const {
        std::vector<int> out;
        for (int i : lines_with_prefix(by_registry(), first_field(l)))
            if (line(i) == l)
                out.push_back(i);
        return out;
    }
    const KeyIndex& by_registry() const {
        if (!by_registry_built_) {
            by_registry_.reserve(size_t(size()));
            for (int i = 0; i < size(); ++i)
                by_registry_.push_back({first_field(line(i)), i});
            sort_index(by_registry_);
            by_registry_built_ = true;
        }
        return by_registry_;
    }
    void build_spaced() const {
        if (spaced_built_)
            return;
        for (const KeyedLine& e : by_registry())
            if (!without_blank(e))
                spaced_.push_back({lines_.keep(without_spaces(e.key())), e.line});
        sort_index(spaced_);
        spaced_built_ = true;
    }
    static bool without_blank(const KeyedLine& e) {
        return e.all_units([](char16_t c) { return c != u' '; });
    }
    static bool offered_registry(QByteArrayView reg) { return reg.size() >= 7; }
    static bool upper_case(const KeyedLine& e) {
        return e.all_units([](char16_t c) { return c < u'a' || c > u'z'; });
    }
    static bool lowered_registry(QByteArrayView reg) { return offered_registry(reg) && has_lower_ascii(reg); }
    void build_lowered() const {
        if (lowered_built_)
            return;
        for (const KeyedLine& e : by_registry())
            if (offered_registry(e.key()) && !upper_case(e))
                lowered_.push_back({lines_.keep(upper_ascii_of(e.key())), e.line});
        sort_index(lowered_);
        lowered_built_ = true;
    }
    void add_to_indices(int i) {
        const QByteArrayView reg = first_field(line(i));
        if (by_registry_built_)
            index_insert(by_registry_, {reg, i});
        if (spaced_built_ && reg.contains(' '))
            index_insert(spaced_, {lines_.keep(without_spaces(reg)), i});
        if (lowered_built_ && lowered_registry(reg))
            index_insert(lowered_, {lines_.keep(upper_ascii_of(reg)), i});
        if (cards_ && cards_->insert(field_view(line(i), 8)) == int(card_lines_.size()))
            card_lines_.push_back(i);
    }
    void remove_from_indices(int i) {
        const QByteArrayView reg = first_field(line(i));
        if (by_registry_built_)
            index_erase(by_registry_, {reg, i});
        if (spaced_built_ && reg.contains(' '))
            index_erase(spaced_, {without_spaces(reg), i});
        if (lowered_built_ && lowered_registry(reg))
            index_erase(lowered_, {upper_ascii_of(reg), i});
    }
    void build_order() const {
        order_ = collated_lines(by_registry(), QCollator());
        order_built_ = true;
    }
    // An appended line goes after every line the collator does not put after it.
    void insert_in_order(int i) {
        QCollator collator;
        const QString reg = decode_1250(first_field(line(i)));
        auto it = std::upper_bound(order_.begin(), order_.end(), reg, [&](const QString& r, int j) {
            return collator.compare(r, decode_1250(first_field(line(j)))) < 0;
        });
        order_.insert(it, i);
    }

    CatalogueLines lines_;

    mutable QMutex mutex_;
    mutable bool by_registry_built_ = false, spaced_built_ = false, lowered_built_ = false,
                 order_built_ = false;
    mutable KeyIndex by_registry_;
    mutable KeyIndex spaced_; // the registrations with blanks, without them
    mutable KeyIndex lowered_; // registrations offered with small letters, upper-cased
    mutable std::vector<int> order_;
    mutable std::optional<TextIds> cards_;
    mutable std::vector<int> card_lines_; // first line of each card code
};

// pojazdy_tara.txt as read. Single lookups scan it; the list, which asks for
// every registration without trailer, gets an index built once.
class TareFile {
public:
    explicit TareFile(TextLines text) : lines_(std::move(text)) {}

    int size() const { return lines_.size(); }
    QByteArrayView line(int i) const { return lines_.line(i); }
    QByteArray release_text() { return lines_.release_text(); }

    // A pair remembered by this module: never a line without trailer, so the
    // index of those stays as it is.
    void append(QByteArray text) {
        QMutexLocker lock(&mutex_);
        lines_.add(std::move(text));
    }

    // The lines of a registration without trailer.
    struct Solo {
        int time_line = -1; // first line of the registration
        int tare_line = -1; // first line with a numeric tare
    };
    const Solo* solo(QByteArrayView registry) const {
        QMutexLocker lock(&mutex_);
        build_solo();
        const Solo& e = solo_[slot_of(registry, text_hash(registry))];
        return e.time_line < 0 ? nullptr : &e;
    }
    double tare(const Solo& e) const {
        return e.tare_line < 0 ? 0 : tare_number(field_view(line(e.tare_line), 2)).value_or(0);
    }
    // The list asks for every registration: the index is built while the
    // text just read is still in the processor's cache.
    void prepare_solo() const {
        QMutexLocker lock(&mutex_);
        build_solo();
    }

private:
    // Open addressing by registration; a slot names the first line of its
    // registration, whose first field is the key. At most half the slots are
    // used, as there are no more registrations than lines.
    size_t slot_of(QByteArrayView registry, size_t hash) const {
        const size_t mask = solo_.size() - 1;
        size_t i = hash & mask;
        while (solo_[i].time_line >= 0 && first_field(line(solo_[i].time_line)) != registry)
            i = (i + 1) & mask;
        return i;
    }
    void build_solo() const {
        if (!solo_.empty())
            return;
        size_t room = 16;
        while (room < size_t(size()) * 2)
            room *= 2;
        solo_.resize(room);
        for (int i = 0; i < size(); ++i) {
            const QByteArrayView l = line(i);
            // fields 0 and 1 in one pass: the registration, then an empty trailer
            const QByteArrayView reg = first_field(l);
            const qsizetype tab = reg.size();
            if (tab + 1 < l.size() && l[tab + 1] != '\t')
                continue;
            Solo& e = solo_[slot_of(reg, text_hash(reg))];
            if (e.time_line < 0)
                e.time_line = i;
            if (e.tare_line < 0 && tare_number(first_field(tab + 2 <= l.size() ? l.sliced(tab + 2) : QByteArrayView())))
                e.tare_line = i;
        }
    }

    CatalogueLines lines_;
    mutable QMutex mutex_;
    mutable std::vector<Solo> solo_;
};

namespace {

bool pair_matches(QByteArrayView line, QByteArrayView registry, QByteArrayView registry2) {
    // fields 0 and 1 equal, compared without splitting the line
    const qsizetype n = registry.size();
    if (!line.startsWith(registry) || line.size() <= n || line[n] != '\t')
        return false;
    QByteArrayView rest = line.sliced(n + 1);
    const qsizetype m = registry2.size();
    return rest.startsWith(registry2) && (rest.size() == m || rest[m] == '\t');
}

// A parsed file, the stamp of the file it reflects, and how much of the file
// it holds (the file may have grown while it was read) with the last bytes of it.
template <class File> struct CacheSlot {
    FileStamp stamp;
    qint64 bytes = 0;
    QByteArray last_bytes;
    std::shared_ptr<File> file;
};

// The parsed copies of one kind of file. Each kind has its own lock, so the
// catalogue reads its two files side by side.
template <class File> struct Cache {
    QMutex mutex;
    QHash<QString, CacheSlot<File>> files;
};

Cache<VehicleFile> g_vehicle_files;
Cache<TareFile> g_tare_files;

// The whole lines a file holds after the `held` bytes, when the file still
// begins with them (its bytes before `held` end with `last`, a line end):
// an unfinished last line is left for the next reading. nullopt when the file
// was changed otherwise than by appending.
struct AppendedLines {
    QByteArrayList lines;
    QByteArray bytes;
};
std::optional<AppendedLines> appended_lines(const QString& path, qint64 held, const QByteArray& last) {
    if (!last.endsWith('\n') && held > 0)
        return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(held - last.size()))
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError || !bytes.startsWith(last))
        return std::nullopt;
    const qsizetype end = bytes.lastIndexOf('\n') + 1;
    AppendedLines out;
    if (end <= last.size())
        return out;
    out.bytes = bytes.mid(last.size(), end - last.size());
    for (QByteArray& line : out.bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        out.lines << std::move(line);
    }
    out.lines.removeLast(); // what follows the last line end
    return out;
}

// Another station only appended to the file since it was parsed: the new
// lines join the copy, as this station's own appends do, instead of a new
// reading of half a million lines.
template <class File> bool take_appended(CacheSlot<File>& slot, const FileStamp& now, const QString& path) {
    if (!slot.file || !now.exists || now.identity != slot.stamp.identity || now.size < slot.bytes)
        return false;
    const std::optional<AppendedLines> added = appended_lines(path, slot.bytes, slot.last_bytes);
    if (!added)
        return false;
    for (const QByteArray& line : added->lines)
        slot.file->append(line);
    slot.bytes += added->bytes.size();
    slot.last_bytes = (slot.last_bytes + added->bytes).right(64);
    slot.stamp = now; // a line still being written shows in the next stamp
    return true;
}

// The last bytes of a file before `end`, read while this station holds the
// folder's lock (nothing else writes then).
QByteArray last_bytes_of(const QString& path, qint64 end) {
    QFile f(path);
    const qint64 from = std::max<qint64>(0, end - 64);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(from))
        return {};
    return f.read(end - from);
}

template <class File> std::shared_ptr<const File> cached(Cache<File>& cache, const QString& path) {
    const FileStamp stamp = stamp_of(path);
    QMutexLocker lock(&cache.mutex);
    auto& slot = cache.files[path];
    if (slot.file && slot.stamp == stamp)
        return slot.file;
    if (take_appended(slot, stamp, path))
        return slot.file;
    // An older copy nobody else holds lends its memory to the new one.
    QByteArray reuse = slot.file && slot.file.use_count() == 1 ? slot.file->release_text() : QByteArray();
    slot = {};
    if (!stamp.exists)
        return nullptr;
    auto text = read_text_lines(path, std::move(reuse));
    if (!text)
        return nullptr;
    slot.stamp = stamp;
    slot.bytes = text->bytes_read();
    slot.last_bytes = text->last_bytes();
    slot.file = std::make_shared<File>(std::move(*text));
    return slot.file;
}

std::shared_ptr<const VehicleFile> vehicle_file(const QString& path) {
    return cached(g_vehicle_files, path);
}
std::shared_ptr<const TareFile> tare_file(const QString& path) {
    return cached(g_tare_files, path);
}

template <class File> void forget(Cache<File>& cache, const QString& path) {
    QMutexLocker lock(&cache.mutex);
    cache.files.remove(path);
}

template <class File> void forget_all(Cache<File>& cache) {
    QMutexLocker lock(&cache.mutex);
    cache.files.clear();
}

void forget(const QString& path) {
    forget(g_vehicle_files, path);
    forget(g_tare_files, path);
}

// True when the file ends with a line end (or is empty): a line appended to
// it is then a line of its own, as the parsed copy will show it.
bool ends_with_line_end(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    if (f.size() == 0)
        return true;
    char last = 0;
    return f.seek(f.size() - 1) && f.getChar(&last) && last == '\n';
}

// The stamp a parsed copy must carry for a write of this module to update it
// afterwards: the file as it is now, unchanged since it was parsed.
template <class File> std::optional<FileStamp> current_stamp(Cache<File>& cache, const QString& path) {
    const FileStamp now = stamp_of(path);
    QMutexLocker lock(&cache.mutex);
    auto it = cache.files.find(path);
    if (it == cache.files.end() || !it->file || it->stamp != now)
        return std::nullopt;
    return now;
}

// After a write of this module: the parsed copy takes the same change and the
// file's new stamp when it reflected the file just before the write (`before`);
// otherwise it is dropped and the next lookup reads the file.
template <class File, class Change>
void after_own_write(Cache<File>& cache, const QString& path, const std::optional<FileStamp>& before,
                     bool written, Change change) {
    const FileStamp now = stamp_of(path);
    QMutexLocker lock(&cache.mutex);
    auto it = cache.files.find(path);
    if (it == cache.files.end())
        return;
    if (!written || !before || !it->file || it->stamp != *before) {
        cache.files.erase(it);
        return;
    }
    change(*it->file);
    it->stamp = now;
    it->bytes = now.size;
    it->last_bytes = last_bytes_of(path, now.size);
}

} // namespace

void forget_vehicle_files() {
    forget_all(g_vehicle_files);
    forget_all(g_tare_files);
}

// ---- lookups ---------------------------------------------------------------

namespace {

// Visits the lines of pojazdy_tara.txt with exactly these registrations in
// file order, until `visit` returns true; true when one did.
template <class Visit>
bool visit_pair_lines(const QString& tares_path, const QString& registry, const QString& registry2, Visit visit) {
    auto f = tare_file(tares_path);
    const auto reg = encode_1250_exactly(registry), reg2 = encode_1250_exactly(registry2);
    if (!f || !reg || !reg2)
        return false;
    for (int i = 0; i < f->size(); ++i)
        if (pair_matches(f->line(i), *reg, *reg2) && visit(f->line(i)))
            return true;
    return false;
}

} // namespace

double find_tare(const QString& tares_path, const QString& registry, const QString& registry2) {
    double tare = 0;
    visit_pair_lines(tares_path, registry, registry2, [&](QByteArrayView line) {
        const auto v = to_number(decode_1250(field_view(line, 2)));
        tare = v.value_or(0);
        return v.has_value();
    });
    return tare;
}

QString find_tare_time(const QString& tares_path, const QString& registry, const QString& registry2) {
    QString time;
    visit_pair_lines(tares_path, registry, registry2, [&](QByteArrayView line) {
        time = decode_1250(field_view(line, 3));
        return true;
    });
    return time;
}

QStringList trailer_registries(const QString& tares_path, const QString& registry, const QString& filter) {
    QStringList items;
    auto f = tare_file(tares_path);
    const auto reg = encode_1250_exactly(registry);
    if (registry.isEmpty() || !f || !reg)
        return items;
    const QString up_filter = upper_ascii(filter);
    for (int i = 0; i < f->size(); ++i) {
        const QByteArrayView l = f->line(i);
        if (!l.startsWith(*reg) || l.size() <= reg->size() || l[reg->size()] != '\t')
            continue;
        const QByteArrayView r2 = field_view(l, 1);
        if (r2.isEmpty())
            continue;
        const QString up = decode_1250(upper_ascii_of(r2));
        if (up.startsWith(up_filter) && !items.contains(up))
            items << up;
    }
    items.sort();
    return items;
}

QString vehicle_line_by_card(const QString& vehicles_path, const QString& card) {
    auto f = vehicle_file(vehicles_path);
    const auto code = encode_1250_exactly(card);
    if (!f || !code)
        return {};
    const int i = f->first_with_card(*code);
    return i < 0 ? QString() : f->decoded_line(i);
}

QString registry_by_card(const QString& vehicles_path, const QString& card) {
    return get_field(vehicle_line_by_card(vehicles_path, card), 0);
}

bool vehicle_details_by_registry(const QString& vehicles_path, const QString& registry, const QString& driver,
                                 QStringList& drivers, client_record& client) {
    drivers.clear();
    auto f = vehicle_file(vehicles_path);
    std::vector<int> visited;
    const auto reg = encode_1250_exactly(registry);
    if (f && reg) {
        visited = f->registry_prefix(*reg);
        if (visited.empty())
            visited = f->compact_prefix(without_spaces(*reg));
    }
    int client_line = -1;
    for (int i : visited) {
        const QByteArrayView line = f->line(i);
        QString d = decode_1250(field_view(line, 1));
        if (!d.isEmpty()) {
            drivers.removeOne(d);
            drivers.append(d);
        }
        if (!field_view(line, 2).isEmpty())
            client_line = i;
    }
    if (!driver.isEmpty() && !drivers.contains(driver))
        drivers.append(driver);
    if (client_line < 0)
        return false;
    const vehicle_record r = parse_vehicle_record(f->decoded_line(client_line));
    client.name = r.client_name;
    client.address = r.client_address;
    client.code = r.client_code;
    client.nip = r.client_nip;
    client.short_name = r.client_shortname;
    client.regon = r.client_regon;
    return true;
}

bool vehicle_line_exists(const QString& vehicles_path, const QString& line) {
    auto f = vehicle_file(vehicles_path);
    const auto bytes = encode_1250_exactly(line);
    return f && bytes && f->contains(*bytes);
}

RegistryChoices::RegistryChoices(QStringList items) : own_(std::move(items)), own_list_(true) {}

QString RegistryChoices::at(int i) const {
    return own_list_ ? own_[i] : decode_1250(items_[size_t(i)]);
}

RegistryChoices offered_registries(const QString& vehicles_path, const QString& typed, int limit) {
    RegistryChoices c;
    auto f = vehicle_file(vehicles_path);
    const auto prefix = encode_1250_exactly(upper_ascii(typed));
    if (!f || !prefix)
        return c;
    c.items_ = f->offered(*prefix, limit);
    c.keep_ = f;
    return c;
}

// ---- keeping the parsed files ready ------------------------------------------

namespace {

// Reading and indexing half a million lines leaves the allocator holding the
// memory of their temporary arrays; it goes back to the system here.
void give_back_free_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

VehicleFilesWarmer::VehicleFilesWarmer(QString vehicles_path, QString tares_path, std::chrono::milliseconds every)
    : worker_([this, vehicles = std::move(vehicles_path), tares = std::move(tares_path), every] {
          // The copies indexed by the last pass: a pass over unchanged files
          // builds nothing, and leaves nothing to give back.
          const void* warmed_vehicles = nullptr;
          const void* warmed_tares = nullptr;
          std::unique_lock lock(mutex_);
          while (!stop_) {
              lock.unlock();
              {
                  // Not held while waiting: a new reading reuses the memory of a copy nobody holds.
                  const auto f = vehicle_file(vehicles);
                  if (f)
                      f->prepare();
                  const auto t = tare_file(tares);
                  if (t)
                      t->prepare_solo();
                  if (f.get() != warmed_vehicles || t.get() != warmed_tares)
                      give_back_free_memory();
                  warmed_vehicles = f.get();
                  warmed_tares = t.get();
              }
              lock.lock();
              wake_.wait_for(lock, every, [this] { return stop_; });
          }
      }) {}

VehicleFilesWarmer::~VehicleFilesWarmer() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

// ---- the catalogue list ----------------------------------------------------

VehicleList::VehicleList() = default;

std::optional<VehicleList> VehicleList::load(const QString& vehicles_path, const QString& tares_path,
                                             const QString& upper_filter, int decimals) {
    // The tares are read and indexed beside the vehicles, on another core.
    auto tares = std::async(std::launch::async, [&tares_path] {
        auto f = tare_file(tares_path);
        if (f)
            f->prepare_solo();
        return f;
    });
    VehicleList list;
    list.file_ = vehicle_file(vehicles_path);
    std::vector<int> order = list.file_ ? list.file_->list_order() : std::vector<int>();
    list.tares_ = tares.get();
    if (!list.file_)
        return std::nullopt;
    list.decimals_ = decimals;
    if (upper_filter.isEmpty()) {
        list.rows_ = std::move(order);
    } else {
        const std::vector<char> hit = list.file_->matching(upper_filter);
        for (int i : order)
            if (hit[size_t(i)])
                list.rows_.push_back(i);
    }
    return list;
}

QString VehicleList::line(int row) const {
    return file_->decoded_line(rows_[size_t(row)]);
}

vehicle_record VehicleList::vehicle(int row) const {
    return parse_vehicle_record(line(row));
}

QString VehicleList::text(int row, int column) const {
    // Column order of the list: 0, 1, 4, 6, 2, 3, 5, 7 of the file, tare, tare time, 8.
    static constexpr int file_field[column_count] = {0, 1, 4, 6, 2, 3, 5, 7, -1, -1, 8};
    const QByteArrayView l = file_->line(rows_[size_t(row)]);
    if (column < 0 || column >= column_count)
        return {};
    if (file_field[column] >= 0)
        return decode_1250(field_view(l, file_field[column]));
    const TareFile::Solo* e = tares_ ? tares_->solo(first_field(l)) : nullptr;
    if (column == tare_column)
        return format_fixed(e ? tares_->tare(*e) : 0, decimals_, 7);
    return e ? decode_1250(field_view(tares_->line(e->time_line), 3)) : QString();
}

vehicle_list_row VehicleList::row(int r) const {
    return {vehicle(r), text(r, tare_column), text(r, tare_column + 1), line(r)};
}

QList<vehicle_list_row> VehicleList::rows() const {
    QList<vehicle_list_row> out;
    out.reserve(size());
    for (int r = 0; r < size(); ++r)
        out.append(row(r));
    return out;
}

int VehicleList::find(const QString& registry, const QString& driver, const QString& client_code) const {
    const auto reg = encode_1250_exactly(registry), drv = encode_1250_exactly(driver), code = encode_1250_exactly(client_code);
    if (!reg || !drv || !code)
        return -1;
    for (int r = 0; r < size(); ++r) {
        const QByteArrayView l = file_->line(rows_[size_t(r)]);
        if (first_field(l) == *reg && field_view(l, 1) == *drv && field_view(l, 4) == *code)
            return r;
    }
    return -1;
}

std::optional<QList<vehicle_list_row>> load_vehicle_list(const QString& vehicles_path,
                                                         const QString& tares_path,
                                                         const QString& upper_filter, int decimals) {
    auto list = VehicleList::load(vehicles_path, tares_path, upper_filter, decimals);
    if (!list)
        return std::nullopt;
    return list->rows();
}

QString vehicles_clipboard_text(const QList<vehicle_list_row>& rows) {
    QString text =
        QStringLiteral("Nr rej.\tKierowca\tKod kontrah.\tSkrót kontrah.\tKontrahent\tAdres "
                       "kontrahenta\tNIP kontrahenta\tREGON kontrahenta\tTara\tCzas tarowania\tKarta "
                       "czytnika\r\n");
    text.reserve(text.size() + rows.size() * 120);
    const QChar t = u'\t';
    for (const auto& row : rows) {
        const auto& v = row.vehicle;
        text += v.registry + t + v.driver + t + v.client_code + t + v.client_shortname + t + v.client_name +
                t + v.client_address + t + v.client_nip + t + v.client_regon + t + row.tare + t +
                row.tare_time + t + v.cr_card_id + QStringLiteral("\r\n");
    }
    return text;
}

// ---- changes ---------------------------------------------------------------

QString vehicle_write_error_text(VehicleWrite w) {
    switch (w) {
    case VehicleWrite::Ok:
        return {};
    case VehicleWrite::FileMissing:
        return QStringLiteral("Plik z pojazdami nie istnieje !?!?!? Błąd systemu lub uszkodzony dysk?!?!?");
    case VehicleWrite::CopyFailed:
    case VehicleWrite::AppendFailed:
        return write_error_text(0);
    case VehicleWrite::ReplaceFailed:
        return write_error_text(2);
    case VehicleWrite::CreateFailed:
        return write_error_text(3);
    }
    return write_error_text(0);
}

namespace {

VehicleWrite from_step(AtomicWriteStep s) {
    switch (s) {
    case AtomicWriteStep::Done:
        return VehicleWrite::Ok;
    case AtomicWriteStep::Copy:
        return VehicleWrite::CopyFailed;
    case AtomicWriteStep::Replace:
        return VehicleWrite::ReplaceFailed;
    }
    return VehicleWrite::CopyFailed;
}

// Rewrites an existing file line by line through `edit`.
template <class Edit> VehicleWrite rewrite(const QString& path, Edit edit) {
    const DataLock lock = DataLock::for_file(path);
    if (!lock) {
        forget(path);
        return VehicleWrite::CopyFailed;
    }
    if (!QFileInfo::exists(path)) {
        forget(path);
        return VehicleWrite::FileMissing;
    }
    auto lines = read_lines(path);
    if (!lines) {
        forget(path);
        return VehicleWrite::CopyFailed;
    }
    QStringList out;
    out.reserve(lines->size() + 1);
    for (const QString& l : *lines)
        edit(l, out);
    return from_step(write_lines_atomic_step(path, out));
}

// Appends one line to pojazdy.txt; the parsed copy takes it too.
VehicleWrite append_vehicle_line(const QString& vehicles_path, const QString& line) {
    const auto before =
        ends_with_line_end(vehicles_path) ? current_stamp(g_vehicle_files, vehicles_path) : std::nullopt;
    const bool ok = append_line(vehicles_path, line);
    after_own_write(g_vehicle_files, vehicles_path, before, ok,
                    [&](VehicleFile& f) { f.append(encode_1250(line)); });
    return ok ? VehicleWrite::Ok : VehicleWrite::AppendFailed;
}

} // namespace

VehicleWrite add_vehicle(const QString& vehicles_path, const vehicle_record& r) {
    return append_vehicle_line(vehicles_path, format_vehicle_record(r));
}

VehicleWrite replace_vehicle(const QString& vehicles_path, const QString& old_line, const vehicle_record& r) {
    const QString new_line = format_vehicle_record(r);
    const auto before = current_stamp(g_vehicle_files, vehicles_path);
    const VehicleWrite w = rewrite(
        vehicles_path, [&](const QString& l, QStringList& out) { out.append(l == old_line ? new_line : l); });
    after_own_write(g_vehicle_files, vehicles_path, before, w == VehicleWrite::Ok,
                    [&](VehicleFile& f) { f.replace(encode_1250(old_line), encode_1250(new_line)); });
    return w;
}

VehicleWrite delete_vehicle(const QString& vehicles_path, const QString& line) {
    const VehicleWrite w = rewrite(vehicles_path, [&](const QString& l, QStringList& out) {
        if (l != line)
            out.append(l);
    });
    forget(vehicles_path);
    return w;
}

VehicleWrite set_vehicle_tare(const QString& tares_path, const QString& registry, const QString& registry2,
                              double tare, int decimals, const QDateTime& now) {
    const QString new_line = format_vehicle_tare_record(
        {registry, registry2, format_fixed(tare, decimals, 8), format_datetime(now)});
    const DataLock lock = DataLock::for_file(tares_path);
    if (!lock)
        return VehicleWrite::CopyFailed;
    forget(tares_path);
    if (!QFileInfo::exists(tares_path)) {
        VehicleWrite w = write_lines_atomic_step(tares_path, {new_line}) == AtomicWriteStep::Done
                             ? VehicleWrite::Ok
                             : VehicleWrite::CreateFailed;
        forget(tares_path);
        return w;
    }
    // Replacing and, when the pair is new, adding go into one new copy, so a
    // failure leaves the file as it was and nothing half-done behind.
    bool replaced = false;
    auto lines = read_lines(tares_path);
    if (!lines)
        return VehicleWrite::CopyFailed;
    QStringList out;
    out.reserve(lines->size() + 1);
    for (const QString& l : *lines) {
        if (get_field(l, 0) == registry && get_field(l, 1) == registry2) {
            out.append(new_line);
            replaced = true;
        } else {
            out.append(l);
        }
    }
    if (!replaced)
        out.append(new_line);
    VehicleWrite w = from_step(write_lines_atomic_step(tares_path, out));
    forget(tares_path);
    return w;
}

bool set_vehicle_tare(AppContext& ctx, const QString& registry, const QString& registry2, double tare) {
    VehicleWrite w = set_vehicle_tare(ctx.data.pojazdy_tara, registry, registry2, tare,
                                      ctx.settings.Ilosc_miejsc_dziesietnych, ctx.clock->now());
    if (w == VehicleWrite::Ok)
        return true;
    ctx.dialogs->error(vehicle_write_error_text(w));
    return false;
}

bool remember_vehicle(const QString& vehicles_path, const vehicle_record& r) {
    if (r.registry.isEmpty() || (r.driver.isEmpty() && r.client_name.isEmpty() && r.client_address.isEmpty()))
        return true;
    const DataLock lock = DataLock::for_file(vehicles_path);
    if (!lock)
        return false;
    vehicle_record key = r;
    key.cr_card_id.clear();
    const QString line = format_vehicle_record(key);
    // Compared as stored: fields 0 to 7 of the line this record would add.
    const QByteArray stored = encode_1250(line);
    auto same_but_card = [&](QByteArrayView l) {
        for (int k = 0; k < 8; ++k)
            if (field_view(l, k) != field_view(stored, k))
                return false;
        return true;
    };
    if (auto f = vehicle_file(vehicles_path))
        for (int i : f->registry_prefix(first_field(stored)))
            if (same_but_card(f->line(i)))
                return true;
    return append_vehicle_line(vehicles_path, line) == VehicleWrite::Ok;
}

bool remember_trailer_pair(const QString& tares_path, const QString& registry, const QString& registry2) {
    if (registry.isEmpty() || registry2.isEmpty())
        return true;
    const DataLock lock = DataLock::for_file(tares_path);
    if (!lock)
        return false;
    if (visit_pair_lines(tares_path, registry, registry2, [](QByteArrayView) { return true; }))
        return true;
    const QString line = format_vehicle_tare_record({registry, registry2, {}, {}});
    const auto before =
        ends_with_line_end(tares_path) ? current_stamp(g_tare_files, tares_path) : std::nullopt;
    const bool ok = append_line(tares_path, line);
    after_own_write(g_tare_files, tares_path, before, ok, [&](TareFile& f) { f.append(encode_1250(line)); });
    return ok;
}

} // namespace tx
