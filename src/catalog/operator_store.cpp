#include "catalog/operator_store.h"

#include "core/app_context.h"
#include "core/data_file.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>

namespace tx {

namespace {

constexpr char scramble_key[] = "rvk%$nBD41fh!";
constexpr int key_length = 13;
constexpr quint32 empty_cell = 0xFFFFFFFFu;
constexpr int cell_count = operator_record_size / 4;
constexpr int pair_size = 2 * operator_record_size;

quint8 key_at(int i) {
    return quint8(scramble_key[(i + 1) % key_length]);
}

} // namespace

QByteArray scramble_operator_text(const QString& text) {
    const QByteArray codes = encode_1250(OperatorStore::clip(text)).left(operator_text_max);
    QByteArray record(operator_record_size, '\0');
    auto* out = reinterpret_cast<uchar*>(record.data());
    for (int i = 0; i < cell_count; ++i) {
        const quint32 cell = i < codes.size() ? quint32(quint8(codes[i]) ^ key_at(i)) : empty_cell;
        qToLittleEndian(cell, out + 4 * i);
    }
    return record;
}

QString unscramble_operator_record(const QByteArray& record) {
    const auto* in = reinterpret_cast<const uchar*>(record.constData());
    const int cells = std::min(cell_count, int(record.size() / 4));
    // The text ends where the final run of empty cells begins.
    int length = cells;
    while (length > 0 && qFromLittleEndian<quint32>(in + 4 * (length - 1)) == empty_cell)
        --length;
    QByteArray codes(length, '\0');
    for (int i = 0; i < length; ++i)
        codes[i] = char(quint8(qFromLittleEndian<quint32>(in + 4 * i) ^ key_at(i)));
    return decode_1250(codes);
}

OperatorStore::OperatorStore(AppContext& ctx) : ctx_(ctx) {}

bool OperatorStore::is_blank(const QString& text) {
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
    for (qsizetype at = 0; at + pair_size <= bytes.size(); at += pair_size)
        entries.push_back(
            {unscramble_operator_record(bytes.mid(at, operator_record_size)),
             unscramble_operator_record(bytes.mid(at + operator_record_size, operator_record_size))});
    return entries;
}

QString OperatorStore::write_error(int step) const {
    return QStringLiteral("Błąd (%1) przy zapisie do pliku: ").arg(step) + ctx_.data.operator_file + u'.' +
           u'\r' + QStringLiteral("Brak miejsca na dysku lub dysk zabezpieczony przed zapisem.");
}

void OperatorStore::load() {
    entries_.clear();
    const QString& path = ctx_.data.operator_file;
    QByteArray bytes;
    if (QFileInfo::exists(path)) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            ctx_.dialogs->error(QStringLiteral("Błąd odczytu pliku: ") + path + u'.');
            return;
        }
        bytes = f.readAll();
        entries_ = decode(bytes);
        if (bytes.size() % pair_size != 0)
            // A damaged file still gives every operator stored whole before the
            // damage; the next save writes only those.
            ctx_.dialogs->error(
                QStringLiteral("Plik ") + path +
                QStringLiteral(" jest uszkodzony: jego długość (%1 B) nie jest wielokrotnością "
                               "%2 bajtów.")
                    .arg(bytes.size())
                    .arg(pair_size) +
                u'\r' + QStringLiteral("Wczytano operatorów: %1.").arg(entries_.size()));
    }
    if (entries_.empty()) {
        // A missing file, or one that holds no operator at all (nothing in it
        // can be recovered), starts over with the administrator, so that
        // somebody can always log in.
        const std::vector<OperatorEntry> first{{QStringLiteral("ADMINISTRATOR"), QStringLiteral("583")}};
        if (!write_bytes_atomic(path, encode(first))) {
            ctx_.dialogs->error(write_error(10));
            return;
        }
        entries_ = first;
    }
    sort();
}

bool OperatorStore::save() {
    if (write_bytes_atomic(ctx_.data.operator_file, encode(entries_)))
        return true;
    ctx_.dialogs->error(write_error(1));
    return false;
}

void OperatorStore::sort() {
    QCollator collator;
    std::stable_sort(entries_.begin(), entries_.end(), [&](const OperatorEntry& a, const OperatorEntry& b) {
        return collator.compare(a.name, b.name) < 0;
    });
}

int OperatorStore::find(const QString& name) const {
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
    QCollator collator;
    const OperatorEntry entry{clip(name), clip(password)};
    auto pos = std::upper_bound(entries_.begin(), entries_.end(), entry, [&](const auto& a, const auto& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    pos = entries_.insert(pos, entry);
    if (row)
        *row = int(pos - entries_.begin());
    return save();
}

bool OperatorStore::set_password(int row, const QString& password) {
    entries_.at(std::size_t(row)).password = clip(password);
    return save();
}

bool OperatorStore::remove(int row) {
    entries_.erase(entries_.begin() + row);
    return save();
}

} // namespace tx
