/*
 * Implements the dialog interface with Qt. Every message box goes through show_box, which sets the
 * common title, plain text and Polish button captions and returns the clicked button. The input,
 * file, folder and print dialogs are opened modally over the active window, and each returns an
 * empty or negative result when cancelled.
 */
#include "ui/qt_dialogs.h"

#include "ui/input_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace tx::ui {

namespace {
// The caption for every message box.
const QString title = QStringLiteral("Tarvomex");

QMessageBox::StandardButton show_box(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                     QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, title, text, buttons, parent);
    // Messages carry file names, catalogue texts and translations: shown as
    // they are, never taken for rich text.
    box.setTextFormat(Qt::PlainText);
    // Buttons that are not in the box are null and are skipped, so only the buttons present get
    // their Polish captions.
    if (auto* b = box.button(QMessageBox::Yes))
        b->setText(QStringLiteral("Tak"));
    if (auto* b = box.button(QMessageBox::No))
        b->setText(QStringLiteral("Nie"));
    if (auto* b = box.button(QMessageBox::Cancel))
        b->setText(QStringLiteral("Anuluj"));
    // exec returns the standard button that closed the box.
    return QMessageBox::StandardButton(box.exec());
}
} // namespace

// There may be no active window, in which case the boxes have no parent.
QWidget* QtDialogs::parent() { return QApplication::activeWindow(); }

void QtDialogs::error(const QString& text) { show_box(parent(), QMessageBox::Critical, text, QMessageBox::Ok); }

void QtDialogs::warning(const QString& text) { show_box(parent(), QMessageBox::Warning, text, QMessageBox::Ok); }

void QtDialogs::information(const QString& text) {
    show_box(parent(), QMessageBox::Information, text, QMessageBox::Ok);
}

bool QtDialogs::ask_yes_no(const QString& text) {
    return show_box(parent(), QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

Answer QtDialogs::ask_yes_no_cancel(const QString& text) {
    switch (show_box(parent(), QMessageBox::Question, text,
                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    // Any other result, including closing the box without a button, is taken as Cancel.
    default:
        return Answer::Cancel;
    }
}

std::optional<QString> QtDialogs::input(const QString& caption, const QString& label, const QString& initial,
                                        bool masked, int max_length) {
    // The dialog is built anew for each call, so the translation texts applied in its constructor
    // are current.
    TFinput box(parent());
    box.prepare(caption, label, initial, masked, max_length);
    // Cancel gives no value, which tells it apart from an accepted empty text.
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.text();
}

QString QtDialogs::save_file_name(const QString& caption, const QString& directory,
                                  const QString& suggested_name, const QString& filter,
                                  OverwriteQuestion overwrite) {
    // With no directory, the dialog starts from the suggested name alone.
    QString start = directory.isEmpty() ? suggested_name : directory + u'/' + suggested_name;
    // Unless the dialog is to ask about overwriting, it is told not to, and the caller decides.
    const QFileDialog::Options options = overwrite == OverwriteQuestion::in_dialog
                                             ? QFileDialog::Options()
                                             : QFileDialog::DontConfirmOverwrite;
    return QFileDialog::getSaveFileName(parent(), caption, start, filter, nullptr, options);
}

QString QtDialogs::choose_folder(const QString& caption, const QString& start) {
    return QFileDialog::getExistingDirectory(parent(), caption, start);
}

bool QtDialogs::printer_setup(QPrinter& printer) {
    QPrintDialog dlg(&printer, parent());
    return dlg.exec() == QDialog::Accepted;
}

// Reports only whether the form was accepted.
bool QtDialogs::run_modal(QDialog& form) { return form.exec() == QDialog::Accepted; }

} // namespace tx::ui
