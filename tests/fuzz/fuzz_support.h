#pragma once
// What the fuzz targets share: a private folder for the files a reader takes
// by path, and the check that turns a broken invariant into a finding.

#include "core/data_file.h"
#include "core/dialogs.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace tx::fuzz {

// Aborts with the broken invariant, so libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                             \
    do {                                                                                                  \
        if (!(condition)) {                                                                               \
            std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", #condition, __FILE__, __LINE__);      \
            std::abort();                                                                                 \
        }                                                                                                 \
    } while (0)

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// One folder for the whole run, removed at exit. Its files are not synced to
// the disk: what a write leaves is read back in the same process, and a sync
// per input would spend the run waiting on the disk.
inline QString folder() {
    static QTemporaryDir dir;
    static const bool unsynced = [] {
        set_file_sync_calls({[](int) { return 0; }, default_file_sync_calls().close});
        return true;
    }();
    (void)unsynced;
    return dir.path();
}

// Writes `content` as `name` in the run's folder and gives its path.
inline QString put_file(const QString& name, const QByteArray& content) {
    const QString path = folder() + u'/' + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(content);
    return path;
}

// Dialogs that answer no and show nothing.
class SilentDialogs : public Dialogs {
public:
    void error(const QString&) override {}
    void warning(const QString&) override {}
    void information(const QString&) override {}
    bool ask_yes_no(const QString&) override { return false; }
    Answer ask_yes_no_cancel(const QString&) override { return Answer::Cancel; }
    std::optional<QString> input(const QString&, const QString&, const QString&, bool, int) override {
        return std::nullopt;
    }
    QString save_file_name(const QString&, const QString&, const QString&, const QString&,
                           OverwriteQuestion) override {
        return {};
    }
    QString choose_folder(const QString&, const QString&) override { return {}; }
    bool printer_setup(QPrinter&) override { return false; }
    bool run_modal(QDialog&) override { return false; }
};

} // namespace tx::fuzz
