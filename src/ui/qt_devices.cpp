/*
 * Qt-backed devices. QtPrinters keeps the chosen printer name and builds a QPrinter per job; the
 * name "PDF" sends the job to a new file in the PDF folder instead of a printer. QtClipboard and
 * QtSound pass straight through to the application's clipboard and beep.
 */
#include "ui/qt_devices.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QPrinter>
#include <QPrinterInfo>
#include <QThread>

namespace tx::ui {

QtPrinters::QtPrinters(QString pdf_folder) : pdf_folder_(std::move(pdf_folder)) {
    // With no system default printer, the built-in PDF printer is chosen.
    current_ = QPrinterInfo::defaultPrinterName();
    if (current_.isEmpty())
        current_ = pdf_printer_name;
}

QStringList QtPrinters::installed() const {
    QStringList names = QPrinterInfo::availablePrinterNames();
    names.append(pdf_printer_name);
    return names;
}

QString QtPrinters::current() const { return current_; }

void QtPrinters::set_current(const QString& name) {
    // A name that is neither installed nor "PDF" is ignored and the current choice stays.
    if (installed().contains(name))
        current_ = name;
}

namespace {
// Path separators, characters that are reserved in file names and control characters become '_';
// an empty job name becomes "wydruk".
QString safe_file_name(QString job) {
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (QChar& c : job)
        if (forbidden.contains(c) || c.unicode() < 32)
            c = u'_';
    return job.isEmpty() ? QStringLiteral("wydruk") : job;
}
} // namespace

std::unique_ptr<QPrinter> QtPrinters::make_printer(const QString& job_name, const QString& name) {
    // An empty name means the current printer.
    const QString target = name.isEmpty() ? current_ : name;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(job_name);
    printer->setPageSize(QPageSize(QPageSize::A4));
    if (target == pdf_printer_name) {
        QDir().mkpath(pdf_folder_);
        QString base = QDir(pdf_folder_).filePath(safe_file_name(job_name));
        QString path = base + QStringLiteral(".pdf");
        // No file is overwritten: if "raport.pdf" exists, then "raport (2).pdf" is tried, then
        // "(3)", and so on.
        for (int n = 2; QFile::exists(path); ++n)
            path = QStringLiteral("%1 (%2).pdf").arg(base).arg(n);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
    } else {
        printer->setPrinterName(target);
    }
    return printer;
}

void QtClipboard::set_text(const QString& text) { QApplication::clipboard()->setText(text); }

QString QtClipboard::text() const { return QApplication::clipboard()->text(); }

void QtSound::beep() { QApplication::beep(); }

void QtSound::critical_stop() {
    // No distinct system sound is portable; two beeps tell it apart.
    QApplication::beep();
    // The pause blocks the calling thread so the two beeps are heard apart.
    QThread::msleep(150);
    QApplication::beep();
}

} // namespace tx::ui
