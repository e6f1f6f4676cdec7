/*
 * Dialogs and Clipboard implementations that do nothing: every message is dropped, every question
 * gets the refusing answer (false, Cancel, an empty input or name), and the clipboard holds no
 * text.
 */
#pragma once
// Stand-ins for the dialogs and the clipboard where a benchmark measures the
// work, not the operator.

#include "core/devices.h"
#include "core/dialogs.h"

namespace tx::bench {

class SilentDialogs : public Dialogs {
public:
    void error(const QString&) override {}
    void warning(const QString&) override {}
    void information(const QString&) override {}
    // Code under measurement that asks first therefore takes its "no" branch each time.
    bool ask_yes_no(const QString&) override { return false; }
    Answer ask_yes_no_cancel(const QString&) override { return Answer::Cancel; }
    std::optional<QString> input(const QString&, const QString&, const QString&, bool, int) override { return {}; }
    QString save_file_name(const QString&, const QString&, const QString&, const QString&,
                           OverwriteQuestion) override {
        return {};
    }
    QString choose_folder(const QString&, const QString&) override { return {}; }
    bool printer_setup(QPrinter&) override { return false; }
    // Returns false without running the dialog, so a modal dialog opened on a measured path never
    // comes back accepted.
    bool run_modal(QDialog&) override { return false; }
};

class NullClipboard : public Clipboard {
public:
    void set_text(const QString&) override {}
    // Always empty, whatever set_text was given before.
    QString text() const override { return {}; }
};

} // namespace tx::bench
