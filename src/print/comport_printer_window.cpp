/*
 * A modal dialog that prints the ticket of one weighing to a serial-port printer, either once or
 * twice, confirms without printing, or goes back. open_for sets the record and the visible buttons
 * before the dialog is shown. Each print path checks the port, builds the ticket bytes from the
 * record, header lines and settings, and writes them to the ticket work file. Success sets
 * printed_ and accepts the dialog. test_print_ticket follows the same path for a sample weighing,
 * outside the dialog.
 */
#include "print/comport_printer_window.h"

#include "core/app_context.h"
#include "print/ticket.h"
#include "ui/named_widgets.h"
#include "ui/translation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tx {

namespace {
// A null port counts as closed, so callers report no connection instead of dereferencing it.
bool port_open(const SerialPort* port) {
    return port && port->is_open();
}

// Writes the ticket file `times` times, as a printer fed twice would see it.
QString write_tickets(const AppContext& ctx, const QByteArray& bytes, int times) {
    // Every pass writes to the same work file. The loop stops at the first failure and returns its
    // message, so if the first of two writes fails, the second is skipped. An empty result means
    // all writes succeeded.
    for (int i = 0; i < times; ++i) {
        const QString error = write_ticket_file(ctx.work_file(QString::fromLatin1(ticket_file_name)), bytes);
        if (!error.isEmpty())
            return error;
    }
    return {};
}
} // namespace

TFprint_comportprinter::TFprint_comportprinter(AppContext& ctx, QStringList header, QWidget* parent)
    : QDialog(parent), ctx_(ctx), header_(std::move(header)) {
    setObjectName(QStringLiteral("Fprint_comportprinter"));
    setWindowTitle(QStringLiteral("Drukowanie kwitu wagowego"));
    setModal(true);
    BBprint1 = ui::named_button_no_autodefault(this, "BBprint1", QStringLiteral(" x 1"),
                                               QStringLiteral("Zatwierdź i wydrukuj"));
    BBprint2 = ui::named_button_no_autodefault(this, "BBprint2", QStringLiteral(" x 2"),
                                               QStringLiteral("Zatwierdź i wydrukuj 2x"));
    BBok = ui::named_button_no_autodefault(this, "BBok", QStringLiteral("Zatwierdź bez druk."));
    BBback = ui::named_button_no_autodefault(this, "BBback", QStringLiteral(" Powrót"));
    auto* row = new QHBoxLayout;
    for (auto* b : {BBprint1, BBprint2, BBok, BBback})
        row->addWidget(b);
    auto* col = new QVBoxLayout(this);
    col->addLayout(row);
    connect(BBprint1, &QPushButton::clicked, this, &TFprint_comportprinter::on_print1);
    connect(BBprint2, &QPushButton::clicked, this, &TFprint_comportprinter::on_print2);
    connect(BBok, &QPushButton::clicked, this, &TFprint_comportprinter::on_ok);
    connect(BBback, &QPushButton::clicked, this, &QDialog::reject);
    ui::WindowTexts(this, "Fprint_comportprinter").keys({"Caption", "BBok", "BBback"});
}

// Resetting printed_ keeps a previous run's result from carrying over. Confirming without printing
// is only offered when the dialog is opened from storing.
void TFprint_comportprinter::open_for(const w_record& rec, bool from_storing) {
    rec_ = rec;
    printed_ = false;
    BBok->setVisible(from_storing);
}

// On either failure an error is shown, printed_ stays false and the dialog stays open, because
// callers accept only on true.
bool TFprint_comportprinter::produce(int times) {
    if (!port_open(port_)) {
        ctx_.dialogs->error(ctx_.msg(u"M_FPRINT_COMPORTPRINTER_NO_CONNECTION"));
        return false;
    }
    const QString error = write_tickets(ctx_, ticket_bytes(rec_, header_, ctx_.settings), times);
    if (!error.isEmpty()) {
        ctx_.dialogs->error(error);
        return false;
    }
    printed_ = true;
    return true;
}

void TFprint_comportprinter::on_print1() {
    if (produce(1))
        accept();
}

void TFprint_comportprinter::on_print2() {
    if (produce(2))
        accept();
}

// Accepts with printed_ left false, unlike the print buttons.
void TFprint_comportprinter::on_ok() {
    accept();
}

// The three prompt messages are joined by carriage returns, with a blank line before the third.
// Confirmation is shown only after one sample ticket, stamped with the clock's current time, has
// been written.
void test_print_ticket(AppContext& ctx, const SerialPort* port, const QStringList& header) {
    const QString question = ctx.msg(u"M_FPARAMS_CONFIRM_COMPORTPRINTER_TEST1") + u'\r' +
                             ctx.msg(u"M_FPARAMS_CONFIRM_COMPORTPRINTER_TEST2") + u'\r' + u'\r' +
                             ctx.msg(u"M_FPARAMS_CONFIRM_COMPORTPRINTER_TEST3");
    if (!ctx.dialogs->ask_yes_no(question))
        return;
    if (!port_open(port)) {
        ctx.dialogs->error(ctx.msg(u"M_FPRINT_COMPORTPRINTER_NO_CONNECTION"));
        return;
    }
    const w_record sample = sample_ticket_weighing(ctx.clock->now());
    const QString error = write_tickets(ctx, ticket_bytes(sample, header, ctx.settings), 1);
    if (!error.isEmpty()) {
        ctx.dialogs->error(error);
        return;
    }
    ctx.dialogs->information(ctx.msg(u"M_FPARAMS_CONFIRM_COMPORTPRINTER_TEST_COMPLETED"));
}

} // namespace tx
