#pragma once

#include "core/devices.h"

namespace tx::ui {

// The system's printers plus the built-in printer `PDF`, which writes each job
// as `<working dir>/wydruki/<job name>.pdf`.
class QtPrinters : public Printers {
public:
    explicit QtPrinters(QString pdf_folder);
    static inline const QString pdf_printer_name = QStringLiteral("PDF");

    QStringList installed() const override;
    QString current() const override;
    void set_current(const QString& name) override;
    std::unique_ptr<QPrinter> make_printer(const QString& job_name, const QString& name = {}) override;

private:
    QString pdf_folder_;
    QString current_;
};

class QtClipboard : public Clipboard {
public:
    void set_text(const QString& text) override;
    QString text() const override;
};

class QtSound : public Sound {
public:
    void beep() override;
    void critical_stop() override;
};

} // namespace tx::ui
