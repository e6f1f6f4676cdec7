/*
 * Runs the A4 print dialog: a row of toggles and buttons above a scroll area whose QLabel shows
 * the page as a picture. open_for stores the document and sets the toggles from the settings.
 * fit_picture then sizes the picture to the dialog height, and redraw paints it through a preview
 * PainterSink; toggling prices or 2-in-1 repaints it. Printing paints the same page through a
 * PainterSink on a QPrinter, as one job or as two. For a two-in-one page a RecordingSink dry run
 * first checks that the page fits. printed_ is set only when a print button succeeds, just before
 * accept.
 */
#include "print/print_preview.h"

#include "core/app_context.h"
#include "print/draw_sink.h"
#include "ui/named_widgets.h"
#include "ui/translation.h"
#include "ui/window_size.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace tx {

namespace {
constexpr int preview_margin = 98; // dialog height not available to the picture
constexpr double zoom_step = 1.25;
// The zoom limits are checked on the width before a step. Zooming in goes on while the width is at
// most 1500 and zooming out while it is at least 500, so the last step can pass either limit by up
// to a factor of 1.25.
constexpr int zoom_in_limit = 1500;
constexpr int zoom_out_limit = 500;
// The preview is a picture of screen resolution, 96 dots per inch.
constexpr int screen_dots_per_meter = 3780;

QToolButton* make_toggle(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
    auto* b = ui::named(new QToolButton(parent), name);
    // The 2-in-1 toggle is created with an empty caption and falls back to this label.
    b->setText(caption.isEmpty() ? QStringLiteral("2 na 1") : caption);
    b->setToolTip(hint);
    b->setCheckable(true);
    return b;
}

int round_even(double v) {
    return int(std::nearbyint(v));
}
} // namespace

// Example: setting 1 checks the toggle, setting 2 unchecks it, and 0 or any other value keeps the
// state the toggle has at that moment.
bool toggle_default(int setting, bool last_state) {
    if (setting == 1)
        return true;
    if (setting == 2)
        return false;
    return last_state;
}

QString single_job_name(const QString& weight_doc) {
    // The text is cut after joining, so only the document number is shortened. The 15-character
    // prefix leaves 15 characters for the number.
    return (QStringLiteral("Dok_wazenia_nr_") + weight_doc).left(30);
}

QString double_job_name(int copy, const QString& weight_doc) {
    // The prefix with the copy number ("…_1z2_") is 23 characters long, so 15 characters of the
    // document number fit within 38.
    return (QStringLiteral("Protokol_wagowy_nr_%1z2_").arg(copy) + weight_doc).left(38);
}

TFprint_preview::TFprint_preview(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("Fprint_preview"));
    setWindowTitle(QStringLiteral("Drukowanie dokumentu ważenia"));
    setModal(true);
    ui::resize_within_screen(this, {900, 900});

    SBprint_prices = make_toggle(this, "SBprint_prices", QStringLiteral("Cena"),
                                 QStringLiteral("Pokaż cenę i wartość materiału"));
    SBprint_wheels = make_toggle(this, "SBprint_wheels", QStringLiteral("Osie"),
                                 QStringLiteral("Pokaż masy poszczególnych osi"));
    // Its state comes from the settings only.
    SBprint_wheels->setEnabled(false);
    SBprint_2in1 = make_toggle(this, "SBprint_2in1", {}, QStringLiteral("Dwa dokumenty na jednej stronie"));
    BBzoom_in = ui::named_button_no_autodefault(this, "BBzoom_in", QStringLiteral("Powiększenie"));
    BBzoom_out = ui::named_button_no_autodefault(this, "BBzoom_out", QStringLiteral("Pomniejszenie"));
    BBprinter_setup = ui::named_button_no_autodefault(this, "BBprinter_setup", QStringLiteral("Drukarka"),
                                                      QStringLiteral("Wybierz drukarkę"));
    BBprint1 = ui::named_button_no_autodefault(this, "BBprint1", QStringLiteral("x1"),
                                               QStringLiteral("Zatwierdź i wydrukuj"));
    BBprint2 = ui::named_button_no_autodefault(this, "BBprint2", QStringLiteral("x2"),
                                               QStringLiteral("Zatwierdź i wydrukuj 2x"));
    BBok = ui::named_button_no_autodefault(this, "BBok", QStringLiteral("Zatwierdź bez druk."));
    BBback = ui::named_button_no_autodefault(this, "BBback", QStringLiteral(" Powrót"));

    auto* tools = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{SBprint_prices, SBprint_wheels, SBprint_2in1, BBzoom_in,
                                                      BBzoom_out, BBprinter_setup})
        tools->addWidget(w);
    tools->addStretch();
    // The stretch pushes the print, confirm and back buttons to the right end of the row.
    for (auto* b : {BBprint1, BBprint2, BBok, BBback})
        tools->addWidget(b);

    Ipreview = new QLabel;
    Ipreview->setObjectName(QStringLiteral("Ipreview"));
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("SBpreview"));
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setWidget(Ipreview);
    scroll_->setBackgroundRole(QPalette::Dark);

    auto* col = new QVBoxLayout(this);
    col->addLayout(tools);
    col->addWidget(scroll_, 1);

    // SBprint_wheels is not connected; it is disabled, and open_for sets it and then redraws
    // anyway.
    for (auto* t : {SBprint_prices, SBprint_2in1})
        connect(t, &QToolButton::toggled, this, &TFprint_preview::redraw);
    connect(BBzoom_in, &QPushButton::clicked, this, &TFprint_preview::on_zoom_in);
    connect(BBzoom_out, &QPushButton::clicked, this, &TFprint_preview::on_zoom_out);
    connect(BBprinter_setup, &QPushButton::clicked, this, &TFprint_preview::on_printer_setup);
    connect(BBprint1, &QPushButton::clicked, this, &TFprint_preview::on_print1);
    connect(BBprint2, &QPushButton::clicked, this, &TFprint_preview::on_print2);
    connect(BBok, &QPushButton::clicked, this, &TFprint_preview::on_ok);
    connect(BBback, &QPushButton::clicked, this, &QDialog::reject);
    ui::WindowTexts(this, "Fprint_preview")
        .keys({"Caption", "BBzoom_in", "BBzoom_out", "SBprint_prices", "SBprint_wheels", "BBok", "BBback"})
        .own_keys({"SBprint_2in1", "BBprinter_setup", "BBprinter_setup_hint"});
}

void TFprint_preview::open_for(const A4Document& doc, bool from_storing) {
    doc_ = doc;
    printed_ = false;
    // printed_ is reset so that a print from an earlier showing does not count for this one.
    BBok->setVisible(from_storing);
    const AppSettings& s = ctx_.settings;
    // Set the toggles without a redraw each; one redraw follows.
    for (auto [toggle, setting] : {std::pair{SBprint_2in1, s.Domyslny_wydruk_2na1kartce},
                                   std::pair{SBprint_prices, s.Domyslny_wydruk_ceny},
                                   std::pair{SBprint_wheels, s.Domyslny_wydruk_osi}}) {
        // Without the blocker each toggled signal would trigger its own redraw. The blocker lifts
        // at the end of each iteration.
        const QSignalBlocker block(toggle);
        toggle->setChecked(toggle_default(setting, toggle->isChecked()));
    }
    // The single redraw happens here, through fit_picture.
    fit_picture();
}

void TFprint_preview::fit_picture() {
    // The height is at least 1 even when the dialog is shorter than the margin. The width follows
    // from the A4 ratio constants, truncated by integer division.
    const int h = std::max(1, height() - preview_margin);
    picture_ = QSize(h * a4_preview_ratio_w / a4_preview_ratio_h, h);
    redraw();
}

void TFprint_preview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The dialog may open larger than it was prepared (maximized in the
    // full-screen mode): the picture takes the height it is shown with.
    if (!event->spontaneous())
        fit_picture();
}

A4Options TFprint_preview::options() const {
    return {SBprint_prices->isChecked(), SBprint_wheels->isChecked(), SBprint_2in1->isChecked()};
}

QSize TFprint_preview::picture_size() const {
    return picture_;
}

void TFprint_preview::redraw() {
    // picture_ stays empty until the first fit_picture, so toggle signals before then paint
    // nothing.
    if (picture_.isEmpty())
        return;
    QImage image(picture_, QImage::Format_RGB32);
    // 3780 dots per metre is about 96 dots per inch. The painter's font metrics then measure at
    // screen resolution, which the preview font scaling in PainterSink is made for.
    image.setDotsPerMeterX(screen_dots_per_meter);
    image.setDotsPerMeterY(screen_dots_per_meter);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        PainterSink sink(painter, image.width(), a4_page_width, PainterSink::Target::Preview);
        draw_a4_page(sink, doc_, options(), ctx_.settings, ctx_.messages);
    }
    Ipreview->setPixmap(QPixmap::fromImage(image));
    // Resizing the label to the picture lets the scroll area scroll over a zoomed page.
    Ipreview->resize(picture_);
}

void TFprint_preview::on_zoom_in() {
    if (picture_.width() > zoom_in_limit)
        return;
    // Example: 800×1131 zooms in to 1000×1414, because 1413.75 rounds to 1414.
    picture_ = QSize(round_even(picture_.width() * zoom_step), round_even(picture_.height() * zoom_step));
    redraw();
}

void TFprint_preview::on_zoom_out() {
    if (picture_.width() < zoom_out_limit)
        return;
    // Each step rounds on its own, so zooming in and then out can end a pixel away from the
    // starting size.
    picture_ = QSize(round_even(picture_.width() / zoom_step), round_even(picture_.height() / zoom_step));
    redraw();
}

QString TFprint_preview::target_printer() const {
    // The configured A4 printer, or the current one when it is not installed.
    const QString name = ctx_.settings.Nazwa_drukarki;
    // The configured name is used only when it is among the installed printers.
    if (!name.isEmpty() && ctx_.printers->installed().contains(name))
        return name;
    return ctx_.printers->current();
}

void TFprint_preview::on_printer_setup() {
    auto printer = ctx_.printers->make_printer(single_job_name(doc_.rec.weight_doc), target_printer());
    if (!printer || !ctx_.dialogs->printer_setup(*printer))
        return;
    QString name = printer->printerName();
    // PDF output, or a printer without a name, is recorded under the name "PDF".
    if (printer->outputFormat() == QPrinter::PdfFormat || name.isEmpty())
        name = QStringLiteral("PDF");
    // The choice holds for the following prints of this run (the settings
    // dialog keeps the configured printer in konfig.ini).
    ctx_.printers->set_current(name);
    // Updating the settings in memory makes target_printer pick this printer for the prints that
    // follow.
    ctx_.settings.Nazwa_drukarki = name;
    if (on_printer_chosen)
        on_printer_chosen(name);
}

bool TFprint_preview::print_one(const QString& job_name) {
    const QString name = target_printer();
    auto printer = ctx_.printers->make_printer(job_name, name);
    if (!printer) {
        ctx_.dialogs->error(QStringLiteral("Nie można otworzyć drukarki ") + name + u'.');
        return false;
    }
    printer->setPageOrientation(QPageLayout::Portrait);
    // With a full page the painter's origin is the paper corner, which matches the full-page width
    // used below to scale the page.
    printer->setFullPage(true);
    QPainter painter;
    if (!painter.begin(printer.get())) {
        ctx_.dialogs->error(QStringLiteral("Nie można rozpocząć wydruku na drukarce ") + name + u'.');
        return false;
    }
    // The full paper width in device pixels, at the printer's resolution, becomes the target
    // width, so k maps the whole page width onto the sheet.
    const int width = printer->pageLayout().fullRectPixels(printer->resolution()).width();
    PainterSink sink(painter, width, a4_page_width, PainterSink::Target::Printer);
    draw_a4_page(sink, doc_, options(), ctx_.settings, ctx_.messages);
    // A failing end() or a printer in its error state both count as a failed print.
    if (!painter.end() || printer->printerState() == QPrinter::Error) {
        ctx_.dialogs->error(QStringLiteral("Błąd wydruku na drukarce ") + name + u'.');
        return false;
    }
    return true;
}

bool TFprint_preview::fits_on_page() const {
    if (!options().two_in_one)
        return true;
    // The dry run draws into a RecordingSink, which needs no device; draw_a4_page's result tells
    // whether the two copies fit.
    RecordingSink probe;
    return draw_a4_page(probe, doc_, options(), ctx_.settings, ctx_.messages);
}

bool TFprint_preview::print_jobs(int jobs) {
    if (!fits_on_page()) {
        // Two copies that would overlap their footers are not printed: the
        // operator prints one copy per page or leaves sections out (the axles
        // only where the page shows them).
        QString text = ctx_.msg(u"M_FPRINT_DOUBLE_NOT_FIT_ONPAGE1");
        // The hint about axles is added only when the page shows them.
        if (a4_shows_axles(doc_, options()))
            text += u'\r' + ctx_.msg(u"M_FPRINT_DOUBLE_NOT_FIT_ONPAGE2");
        ctx_.dialogs->warning(text);
        return false;
    }
    const QString doc = doc_.rec.weight_doc;
    if (jobs == 1)
        return print_one(single_job_name(doc));
    // Both jobs print the same page with the same options. && stops after a failed first copy, so
    // the second job is then not sent.
    return print_one(double_job_name(1, doc)) && print_one(double_job_name(2, doc));
}

void TFprint_preview::on_print1() {
    // On failure the dialog stays open, so the operator can change the printer or the options and
    // try again.
    if (print_jobs(1)) {
        printed_ = true;
        accept();
    }
}

void TFprint_preview::on_print2() {
    if (print_jobs(2)) {
        printed_ = true;
        accept();
    }
}

void TFprint_preview::on_ok() {
    // Confirming without printing closes the dialog with printed_ still false.
    accept();
}

} // namespace tx
