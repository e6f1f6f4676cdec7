#pragma once
// The program's dialogs, telling the station's listeners of every error and
// warning shown to the operator (with its message key when it has one), so
// the remote log hears them without each caller knowing of it.

#include "core/dialogs.h"

namespace tx {

struct AppContext;

class ReportingDialogs : public Dialogs {
public:
    // `shown` does the showing; `ctx` gives the message keys and the listeners.
    ReportingDialogs(Dialogs& shown, const AppContext& ctx) : shown_(shown), ctx_(ctx) {}

    void error(const QString& text) override;
    void warning(const QString& text) override;
    void information(const QString& text) override { shown_.information(text); }
    bool ask_yes_no(const QString& text) override { return shown_.ask_yes_no(text); }
    Answer ask_yes_no_cancel(const QString& text) override { return shown_.ask_yes_no_cancel(text); }
    std::optional<QString> input(const QString& caption, const QString& label, const QString& initial, bool masked,
                                 int max_length) override {
        return shown_.input(caption, label, initial, masked, max_length);
    }
    QString save_file_name(const QString& caption, const QString& directory, const QString& suggested_name,
                           const QString& filter, OverwriteQuestion overwrite) override {
        return shown_.save_file_name(caption, directory, suggested_name, filter, overwrite);
    }
    QString choose_folder(const QString& caption, const QString& start) override {
        return shown_.choose_folder(caption, start);
    }
    bool printer_setup(QPrinter& printer) override { return shown_.printer_setup(printer); }
    bool run_modal(QDialog& form) override { return shown_.run_modal(form); }

private:
    void report(const QString& text) const;

    Dialogs& shown_;
    const AppContext& ctx_;
};

} // namespace tx
