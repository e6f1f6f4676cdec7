/*
 * Carries out the main window's weighing commands. Each command reads the scale display, fills the
 * shared WeighingContext, opens the TFwazenie dialog in the chosen mode, and afterwards reloads
 * the on-site list (LVsite) and the finished list (LVlast) and restores a selection. Weighings go
 * through open_weighing, which will not start without a readable mass, records mode, time and
 * reading in wctx_, and takes a new document number only for initial and single weighings;
 * run_dialog then separates stored, not stored and document gone. Deletions ask the user first,
 * stop while the server warning is up, remove the data through the file helpers and announce the
 * removal as a StationEvent. While a captured mass is held, its time is used as the weighing time,
 * and release_captured_weight drops it once a command has used it.
 */
#include "weighing/weighing_operations.h"
#include "core/server_warning.h"

#include "core/app_context.h"
#include "core/data_file.h"
#include "core/text_util.h"
#include "catalog/material_store.h"
#include "catalog/vehicle_store.h"
#include "scale/scale_reading.h"
#include "weighing/doc_number.h"
#include "weighing/weighing_dialog.h"
#include "weighing/weighing_files.h"
#include "weighing/weighing_form_rules.h"
#include "weighing/weighing_lists.h"
#include "weighing/weighing_math.h"

#include <QTreeView>
#include <QTreeWidget>

namespace tx {

namespace {
// Separates the pieces of a dialog message.
const QChar CR = u'\r';

SiteRow site_row_of(const QTreeWidgetItem* row) {
    // These three texts identify the on-site visit for the dialog and for its removal.
    return {row->text(site_col_doc), row->text(site_col_registry), row->text(site_col_time_in)};
}

void select_row(QTreeWidget* list, int index) {
    QTreeWidgetItem* item = list->topLevelItem(index);
    // An index past the end, for example after the list shrank, selects nothing.
    if (!item)
        return;
    list->setCurrentItem(item);
    item->setSelected(true);
}
} // namespace

WeighingOperations::WeighingOperations(AppContext& ctx, WeighingContext& wctx, ScaleReading& reading,
                                       TFwazenie& dialog, Lists lists, QObject* parent)
    : QObject(parent), ctx_(ctx), wctx_(wctx), reading_(reading), dialog_(dialog), lists_(lists) {}

QString WeighingOperations::reading_warning(Reading op, const QString& display) {
    // `op` chooses which weighing the message names; the display text is quoted exactly as it was
    // read.
    QString prefix;
    switch (op) {
    case Reading::initial:
        prefix = QStringLiteral("Błąd odczytu ważenia początkowego! Wartość odczytana na wyświetlaczu (\"");
        break;
    case Reading::final:
        prefix = QStringLiteral("Błąd odczytu ważenia końcowego! Wartość odczytana na wyświetlaczu (\"");
        break;
    case Reading::single:
        prefix = QStringLiteral("Błąd odczytu ważenia pojedynczego! Wartość odczytana na wyświetlaczu (\"");
        break;
    case Reading::intermediate:
        prefix = QStringLiteral("Błąd odczytu ważenia! Wartość odczytana na wyświetlaczu (\"");
        break;
    }
    return prefix + display +
           QStringLiteral("\") nie jest poprawną masą. Ważenie anulowane. Sprawdź czy waga ma prawidłowe "
                          "ustawienia i spróbuj ponownie.");
}

bool WeighingOperations::display_connected() {
    if (reading_.usable())
        return true;
    ctx_.dialogs->error(ctx_.msg(u"M_FMAIN_NO_CONNECTION_WITH_SCALE1") + CR +
                        ctx_.msg(u"M_FMAIN_NO_CONNECTION_WITH_SCALE2"));
    return false;
}

std::optional<double> WeighingOperations::displayed_mass(Reading op) {
    // Gives nullopt in two cases, each already reported to the user: no connection (an error) or a
    // display text that is not a number (a warning). Unlike memorize_mass, blanks are not removed
    // before parsing.
    if (!display_connected())
        return std::nullopt;
    const auto m = to_number(to_local_decimal(reading_.text()));
    if (!m)
        ctx_.dialogs->warning(reading_warning(op, reading_.text()));
    return m;
}

bool WeighingOperations::choose_site_row(bool auto_pick) {
    QTreeWidget* list = lists_.LVsite;
    // The only row is picked automatically only when nothing is selected and `auto_pick` is set; a
    // selection the user made is never replaced.
    if (list->selectedItems().isEmpty() && auto_pick && list->topLevelItemCount() == 1) {
        list->setCurrentItem(list->topLevelItem(0));
        list->topLevelItem(0)->setSelected(true);
    }
    const QTreeWidgetItem* row = selected_site_row();
    if (!row)
        return false;
    // The dialog reads the chosen visit from wctx_.site_row.
    wctx_.site_row = site_row_of(row);
    return true;
}

QTreeWidgetItem* WeighingOperations::selected_site_row() {
    const auto selected = lists_.LVsite->selectedItems();
    if (!selected.isEmpty())
        return selected.front();
    ctx_.dialogs->error(ctx_.msg(u"M_FMAIN_BEGINNING_WEIGHT_NOT_SELECTED1") + CR +
                        ctx_.msg(u"M_FMAIN_BEGINNING_WEIGHT_NOT_SELECTED2"));
    return nullptr;
}

int WeighingOperations::selected_finished_row() {
    const int row = selected_last_row(lists_.LVlast);
    if (row < 0)
        ctx_.dialogs->error(ctx_.msg(u"M_FMAIN_FINNISHED_WEIGHT_NOT_SELECTED1") + CR +
                            ctx_.msg(u"M_FMAIN_FINNISHED_WEIGHT_NOT_SELECTED2"));
    return row;
}

bool WeighingOperations::confirm_finished(QStringView key_stem, const SelWRecord& sel) {
    // Message keys are the stem with "1", "2" or "3" appended: the document number follows the
    // second text and the initial weighing time follows the third.
    auto text = [&](char n) { return ctx_.msg(key_stem.toString() + QLatin1Char(n)); };
    return ctx_.dialogs->ask_yes_no(text('1') + CR + text('2') + u' ' + sel.weight_doc + CR + text('3') +
                                    u' ' + sel.time_in);
}

QString WeighingOperations::weighing_time() const {
    // A held capture supplies the time it was taken; otherwise the time is the clock's current
    // time.
    if (wctx_.captured_weight_in_use)
        return wctx_.captured_time;
    return format_datetime(ctx_.clock->now());
}

void WeighingOperations::release_captured_weight(CaptureLine line) {
    if (!wctx_.captured_weight_in_use)
        return;
    // The flag is cleared and the signal sent before the file is touched, so the capture is
    // released even when deleting its line fails.
    wctx_.captured_weight_in_use = false;
    emit captured_weight_released();
    // Only CaptureLine::remove deletes the auto_waga lines whose field 0 equals the captured time.
    if (line == CaptureLine::remove && !delete_lines_by_field(ctx_.data.auto_waga, wctx_.captured_time, 0))
        ctx_.dialogs->error(write_error_text());
}

void WeighingOperations::load_site() {
    load_site_list(ctx_, lists_.LVsite, lists_.Lcount_lvsite);
}
void WeighingOperations::load_last() {
    load_last_list(ctx_, lists_.LVlast, lists_.Lcount_lvlast);
}
void WeighingOperations::refresh_last() {
    refresh_last_list(ctx_, lists_.LVlast, lists_.Lcount_lvlast);
}
void WeighingOperations::observed() {
    // Without a callback set, nothing happens.
    if (reload_observed)
        reload_observed();
}
bool WeighingOperations::server_down() {
    // Reports the server as down only when the callback is set and returns true.
    if (server_warning_shown && server_warning_shown()) {
        ctx_.dialogs->error(server_unreachable_text());
        return true;
    }
    return false;
}

void WeighingOperations::select_newest_last() {
    // Focus moves only when a row was selected, that is, when the list is not empty.
    if (select_newest_last_row(lists_.LVlast, ctx_.settings.Sortowanie_tabeli_wazen_zakonczonych))
        lists_.LVlast->setFocus();
}

bool WeighingOperations::open_weighing(int mode, Reading op) {
    const auto mass = displayed_mass(op);
    if (!mass)
        return false;
    wctx_.weighing_mode = mode;
    wctx_.weighing_time = weighing_time();
    wctx_.current_weight = *mass;
    wctx_.display_text = reading_.text();
    wctx_.simulated_mass = reading_.simulated();
    // Only initial and single weighings start a new document; final and intermediate weighings
    // continue the visit's own document.
    if (mode == mode_initial || mode == mode_single)
        load_next_doc_number(ctx_);
    const bool stored = run_dialog();
    // A stored weighing took its captured mass off the list in the same
    // step; a capture used or deleted elsewhere meanwhile is no longer held.
    if (stored || dialog_.document_gone())
        release_captured_weight(CaptureLine::keep);
    return stored;
}

bool WeighingOperations::run_dialog() {
    // A dialog that refuses to open for its mode skips the modal run and counts as not stored.
    if (dialog_.open_for_mode() && ctx_.dialogs->run_modal(dialog_))
        return true;
    // The document was finished, deleted or damaged elsewhere: the dialog
    // said so; the lists must stop offering it.
    if (dialog_.document_gone())
        reload();
    return false;
}

void WeighingOperations::show_finished_weighing() {
    // The on-site list goes first, then the finished list through the cheaper refresh, then the
    // newest finished row is selected.
    load_site();
    refresh_last();
    select_newest_last();
    observed();
}

void WeighingOperations::weigh_initial() {
    // The document counter moved on when the weighing was stored.
    if (!open_weighing(mode_initial, Reading::initial))
        return;
    initial_weighing_stored();
}

void WeighingOperations::weigh_final() {
    // Storing the weighing took the vehicle off the on-site files.
    if (!choose_site_row(true) || !open_weighing(mode_final, Reading::final))
        return;
    final_weighing_stored();
}

void WeighingOperations::initial_weighing_stored() {
    load_site();
}

void WeighingOperations::final_weighing_stored() {
    show_finished_weighing();
}

void WeighingOperations::weigh_intermediate() {
    if (!choose_site_row(true) || !open_weighing(mode_intermediate, Reading::intermediate))
        return;
    // The caption is kept because load_site rebuilds the items; the row with the same document is
    // then made current again.
    const QString caption = wctx_.site_row.weight_doc;
    load_site();
    QTreeWidget* list = lists_.LVsite;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->text(site_col_doc) == caption) {
            list->setCurrentItem(list->topLevelItem(i));
            list->setFocus();
            break;
        }
    }
    observed();
}

void WeighingOperations::weigh_single() {
    if (!open_weighing(mode_single, Reading::single))
        return;
    show_finished_weighing();
}

void WeighingOperations::edit_site() {
    if (!choose_site_row(false))
        return;
    wctx_.weighing_mode = mode_edit_site;
    QTreeWidget* list = lists_.LVsite;
    // choose_site_row succeeded, so a row is selected. Its position is taken before the dialog
    // because the reload replaces the items, and the row at the same position is selected
    // afterwards.
    const int index = list->indexOfTopLevelItem(list->selectedItems().front());
    if (!run_dialog())
        return;
    load_site();
    select_row(list, index);
}

void WeighingOperations::delete_site() {
    const QTreeWidgetItem* row = selected_site_row();
    if (!row)
        return;
    // The visit's texts are copied before the questions and the removal, which change the list.
    const SiteRow site = site_row_of(row);
    if (!ctx_.dialogs->ask_yes_no(ctx_.msg(u"M_FMAIN_CONFIRM_DELETE_BEGINNING_WEIGHT") + u' ' + site.time_in +
                                  QStringLiteral(" ?")))
        return;
    // The server check comes after the user confirms, so it is made only for a deletion that will
    // really happen.
    if (server_down())
        return;
    const SiteRemoval removal = remove_site_weighing(ctx_.data, site.weight_doc, site.time_in, site.registry);
    // When plac.txt could not be written, nothing is announced; otherwise the deletion is
    // published, and a failure on the parts is reported on top of that. The list is reloaded in
    // every case.
    if (removal == SiteRemoval::plac_failed)
        ctx_.dialogs->error(write_error_text());
    else
        publish_deleted(mode_edit_site, site.weight_doc, site.registry, std::nullopt);
    if (removal == SiteRemoval::parts_failed)
        ctx_.dialogs->error(write_error_text());
    load_site();
}

void WeighingOperations::edit_finished() {
    QTreeView* list = lists_.LVlast;
    const int index = selected_finished_row();
    if (index < 0)
        return;
    wctx_.sel_w_record = sel_w_record_of(last_list_model(list)->row(index));
    const SelWRecord& sel = wctx_.sel_w_record;
    // A weighing that has parts, counted in the month file of its final weighing time, cannot be
    // edited.
    if (count_parts(sel.weight_doc, sel.registry, month_file_of_time_text(ctx_.data, sel.time_out)) > 0) {
        ctx_.dialogs->error(ctx_.msg(u"M_FMAIN_CANT_EDIT_MULTIPLE_WEIGHTING"));
        return;
    }
    if (!confirm_finished(u"M_FMAIN_CONFIRM_EDIT_FINNISHED_WEIGHT", sel))
        return;
    wctx_.weighing_mode = mode_edit_finished;
    // The stored final mass takes the place of a scale reading, and the display text is cleared
    // because nothing was read from the scale.
    const auto out = to_number(to_local_decimal(sel.weight_out));
    if (!out) {
        ctx_.dialogs->warning(QStringLiteral("Błąd odczytu ważenia końcowego!"));
        return;
    }
    wctx_.current_weight = *out;
    wctx_.display_text.clear();
    if (!run_dialog())
        return;
    // After an edit the list is loaded in full, not refreshed, and the row at the same position is
    // selected again.
    load_last();
    select_last_row(list, index);
    list->setFocus();
    observed();
}

void WeighingOperations::delete_finished() {
    const int index = selected_finished_row();
    if (index < 0)
        return;
    const WeighingRow& row = last_list_model(lists_.LVlast)->row(index);
    // The texts and the record are copied before anything else because `row` refers into the
    // model, which load_last replaces.
    const SelWRecord sel = sel_w_record_of(row);
    const std::optional<w_record> rec = row.rec;
    if (!confirm_finished(u"M_FMAIN_CONFIRM_DELETE_FINNISHED_WEIGHT", sel))
        return;
    if (server_down())
        return;
    QStringList errors;
    const FinishedRemoval removal = remove_finished_weighing(ctx_, sel, rec, errors);
    for (const QString& text : errors)
        ctx_.dialogs->error(text);
    // Only `failed` skips the reload; any other outcome reloads the list, but only `ok` is
    // published.
    if (removal == FinishedRemoval::failed)
        return;
    if (removal == FinishedRemoval::ok)
        publish_deleted(mode_edit_finished, sel.weight_doc, sel.registry, rec);
    observed();
    load_last();
}

// `list_mode` tells which list it was deleted from: the on-site list (the
// mode that edits its rows) or the finished list.
void WeighingOperations::publish_deleted(int list_mode, const QString& weight_doc, const QString& registry,
                                         const std::optional<w_record>& rec) {
    StationEvent e;
    e.kind = StationEvent::Kind::weighing_deleted;
    e.mode = list_mode;
    e.document = weight_doc;
    e.vehicle = registry;
    if (rec) {
        // A record still on site (no final time) reports its initial mass; a finished one reports
        // its net. Without a record, as for an on-site deletion, no mass or record is sent.
        e.mass = rec->time_out.isNull() ? rec->weight_in : rec->weight_net;
        e.record = format_w_record(*rec, ctx_.settings.Ilosc_miejsc_dziesietnych);
    }
    ctx_.publish(e);
}

void WeighingOperations::memorize_mass() {
    if (!display_connected())
        return;
    double current = 0;
    if (const auto m = to_number(to_local_decimal(remove_spaces(reading_.text()))))
        current = *m;
    else
        ctx_.dialogs->error(QStringLiteral("Błąd! Wyświetlany wynik nie jest masą."));
    auto local = [&](double v) {
        QString t = ctx_.settings.format_mass_value(v);
        return t.replace(u'.', decimal_separator());
    };
    // A memory of 0 counts as empty.
    if (wctx_.memory_weight != 0) {
        const QString text = ctx_.msg(u"M_FMAIN_MEMO_ALREADY_EXISTS") + u' ' + local(wctx_.memory_weight) +
                             u'.' + CR + CR + ctx_.msg(u"M_FMAIN_MEMO_ALREADY_EXISTS_OPTIONS") + u' ' + CR +
                             QStringLiteral("  ") + ctx_.msg(u"M_FMAIN_MEMO_ALREADY_EXISTS_OPT_YES") + CR +
                             QStringLiteral("  ") + ctx_.msg(u"M_FMAIN_MEMO_ALREADY_EXISTS_OPT_NO") + CR +
                             QStringLiteral("  ") + ctx_.msg(u"M_FMAIN_MEMO_ALREADY_EXISTS_OPT_CANCEL");
        switch (ctx_.dialogs->ask_yes_no_cancel(text)) {
        case Answer::Yes:
            // The sum is printed with 12 digits and read back, as decimal_clean does, so 0.1 + 0.2
            // is stored as 0.3.
            wctx_.memory_weight = QString::number(wctx_.memory_weight + current, 'g', 12).toDouble();
            break;
        case Answer::No:
            wctx_.memory_weight = current;
            break;
        // Cancel keeps the stored memory, which is still copied to the clipboard and shown below.
        default:
            break;
        }
    } else {
        wctx_.memory_weight = current;
    }
    ctx_.clipboard->set_text(local(wctx_.memory_weight));
    ctx_.dialogs->information(ctx_.msg(u"M_FMAIN_MEMO_VALUE") + u' ' +
                              ctx_.settings.format_mass_value(wctx_.memory_weight) + u'.');
    release_captured_weight();
}

void WeighingOperations::assign_car_tare() {
    const auto mass = displayed_mass(Reading::initial);
    if (!mass)
        return;
    const QString caption =
        ctx_.msg(u"M_FMAIN_SETTING_CAR_TARE") + u' ' + reading_.text() + u' ' + reading_.unit();
    // Registrations as long as the weighing dialog takes them, so the tare is found again.
    const auto r1 = ctx_.dialogs->input(caption, ctx_.msg(u"M_FMAIN_ENTER_REGISTRY"), QString(), false,
                                        form_field_capacity("CBregistry"));
    if (!r1)
        return;
    // A tare line without a registration would be taken by every later single
    // weighing whose registration was left empty.
    if (r1->trimmed().isEmpty()) {
        ctx_.dialogs->error(ctx_.msg(u"M_FWEIGHT_REG_NUM_CANT_BE_EMPTY"));
        return;
    }
    const auto r2 = ctx_.dialogs->input(caption, ctx_.msg(u"M_FMAIN_ENTER_REGISTRY2"), QString(), false,
                                        form_field_capacity("CBregistry2"));
    if (!r2)
        return;
    // Both registrations are upper-cased before storing, and the capture is released only when the
    // tare was stored.
    if (set_vehicle_tare(ctx_, upper_pl(*r1), upper_pl(*r2), *mass))
        release_captured_weight();
}

void WeighingOperations::request_tare() {
    emit scale_query_requested(6);
}
void WeighingOperations::request_zero() {
    emit scale_query_requested(7);
}

void WeighingOperations::reload() {
    // Used when a document disappeared elsewhere, so both lists stop offering it.
    load_site();
    observed();
    load_last();
}

} // namespace tx
