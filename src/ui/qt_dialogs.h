/*
 * Declares the Qt implementation of the dialog interface. Every override shows a modal box or
 * dialog. All of them are parented through the private parent(), so they open over whichever
 * window is active at the call.
 */
#pragma once

#include "core/dialogs.h"

class QWidget;

namespace tx::ui {

// Real message boxes and dialogs, parented to the active window.
class QtDialogs : public Dialogs {
public:
    void error(const QString& text) override;
    void warning(const QString& text) override;
    void information(const QString& text) override;
    bool ask_yes_no(const QString& text) override;
    Answer ask_yes_no_cancel(const QString& text) override;
    std::optional<QString> input(const QString& caption, const QString& label, const QString& initial,
                                 bool masked, int max_length) override;
    QString save_file_name(const QString& caption, const QString& directory, const QString& suggested_name,
                           const QString& filter, OverwriteQuestion overwrite) override;
    QString choose_folder(const QString& caption, const QString& start) override;
    bool printer_setup(QPrinter& printer) override;
    bool run_modal(QDialog& form) override;

private:
    // Returns the active window at the time of the call.
    static QWidget* parent();
};

} // namespace tx::ui
