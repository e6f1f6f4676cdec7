/*
 * Keeps the operator list in operator.txt as 256-byte pairs of fixed 128-byte records.
 * `scramble_operator_text` and `unscramble_operator_record` convert one text, and
 * `encode`/`decode` convert whole lists of pairs. `load` reads without the lock and takes it only
 * when the file has no whole operator; it then reads again and, if needed, sets the file aside and
 * writes a fresh one holding the administrator. Each change reads, edits and writes under the
 * data-folder lock, then rereads and sorts, so `entries_` always reflects the file.
 * `damaged_size_` carries a damaged file's length from `read_file` to the message text.
 */
#include "catalog/operator_store.h"

#include "core/app_context.h"
#include "core/data_file.h"
#include "core/data_lock.h"

#include <QCollator>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>

namespace tx {

namespace {

constexpr char scramble_key[] = "rvk%$nBD41fh!";
// `key_at` uses `(i + 1) % 13`: character 0 takes key byte 1, character 12 takes byte 0, and
// character 13 takes byte 1 again.
constexpr int key_length = 13;
// An encoded character is at most 0xFF after the XOR, so it can never equal this marker.
constexpr quint32 empty_cell = 0xFFFFFFFFu;
// 128 / 4 gives 32 cells, the same as `operator_text_max`; a pair is 256 bytes.
constexpr int cell_count = operator_record_size / 4;
constexpr int pair_size = 2 * operator_record_size;

quint8 key_at(int i) {
    return quint8(scramble_key[(i + 1) % key_length]);
}

} // namespace

QByteArray scramble_operator_text(const QString& text) {
    // At most 32 codes are kept, one per cell.
    const QByteArray codes = encode_1250(OperatorStore::clip(text)).left(operator_text_max);
    QByteArray record(operator_record_size, '\0');
    auto* out = reinterpret_cast<uchar*>(record.data());
    for (int i = 0; i < cell_count; ++i) {
        // A 3-character text fills cells 0 to 2 with its codes and cells 3 to 31 with the empty
        // marker.
        const quint32 cell = i < codes.size() ? quint32(quint8(codes[i]) ^ key_at(i)) : empty_cell;
        qToLittleEndian(cell, out + 4 * i);
    }
    return record;
}

QString unscramble_operator_record(const QByteArray& record) {
    const auto* in = reinterpret_cast<const uchar*>(record.constData());
    // Only whole 4-byte cells are read: a 100-byte record gives 25 cells.
    const int cells = std::min(cell_count, int(record.size() / 4));
    // The text ends where the final run of empty cells begins.
    int length = cells;
    // Trims the trailing empty cells; a record of only empty cells gives an empty text.
    while (length > 0 && qFromLittleEndian<quint32>(in + 4 * (length - 1)) == empty_cell)
        --length;
    QByteArray codes(length, '\0');
    for (int i = 0; i < length; ++i)
        codes[i] = char(quint8(qFromLittleEndian<quint32>(in + 4 * i) ^ key_at(i)));
    return decode_1250(codes);
}

OperatorStore::OperatorStore(AppContext& ctx) : ctx_(ctx) {}

bool OperatorStore::is_blank(const QString& text) {
    // An empty text also counts as blank, because `all_of` over no characters is true.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' '; });
}

QByteArray OperatorStore::encode(const std::vector<OperatorEntry>& entries) {
    QByteArray bytes;
    bytes.reserve(qsizetype(entries.size()) * pair_size);
    for (const OperatorEntry& e : entries) {
        bytes += scramble_operator_text(e.name);
        bytes += scramble_operator_text(e.password);
    }
    return bytes;
}

std::vector<OperatorEntry> OperatorStore::decode(const QByteArray& bytes) {
    std::vector<OperatorEntry> entries;
    // Only whole pairs are decoded: 600 bytes give 2 operators (512 bytes), and the last 88 bytes
    // are ignored.
    for (qsizetype at = 0; at + pair_size <= bytes.size(); at += pair_size)
        entries.push_back(
            {unscramble_operator_record(bytes.mid(at, operator_record_size)),
             unscramble_operator_record(bytes.mid(at + operator_record_size, operator_record_size))});
    return entries;
}

QString OperatorStore::write_error(int step) const {
    // The step number tells the call sites apart: 1 for a change and 10 for creating the file;
    // '\r' separates the lines of every message here.
    return QStringLiteral("Błąd (%1) przy zapisie do pliku: ").arg(step) + ctx_.data.operator_file + u'.' +
           u'\r' + QStringLiteral("Brak miejsca na dysku lub dysk zabezpieczony przed zapisem.");
}

QString OperatorStore::set_aside_name(const QDateTime& now) const {
    // The name carries the time down to the second.
    return ctx_.data.file(QStringLiteral("operator_uszkodzony_") +
                          now.toString(QStringLiteral("yyyy-MM-dd_HHmmss")) + QStringLiteral(".txt"));
}

void OperatorStore::load() {
    QStringList messages;
    // The first read takes no lock, so the login shows at once while another station holds the
    // folder.
    if (!read_file(messages)) {
        // Made anew under the lock: two stations starting together must not
        // both set a damaged file aside. The file is read again there, as the
        // other station may have made it meanwhile.
        messages.clear();
        // The lock lives until the end of this block, so `show` runs after it is released and a
        // dialog never keeps the folder locked.
        const DataLock lock(ctx_.data.folder);
        if (!read_file(messages))
            create_locked(messages);
    }
    show(messages);
    sort();
}

void OperatorStore::show(const QStringList& messages) const {
    for (const QString& m : messages)
        ctx_.dialogs->error(m);
}

bool OperatorStore::read_file(QStringList& messages) {
    // Cleared first, so that every return leaves `entries_` holding only what this read found.
    entries_.clear();
    const QString& path = ctx_.data.operator_file;
    if (!QFileInfo::exists(path))
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        messages << QStringLiteral("Błąd odczytu pliku: ") + path + u'.';
        // Returning true keeps `load` from renaming or replacing a file that exists but cannot be
        // opened; `entries_` stays empty.
        return true; // there, but unreadable: never replaced
    }
    const QByteArray bytes = f.readAll();
    entries_ = decode(bytes);
    // No whole pair, for example an empty file or one of 200 bytes: the length is kept for the
    // message and the file is treated as damaged.
    if (entries_.empty()) {
        damaged_size_ = bytes.size();
        return false;
    }
    damaged_size_ = -1;
    // For example, 600 bytes load 2 operators and add this message, and the read still counts as
    // successful.
    if (bytes.size() % pair_size != 0)
        // A damaged file still gives every operator stored whole before the
        // damage; the next save writes only those.
        messages << QStringLiteral("Plik ") + path +
                        QStringLiteral(" jest uszkodzony: jego długość (%1 B) nie jest wielokrotnością "
                                       "%2 bajtów.")
                            .arg(bytes.size())
                            .arg(pair_size) +
                        u'\r' + QStringLiteral("Wczytano operatorów: %1.").arg(entries_.size());
    return true;
}

// A missing file, or one that holds no operator at all, starts over with the
// administrator, so that somebody can always log in. A damaged file is first
// set aside, so that the operators can be restored from it.
void OperatorStore::create_locked(QStringList& messages) {
    const QString& path = ctx_.data.operator_file;
    const bool damaged = QFileInfo::exists(path);
    QString aside;
    if (damaged) {
        // The time comes from `ctx_.clock` when it is set, and from the system clock otherwise.
        aside = set_aside_name(ctx_.clock ? ctx_.clock->now() : QDateTime::currentDateTime());
        // When the rename fails, the empty name makes the message say the file could not be kept,
        // and the new file is still written over the old one.
        if (!QFile::rename(path, aside))
            aside.clear();
    }
    const std::vector<OperatorEntry> first{{QStringLiteral("ADMINISTRATOR"), QStringLiteral("583")}};
    const bool created = write_bytes_atomic(path, encode(first));
    if (damaged)
        messages << damaged_text(damaged_size_, aside, created);
    // When writing fails, `entries_` stays empty, as `read_file` left it.
    if (!created) {
        messages << write_error(10);
        return;
    }
    entries_ = first;
}

QString OperatorStore::damaged_text(qsizetype size, const QString& aside, bool recreated) const {
    QString text = QStringLiteral("Plik ") + ctx_.data.operator_file +
                   QStringLiteral(" jest uszkodzony: nie zawiera ani jednego całego zapisu operatora "
                                  "(długość %1 B).")
                       .arg(size);
    text += u'\r';
    text += aside.isEmpty() ? QStringLiteral("Nie udało się go zachować pod inną nazwą.")
                            : QStringLiteral("Uszkodzony plik zachowano jako ") + aside + u'.';
    if (recreated)
        text += u'\r' + QStringLiteral("Utworzono operatora ADMINISTRATOR z hasłem domyślnym.");
    return text;
}

bool OperatorStore::change(const std::function<std::optional<QString>(std::vector<OperatorEntry>&)>& edit) {
    QStringList messages;
    bool written = false;
    {
        const DataLock lock(ctx_.data.folder);
        // Without the lock, nothing is read or written, and only the lock message is shown.
        if (!lock) {
            messages << write_error(1) + u'\r' + data_lock_failure_text();
        } else if (!read_file(messages) && QFileInfo::exists(ctx_.data.operator_file)) {
            // Damaged since it was shown: never overwritten by a change, the
            // next login window sets it aside.
            messages << damaged_text(damaged_size_, QString(), false);
        } else if (const std::optional<QString> refusal = edit(entries_)) {
            // An empty refusal: the file is already as the change wants it.
            written = refusal->isEmpty();
            if (!written)
                messages << *refusal;
        } else {
            written = write_bytes_atomic(ctx_.data.operator_file, encode(entries_));
            if (!written)
                messages << write_error(1);
        }
    }
    // The list shows the file as it is, whatever became of the change.
    QStringList reread;
    // The file is reread even after a failure; this reread's own messages are dropped so that
    // nothing is reported twice.
    read_file(reread);
    sort();
    // The messages are shown only after the lock is released.
    show(messages);
    return written;
}

void OperatorStore::sort() {
    // A default `QCollator` uses the current locale; the stable sort keeps the file order of names
    // that compare equal.
    QCollator collator;
    std::stable_sort(entries_.begin(), entries_.end(), [&](const OperatorEntry& a, const OperatorEntry& b) {
        return collator.compare(a.name, b.name) < 0;
    });
}

int OperatorStore::find(const QString& name) const {
    // A linear, case-insensitive search that returns the first match.
    for (int i = 0; i < size(); ++i)
        if (entries_[std::size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

OperatorStore::NameCheck OperatorStore::check_new_name(const QString& name) const {
    if (is_blank(name))
        return NameCheck::Blank;
    if (find(name) >= 0)
        return NameCheck::Exists;
    return NameCheck::Ok;
}

bool OperatorStore::add(const QString& name, const QString& password, int* row) {
    // Both texts are clipped before comparing, so two names that agree in their first 32
    // characters clash.
    const OperatorEntry entry{clip(name), clip(password)};
    const bool added = change([&](std::vector<OperatorEntry>& entries) -> std::optional<QString> {
        for (const OperatorEntry& e : entries)
            if (e.name.compare(entry.name, Qt::CaseInsensitive) == 0)
                return ctx_.msg(u"M_FLOGIN_USER_ALREADY_EXISTS");
        entries.push_back(entry);
        return std::nullopt;
    });
    // The row is looked up after the reread and sort, and is -1 when the name is not in the file.
    if (row)
        *row = find(entry.name);
    return added;
}

namespace {
// The entry of `name` in `entries` (compared without regard to letter case).
auto entry_named(std::vector<OperatorEntry>& entries, const QString& name) {
    return std::find_if(entries.begin(), entries.end(), [&](const OperatorEntry& e) {
        return e.name.compare(name, Qt::CaseInsensitive) == 0;
    });
}
} // namespace

QString OperatorStore::gone_text(const QString& name) {
    return QStringLiteral("Operator \"%1\" został w międzyczasie usunięty na innym stanowisku.").arg(name);
}

bool OperatorStore::set_password(const QString& name, const QString& password) {
    return change([&](std::vector<OperatorEntry>& entries) -> std::optional<QString> {
        const auto it = entry_named(entries, name);
        if (it == entries.end())
            return gone_text(name);
        it->password = clip(password);
        return std::nullopt;
    });
}

bool OperatorStore::remove(const QString& name) {
    return change([&](std::vector<OperatorEntry>& entries) -> std::optional<QString> {
        const auto it = entry_named(entries, name);
        if (it == entries.end())
            return QString(); // gone already: nothing to say, the list shows it
        entries.erase(it);
        return std::nullopt;
    });
}

} // namespace tx
