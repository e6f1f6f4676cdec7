#include "catalog/vehicle_store.h"

#include "app/app_context.h"
#include "app/data_file.h"
#include "app/text_util.h"

#include <QCollator>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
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
    // Line indices in list order: registration in the locale's order, stable.
    const std::vector<int>& list_order() const {
        QMutexLocker lock(&mutex_);
        if (!order_built_) {
            // Collate each distinct registration once; the sort then compares ranks.
            std::vector<QStringView> regs(size_t(lines.size()));
            QHash<QStringView, int> rank;
            rank.reserve(lines.size());
            std::vector<QStringView> distinct;
            for (int i = 0; i < lines.size(); ++i) {
                regs[size_t(i)] = field_view(lines[i], 0);
                if (!rank.contains(regs[size_t(i)])) {
                    rank.insert(regs[size_t(i)], 0);
                    distinct.push_back(regs[size_t(i)]);
                }
            }
            QCollator collator;
            std::sort(distinct.begin(), distinct.end(),
                      [&](QStringView a, QStringView b) { return collator.compare(a, b) < 0; });
            for (size_t i = 0; i < distinct.size(); ++i)
                rank[distinct[i]] = int(i);
            std::vector<int> ranks(regs.size());
            for (size_t i = 0; i < regs.size(); ++i)
                ranks[i] = rank.value(regs[i]);
            order_.resize(regs.size());
            std::iota(order_.begin(), order_.end(), 0);
            std::stable_sort(order_.begin(), order_.end(),
                             [&](int a, int b) { return ranks[size_t(a)] < ranks[size_t(b)]; });
            order_built_ = true;
        }
        return order_;
    }
    // First line index of a card code; -1 when none.
    int first_with_card(const QString& card) const {
        QMutexLocker lock(&mutex_);
        if (!cards_built_) {
            for (int i = 0; i < lines.size(); ++i) {
                QStringView c = field_view(lines[i], 8);
                if (!by_card_.contains(c))
                    by_card_.insert(c, i);
            }
            cards_built_ = true;
        }
        return by_card_.value(QStringView(card), -1);
    }

private:
    mutable QMutex mutex_;
    mutable bool upper_built_ = false, compact_built_ = false, order_built_ = false, cards_built_ = false;
    mutable QStringList upper_;
    mutable QStringList compact_;
    mutable std::vector<int> order_;
    mutable QHash<QStringView, int> by_card_;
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
    const Solo* solo(const QString& registry) const {
        QMutexLocker lock(&mutex_);
        if (!solo_built_) {
            solo_.reserve(lines.size());
            for (int i = 0; i < lines.size(); ++i) {
                const QString& l = lines[i];
                if (!field_view(l, 1).isEmpty())
                    continue;
                Solo& e = solo_[field_view(l, 0)];
                if (e.time_line < 0)
                    e.time_line = i;
                if (e.tare_line < 0)
                    if (auto v = to_number(field_view(l, 2).toString())) {
                        e.tare_line = i;
                        e.tare = *v;
                    }
            }
            solo_built_ = true;
        }
        auto it = solo_.constFind(QStringView(registry));
        return it == solo_.cend() ? nullptr : &*it;
    }

private:
    mutable QMutex mutex_;
    mutable bool solo_built_ = false;
    mutable QHash<QStringView, Solo> solo_;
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
    const TareFile::Solo* e = tares_ ? tares_->solo(field_view(l, 0).toString()) : nullptr;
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
    if (auto f = tare_file(tares_path))
        for (const QString& l : f->lines)
            if (pair_matches(l, registry, registry2))
                return true;
    const bool ok = append_line(tares_path, format_vehicle_tare_record({registry, registry2, {}, {}}));
    forget(tares_path);
    return ok;
}

} // namespace tx
