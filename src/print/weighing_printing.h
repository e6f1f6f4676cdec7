#pragma once
// Printing a weighing: the A4 preview and the thermal ticket, offered after a
// weighing is stored and on request for a finished weighing.

#include "print/a4_document.h"
#include "weighing/w_record.h"

#include "core/company_info.h"

#include <QList>
#include <memory>

namespace tx {

struct AppContext;
class TFprint_preview;
class TFprint_comportprinter;
class SerialPort;

enum class PrintResult {
    Printed,               // at least one window printed
    ConfirmedWithoutPrint, // every window shown was confirmed without printing, or none was due
    Cancelled,             // a window was cancelled: the weighing must not be stored
};

class WeighingPrinter {
public:
    // Reads the company header, place and logo once.
    explicit WeighingPrinter(AppContext& ctx, QWidget* parent = nullptr);
    ~WeighingPrinter();

    // The thermal printer's port, owned by the port roles of the main window.
    void set_printer_port(const SerialPort* port);

    // After a final (two-step) or single weighing, before it is stored: shows
    // the A4 preview and then the ticket window as the settings call for them,
    // each with "Zatwierdź bez druk.". Cancelled means: store nothing and keep
    // the weighing dialog open.
    PrintResult print_after_storing(const w_record& rec, const QList<w_record>& parts = {},
                                    const AxleData& axles = {});

    // The same with the decision already taken by the caller: shows the A4
    // preview when `a4`, then the ticket window when `ticket`. The storing
    // hook of the weighing dialog is wired as
    //   hooks.print = [&](const w_record& r, const QList<w_record>& p, PrintChoice c, const AxleData& a) {
    //       return printer.show_windows(r, p, c.a4, c.ticket, a) != PrintResult::Cancelled; };
    PrintResult show_windows(const w_record& rec, const QList<w_record>& parts, bool a4, bool ticket,
                             const AxleData& axles = {});

    // A finished weighing printed again (weighing report): asks before each
    // window that the settings allow; a cancelled preview ends it.
    void reprint(const w_record& rec, const QList<w_record>& parts = {}, const AxleData& axles = {});

    // The document as the A4 window shows it.
    A4Document document(const w_record& rec, const QList<w_record>& parts, const AxleData& axles) const;
    // The same for a weighing as stored, its masses taken to today's unit.
    A4Document document_now(const w_record& rec, const QList<w_record>& parts, const AxleData& axles) const;
    QList<A4Photo> a4_photos(const w_record& rec) const;

    TFprint_preview& preview() { return *preview_; }
    TFprint_comportprinter& ticket_window() { return *ticket_; }
    const CompanyInfo& company() const { return company_; }

private:
    w_record ticket_now(const w_record& rec) const;

    AppContext& ctx_;
    CompanyInfo company_;
    QImage logo_;
    std::unique_ptr<TFprint_preview> preview_;
    std::unique_ptr<TFprint_comportprinter> ticket_;
};

} // namespace tx
