/*
 * Builds and runs the main weighing window: company header with the capture bar, the button
 * column, the splitter of site and finished lists, the axle and observed-material panels, a
 * movable camera column and two status bars. The constructor's order matters, because dialogs need
 * the ports, lists and reading made earlier. start_working opens the ports, checks the machine and
 * logs in, and only then starts queries, capture and Timer1. Timer1 drives archive, capture, axle
 * and camera ticks, and a FileWatch reloads what other stations change. apply_settings and
 * lay_out_columns fit the layout again after settings changes and resizes.
 */
#include "app/main_window.h"

#include "app/capture_bar.h"
#include "app/main_layout.h"
#include "app/pictures.h"
#include "app/startup.h"
#include "app/station_cameras.h"
#include "app/station_network.h"
#include "app/status_panels.h"
#include "archive/archive_runner.h"
#include "camera/camera_panel.h"
#include "catalog/client_window.h"
#include "catalog/login_window.h"
#include "catalog/material_window.h"
#include "catalog/observed_materials.h"
#include "catalog/operator_rights.h"
#include "catalog/vehicle_edit_window.h"
#include "catalog/vehicle_store.h"
#include "catalog/vehicle_window.h"
#include "core/data_lock.h"
#include "core/file_watch.h"
#include "core/server_warning.h"
#include "print/print_preview.h"
#include "print/site_listing.h"
#include "print/weighing_printing.h"
#include "report/report_window.h"
#include "scale/card_reader.h"
#include "scale/port_rules.h"
#include "scale/scale_ports.h"
#include "scale/steady_mass.h"
#include "scale/traffic_log_panel.h"
#include "scale/weight_display_panel.h"
#include "core/station_file.h"
#include "servicelog/log_indicator.h"
#include "servicelog/log_settings_page.h"
#include "servicelog/service_log.h"
#include "settings/params_window.h"
#include "ui/elided_label.h"
#include "ui/named_widgets.h"
#include "weighing/auto_capture.h"
#include "weighing/axle_panel.h"
#include "weighing/card_events.h"
#include "weighing/doc_number.h"
#include "weighing/autoadd_weights_window.h"
#include "weighing/weighing_dialog.h"
#include "weighing/weighing_files.h"
#include "weighing/weighing_lists.h"
#include "weighing/weighing_operations.h"
#include "weighing/weighing_store.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tx {

namespace {

using ui::named;
using ui::named_button;
using ui::named_tool;

// Shared setup for the flat lists. The template lets LVlast be a plain QTreeView with its own
// model while the other lists are QTreeWidgets. The last section does not stretch, so the widths
// set in lay_out_columns hold.
template <class View = QTreeWidget> View* list_view(QWidget* parent, const char* name) {
    auto* lv = named(new View(parent), name);
    lv->setRootIsDecorated(false);
    lv->setUniformRowHeights(true);
    lv->setAlternatingRowColors(true);
    lv->setSelectionMode(QAbstractItemView::SingleSelection);
    lv->header()->setStretchLastSection(false);
    return lv;
}

// A list title with its count label 10 pixels right of the title's end.
QHBoxLayout* title_row(QWidget* parent, QLabel* title, QLabel* count) {
    auto* row = new QHBoxLayout;
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    row->addWidget(title);
    row->addSpacing(10);
    row->addWidget(count);
    row->addStretch();
    Q_UNUSED(parent);
    return row;
}

// Header texts in column order, used as the captions of the printed site table.
QStringList column_captions(const QTreeWidget* lv) {
    QStringList captions;
    for (int c = 0; c < lv->columnCount(); ++c)
        captions << lv->headerItem()->text(c);
    return captions;
}

// Every top-level row's texts, one string per column, in the list's current order. LVsite's
// printing and clipboard copy both take their data from here.
QList<QStringList> row_texts(const QTreeWidget* lv) {
    QList<QStringList> rows;
    rows.reserve(lv->topLevelItemCount());
    for (int i = 0; i < lv->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lv->topLevelItem(i);
        QStringList texts;
        for (int c = 0; c < lv->columnCount(); ++c)
            texts << item->text(c);
        rows << texts;
    }
    return rows;
}

// Only the point size changes; the family and other attributes of the list's font are kept.
void set_list_font_size(QTreeView* lv, int size) {
    QFont f = lv->font();
    f.setPointSize(size);
    lv->setFont(f);
}

} // namespace

TForm1::TForm1(AppContext& ctx, QStringList arguments, QWidget* parent)
    : QMainWindow(parent), ctx_(ctx), arguments_(std::move(arguments)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tarvomex"));
    build_controls();
    // build_scale uses Pa_wheels, weight_area_, log_area_, the weighing buttons and the Pfirma
    // header made by build_controls. It makes ports_ and capture_, which the later steps need.
    build_scale();
    resize(1024, 686);
    // 1004 is also the base of value_panel_width: at that width the value panels are 130 pixels
    // wide.
    setMinimumSize(1004, 586);
    move(0, 0);
    // First icons only; apply_settings sets them again from Rysunki_wazen.
    BBweight1->setIcon(truck_picture(false));
    BBweight2->setIcon(truck_picture(true));
    load_state();
    // The dialogs come after the window has read its settings and lists, so
    // none of them is built from defaults that the settings file replaces.
    create_dialogs();
    // Needs Fparams from create_dialogs for its settings page and log_indicator_ from
    // build_controls.
    build_service_log();
    // Runs after create_dialogs because the button slots go to operations_ and the dialogs.
    connect_buttons();
    register_texts();
    archive_ = std::make_unique<ArchiveRunner>(ctx_);
    // A large catalogue is read ahead, not at the operator's first key.
    vehicle_files_ = std::make_unique<VehicleFilesWarmer>(ctx_.data.pojazdy, ctx_.data.pojazdy_tara,
                                                          std::chrono::seconds(2));
    // One 500 ms timer feeds every periodic task below. It is started only at the end of
    // start_working, so none of them ticks before login.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, archive_.get(), &ArchiveRunner::tick);
    // The time comes from ctx_.clock at each tick, so capture goes by the station clock rather
    // than by how many ticks have passed.
    connect(Timer1, &QTimer::timeout, capture_.get(), [this] { capture_->tick(ctx_.clock->now()); });
    connect(Timer1, &QTimer::timeout, Pa_wheels, &AxlePanel::check_waiting_time);
    connect(Fparams, &TFparams::archive_now_requested, this, [this] { archive_->run_manual(Fparams); });
    // The cameras get only today's date from each tick.
    connect(Timer1, &QTimer::timeout, cameras_, [this] { cameras_->tick(ctx_.clock->now().date()); });
    // Camera messages go into the port traffic log with the mark_fault mark.
    connect(cameras_, &StationCameras::log_line, ports_,
            [this](const QString& text) { ports_->log_traffic(mark_fault, text); });
    // Comes after create_dialogs and build_scale: its callbacks reach Fmaterial, Fclient, Fcars
    // and capture_bar_.
    follow_shared_files();
    // Stays installed until the destructor clears it.
    wait_for_folder_in_event_loop();
    network_ = new StationNetwork(ctx_, *ports_, this);
    // The red server label's visibility is the station's single "server unreachable" state; the
    // server_warning hooks and the BBcars button all read it.
    connect(network_, &StationNetwork::folder_reachable, this, [this](bool reachable, const QString& reason) {
        Lerror_refreshing_lvsite->setToolTip(reason);
        Lerror_refreshing_lvsite->setVisible(!reachable);
    });
}

TForm1::~TForm1() {
    // Clears the hook, so a lock wait that happens after the window is gone no longer calls into
    // it.
    set_data_lock_wait_hook({});
}

// Another station's weighings, captures and catalogue changes show here
// within a second or two, without this station writing or "Odśwież".
void TForm1::follow_shared_files() {
    // Checked once a second; each callback reloads only the list or catalogue tied to its file.
    shared_files_ = new FileWatch(std::chrono::milliseconds(1000), this);
    const DataFolder& data = ctx_.data;
    shared_files_->watch(data.plac, [this] { follow_site_list(ctx_, LVsite, Lcount_lvsite); });
    // The watched name is given as a function of today's date, so it can follow the month file
    // into a new month.
    shared_files_->watch([this] { return month_file_name(ctx_.data, ctx_.clock->now().date()); },
                         [this] { refresh_last_list(ctx_, LVlast, Lcount_lvlast); });
    shared_files_->watch(data.material, [this] {
        load_observed_materials(ctx_, LVmaterial_obs, Lcount_lvmaterial_obs);
        Fmaterial->follow_file();
    });
    shared_files_->watch(data.klient, [this] { Fclient->follow_file(); });
    shared_files_->watch(data.pojazdy, [this] { Fcars->follow_file(); });
    // Either vehicle file leads to the same reload of the vehicle catalogue.
    shared_files_->watch(data.pojazdy_tara, [this] { Fcars->follow_file(); });
    shared_files_->watch(data.auto_waga, [this] { capture_bar_->list_window().follow_file(); });
}

// A wait for another station's lock runs this window's events (no input):
// the display and the ports go on, and the status says whom it waits for.
void TForm1::wait_for_folder_in_event_loop() {
    // The first callback runs for each pause of a wait, with the holder, the time waited so far
    // and the pause length. Its nested loop quits after pause_ms and excludes user input, so the
    // operator cannot start another action meanwhile. Repaints, port reads and Timer1's ticks
    // still run inside it. The second callback hides the busy label when the wait ends.
    set_data_lock_wait_hook({[this](const QString& holder, int waited_ms, int pause_ms) {
                                 show_folder_busy(holder, waited_ms);
                                 QEventLoop loop;
                                 QTimer::singleShot(pause_ms, &loop, &QEventLoop::quit);
                                 loop.exec(QEventLoop::ExcludeUserInputEvents);
                             },
                             [this] { Lfolder_busy->hide(); }});
}

void TForm1::show_folder_busy(const QString& holder, int waited_ms) {
    // A short wait is the normal turn of two stations: nothing to say.
    if (waited_ms < 300 || Lfolder_busy->isVisible())
        return;
    Lfolder_busy->setText(
        holder.isEmpty()
            ? QStringLiteral("Folder danych jest zajęty przez inne stanowisko – czekam na zapis…")
            : QStringLiteral("Folder danych jest zajęty przez stanowisko „%1” – czekam na zapis…").arg(holder));
    Lfolder_busy->show();
}

// What the window reads when it is created: the settings file and the lists.
void TForm1::load_state() {
    // The installed printers are passed when a printer service is present, else an empty list.
    read_settings(ctx_.settings, ctx_.data.konfig,
                  ctx_.printers ? ctx_.printers->installed() : QStringList());
    load_next_doc_number(ctx_);
    load_site_list(ctx_, LVsite, Lcount_lvsite);
    load_last_list(ctx_, LVlast, Lcount_lvlast);
    load_observed_materials(ctx_, LVmaterial_obs, Lcount_lvmaterial_obs);
}

// Every dialog lives as long as the main window, as the program always had it.
void TForm1::create_dialogs() {
    Flogin = new TFlogin(ctx_, this);
    Fclient = new TFclient(ctx_, this);
    Fmaterial = new TFmaterial(ctx_, this);
    Fcars = new TFcars(ctx_, this);
    Fwazenie = new TFwazenie(ctx_, wctx_, this);
    printer_ = std::make_unique<WeighingPrinter>(ctx_, this);
    // The printer shares the port object that ScalePorts keeps for the Printer role.
    printer_->set_printer_port(&ports_->port(PortRole::Printer));
    // Panel 7 is the value panel after the "Drukarka A4:" caption in status_bar_.
    printer_->preview().on_printer_chosen = [this](const QString& name) { set_panel_text(7, name); };
    // The operations get both lists and their count labels, so they can refresh them after every
    // weighing action.
    operations_ = new WeighingOperations(ctx_, wctx_, reading_, *Fwazenie,
                                         {LVsite, Lcount_lvsite, LVlast, Lcount_lvlast}, this);

    // Shared by the weighing dialog and the vehicle editor. A cancelled modal run yields nullopt,
    // and picked() can be empty too.
    auto pick_client = [this]() -> std::optional<client_record> {
        Fclient->open_for_picking();
        return ctx_.dialogs->run_modal(*Fclient) ? Fclient->picked() : std::nullopt;
    };
    Fwazenie->pick_client = pick_client;
    Fcars->editor().pick_client = pick_client;
    Fwazenie->pick_material = [this]() -> std::optional<m_record> {
        Fmaterial->open_for_picking();
        return ctx_.dialogs->run_modal(*Fmaterial) ? Fmaterial->picked() : std::nullopt;
    };
    // Each hook reads the label's visibility when it is called, not when it is built, so it always
    // reflects the latest folder_reachable report.
    auto server_warning = [this] { return Lerror_refreshing_lvsite->isVisible(); };
    Fwazenie->server_warning_shown = server_warning;
    operations_->server_warning_shown = server_warning;
    Fclient->server_unreachable = server_warning;
    Fmaterial->server_unreachable = server_warning;
    // The store counts as printed for any result of the print windows other than Cancelled.
    Fwazenie->store_hooks.print = [this](const w_record& rec, const QList<w_record>& parts,
                                         PrintChoice choice, const AxleData& axles) {
        return printer_->show_windows(rec, parts, choice.a4, choice.ticket, axles) != PrintResult::Cancelled;
    };
    // The weighing dialog stores the axle set that the axle panel has finished.
    Fwazenie->store_hooks.finished_axles = [this] { return Pa_wheels->weighing().finished_set(); };
    operations_->reload_observed = [this] {
        load_observed_materials(ctx_, LVmaterial_obs, Lcount_lvmaterial_obs);
    };
    connect(operations_, &WeighingOperations::scale_query_requested, ports_,
            &ScalePorts::set_next_query_kind);
    // Once an operation has used a captured mass, the capture falls back to the live reading.
    connect(operations_, &WeighingOperations::captured_weight_released, capture_.get(),
            &AutoCapture::return_to_live);
    // A direct connection: the reader stays busy while an event is carried
    // out, so a chunk arriving under a message box is dropped.
    card_reader_ = new CardReader(*ports_, this);
    // Card events reach the vehicle catalogue through Fcars, so Fcars must exist before this
    // point.
    card_events_ = new CardEvents(ctx_, *Fcars, this);
    connect(card_reader_, &CardReader::card_event, card_events_, &CardEvents::take);
    connect(card_events_, &CardEvents::panel_text, this, &TForm1::set_panel_text);
    card_events_->set_site_list(LVsite);
    card_events_->server_warning_shown = server_warning;
    // A child of the window; card events read the current mass from it on demand instead of
    // storing their own copy.
    auto* live_mass = new LiveMassWatch(*ports_, this);
    card_events_->live_mass = [live_mass] { return live_mass->current(); };
    // Weighings stored from card events go through the same handlers as the operator's own
    // weighings, and lists_stale triggers a full reload.
    connect(card_events_, &CardEvents::initial_weighing_stored, operations_,
            &WeighingOperations::initial_weighing_stored);
    connect(card_events_, &CardEvents::final_weighing_stored, operations_,
            &WeighingOperations::final_weighing_stored);
    connect(card_events_, &CardEvents::lists_stale, operations_, &WeighingOperations::reload);
    Fparams = new TFparams(ctx_, this);
    // Needs printer_ and Fwazenie, so it comes after both.
    Freport = new TFreport(ctx_, wctx_, *Fwazenie, *printer_, this);
    // Like pick_client, but only the client's name is passed on; a cancel or an empty pick gives
    // nullopt.
    Freport->pick_client_name = [this]() -> std::optional<QString> {
        Fclient->open_for_picking();
        if (!ctx_.dialogs->run_modal(*Fclient))
            return std::nullopt;
        const auto c = Fclient->picked();
        return c ? std::optional<QString>(c->name) : std::nullopt;
    };
    Freport->pick_material_name = [this]() -> std::optional<QString> {
        Fmaterial->open_for_picking();
        if (!ctx_.dialogs->run_modal(*Fmaterial))
            return std::nullopt;
        const auto m = Fmaterial->picked();
        return m ? std::optional<QString>(m->name) : std::nullopt;
    };
}

// What OK in the settings dialog asks of the main window, and its buttons that need it.
void TForm1::connect_params() {
    params::Hooks& h = Fparams->hooks;
    // The settings dialog closes and reopens the ports through these hooks rather than holding
    // ports_ itself.
    h.close_ports = [this] { ports_->close_all_ports(); };
    h.reopen_ports = [this] { ports_->open_all_ports(); };
    h.refresh_lists = [this] { operations_->reload(); };
    h.release_captured_weight = [this] { capture_->return_to_live(); };
    h.apply_window_settings = [this] { apply_settings(); };
    // Only the panel's visibility changes; ctx_.show_traffic_log, which F12 toggles, stays as it
    // was.
    h.show_traffic_log = [this](bool on) { Pa_rs_log->setVisible(on); };
    h.open_operators = [this] {
        Flogin->open_for_management();
        ctx_.dialogs->run_modal(*Flogin);
    };
    // A function, so the dialog gets the printer port at the time it asks.
    Fparams->printer_port = [this] { return &ports_->port(PortRole::Printer); };
    connect(BBparams, &QPushButton::clicked, this, [this] {
        Fparams->open_for_edit();
        ctx_.dialogs->run_modal(*Fparams);
    });
}

// The report may have edited a finished weighing: the lists are read again.
void TForm1::open_report() {
    if (ctx_.settings.Tryb_pelnoekranowy)
        Freport->setWindowState(Freport->windowState() | Qt::WindowMaximized);
    ctx_.dialogs->run_modal(*Freport);
    // Reloads even when the report was closed without edits.
    operations_->reload();
}

// The photos of the weighing selected in a list.
void TForm1::show_photos(QTreeView* list) {
    std::optional<w_record> rec;
    // For the site list the current item decides. For LVlast, a negative row from
    // selected_last_row means nothing is selected, and then no photos are shown.
    if (list == LVsite)
        rec = row_record(LVsite->currentItem());
    else if (const int row = selected_last_row(LVlast); row >= 0)
        rec = last_list_model(LVlast)->row(row).rec;
    if (rec)
        cameras_->show_photos(*rec);
}

void TForm1::connect_weighing_buttons() {
    // Object name of each weighing button paired with the operation its click runs.
    const std::pair<const char*, void (WeighingOperations::*)()> buttons[] = {
        {"BBweight1", &WeighingOperations::weigh_initial},
        {"BBweight2", &WeighingOperations::weigh_final},
        {"BBweight_middle", &WeighingOperations::weigh_intermediate},
        {"BBweight_single", &WeighingOperations::weigh_single},
        {"BBweight_memo", &WeighingOperations::memorize_mass},
        {"BBweight_car_tare", &WeighingOperations::assign_car_tare},
        {"BBtare", &WeighingOperations::request_tare},
        {"BBzero", &WeighingOperations::request_zero},
        {"BBedit_site", &WeighingOperations::edit_site},
        {"SBdel_site", &WeighingOperations::delete_site},
        {"SBdel_last", &WeighingOperations::delete_finished},
        {"SBedit_last", &WeighingOperations::edit_finished},
        {"SBrefresh", &WeighingOperations::reload},
    };
    for (const auto& [name, slot] : buttons) {
        // A button that is not found under its name is skipped without notice, so renaming it in
        // build_buttons or build_lists silently cuts its action.
        if (auto* b = findChild<QAbstractButton*>(QString::fromLatin1(name)))
            connect(b, &QAbstractButton::clicked, operations_, slot);
    }
    // A double click on a site row runs the same edit as BBedit_site.
    connect(LVsite, &QTreeWidget::itemDoubleClicked, operations_, &WeighingOperations::edit_site);
}

void TForm1::print_site_list() {
    // The printout carries the window title, LVsite's captions and its rows in their current
    // order.
    print_site_table(ctx_, windowTitle(), column_captions(LVsite), row_texts(LVsite));
}

void TForm1::copy_site_list_to_clipboard() {
    copy_site_list(ctx_, row_texts(LVsite));
}

void TForm1::connect_buttons() {
    connect_weighing_buttons();
    connect_params();
    // The installer's shortcut to the technical traffic log: the same unsaved
    // switch as the settings dialog's "Pokaż transmisję danych" box.
    auto* toggle_log = new QShortcut(QKeySequence(Qt::Key_F12), this);
    // F12 flips ctx_.show_traffic_log. apply_settings reads that flag too, so the choice survives
    // a settings change until the program closes.
    connect(toggle_log, &QShortcut::activated, this, [this] {
        ctx_.show_traffic_log = !ctx_.show_traffic_log;
        Pa_rs_log->setVisible(ctx_.show_traffic_log);
    });
    // These lookups depend on the object names given in build_lists and build_buttons.
    connect(findChild<QToolButton*>("SBprint_lvbaza"), &QToolButton::clicked, this, &TForm1::print_site_list);
    connect(findChild<QToolButton*>("SBcopy_lvsite"), &QToolButton::clicked, this,
            &TForm1::copy_site_list_to_clipboard);
    connect(findChild<QPushButton*>("BBreport"), &QPushButton::clicked, this, &TForm1::open_report);
    connect(SBphotos_site, &QToolButton::clicked, this, [this] { show_photos(LVsite); });
    connect(SBphotos_last, &QToolButton::clicked, this, [this] { show_photos(LVlast); });
    connect(findChild<QPushButton*>("BBcars"), &QPushButton::clicked, this, [this] {
        // With the server label shown, the vehicle catalogue is refused and the unreachable-server
        // message is shown instead.
        if (Lerror_refreshing_lvsite->isVisible())
            ctx_.dialogs->error(server_unreachable_text());
        else
            Fcars->show_catalogue();
    });
    connect(findChild<QPushButton*>("BBclient"), &QPushButton::clicked, this, [this] {
        // open_for_management may decline, and then no dialog opens.
        if (Fclient->open_for_management())
            ctx_.dialogs->run_modal(*Fclient);
    });
    connect(findChild<QPushButton*>("BBmaterial"), &QPushButton::clicked, this, [this] {
        if (Fmaterial->open_for_management())
            ctx_.dialogs->run_modal(*Fmaterial);
        // The observed materials are reloaded even when the dialog did not open.
        load_observed_materials(ctx_, LVmaterial_obs, Lcount_lvmaterial_obs);
    });
}

void TForm1::build_controls() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(4);

    auto* top = new QHBoxLayout;
    // The display takes what it needs; the company lines get the rest.
    top->addWidget(build_header(), 1);
    weight_area_ = named(new QWidget(central), "Pweight");
    top->addWidget(weight_area_);
    layout->addLayout(top);

    // middle_area_ and right_area_ are kept as members because place_cameras moves the camera
    // column between them.
    auto* middle = middle_area_ = new QHBoxLayout;
    middle->addWidget(build_buttons());
    middle->addWidget(build_lists(), 1);
    // The axle panel sits above the observed materials, so it takes no width
    // from the weighing lists.
    auto* right = right_area_ = new QVBoxLayout;
    // Fixed at 300 pixels, the same width as Pa_obsmat; place_cameras measures the right-hand
    // panels by Pa_obsmat's width.
    Pa_wheels = new AxlePanel(ctx_, reading_, central);
    Pa_wheels->setFixedWidth(300);
    right->addWidget(Pa_wheels);
    right->addWidget(build_observed_panel(), 1);
    middle->addLayout(right);
    // The camera column starts as the last column of the middle row; place_cameras may move it
    // above the right-hand panels.
    cameras_ = new StationCameras(ctx_, this);
    middle->addWidget(cameras_->column());
    layout->addLayout(middle, 1);

    // Empty until build_scale adds the traffic log panel.
    log_area_ = new QVBoxLayout;
    log_area_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(log_area_);

    Lerror_refreshing_lvsite = named(new QLabel(QStringLiteral("Błąd! Brak połączenia z serwerem!"), central),
                                     "Lerror_refreshing_lvsite");
    Lerror_refreshing_lvsite->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    Lerror_refreshing_lvsite->setVisible(false);
    layout->addWidget(Lerror_refreshing_lvsite);
    Lfolder_busy = named(new QLabel(central), "Lfolder_busy");
    Lfolder_busy->setStyleSheet(QStringLiteral("color: #a05000; font-weight: bold"));
    Lfolder_busy->setWordWrap(true);
    Lfolder_busy->setVisible(false);
    layout->addWidget(Lfolder_busy);

    // Captions and the operator's name take the room their text needs; the
    // port and printer panels share what the window gives (lay_out_columns)
    // and end a longer text in "…" with the whole text as their tooltip.
    auto caption = [](const char16_t* text) {
        return StatusPanels::Panel{QString::fromUtf16(text), 0, true};
    };
    // Panels are numbered from 0 in this order, so the values sit at odd indexes: 1 and 3 the
    // scales, 5 the thermal printer, 7 the A4 printer and 9 the operator.
    status_bar_ = new StatusPanels(QStringLiteral("StatusBar"),
                                   {caption(u"Waga 1:"),
                                    {{}, 130},
                                    caption(u"Waga 2:"),
                                    {{}, 130},
                                    caption(u"Drukarka term.:"),
                                    {{}, 130},
                                    caption(u"Drukarka A4:"),
                                    {{}, 130},
                                    caption(u"Operator:"),
                                    {{}, 100, true}},
                                   central);
    // Reached through set_panel_text with indexes from 10: index 11 is this bar's panel 1, the
    // card reader value.
    status_bar2_ = new StatusPanels(QStringLiteral("StatusBar2"),
                                    {caption(u"Czytnik kart:"),
                                     {{}, 130},
                                     caption(u"Ost. zdarzenie:"),
                                     {{}, 60},
                                     caption(u"Karta (nr rej):"),
                                     {{}, 190},
                                     caption(u"Kod (mat):"),
                                     {{}, 60},
                                     {{}, 150, false, true}},
                                    central);
    auto* status_row = new QHBoxLayout;
    status_row->setSpacing(2);
    status_row->addWidget(status_bar_, 1);
    // The remote log's indicator sits at the right end of the first status bar.
    log_indicator_ = new servicelog::LogIndicator(central);
    status_row->addWidget(log_indicator_);
    layout->addLayout(status_row);
    layout->addWidget(status_bar2_);
    setCentralWidget(central);
}

QWidget* TForm1::build_header() {
    auto* box = named(new QWidget(this), "Pfirma");
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    // lines.value(i) yields an empty string for a missing line, so all three labels are made even
    // when the company info has fewer lines.
    const QStringList lines = load_company_info(ctx_.working_dir).lines;
    const char* names[] = {"Lfirma1str", "Lfirma2str", "Lfirma3str"};
    for (int i = 0; i < 3; ++i) {
        // A long company name gives way to the display rather than widening the window.
        auto* l = named(new ui::ElidedLabel(lines.value(i), box), names[i]);
        if (i == 0) {
            QFont f = l->font();
            f.setBold(true);
            // Only the first line is bold, at the font's size plus 3 points.
            f.setPointSize(f.pointSize() + 3);
            l->setFont(f);
        }
        col->addWidget(l);
    }
    // build_scale inserts the capture bar at index 3, after the three company labels and before
    // this stretch.
    col->addStretch();
    return box;
}

QWidget* TForm1::build_buttons() {
    auto* box = named(new QWidget(this), "Pbuttons");
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    // Close-set: at 1024 x 768 with the card reader's status bar and the
    // traffic log shown the column still gets its whole height.
    col->setSpacing(3);
    BBweight1 = named_button(box, "BBweight1", QStringLiteral("Ważenie początkowe"));
    BBweight2 = named_button(box, "BBweight2", QStringLiteral("Ważenie końcowe"));
    // The two main weighing buttons share the larger icon and height.
    for (auto* b : {BBweight1, BBweight2}) {
        b->setIconSize(QSize(48, 32));
        b->setMinimumHeight(48);
        col->addWidget(b);
    }
    col->addWidget(named_button(box, "BBweight_middle", QStringLiteral("    Ważenie pośrednie")));
    col->addWidget(named_button(box, "BBweight_single", QStringLiteral("    Ważenie pojedyncze")));
    auto* row = new QHBoxLayout;
    row->addWidget(
        named_button(box, "BBweight_memo", QStringLiteral("PAM"), QStringLiteral("Zapamiętaj bieżącą masę")));
    row->addWidget(named_button(box, "BBweight_car_tare", QStringLiteral("Tara poj."),
                                QStringLiteral("Przypisz tarę do pojazdu")));
    col->addLayout(row);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(named_button(box, "BBtare", QStringLiteral("Tara ")));
    row2->addWidget(named_button(box, "BBzero", QStringLiteral("Zero")));
    col->addLayout(row2);
    col->addSpacing(8);
    col->addWidget(named_button(box, "BBedit_site", QStringLiteral("Edycja dokumentu")));
    col->addWidget(named_button(box, "BBreport", QStringLiteral("Raport")));
    col->addWidget(named_button(box, "BBclient", QStringLiteral("Kontrahenci")));
    col->addWidget(named_button(box, "BBmaterial", QStringLiteral("Materiały")));
    col->addWidget(named_button(box, "BBcars", QStringLiteral("Pojazdy")));
    BBparams = named_button(box, "BBparams", QStringLiteral("Ustawienia"));
    col->addWidget(BBparams);
    col->addSpacing(8);
    auto* limit_row = new QHBoxLayout;
    limit_row->addWidget(named(new QLabel(QStringLiteral("Maks.masa/oś:"), box), "Lmax_wheel_weight"));
    // Empty until apply_settings or limit_changed writes the limit and unit.
    Bmax_wheel_weight = named_button(box, "Bmax_wheel_weight", QString());
    limit_row->addWidget(Bmax_wheel_weight, 1);
    col->addLayout(limit_row);
    BBnext_axle = named_button(box, "BBnext_axle", QStringLiteral("  Zatwierdź oś"));
    // Hidden until apply_settings shows it when Reczne_zatwierdzanie_osi is set.
    BBnext_axle->setVisible(false);
    col->addWidget(BBnext_axle);
    auto* axle_row = new QHBoxLayout;
    axle_row->addWidget(named(new QLabel(QStringLiteral("Masa bieżąca:"), box), "Lwheels_curr_weight"));
    Ldisplay_wheels_curr_weight = named(new QLabel(box), "Ldisplay_wheels_curr_weight");
    Ldisplay_wheels_curr_weight->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    axle_row->addWidget(Ldisplay_wheels_curr_weight, 1);
    col->addLayout(axle_row);
    // Hidden again in start_working.
    SBmin = named_tool(box, "SBmin", QStringLiteral("_"), QString());
    col->addWidget(SBmin);
    col->addStretch();
    return box;
}

QWidget* TForm1::build_lists() {
    auto* split = named(new QSplitter(Qt::Vertical, this), "Plists");

    auto* site = new QWidget(split);
    auto* site_col = new QVBoxLayout(site);
    site_col->setContentsMargins(0, 0, 0, 0);
    // "(0)" holds the count label's place until load_site_list writes the real count.
    Lcount_lvsite = named(new QLabel(QStringLiteral("(0)"), site), "Lcount_lvsite");
    auto* site_title = title_row(
        site, named(new QLabel(QStringLiteral("Samochody na placu:"), site), "Lsite"), Lcount_lvsite);
    SBdel_site =
        named_tool(site, "SBdel_site", QStringLiteral("Usuń"), QStringLiteral("Usuń ważenie początkowe"));
    site_title->addWidget(SBdel_site);
    site_title->addWidget(
        named_tool(site, "SBcopy_lvsite", QStringLiteral("Kopiuj"), QStringLiteral("Kopiuj do schowka")));
    site_title->addWidget(
        named_tool(site, "SBprint_lvbaza", QStringLiteral("Drukuj"), QStringLiteral("Drukuj tabelę")));
    site_title->addWidget(
        named_tool(site, "SBrefresh", QStringLiteral("Odśwież"), QStringLiteral("Odśwież tabele ważeń")));
    SBphotos_site = named_tool(site, "SBphotos_site", QStringLiteral("Zdjęcia"), QStringLiteral("Zdjęcia ważenia"));
    site_title->addWidget(SBphotos_site);
    site_col->addLayout(site_title);
    LVsite = list_view(site, "LVsite");
    setup_site_list_columns(LVsite);
    site_col->addWidget(LVsite);

    auto* last = new QWidget(split);
    auto* last_col = new QVBoxLayout(last);
    last_col->setContentsMargins(0, 0, 0, 0);
    Lcount_lvlast = named(new QLabel(QStringLiteral("(0)"), last), "Lcount_lvlast");
    auto* last_title = title_row(
        last, named(new QLabel(QStringLiteral("Ważenia zakończone:"), last), "Llast"), Lcount_lvlast);
    SBedit_last = named_tool(last, "SBedit_last", QStringLiteral("Edytuj"),
                             QStringLiteral("Edytuj ważenie zakończone"));
    SBdel_last =
        named_tool(last, "SBdel_last", QStringLiteral("Usuń"), QStringLiteral("Usuń ważenie zakończone"));
    last_title->addWidget(SBedit_last);
    last_title->addWidget(SBdel_last);
    SBphotos_last = named_tool(last, "SBphotos_last", QStringLiteral("Zdjęcia"), QStringLiteral("Zdjęcia ważenia"));
    last_title->addWidget(SBphotos_last);
    last_col->addLayout(last_title);
    // LVlast is a plain QTreeView, so the QTreeWidget helpers column_captions and row_texts are
    // used only on LVsite.
    LVlast = list_view<QTreeView>(last, "LVlast");
    setup_last_list_columns(LVlast);
    last_col->addWidget(LVlast);
    return split;
}

QWidget* TForm1::build_observed_panel() {
    Pa_obsmat = named(new QWidget(this), "Pa_obsmat");
    auto* col = new QVBoxLayout(Pa_obsmat);
    col->setContentsMargins(0, 0, 0, 0);
    Lcount_lvmaterial_obs = named(new QLabel(QStringLiteral("(0)"), Pa_obsmat), "Lcount_lvmaterial_obs");
    col->addLayout(title_row(
        Pa_obsmat, named(new QLabel(QStringLiteral("Materiały obserwowane:"), Pa_obsmat), "Lmaterial_obs"),
        Lcount_lvmaterial_obs));
    LVmaterial_obs = list_view(Pa_obsmat, "LVmaterial_obs");
    setup_observed_columns(LVmaterial_obs);
    col->addWidget(LVmaterial_obs);
    // Fixed width, the value place_cameras uses for the right-hand panels and for cameras placed
    // above them.
    Pa_obsmat->setFixedWidth(300);
    return Pa_obsmat;
}

// The scale ports, the weight display and the traffic log.
void TForm1::build_scale() {
    // capture_ comes first because the port callbacks below use it.
    capture_ = std::make_unique<AutoCapture>(ctx_, wctx_, reading_);
    ports_ = new ScalePorts(ctx_, reading_, this);
    // The display stays on the shown value while a captured mass is in use or the axle panel holds
    // the display.
    ports_->set_display_hold(
        [this] { return capture_->captured_weight_in_use() || Pa_wheels->holds_display(); });
    // Every frame shown is fed to capture, which decides for itself what to keep.
    connect(ports_, &ScalePorts::frame_shown, this,
            [this](const QString& text) { capture_->feed_capture(text); });
    connect(ports_, &ScalePorts::held_reading, capture_.get(), &AutoCapture::live_reading);
    // Takes the scale selected now, then follows each later change through selected_scale_changed.
    capture_->select_scale(ports_->selected_scale());
    connect(ports_, &ScalePorts::selected_scale_changed, capture_.get(), &AutoCapture::select_scale);
    connect(ports_, &ScalePorts::panel_text, this, &TForm1::set_panel_text);
    // The weighing buttons wait for the end of an axle weighing.
    Pa_wheels->attach(Bmax_wheel_weight, BBnext_axle, Ldisplay_wheels_curr_weight,
                      {BBweight1, BBweight2, findChild<QWidget*>(QStringLiteral("BBweight_single")),
                       findChild<QWidget*>(QStringLiteral("BBweight_car_tare"))});
    connect(ports_, &ScalePorts::axle_record_received, Pa_wheels, &AxlePanel::axle_record);
    connect(ports_, &ScalePorts::axle_mass_received, Pa_wheels, &AxlePanel::axle_reading);
    connect(ports_, &ScalePorts::indicator_silent, Pa_wheels, &AxlePanel::indicator_silent);
    connect(Pa_wheels, &AxlePanel::limit_changed, this, [this] {
        // Caption example: Maks_masa_osi 10000 with unit kg gives "10000 kg".
        Bmax_wheel_weight->setText(max_axle_caption(ctx_.settings.Maks_masa_osi, reading_.unit()));
    });
    auto* display = new WeightDisplayPanel(*ports_, weight_area_);
    auto* weight_layout = new QHBoxLayout(weight_area_);
    weight_layout->setContentsMargins(0, 0, 0, 0);
    weight_layout->addWidget(display);
    // Its parent is the central widget, so build_controls must already have set it.
    Pa_rs_log = new TrafficLogPanel(*ports_, centralWidget());
    Pa_rs_log->setVisible(false);
    log_area_->addWidget(Pa_rs_log);
    // The capture controls sit under the company lines, above the header's stretch.
    auto* header = findChild<QWidget*>(QStringLiteral("Pfirma"));
    capture_bar_ = new CaptureBar(ctx_, *capture_, header);
    // Index 3 places the bar after the three company labels. The static_cast relies on
    // build_header having given Pfirma a QVBoxLayout.
    static_cast<QVBoxLayout*>(header->layout())->insertWidget(3, capture_bar_);
}

void TForm1::set_panel_text(int index, const QString& text) {
    // Indexes 0 to 9 address status_bar_, 10 and up status_bar2_ shifted by 10; 12, for example,
    // is status_bar2_'s panel 2.
    if (index < 10)
        status_bar_->set_text(index, text);
    else
        status_bar2_->set_text(index - 10, text);
}

QString TForm1::panel_text(int index) const {
    return index < 10 ? status_bar_->text(index) : status_bar2_->text(index - 10);
}

bool TForm1::start_working() {
    // Translations come first, so messages shown by the steps below use the current texts.
    refresh_translations();
    SBmin->setVisible(false);
    apply_startup_printer_rule(ctx_);
    network_->prepare();
    ports_->open_all_ports();
    ports_->show_simulated_mass();
    if (ctx_.settings.Tryb_pelnoekranowy) {
        showMaximized();
        printer_->preview().setWindowState(printer_->preview().windowState() | Qt::WindowMaximized);
    }
    apply_settings();
    // When the check fails, the error is shown and false is returned; main then ends the program
    // with exit code 1.
    if (auto failure = machine_check_failure(ctx_, free_space(ctx_.working_dir))) {
        ctx_.dialogs->error(*failure);
        return false;
    }
    start_service_log();
    network_->start();
    // A failed login closes the window. closeEvent then closes the ports and publishes no logout,
    // because no operator name is set yet.
    if (!run_login(ctx_, *Flogin, arguments_)) {
        close();
        return false;
    }
    apply_operator_rights();
    // Panel 9 is the value after the "Operator:" caption.
    set_panel_text(9, ctx_.operator_name);
    ports_->start_query_timer();
    capture_->restore_capture();
    // Last of all, so the periodic tasks start only with a logged-in operator and open ports.
    Timer1->start();
    return true;
}

void TForm1::apply_settings() {
    // s refers to ctx_.settings itself, so the Jednostka written below is already seen by
    // unit_for.
    const AppSettings& s = ctx_.settings;
    set_list_font_size(LVsite, s.Rozmiar_czcionki_tabeli_wazen_pocz);
    set_list_font_size(LVlast, s.Rozmiar_czcionki_tabeli_wazen_zakon);
    set_list_font_size(LVmaterial_obs, s.Rozmiar_czcionki_tabeli_mat_obserw);
    if (s.Masa_w_Mg)
        ctx_.settings.Jednostka = QStringLiteral("Mg");
    reading_.set_unit(ScaleReading::unit_for(s));
    Bmax_wheel_weight->setText(max_axle_caption(s.Maks_masa_osi, reading_.unit()));
    // The weighing dialog takes the editability of its number field and its
    // mass correction layout from the settings each time it opens.
    BBweight1->setIcon(truck_picture(!s.Rysunki_wazen));
    BBweight2->setIcon(truck_picture(s.Rysunki_wazen));
    sort_site_list(LVsite, s.Sortowanie_tabeli_wazen_poczatkowych);
    sort_last_list(LVlast, s.Sortowanie_tabeli_wazen_zakonczonych);
    Pa_obsmat->setVisible(s.Pokaz_materialy_obserwowane);
    Pa_rs_log->setVisible(ctx_.show_traffic_log);
    set_panel_text(7, s.Nazwa_drukarki);
    if (ctx_.printers)
        ctx_.printers->set_current(s.Nazwa_drukarki);
    const bool card_reader = card_reader_configured(s);
    // The second status bar is shown only when a port is set for the card reader.
    status_bar2_->setVisible(card_reader);
    // Without a reader its empty log would only take room from the lists.
    qobject_cast<TrafficLogPanel*>(Pa_rs_log)->card_memo()->setVisible(card_reader);
    Fcars->set_card_reader_visible(card_reader);
    Fmaterial->set_card_reader_visible(card_reader);
    BBnext_axle->setVisible(s.Reczne_zatwierdzanie_osi);
    cameras_->apply_settings();
    // The photo buttons appear only when at least one camera is enabled.
    const bool cameras = cameras_->cameras().enabled_count() > 0;
    SBphotos_site->setVisible(cameras);
    SBphotos_last->setVisible(cameras);
    // Last, because the visibility changes above alter the room that place_cameras works out.
    lay_out_columns();
}

void TForm1::apply_operator_rights() {
    // Rights are worked out from the operator's name and the settings each time this runs; the
    // dialogs apply their own part.
    const OperatorRights rights = operator_rights(ctx_.operator_name, ctx_.settings);
    BBparams->setEnabled(rights.params_enabled);
    SBdel_site->setVisible(rights.show_del_site);
    SBdel_last->setVisible(rights.show_del_last);
    SBedit_last->setVisible(rights.show_edit_last);
    Fclient->apply_operator_rights();
    Fmaterial->apply_operator_rights();
}

void TForm1::lay_out_columns() {
    struct ListColumns {
        QTreeView* list;
        const int* bases;
        int count;
        int font_size;
    } lists[] = {
        {LVsite, site_column_bases, int(std::size(site_column_bases)),
         ctx_.settings.Rozmiar_czcionki_tabeli_wazen_pocz},
        {LVlast, last_column_bases, int(std::size(last_column_bases)),
         ctx_.settings.Rozmiar_czcionki_tabeli_wazen_zakon},
    };
    for (const auto& l : lists) {
        // Updates are off while the widths change, so the list is repainted once instead of once
        // per column.
        l.list->setUpdatesEnabled(false);
        // Bounded by both the base table and the model's column count, so a list with fewer
        // columns is never given widths past its end.
        for (int c = 0; c < l.count && c < l.list->model()->columnCount(); ++c)
            l.list->setColumnWidth(c, scaled_column_width(l.bases[c], l.font_size));
        // The registry column's width is recomputed from the width just set and the list's font.
        l.list->setColumnWidth(site_col_registry,
                               registry_column_width(l.list->columnWidth(site_col_registry), l.list->font()));
        l.list->setUpdatesEnabled(true);
    }
    place_cameras();
    // Example: a window 1254 pixels wide gives (1254 - 1004) / 5 + 130 = 180 for each value panel.
    const int value_width = value_panel_width(width());
    // Only the scale and printer value panels follow the window; the operator panel 9 keeps its
    // own width.
    for (int panel : {1, 3, 5, 7})
        status_bar_->set_panel_width(panel, value_width);
    status_bar2_->set_panel_width(1, value_width);
}

// The camera column beside the lists where the window has room for it, else
// above the observed materials in their width.
void TForm1::place_cameras() {
    QWidget* column = cameras_->column();
    // isVisibleTo(this) counts panels that settings have hidden as absent, even before the window
    // is shown.
    const bool right_panels = Pa_wheels->isVisibleTo(this) || Pa_obsmat->isVisibleTo(this);
    // Example: window 1024, button column 150 and right panels 300 give 1024 - 150 - 300 - 470 -
    // 26 = 78. That is under 160, so the cameras go above.
    const int room = camera_room(width(), findChild<QWidget*>(QStringLiteral("Pbuttons"))->sizeHint().width(),
                                 right_panels ? Pa_obsmat->width() : 0);
    const bool above = cameras_above_right_panels(room, right_panels);
    QBoxLayout* wanted = above ? static_cast<QBoxLayout*>(right_area_) : middle_area_;
    // The column is moved only when it is not already in the wanted layout, so repeated resizes do
    // not reinsert it.
    if (wanted->indexOf(column) < 0) {
        (above ? static_cast<QBoxLayout*>(middle_area_) : right_area_)->removeWidget(column);
        if (above)
            right_area_->insertWidget(0, column, 2);
        else
            middle_area_->addWidget(column);
    }
    // Above, the cameras take the right panels' width; beside the lists, they take the computed
    // room.
    cameras_->fit_to_room(above ? Pa_obsmat->width() : room);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Every resize fits the columns, status panels and camera placement again.
    lay_out_columns();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Ports are closed and the timer stopped first, so no reading or tick arrives while the window
    // shuts down.
    ports_->close_all_ports();
    Timer1->stop();
    // A half-made archive is dropped rather than keeping the program open.
    archive_->abandon();
    // A logout is published only when an operator has logged in.
    if (!ctx_.operator_name.isEmpty()) {
        StationEvent logout;
        logout.kind = StationEvent::Kind::logout;
        ctx_.publish(logout);
    }
    // The logout and whatever waits go out now if the database answers at
    // once; otherwise they stay queued for the next start.
    service_log_->finish(2000);
    QMainWindow::closeEvent(event);
}

// The remote log listens to the station's events; its page joins the settings.
void TForm1::build_service_log() {
    service_log_ = std::make_unique<servicelog::ServiceLog>(ctx_.work_file(QStringLiteral("dziennik")));
    connect(service_log_.get(), &servicelog::ServiceLog::state_changed, log_indicator_,
            &servicelog::LogIndicator::show_state);
    // Without a station event source the log gets no records, though it is still configured and
    // its settings page still added.
    if (ctx_.events)
        connect(ctx_.events, &StationEvents::happened, service_log_.get(), &servicelog::ServiceLog::record);
    auto* page = new servicelog::LogSettingsPage(ctx_, StationFile::path_in(ctx_.working_dir));
    // The page joins the settings dialog with callbacks to fill it, to refuse bad input and to
    // save it.
    Fparams->add_extra_page({page, QStringLiteral("Dziennik"), [page] { page->fill(); },
                             [page] { return page->refusal(); }, [page] { return page->save(); }});
    page->register_texts(Fparams);
    // A saved page reconfigures the running log at once, without waiting for the next start.
    connect(page, &servicelog::LogSettingsPage::saved, service_log_.get(), &servicelog::ServiceLog::configure);
}

// Read at each start: a wrong value is told, and the station works without the log.
void TForm1::start_service_log() {
    const servicelog::LogConfigReading reading =
        servicelog::read_log_config(StationFile::load(StationFile::path_in(ctx_.working_dir)));
    if (!reading.errors.isEmpty())
        ctx_.dialogs->warning(reading.errors.join(u'\r') +
                              QStringLiteral("\rDziennik zdalny pozostaje wyłączony do czasu poprawienia pliku."));
    service_log_->configure(reading.config);
}

namespace {

// The captions of a status bar, in every second panel (the panels between
// them show values): key k of `keys` names panel 2k.
void add_panel_captions(ui::WindowTexts& t, StatusPanels* bar, std::initializer_list<const char*> keys, bool own) {
    // Example: keys a, b and c name panels 0, 2 and 4; each key reads and writes that panel's text
    // when translations apply.
    int panel = 0;
    for (const char* key : keys) {
        t.add(
            key, [bar, panel] { return bar->text(panel); },
            [bar, panel](const QString& text) { bar->set_text(panel, text); }, own);
        panel += 2;
    }
}

} // namespace

// The main window's translatable texts; each dialog registers its own.
void TForm1::register_texts() {
    ui::WindowTexts t(this, "Fmain");
    t.keys({"Caption", "BBweight1", "BBweight2", "BBweight_middle", "BBweight_single", "BBweight_memo",
            "BBedit_site", "BBreport", "BBclient", "BBmaterial", "BBcars", "BBparams", "BBwheels_stop",
            "Lsite", "Llast", "Lmaterial_obs", "Lsimul"});
    // The mass display has no caption of its own.
    t.without_control("Lweight");
    t.bind("Lmax_wheel_weight0", findChild<QLabel*>(QStringLiteral("Lmax_wheel_weight")));
    t.bind("Ldisplay_wheels_curr_weight0", findChild<QLabel*>(QStringLiteral("Lwheels_curr_weight")));
    t.keys({"LVlast.Columns[0]",         "LVlast.Columns[1]",         "LVlast.Columns[2]",
            "LVlast.Columns[3]",         "LVlast.Columns[4]",         "LVlast.Columns[5]",
            "LVlast.Columns[6]",         "LVlast.Columns[7]",         "LVlast.Columns[8]",
            "LVlast.Columns[9]",         "LVlast.Columns[10]",        "LVlast.Columns[11]",
            "LVlast.Columns[12]",        "LVlast.Columns[13]",        "LVsite.Columns[0]",
            "LVsite.Columns[1]",         "LVsite.Columns[2]",         "LVsite.Columns[3]",
            "LVsite.Columns[4]",         "LVsite.Columns[5]",         "LVsite.Columns[6]",
            "LVsite.Columns[7]",         "LVsite.Columns[8]",         "LVsite.Columns[9]",
            "LVsite.Columns[10]",        "LVmaterial_obs.Columns[0]", "LVmaterial_obs.Columns[1]",
            "LVmaterial_obs.Columns[2]", "LVmaterial_obs.Columns[3]", "LVmaterial_obs.Columns[4]",
            "LVmaterial_obs.Columns[5]", "LVmaterial_obs.Columns[6]", "LVwheels.Columns[1]"});
    // The axle list has two columns (axle, mass).
    t.without_control("LVwheels.Columns[2]");
    // The captions of the status bar; the panels between them show values.
    add_panel_captions(t, status_bar_, {"StatusBar.Panels[0]", "StatusBar.Panels[2]", "StatusBar.Panels[4]",
                                        "StatusBar.Panels[6]", "StatusBar.Panels[8]"},
                       false);
    t.keys({"BBweight_memo_hint", "BBweight_car_tare_hint", "SBautoadd_enabled_hint",
            "SBautoadd_weights_hint", "LVsite_hint", "SBautoadd_delete_hint", "SBdel_site_hint",
            "SBcopy_lvsite_hint", "SBprint_lvbaza_hint", "SBedit_last_hint", "SBdel_last_hint"});
    // The program's own controls beside those.
    t.own_keys({"SBautoadd_enabled", "SBautoadd_weights", "SBautoadd_delete", "Lsymulacja", "BBweight_car_tare",
                "BBtare", "BBzero", "BBnext_axle", "BBwheels_delete", "LVwheels.Columns[0]", "SBdel_site",
                "SBcopy_lvsite", "SBprint_lvbaza", "SBrefresh", "SBedit_last", "SBdel_last", "SBphotos_site",
                "SBphotos_last", "Lerror_refreshing_lvsite", "Brs_input", "Brs_pause", "Binit"});
    add_panel_captions(t, status_bar2_,
                       {"StatusBar2.Panels[0]", "StatusBar2.Panels[2]", "StatusBar2.Panels[4]", "StatusBar2.Panels[6]"},
                       true);
}

void TForm1::refresh_translations() {
    ui::InterfaceTexts::instance().apply_file(ctx_.data.tr_i);
    // The caption, translated or not, tells which version runs.
    setWindowTitle(caption_with_version(windowTitle(), QCoreApplication::applicationVersion()));
    follow_program_language(ui::InterfaceTexts::instance().translated());
    // Interface texts are applied on every call, but the message table is reloaded only when its
    // file's stamp has changed.
    if (!tr_m_stamp_.changed(ctx_.data.tr_m))
        return;
    ctx_.messages.load(ctx_.data.tr_m);
    // Texts shown from the message table before it changed.
    ports_->show_port_states();
    Pa_wheels->show_state_text();
}

// Each time the window becomes active again (after every dialog), a changed
// translation takes effect.
void TForm1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Runs each time the window becomes active again, which after every dialog means once per
    // closed dialog.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        refresh_translations();
}

} // namespace tx
