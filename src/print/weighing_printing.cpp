/*
 * Offers the A4 preview and the thermal ticket for a weighing, both as modal windows. The
 * constructor reads the company data and logo once and creates both windows, which are reused for
 * every weighing. print_after_storing derives from the settings which windows are due and hands
 * over to show_windows, which runs A4 first and then the ticket, and reports Cancelled as soon as
 * either window is cancelled. reprint asks before each window instead. document_now and ticket_now
 * convert stored masses to today's unit before the windows see them.
 */
#include "print/weighing_printing.h"

#include "camera/photo_files.h"
#include "core/app_context.h"
#include "print/comport_printer_window.h"
#include "print/print_preview.h"
#include "weighing/record_units.h"
#include "weighing/weighing_store.h"

namespace tx {

WeighingPrinter::WeighingPrinter(AppContext& ctx, QWidget* parent)
    : ctx_(ctx), company_(load_company_info(ctx.working_dir)) {
    if (!company_.logo_path.isEmpty())
        logo_.load(company_.logo_path); // an unreadable picture prints no logo
    preview_ = std::make_unique<TFprint_preview>(ctx, parent);
    // The ticket window receives only the first three company lines, while the A4 page gets all of
    // them.
    ticket_ = std::make_unique<TFprint_comportprinter>(ctx, company_.lines.mid(0, 3), parent);
}

WeighingPrinter::~WeighingPrinter() = default;

void WeighingPrinter::set_printer_port(const SerialPort* port) {
    ticket_->set_printer_port(port);
}

A4Document WeighingPrinter::document(const w_record& rec, const QList<w_record>& parts,
                                     const AxleData& axles) const {
    A4Document doc;
    doc.rec = rec;
    doc.parts = parts;
    doc.axles = axles;
    doc.logo = logo_;
    doc.header = company_.lines;
    doc.place = company_.place;
    // The print moment comes from the context's clock, not the system time.
    doc.now = ctx_.clock->now();
    // Photos are read only when the setting asks for camera photos.
    if (ctx_.settings.Drukuj_zdjecia_kamer)
        doc.photos = a4_photos(rec);
    return doc;
}

// The photos of every step of the weighing, at the resolution the page prints them.
QList<A4Photo> WeighingPrinter::a4_photos(const w_record& rec) const {
    const QDate first = rec.time_in.date();
    // Without a valid exit time only the entry day is searched, and std::max keeps the range valid
    // if the exit date is earlier than the entry date.
    const QDate last = rec.time_out.isValid() ? rec.time_out.date() : first;
    QList<A4Photo> photos;
    for (const StoredPhoto& p : photos_of(ctx_.data.folder, rec.weight_doc, first, std::max(first, last)))
        photos << A4Photo{read_photo(p.path, QSize(1400, 1050)), photo_caption(p)};
    return photos;
}

PrintResult WeighingPrinter::print_after_storing(const w_record& rec, const QList<w_record>& parts,
                                                 const AxleData& axles) {
    // Only the three single kinds use the single mode; every other kind is treated as a final
    // weighing.
    const bool single = rec.kind == kind_single || rec.kind == kind_single_issue || rec.kind == kind_single_receipt;
    const PrintChoice choice = print_choice(ctx_.settings, single ? mode_single : mode_final, rec.kind);
    return show_windows(rec, parts, choice.a4, choice.ticket, axles);
}

A4Document WeighingPrinter::document_now(const w_record& rec, const QList<w_record>& parts,
                                         const AxleData& axles) const {
    // A weighing stored before a switch between kg and Mg prints in today's
    // unit, as the document says.
    const UnitHistory units = UnitHistory::read(ctx_.data, ctx_.settings.Masa_w_Mg);
    // The unit history is read once, then applied to the record, to each part and to the axle data
    // at the record's stored time.
    QList<w_record> parts_now;
    for (const w_record& p : parts)
        parts_now << shown_now(p, units);
    return document(shown_now(rec, units), parts_now, shown_now(axles, stored_time(rec), units));
}

w_record WeighingPrinter::ticket_now(const w_record& rec) const {
    return shown_now(rec, UnitHistory::read(ctx_.data, ctx_.settings.Masa_w_Mg));
}

PrintResult WeighingPrinter::show_windows(const w_record& rec, const QList<w_record>& parts, bool a4,
                                          bool ticket, const AxleData& axles) {
    bool printed = false;
    if (a4) {
        preview_->open_for(document_now(rec, parts, axles), true);
        // A cancelled preview returns before the ticket window is shown.
        if (!ctx_.dialogs->run_modal(*preview_))
            return PrintResult::Cancelled;
        printed = preview_->printed();
    }
    if (ticket) {
        ticket_->open_for(ticket_now(rec), true);
        if (!ctx_.dialogs->run_modal(*ticket_))
            return PrintResult::Cancelled;
        // Once the A4 page has printed, a ticket confirmed without printing still leaves the
        // result Printed.
        printed = printed || ticket_->printed();
    }
    return printed ? PrintResult::Printed : PrintResult::ConfirmedWithoutPrint;
}

void WeighingPrinter::reprint(const w_record& rec, const QList<w_record>& parts, const AxleData& axles) {
    // A setting of 3 skips the A4 window without asking.
    if (ctx_.settings.Drukowanie_dok_wazenia != 3 &&
        ctx_.dialogs->ask_yes_no(ctx_.msg(u"M_FREPORT_CONFIRM_PRINT_A4_PRINTER"))) {
        preview_->open_for(document_now(rec, parts, axles), false);
        // Cancelling the preview ends the reprint, so the ticket is not offered.
        if (!ctx_.dialogs->run_modal(*preview_))
            return;
    }
    if (ctx_.settings.Drukowanie_dok_wazenia_norvel != 3 &&
        ctx_.dialogs->ask_yes_no(ctx_.msg(u"M_FREPORT_CONFIRM_PRINT_THERMAL_PRINTER"))) {
        ticket_->open_for(ticket_now(rec), false);
        // The ticket window's outcome is not used; the reprint ends either way.
        ctx_.dialogs->run_modal(*ticket_);
    }
}

} // namespace tx
