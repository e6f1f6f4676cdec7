#pragma once
// Every blocking interaction of the program goes through this interface: the
// Qt implementation shows real dialogs, the scripted one answers for tests.

#include <QString>
#include <optional>

class QDialog;
class QPrinter;

namespace tx {

enum class Answer { Ok, Yes, No, Cancel };

// Whether the save dialog itself asks before an existing file is replaced, or
// leaves that to its caller (which asks its own question, or replaces the file
// without one).
enum class OverwriteQuestion { in_dialog, by_caller };

class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual void error(const QString& text) = 0;
    virtual void warning(const QString& text) = 0;
    virtual void information(const QString& text) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool ask_yes_no(const QString& text) = 0;
    virtual Answer ask_yes_no_cancel(const QString& text) = 0;

    // The program's input box: a caption, a label, one edit field (masked with
    // "*" when asked) with its whole text selected, OK and "Anuluj". With a
    // max_length, typing stops at the length the answer is stored with.
    // nullopt when cancelled.
    virtual std::optional<QString> input(const QString& caption, const QString& label, const QString& initial,
                                         bool masked = false, int max_length = 0) = 0;

    // File-save dialog; empty when cancelled.
    virtual QString save_file_name(const QString& caption, const QString& directory,
                                   const QString& suggested_name, const QString& filter,
                                   OverwriteQuestion overwrite) = 0;
    // Folder choice; empty when cancelled.
    virtual QString choose_folder(const QString& caption, const QString& start) = 0;
    // The printer-setup dialog; false when cancelled.
    virtual bool printer_setup(QPrinter& printer) = 0;

    // Shows a prepared modal form; true when it was accepted (closed with OK).
    virtual bool run_modal(QDialog& form) = 0;
};

} // namespace tx
