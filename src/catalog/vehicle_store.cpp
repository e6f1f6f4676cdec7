#include "catalog/vehicle_store.h"

#include "core/app_context.h"
#include "core/data_file.h"
#include "core/data_lock.h"
#include "core/text_util.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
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

// What tells that a file changed: a rewrite puts a new file in place (new
// change time), an append changes size and modification time.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    qint64 modified = 0;
    qint64 changed = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stamp_of(const QString& path) {
    QFileInfo fi(path);
    if (!fi.exists())
        return {};
    return {true, fi.size(), fi.lastModified().toMSecsSinceEpoch(),
            fi.metadataChangeTime().toMSecsSinceEpoch()};
}

} // namespace

namespace {

// Numbers the distinct texts of a column (first appearance first) for the
// indices over tens of thousands of lines. Open addressing over views with a
// plain FNV-1a hash: a QHash keyed by QStringView spends most of a cold load
// in its seeded hash.
class TextIds {
public:
    explicit TextIds(qsizetype expected) {
        size_t cap = 16;
        while (cap < size_t(expected) * 2)
            cap *= 2;
        slots_.assign(cap, -1);
        keys_.reserve(size_t(expected));
        hashes_.reserve(size_t(expected));
    }
    // The number of `text`, given to it now when it is new.
    int insert(QStringView text) {
        const size_t h = hash(text);
        size_t i = h & (slots_.size() - 1);
        while (slots_[i] >= 0) {
            const int id = slots_[i];
            if (hashes_[size_t(id)] == h && keys_[size_t(id)] == text)
                return id;
            i = (i + 1) & (slots_.size() - 1);
        }
        const int id = int(keys_.size());
        slots_[i] = id;
        keys_.push_back(text);
        hashes_.push_back(h);
        if (keys_.size() * 2 > slots_.size())
            grow();
        return id;
    }
    // The number of `text`; -1 when it never appeared.
    int find(QStringView text) const {
        const size_t h = hash(text);
        size_t i = h & (slots_.size() - 1);
        while (slots_[i] >= 0) {
            const int id = slots_[i];
            if (hashes_[size_t(id)] == h && keys_[size_t(id)] == text)
                return id;
            i = (i + 1) & (slots_.size() - 1);
        }
        return -1;
    }
    int size() const { return int(keys_.size()); }
    QStringView text(int id) const { return keys_[size_t(id)]; }

private:
    static size_t hash(QStringView text) {
        quint64 h = 14695981039346656037ull;
        for (QChar c : text) {
            h ^= c.unicode();
            h *= 1099511628211ull;
        }
        return size_t(h ^ (h >> 29));
    }
    void grow() {
        std::vector<int> bigger(slots_.size() * 2, -1);
        for (size_t id = 0; id < keys_.size(); ++id) {
            size_t i = hashes_[id] & (bigger.size() - 1);
            while (bigger[i] >= 0)
                i = (i + 1) & (bigger.size() - 1);
            bigger[i] = int(id);
        }
        slots_ = std::move(bigger);
    }

    std::vector<int> slots_;
    std::vector<QStringView> keys_;
    std::vector<size_t> hashes_;
};

// The distinct registrations' numbers in the collator's order, each with the
// rank of its group of texts the collator finds equal (a text and the same
// text with an ignorable character, say, share a rank).
std::vector<int> collation_ranks(const TextIds& texts) {
    const int count = texts.size();
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::vector<int> rank(static_cast<size_t>(count));
    QCollator collator;
    auto assign_ranks = [&](auto equal) {
        int r = 0;
        for (int k = 0; k < count; ++k) {
            if (k > 0 && !equal(order[size_t(k - 1)], order[size_t(k)]))
                ++r;
            rank[size_t(order[size_t(k)])] = r;
        }
    };
    if (collator.locale().language() == QLocale::C) {
        // The C locale collates by code units; comparing the views directly
        // gives that order without a collator call per comparison.
        const Qt::CaseSensitivity cs = collator.caseSensitivity();
        auto cmp = [&](int a, int b) { return texts.text(a).compare(texts.text(b), cs); };
        if (cs == Qt::CaseSensitive) {
            // The first eight code units, packed, decide nearly every
            // comparison without touching the lines; a tie (a padding zero
            // included) is settled by the whole texts.
            struct Entry {
                quint64 head0, head1;
                int id;
            };
            std::vector<Entry> entries(static_cast<size_t>(count));
            for (int id = 0; id < count; ++id) {
                const QStringView t = texts.text(id);
                quint64 h[2] = {0, 0};
                for (qsizetype k = 0; k < 8; ++k)
                    h[k / 4] = (h[k / 4] << 16) | (k < t.size() ? t[k].unicode() : 0u);
                entries[size_t(id)] = {h[0], h[1], id};
            }
            std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
                if (a.head0 != b.head0)
                    return a.head0 < b.head0;
                if (a.head1 != b.head1)
                    return a.head1 < b.head1;
                return cmp(a.id, b.id) < 0;
            });
            for (int k = 0; k < count; ++k)
                order[size_t(k)] = entries[size_t(k)].id;
        } else {
            std::sort(order.begin(), order.end(), [&](int a, int b) { return cmp(a, b) < 0; });
        }
        assign_ranks([&](int a, int b) { return cmp(a, b) == 0; });
    } else {
        // A locale's collation: one sort key per distinct text, then the sort
        // compares keys (a byte comparison) instead of collating each pair.
        std::vector<QCollatorSortKey> keys;
        keys.reserve(size_t(count));
        for (int id = 0; id < count; ++id)
            keys.push_back(collator.sortKey(texts.text(id).toString()));
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
        assign_ranks([&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) == 0; });
    }
    return rank;
}

// A tare field as a number: a plain run of digits is read directly (exactly
// what the general conversion gives for it), anything else goes through it.
std::optional<double> tare_number(QStringView field) {
    if (!field.isEmpty() && field.size() <= 15) {
        double v = 0;
        bool digits = true;
        for (QChar c : field) {
            const char16_t u = c.unicode();
            if (u < u'0' || u > u'9') {
                digits = false;
                break;
            }
            v = v * 10 + (u - u'0');
        }
        if (digits)
            return v;
    }
    return to_number(field.toString());
}

} // namespace

// pojazdy.txt as read, with the derived forms the lookups need, each built
// the first time it is asked for. The lines never change, so views into them
// stay valid as long as the object lives.
class VehicleFile {
public:
    explicit VehicleFile(QStringList l) : lines(std::move(l)) {}
    const QStringList lines;

    const QStringList& upper() const {
        QMutexLocker lock(&mutex_);
        if (!upper_built_) {
            upper_.reserve(lines.size());
            for (const QString& l : lines)
                upper_.append(upper_pl(l));
            upper_built_ = true;
        }
        return upper_;
    }
    const QStringList& compact_registries() const {
        QMutexLocker lock(&mutex_);
        if (!compact_built_) {
            compact_.reserve(lines.size());
            for (const QString& l : lines)
                compact_.append(remove_spaces(field_view(l, 0).toString()));
            compact_built_ = true;
        }
        return compact_;
    }
    // Line indices in list order: registration in the locale's order, lines
    // the collator finds equal in file order.
    const std::vector<int>& list_order() const {
        QMutexLocker lock(&mutex_);
        if (!order_built_) {
            // Collate each distinct registration once, then place the lines
            // by the rank of their registration (a counting sort keeps file
            // order within a rank).
            const int n = int(lines.size());
            TextIds regs(n);
            std::vector<int> reg_of(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                reg_of[size_t(i)] = regs.insert(field_view(lines[i], 0));
            const std::vector<int> rank = collation_ranks(regs);
            std::vector<int> start(size_t(regs.size()) + 1, 0);
            for (int i = 0; i < n; ++i)
                ++start[size_t(rank[size_t(reg_of[size_t(i)])]) + 1];
            std::partial_sum(start.begin(), start.end(), start.begin());
            order_.resize(size_t(n));
            for (int i = 0; i < n; ++i)
                order_[size_t(start[size_t(rank[size_t(reg_of[size_t(i)])])]++)] = i;
            order_built_ = true;
        }
        return order_;
    }
    // First line index of a card code; -1 when none.
    int first_with_card(const QString& card) const {
        QMutexLocker lock(&mutex_);
        if (!cards_) {
            cards_.emplace(lines.size());
            for (int i = 0; i < lines.size(); ++i)
                if (cards_->insert(field_view(lines[i], 8)) == int(card_lines_.size()))
                    card_lines_.push_back(i);
        }
        const int id = cards_->find(card);
        return id < 0 ? -1 : card_lines_[size_t(id)];
    }

private:
    mutable QMutex mutex_;
    mutable bool upper_built_ = false, compact_built_ = false, order_built_ = false;
    mutable QStringList upper_;
    mutable QStringList compact_;
    mutable std::vector<int> order_;
    mutable std::optional<TextIds> cards_;
    mutable std::vector<int> card_lines_; // first line of each card code
};

// pojazdy_tara.txt as read. Single lookups scan it; the list, which asks for
// every registration without trailer, gets an index built once.
class TareFile {
public:
    explicit TareFile(QStringList l) : lines(std::move(l)) {}
    const QStringList lines;

    struct Solo {
        int time_line = -1; // first line of the registration
        int tare_line = -1; // first line with a numeric tare
        double tare = 0;
    };
    const Solo* solo(QStringView registry) const {
        QMutexLocker lock(&mutex_);
        if (!solo_ids_) {
            solo_ids_.emplace(lines.size());
            for (int i = 0; i < lines.size(); ++i) {
                const QString& l = lines[i];
                // fields 0 and 1 in one pass: the registration, then an empty trailer
                const qsizetype tab = l.indexOf(u'\t');
                const QStringView reg = tab < 0 ? QStringView(l) : QStringView(l).left(tab);
                if (tab >= 0 && tab + 1 < l.size() && l[tab + 1] != u'\t')
                    continue;
                const int id = solo_ids_->insert(reg);
                if (id == int(solo_.size()))
                    solo_.emplace_back();
                Solo& e = solo_[size_t(id)];
                if (e.time_line < 0)
                    e.time_line = i;
                if (e.tare_line < 0)
                    if (auto v = tare_number(field_view(l, 2))) {
                        e.tare_line = i;
                        e.tare = *v;
                    }
            }
        }
        const int id = solo_ids_->find(registry);
        return id < 0 ? nullptr : &solo_[size_t(id)];
    }

private:
    mutable QMutex mutex_;
    mutable std::optional<TextIds> solo_ids_;
    mutable std::vector<Solo> solo_;
};

namespace {

bool pair_matches(QStringView line, const QString& registry, const QString& registry2) {
    // fields 0 and 1 equal, compared without splitting the line
    const qsizetype n = registry.size();
    if (!line.startsWith(registry) || line.size() <= n || line[n] != u'\t')
        return false;
    QStringView rest = line.mid(n + 1);
    const qsizetype m = registry2.size();
    return rest.startsWith(registry2) && (rest.size() == m || rest[m] == u'\t');
}

template <class File> struct CacheSlot {
    FileStamp stamp;
    std::shared_ptr<const File> file;
};

QMutex g_cache_mutex;
QHash<QString, CacheSlot<VehicleFile>> g_vehicle_files;
QHash<QString, CacheSlot<TareFile>> g_tare_files;

template <class File>
std::shared_ptr<const File> cached(QHash<QString, CacheSlot<File>>& cache, const QString& path) {
    const FileStamp stamp = stamp_of(path);
    QMutexLocker lock(&g_cache_mutex);
    auto& slot = cache[path];
    if (slot.file && slot.stamp == stamp)
        return slot.file;
    slot = {};
    if (!stamp.exists)
        return nullptr;
    auto lines = read_lines(path);
    if (!lines)
        return nullptr;
    slot.stamp = stamp;
    slot.file = std::make_shared<const File>(std::move(*lines));
    return slot.file;
}

std::shared_ptr<const VehicleFile> vehicle_file(const QString& path) {
    return cached(g_vehicle_files, path);
}
std::shared_ptr<const TareFile> tare_file(const QString& path) {
    return cached(g_tare_files, path);
}

void forget(const QString& path) {
    QMutexLocker lock(&g_cache_mutex);
    g_vehicle_files.remove(path);
    g_tare_files.remove(path);
}

} // namespace

void forget_vehicle_files() {
    QMutexLocker lock(&g_cache_mutex);
    g_vehicle_files.clear();
    g_tare_files.clear();
}

// ---- lookups ---------------------------------------------------------------

double find_tare(const QString& tares_path, const QString& registry, const QString& registry2) {
    auto f = tare_file(tares_path);
    if (!f)
        return 0;
    for (const QString& l : f->lines)
        if (pair_matches(l, registry, registry2))
            if (auto v = to_number(get_field(l, 2)))
                return *v;
    return 0;
}

QString find_tare_time(const QString& tares_path, const QString& registry, const QString& registry2) {
    auto f = tare_file(tares_path);
    if (!f)
        return {};
    for (const QString& l : f->lines)
        if (pair_matches(l, registry, registry2))
            return get_field(l, 3);
    return {};
}

QString vehicle_line_by_card(const QString& vehicles_path, const QString& card) {
    auto f = vehicle_file(vehicles_path);
    if (!f)
        return {};
    int i = f->first_with_card(card);
    return i < 0 ? QString() : f->lines[i];
}

QString registry_by_card(const QString& vehicles_path, const QString& card) {
    return get_field(vehicle_line_by_card(vehicles_path, card), 0);
}

bool vehicle_details_by_registry(const QString& vehicles_path, const QString& registry, const QString& driver,
                                 QStringList& drivers, client_record& client) {
    drivers.clear();
    auto f = vehicle_file(vehicles_path);
    std::vector<int> visited;
    if (f) {
        for (int i = 0; i < f->lines.size(); ++i)
            if (f->lines[i].startsWith(registry))
                visited.push_back(i);
        if (visited.empty()) {
            const QString compact = remove_spaces(registry);
            const QStringList& regs = f->compact_registries();
            for (int i = 0; i < regs.size(); ++i)
                if (regs[i].startsWith(compact))
                    visited.push_back(i);
        }
    }
    int client_line = -1;
    for (int i : visited) {
        const QString& line = f->lines[i];
        QString d = get_field(line, 1);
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
    const vehicle_record r = parse_vehicle_record(f->lines[client_line]);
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
    return f && f->lines.contains(line);
}

// ---- the catalogue list ----------------------------------------------------

VehicleList::VehicleList() = default;

std::optional<VehicleList> VehicleList::load(const QString& vehicles_path, const QString& tares_path,
                                             const QString& upper_filter, int decimals) {
    VehicleList list;
    list.file_ = vehicle_file(vehicles_path);
    if (!list.file_)
        return std::nullopt;
    list.tares_ = tare_file(tares_path);
    list.decimals_ = decimals;
    const auto& order = list.file_->list_order();
    if (upper_filter.isEmpty()) {
        list.rows_ = order;
    } else {
        const QStringList& upper = list.file_->upper();
        for (int i : order)
            if (upper[i].contains(upper_filter))
                list.rows_.push_back(i);
    }
    return list;
}

QString VehicleList::line(int row) const {
    return file_->lines[rows_[size_t(row)]];
}

vehicle_record VehicleList::vehicle(int row) const {
    return parse_vehicle_record(line(row));
}

QString VehicleList::text(int row, int column) const {
    // Column order of the list: 0, 1, 4, 6, 2, 3, 5, 7 of the file, tare, tare time, 8.
    static constexpr int file_field[column_count] = {0, 1, 4, 6, 2, 3, 5, 7, -1, -1, 8};
    const QString& l = file_->lines[rows_[size_t(row)]];
    if (column < 0 || column >= column_count)
        return {};
    if (file_field[column] >= 0)
        return field_view(l, file_field[column]).toString();
    const TareFile::Solo* e = tares_ ? tares_->solo(field_view(l, 0)) : nullptr;
    if (column == tare_column)
        return format_fixed(e && e->tare_line >= 0 ? e->tare : 0, decimals_, 7);
    return e ? field_view(tares_->lines[e->time_line], 3).toString() : QString();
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
    for (int r = 0; r < size(); ++r) {
        const QString& l = file_->lines[rows_[size_t(r)]];
        if (field_view(l, 0) == registry && field_view(l, 1) == driver && field_view(l, 4) == client_code)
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
    if (!lock)
        return VehicleWrite::CopyFailed;
    forget(path);
    if (!QFileInfo::exists(path))
        return VehicleWrite::FileMissing;
    auto lines = read_lines(path);
    if (!lines)
        return VehicleWrite::CopyFailed;
    QStringList out;
    out.reserve(lines->size() + 1);
    for (const QString& l : *lines)
        edit(l, out);
    VehicleWrite w = from_step(write_lines_atomic_step(path, out));
    forget(path);
    return w;
}

} // namespace

VehicleWrite add_vehicle(const QString& vehicles_path, const vehicle_record& r) {
    const bool ok = append_line(vehicles_path, format_vehicle_record(r));
    forget(vehicles_path);
    return ok ? VehicleWrite::Ok : VehicleWrite::AppendFailed;
}

VehicleWrite replace_vehicle(const QString& vehicles_path, const QString& old_line, const vehicle_record& r) {
    const QString new_line = format_vehicle_record(r);
    return rewrite(vehicles_path,
                   [&](const QString& l, QStringList& out) { out.append(l == old_line ? new_line : l); });
}

VehicleWrite delete_vehicle(const QString& vehicles_path, const QString& line) {
    return rewrite(vehicles_path, [&](const QString& l, QStringList& out) {
        if (l != line)
            out.append(l);
    });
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
    auto same_but_card = [&](const vehicle_record& k) {
        return k.registry == key.registry && k.driver == key.driver && k.client_name == key.client_name &&
               k.client_address == key.client_address && k.client_code == key.client_code &&
               k.client_nip == key.client_nip && k.client_shortname == key.client_shortname &&
               k.client_regon == key.client_regon;
    };
    if (auto f = vehicle_file(vehicles_path))
        for (const QString& l : f->lines)
            if (same_but_card(parse_vehicle_record(l)))
                return true;
    const bool ok = append_line(vehicles_path, format_vehicle_record(key));
    forget(vehicles_path);
    return ok;
}

bool remember_trailer_pair(const QString& tares_path, const QString& registry, const QString& registry2) {
    if (registry.isEmpty() || registry2.isEmpty())
        return true;
    const DataLock lock = DataLock::for_file(tares_path);
    if (!lock)
        return false;
    if (auto f = tare_file(tares_path))
        for (const QString& l : f->lines)
            if (pair_matches(l, registry, registry2))
                return true;
    const bool ok = append_line(tares_path, format_vehicle_tare_record({registry, registry2, {}, {}}));
    forget(tares_path);
    return ok;
}

} // namespace tx
