// The weighing road end to end: the main window's operations open the real
// weighing document dialog, a script fills it and presses OK, and the data
// files and lists are checked afterwards.

#include "core/data_file.h"
#include "core/text_util.h"
#include "core/unit_history.h"
#include "catalog/client_store.h"
#include "catalog/material_store.h"
#include "scale/scale_reading.h"
#include "support/disk_full.h"
#include "support/workspace.h"
#include "weighing/material_multi_dialog.h"
#include "weighing/registry_box.h"
#include "weighing/weighing_dialog.h"
#include "weighing/weighing_files.h"
#include "weighing/weighing_lists.h"
#include "weighing/weighing_operations.h"
#include "ui/translation.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QScreen>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tx;
using namespace tx::test;

namespace {

// Each test gets a fresh Workspace (fake clock, scripted dialogs and clipboard), a real weighing
// dialog and the operations object wired to both lists and their count labels. dialog and ops are
// declared last, so they are built after, and destroyed before, the workspace, context, reading
// and lists they are handed.
struct Flow : ::testing::Test {
    Workspace ws;
    WeighingContext wctx;
    ScaleReading reading;
    QTreeWidget LVsite;
    QTreeView LVlast;
    QLabel Lcount_lvsite, Lcount_lvlast;
    std::unique_ptr<TFwazenie> dialog;
    std::unique_ptr<WeighingOperations> ops;

    Flow() {
        // Zero decimal places make masses show as plain integers such as "8000" in the labels
        // checked below.
        ws.ctx.settings.Ilosc_miejsc_dziesietnych = 0;
        ws.ctx.settings.Drukowanie_dok_wazenia = 3;
        ws.ctx.settings.Drukowanie_dok_wazenia_norvel = 3;
        // Piasek and Żwir both start with stock field 2 at 0, so each test can read its stock
        // change directly; Piasek is priced 10.00 net with 23% VAT.
        ws.write_data("vat.txt", "23\n8\nzw.\n");
        ws.write_data("material.txt", "Piasek\t0\t0\t0\t10.00\t23\t12.30\t1\t0\n"
                                      "Żwir\t0\t0\t0\t2.00\tzw.\t2.00\t2\t0\n");
        // The columns are set up before the operations object gets the lists, since it fills them.
        setup_site_list_columns(&LVsite);
        setup_last_list_columns(&LVlast);
        // The dialog has to exist before ops, which holds a reference to it.
        dialog = std::make_unique<TFwazenie>(ws.ctx, wctx);
        ops = std::make_unique<WeighingOperations>(
            ws.ctx, wctx, reading, *dialog,
            WeighingOperations::Lists{&LVsite, &Lcount_lvsite, &LVlast, &Lcount_lvlast});
    }

    // The next weighing dialog: `fill` sets its fields, then OK is pressed.
    void on_dialog(std::function<void(TFwazenie&)> fill) {
        // Appends a handler for the next modal dialog: it casts to the weighing dialog, runs fill
        // when one is given, presses OK and reports whether the dialog was accepted. A refused OK
        // therefore shows up as a false result, not as a hang.
        ws.dialogs.modal_handlers.push_back([fill](QDialog& d) {
            auto& f = static_cast<TFwazenie&>(d);
            if (fill)
                fill(f);
            f.ok();
            return f.result() == QDialog::Accepted;
        });
    }
    // Finds a child by object name; a missing one records a failure but still returns null, so a
    // following dereference ends the test.
    template <class W> static W* child(TFwazenie& f, const char* name) {
        W* w = f.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Sets the text directly with no key events, so per-keystroke limits are bypassed; tests that
    // need those use QTest::keyClicks.
    static void type(TFwazenie& f, const char* name, const QString& text) {
        child<QLineEdit>(f, name)->setText(text);
    }

    QStringList lines(const QString& name) const { return read_lines_or_empty(ws.ctx.data.file(name)); }
    // Stock is field 2 of the material's catalogue line; -99999 stands for "missing or
    // unreadable", so such a case fails any expected value.
    double stock(const QString& name) const {
        for (const QString& l : lines("material.txt"))
            if (get_field(l, 0) == name)
                return to_number(get_field(l, 2)).value_or(-99999);
        return -99999;
    }
    void weigh(void (WeighingOperations::*op)(), const QString& display,
               std::function<void(TFwazenie&)> fill) {
        // Each weighing moves the clock on 600 s, so consecutive weighings get distinct, later
        // times.
        ws.clock.advance_secs(600);
        reading.set_text(display);
        // The handler is queued before the operation runs, because the operation opens the dialog
        // modally.
        on_dialog(std::move(fill));
        (ops.get()->*op)();
    }
    void select_last(int row) {
        // The selection is cleared first so exactly one whole row is selected for the edit or
        // delete that follows.
        LVlast.clearSelection();
        LVlast.selectionModel()->select(LVlast.model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    int finished_rows() const { return LVlast.model()->rowCount(); }
};

void vehicle(TFwazenie& f) {
    f.set_registry("KR12345");
    f.findChild<QComboBox*>("CBkierowca")->setEditText("Jan Nowak");
}

} // namespace

TEST_F(Flow, TwoStepWeighingGoesThroughTheSiteToTheMonthFile) {
    // Initial weighing at 4000; the vehicle is typed in, so it is also added to the vehicle
    // catalogue.
    weigh(&WeighingOperations::weigh_initial, "4000", vehicle);
    ASSERT_EQ(lines("plac.txt").size(), 1);
    EXPECT_EQ(get_field(lines("plac.txt")[0], 1), "dw-1/2024");
    // The first document got number 1 ("dw-1/2024"), and the counter file then holds 2.
    EXPECT_EQ(lines("nast_dok.txt").value(0), "2"); // the counter moved on after OK
    ASSERT_EQ(LVsite.topLevelItemCount(), 1);
    // The new vehicle line holds only registration and driver; its other eight fields are empty.
    EXPECT_EQ(lines("pojazdy.txt"), QStringList{"KR12345\tJan Nowak\t\t\t\t\t\t\t"});

    // Leaving at 12000 after entering at 4000 means loading, so the weighing is an issue with 8000
    // net.
    weigh(&WeighingOperations::weigh_final, "12000", [](TFwazenie& f) {
        EXPECT_EQ(child<QLabel>(f, "Lweight_type")->text(), "wydanie (załadunek)");
        EXPECT_EQ(child<QLabel>(f, "Lmasanetto2")->text(), "8000");
        EXPECT_EQ(child<QComboBox>(f, "CBregistry")->currentText(), "KR12345");
        // A 150 deduction lowers the net once recomputed: 8000 − 150 = 7850.
        type(f, "Eweight_dirty", "150");
        f.recompute_net();
        EXPECT_EQ(child<QLabel>(f, "Lmasanetto2")->text(), "7850");
        type(f, "Ematerial_name", "Piasek");
        type(f, "Eprice_net", "10");
        f.recompute_prices();
        // 7850 × 10 = 78500 net; with the catalogue's 23% VAT the gross is 96555, shown with two
        // decimals even though masses have none.
        EXPECT_EQ(child<QLabel>(f, "Ltotal_price_gross")->text(), "96555.00");
    });
    // Finishing moves the weighing from the site file to the month file of its time.
    EXPECT_TRUE(lines("plac.txt").isEmpty());
    const QStringList month = lines("202403.txt");
    ASSERT_EQ(month.size(), 1);
    const w_record r = parse_w_record(month[0]).value();
    EXPECT_EQ(r.weight_in, 4000);
    EXPECT_EQ(r.weight_out, 12000);
    EXPECT_EQ(r.weight_net, 7850);
    EXPECT_EQ(r.kind, kind_issue);
    EXPECT_EQ(r.total_price_net, 78500);
    // An issue takes its net from stock: 0 − 7850.
    EXPECT_EQ(stock("Piasek"), -7850);
    EXPECT_EQ(LVsite.topLevelItemCount(), 0);
    ASSERT_EQ(finished_rows(), 1);
    // The newly finished weighing is the selected row of the finished list.
    EXPECT_EQ(selected_last_row(&LVlast), 0);

    // deleting it gives the stock back and empties the month file
    select_last(0);
    // Yes answers the delete confirmation.
    ws.dialogs.answers.push_back(Answer::Yes);
    ops->delete_finished();
    EXPECT_TRUE(lines("202403.txt").isEmpty());
    // Deleting reverses the stock change: −7850 + 7850 = 0.
    EXPECT_EQ(stock("Piasek"), 0);
    EXPECT_EQ(finished_rows(), 0);
}

TEST_F(Flow, IntermediateWeighingsEndInASummaryWithThreeParts) {
    weigh(&WeighingOperations::weigh_initial, "4000", vehicle);
    // Each intermediate weighing closes one part at the displayed mass and keeps the vehicle on
    // site.
    for (const char* mass : {"9000", "15000"})
        weigh(&WeighingOperations::weigh_intermediate, mass, [](TFwazenie& f) {
            type(f, "Ematerial_name", "Piasek");
            // the registration cannot change once parts exist
            if (f.findChild<QComboBox*>("CBregistry")->isEnabled())
                return;
            EXPECT_TRUE(child<QLineEdit>(f, "Eweight_doc")->isReadOnly());
        });
    // Two intermediates leave two part lines on site.
    ASSERT_EQ(lines("plac_p.txt").size(), 2);
    ASSERT_EQ(LVsite.topLevelItemCount(), 1);
    // The site list now shows 15000 as the entry mass, the start of the next part.
    EXPECT_EQ(LVsite.topLevelItem(0)->text(site_col_weight_in), "15000");
    weigh(&WeighingOperations::weigh_final, "21000", [](TFwazenie& f) {
        EXPECT_FALSE(child<QComboBox>(f, "CBregistry")->isEnabled());
        type(f, "Ematerial_name", "Piasek");
    });
    const QStringList month = lines("202403.txt");
    ASSERT_EQ(month.size(), 1);
    const w_record sum = parse_w_record(month[0]).value();
    // The month line becomes a summary marked with the multi-part name, running from 4000 in to
    // 21000 out: 21000 − 4000 = 17000 net.
    EXPECT_EQ(sum.material_name, "<ważenie wielokrotne>");
    EXPECT_EQ(sum.weight_in, 4000);
    EXPECT_EQ(sum.weight_out, 21000);
    EXPECT_EQ(sum.weight_net, 17000);
    const QStringList parts = lines("202403_p.txt");
    ASSERT_EQ(parts.size(), 3);
    // Fields 9 and 10 of a part line are its in and out masses; each part starts where the
    // previous one ended.
    const char* in[] = {"4000", "9000", "15000"};
    const char* out[] = {"9000", "15000", "21000"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(get_field(parts[i], 9), in[i]);
        EXPECT_EQ(get_field(parts[i], 10), out[i]);
    }
    // Finishing empties both the site file and the site part file.
    EXPECT_TRUE(lines("plac.txt").isEmpty());
    EXPECT_TRUE(lines("plac_p.txt").isEmpty());
    // The three issued parts (5000 + 6000 + 6000) take 17000 from stock.
    EXPECT_EQ(stock("Piasek"), -17000);

    // a multi-part weighing cannot be edited; deleting it reverses its parts
    select_last(0);
    // A multi-part weighing is refused for edit with a message.
    ops->edit_finished();
    EXPECT_EQ(ws.dialogs.last_text(), "Nie można edytować ważenia wielokrotnego.");
    ws.dialogs.answers.push_back(Answer::Yes);
    ops->delete_finished();
    EXPECT_EQ(stock("Piasek"), 0);
    // Deleting reverses all the parts' stock and clears the month's part file.
    EXPECT_TRUE(lines("202403_p.txt").isEmpty());
}

TEST_F(Flow, SingleWeighingTakesTheStoredTare) {
    // Stored tare of 4000 for KR12345, with no trailer.
    ws.write_data("pojazdy_tara.txt", "KR12345\t\t4000\t2024-03-01, 10:00:00\n");
    ws.ctx.settings.Rodzaj_wazenia_pojedynczego = 3;
    weigh(&WeighingOperations::weigh_single, "12000", [this](TFwazenie& f) {
        f.set_registry("KR12345");
        // The main window applies the interface texts each time it becomes
        // active (after any message box): the tare row keeps its caption.
        ui::InterfaceTexts::instance().apply_file(ws.ctx.data.tr_i);
        EXPECT_EQ(child<QLabel>(f, "Lweight_end0")->text(), "Tara:");
        EXPECT_EQ(child<QLabel>(f, "Lmasaout2")->text(), "4000");
        // The stored tare stands as the out mass: 12000 − 4000 = 8000 net.
        EXPECT_EQ(child<QLabel>(f, "Lmasanetto2")->text(), "8000");
        type(f, "Ematerial_name", "Żwir");
    });
    const QStringList month = lines("202403.txt");
    ASSERT_EQ(month.size(), 1);
    const w_record r = parse_w_record(month[0]).value();
    EXPECT_EQ(r.kind, kind_single_issue);
    EXPECT_EQ(r.weight_out, 4000);
    EXPECT_EQ(r.weight_net, 8000);
    // A single weighing has one moment, so entry and exit times are equal.
    EXPECT_EQ(r.time_in, r.time_out);
    EXPECT_EQ(stock("Żwir"), -8000);
    EXPECT_EQ(lines("nast_dok.txt").value(0), "2");

    // deleting a single issue gives the 8000 back (not "Masa2" - "Masa1" once more)
    select_last(0);
    ws.dialogs.answers.push_back(Answer::Yes);
    ops->delete_finished();
    EXPECT_EQ(stock("Żwir"), 0);
}

TEST_F(Flow, MaterialSplitThroughTheTableWindow) {
    // Entering at 12000 and leaving at 4000 is a receipt of 8000.
    weigh(&WeighingOperations::weigh_initial, "12000", vehicle);
    const auto catalogue = find_material(ws.ctx.data.material, "1", "Piasek");
    const auto gravel = find_material(ws.ctx.data.material, "2", "Żwir");
    weigh(&WeighingOperations::weigh_final, "4000", [&](TFwazenie& f) {
        std::deque<m_record> picks{*catalogue, *gravel};
        // The material picker returns the two catalogue records in turn, then nothing.
        f.pick_material = [picks]() mutable -> std::optional<m_record> {
            if (picks.empty())
                return std::nullopt;
            m_record m = picks.front();
            picks.pop_front();
            return m;
        };
        // These inputs answer the mass asked for each added material: 3000 for Piasek and 5000 for
        // Żwir.
        ws.dialogs.inputs = {QString("3000"), QString("5000")};
        // The table window opens from inside this handler, so its handler is placed at the front
        // of modal_handlers, ahead of any other queued entry.
        ws.dialogs.modal_handlers.push_front([](QDialog& d) {
            auto& t = static_cast<TFmaterial_multi&>(d);
            t.add_material();
            t.add_material();
            t.ok();
            return t.result() == QDialog::Accepted;
        });
        f.open_material_table();
        EXPECT_TRUE(f.table_layout());
    });
    // value_or keeps a missing or unreadable line from aborting the test; the empty record then
    // fails the checks below instead.
    const w_record sum = parse_w_record(lines("202403.txt").value(0)).value_or(w_record{});
    EXPECT_EQ(sum.material_name, "<ważenie wielokrotne>");
    EXPECT_EQ(sum.weight_net, 8000);
    const QStringList parts = lines("202403_p.txt");
    ASSERT_EQ(parts.size(), 2);
    // The receipt splits in table order: Piasek from 12000 down to 9000 (3000), then Żwir from
    // 9000 down to 4000 (5000).
    EXPECT_EQ(get_field(parts[0], 4), "Piasek");
    EXPECT_EQ(get_field(parts[0], 10), "9000");
    EXPECT_EQ(get_field(parts[1], 4), "Żwir");
    EXPECT_EQ(get_field(parts[1], 10), "4000");
    // A receipt adds each part's net to its own material's stock.
    EXPECT_EQ(stock("Piasek"), 3000);
    EXPECT_EQ(stock("Żwir"), 5000);

    select_last(0);
    ws.dialogs.answers.push_back(Answer::Yes);
    ops->delete_finished();
    EXPECT_EQ(stock("Piasek"), 0);
    EXPECT_EQ(stock("Żwir"), 0);
}

TEST_F(Flow, EditOfAFinishedReceiptCorrectsTheStock) {
    weigh(&WeighingOperations::weigh_initial, "12000", vehicle);
    weigh(&WeighingOperations::weigh_final, "4000",
          [](TFwazenie& f) { type(f, "Ematerial_name", "Piasek"); });
    // The receipt raised Piasek's stock by its 8000 net.
    EXPECT_EQ(stock("Piasek"), 8000);
    select_last(0);
    // Yes is queued for the question edit_finished asks before opening the dialog.
    ws.dialogs.answers.push_back(Answer::Yes);
    on_dialog([&](TFwazenie& f) {
        // The input answers the new entry-mass prompt: 12500 − 4000 = 8500.
        ws.dialogs.inputs.push_back(QString("12500"));
        f.change_weight_in();
        EXPECT_EQ(child<QLabel>(f, "Lmasanetto2")->text(), "8500");
    });
    ops->edit_finished();
    const w_record r = parse_w_record(lines("202403.txt").value(0)).value_or(w_record{});
    EXPECT_EQ(r.weight_in, 12500);
    EXPECT_EQ(r.kind, kind_receipt);
    // An edited weighing carries update information.
    EXPECT_FALSE(r.update_info.isEmpty());
    // The stock is corrected by the difference of 500: 8000 + 500 = 8500.
    EXPECT_EQ(stock("Piasek"), 8500);
}

// A weighing finished in kg, then the unit switched to Mg: its edit keeps the
// unit it was stored in (labelled so), so unchanged masses go back unchanged
// and a corrected one books its difference in today's unit. A tare weighed
// in kg serves a single weighing in Mg, and no weighing moves to a time on
// the other side of the switch.
TEST_F(Flow, WeighingsAcrossAUnitSwitchKeepTheUnitTheyWereStoredIn) {
    weigh(&WeighingOperations::weigh_initial, "12000", vehicle);
    weigh(&WeighingOperations::weigh_final, "4000",
          [](TFwazenie& f) { type(f, "Ematerial_name", "Piasek"); });
    ASSERT_EQ(stock("Piasek"), 8000);
    // the switch, as the settings make it: recorded, the stock converted
    ws.clock.advance_secs(60);
    // A unit switch line holds its time and the new unit; the clock was moved on first so the
    // switch lies after the finished weighing.
    ws.write_data(unit_switches_file_name, format_datetime(ws.clock.now()) + "\tMg\n");
    // The catalogue is rewritten as the switch leaves it: 8000 kg of stock becomes 8.000 Mg, and
    // prices become per Mg.
    ws.write_data("material.txt", "Piasek\t0.000\t8.000\t0\t10000.00\t23\t12300.00\t1\t0\n");
    ws.ctx.settings.Masa_w_Mg = true;
    ws.ctx.settings.Jednostka = "Mg";
    ws.ctx.settings.Ilosc_miejsc_dziesietnych = 3;
    // reload makes the lists and the operations pick up the new files and settings.
    ops->reload();

    select_last(0);
    ws.dialogs.answers.push_back(Answer::Yes);
    on_dialog([](TFwazenie& f) {
        // The edited weighing keeps its stored unit, kg, and its masses appear with the three
        // decimals now set.
        EXPECT_EQ(child<QLabel>(f, "Ljednost_dirty")->text(), "kg");
        EXPECT_EQ(child<QLabel>(f, "Lmasain2")->text(), "12000.000");
        type(f, "Eclient_name", "Firma B");
    });
    ops->edit_finished();
    w_record r = parse_w_record(lines("202403.txt").value(0)).value_or(w_record{});
    EXPECT_EQ(r.client_name, "Firma B");
    // With only the client changed, the masses go back as they were and the stock stays 8 Mg.
    EXPECT_EQ(r.weight_in, 12000);
    EXPECT_EQ(r.weight_net, 8000);
    EXPECT_DOUBLE_EQ(stock("Piasek"), 8);

    select_last(0);
    ws.dialogs.answers.push_back(Answer::Yes);
    // The 500 kg added to the entry mass is booked in today's unit: 8 + 0.5 = 8.5 Mg.
    ws.dialogs.inputs.push_back(QString("12500"));
    on_dialog([](TFwazenie& f) { f.change_weight_in(); });
    ops->edit_finished();
    r = parse_w_record(lines("202403.txt").value(0)).value_or(w_record{});
    EXPECT_EQ(r.weight_in, 12500);
    EXPECT_DOUBLE_EQ(stock("Piasek"), 8.5);

    // a tare of 4000 kg under a single weighing of 24 Mg
    ws.write_data("pojazdy_tara.txt", "KR12345\t\t4000\t2024-03-01, 10:00:00\n");
    ws.ctx.settings.Rodzaj_wazenia_pojedynczego = 3;
    weigh(&WeighingOperations::weigh_single, "24.000", [this](TFwazenie& f) {
        f.set_registry("KR12345");
        // The kg tare is read in Mg: 4000 kg shows as 4.000 and the net is 24 − 4 = 20.
        EXPECT_EQ(child<QLabel>(f, "Lmasaout2")->text(), "4.000");
        EXPECT_EQ(child<QLabel>(f, "Lmasanetto2")->text(), "20.000");
        // moved to the day before the switch, its masses would be read in kg
        ws.dialogs.inputs.push_back(std::nullopt);     // the mass stays
        // The new mass is left unchanged (nullopt), and the new date lies before the switch, so
        // the date is refused.
        ws.dialogs.inputs.push_back(QString("2024-03-04"));
        const QString before = child<QLabel>(f, "Ltimein")->text();
        f.change_weight();
        // The entry time stays as it was, and the first error message starts with "Błędna data!".
        EXPECT_EQ(child<QLabel>(f, "Ltimein")->text(), before);
        EXPECT_TRUE(ws.dialogs.errors().value(0).startsWith("Błędna data!"));
    });
    // The single weighing is the month file's second line, stored in Mg with a net of 20.
    EXPECT_EQ(parse_w_record(lines("202403.txt").value(1)).value_or(w_record{}).weight_net, 20);
}

TEST_F(Flow, RefusalsLeaveTheFilesAlone) {
    // The counter file is written so its exact bytes can be compared after the refusals.
    ws.write_data("nast_dok.txt", "7\n2024-03-05\n");
    const QByteArray counter = ws.read_bytes(ws.ctx.data.nast_dok);
    // An unreadable display and an empty one each give the no-connection error, for the initial
    // weighing and for memorize_mass.
    reading.set_text("- - - - -");
    ops->weigh_initial();
    reading.set_text("");
    ops->memorize_mass();
    // A display of "15 280", with a space, is refused by the single weighing with a warning.
    reading.set_text("15 280");
    ops->weigh_single();
    EXPECT_EQ(ws.dialogs.errors(), (QStringList{"Brak połączenia z wagą.\rSprawdź ustawienia portu RS232.",
                                                "Brak połączenia z wagą.\rSprawdź ustawienia portu RS232."}));
    EXPECT_EQ(
        ws.dialogs.texts(BoxKind::Warning),
        QStringList{"Błąd odczytu ważenia pojedynczego! Wartość odczytana na wyświetlaczu (\"15 280\") nie "
                    "jest poprawną masą. Ważenie anulowane. Sprawdź czy waga ma prawidłowe ustawienia i "
                    "spróbuj ponownie."});
    // ... while "PAM" takes it as 15280
    ops->memorize_mass();
    // memorize_mass accepts the spaced display as 15280.
    EXPECT_EQ(wctx.memory_weight, 15280);

    // a cancelled dialog moves no counter
    reading.set_text("4000");
    // A handler that never presses OK leaves the dialog cancelled.
    ws.dialogs.modal_handlers.push_back([](QDialog&) { return false; });
    ops->weigh_initial();
    // The counter file is byte-for-byte the same and no site file was created.
    EXPECT_EQ(ws.read_bytes(ws.ctx.data.nast_dok), counter);
    EXPECT_FALSE(QFile::exists(ws.ctx.data.plac));

    // two vehicles on site and none chosen
    weigh(&WeighingOperations::weigh_initial, "4000", vehicle);
    // A null fill adds a second vehicle on site with no registration typed.
    weigh(&WeighingOperations::weigh_initial, "5000", nullptr);
    LVsite.clearSelection();
    const QByteArray plac = ws.read_bytes(ws.ctx.data.plac);
    ops->weigh_final();
    EXPECT_EQ(ws.dialogs.last_text(), "Nie wybrano żadnego ważenia początkowego.\rWskaż najpierw ważenie "
                                      "początkowe z listy \"samochodów na placu\".");
    // The refused final weighing rewrote neither the site file nor created a month file.
    EXPECT_EQ(ws.read_bytes(ws.ctx.data.plac), plac);
    EXPECT_FALSE(QFile::exists(ws.ctx.data.file("202403.txt")));
}

TEST_F(Flow, MemoryAddsUpAndIsSpentByPlusPam) {
    reading.set_text("5000");
    ops->memorize_mass();
    reading.set_text("7000");
    ws.dialogs.answers.push_back(Answer::Yes);
    // Yes answers whether to add the new reading to the stored one: 5000 + 7000 = 12000, which is
    // also put on the clipboard.
    ops->memorize_mass();
    EXPECT_EQ(wctx.memory_weight, 12000);
    EXPECT_EQ(ws.clipboard.content, "12000");
    EXPECT_EQ(ws.dialogs.texts(BoxKind::Information).value(1), "W pamięci zapisana jest masa: 12000.");
    // Yes is queued for the question asked during this initial weighing.
    ws.dialogs.answers.push_back(Answer::Yes);
    weigh(&WeighingOperations::weigh_initial, "3000", [](TFwazenie& f) {
        f.add_memory_weight();
        // +PAM adds the memory to the reading: 3000 + 12000 = 15000.
        EXPECT_EQ(child<QLabel>(f, "Lmasain2")->text(), "15000");
    });
    // Using the memory clears it, and field 9 of the site line holds the 15000 entry mass.
    EXPECT_EQ(wctx.memory_weight, 0);
    EXPECT_EQ(get_field(lines("plac.txt").value(0), 9), "15000");
}

TEST_F(Flow, FinalWeighingWhoseSiteLineCannotGoKeepsBothCopies) {
    weigh(&WeighingOperations::weigh_initial, "4000", vehicle);
    weigh(&WeighingOperations::weigh_initial, "5000", [](TFwazenie& f) {
        f.set_registry("WA99999");
        // A 250-character client name makes this vehicle's site line long, so the rewritten site
        // file is large.
        type(f, "Eclient_name", QString(250, u'x'));
    });
    LVsite.clearSelection();
    // Only the KR12345 row is selected, so the final weighing finishes that vehicle.
    for (int i = 0; i < LVsite.topLevelItemCount(); ++i)
        if (LVsite.topLevelItem(i)->text(site_col_registry) == "KR12345")
            LVsite.topLevelItem(i)->setSelected(true);
    std::optional<DiskFull> full;
    // the month line (short) still fits, the rewritten plac.txt does not
    weigh(&WeighingOperations::weigh_final, "12000", [&](TFwazenie&) { full.emplace(300); });
    full.reset();
    EXPECT_EQ(lines("202403.txt").size(), 1);
    // The site file could not be rewritten, so the vehicle stays on site while its month line is
    // kept; exactly one error is shown.
    EXPECT_EQ(lines("plac.txt").size(), 2); // the vehicle is still listed on site
    EXPECT_EQ(LVsite.topLevelItemCount(), 2);
    EXPECT_EQ(ws.dialogs.errors().size(), 1);
}

// Copies the registration box's offered entries into a list for comparison.
QStringList offered(const RegistryBox* box) {
    QStringList items;
    for (int i = 0; i < box->choices().size(); ++i)
        items << box->choices().at(i);
    return items;
}

TEST_F(Flow, RegistrationListFollowsTypingAndEnterMovesOn) {
    // kr12399 is stored in lower case and KR123 has only five characters.
    ws.write_data("pojazdy.txt", "KR12345\tJan\tFirma A\tUl. 1\tK1\t\t\t\t\n"
                                 "kr12399\tEwa\t\t\t\t\t\t\t\n"
                                 "KR123\tShort\t\t\t\t\t\t\t\n"
                                 "WA55555\tOla\t\t\t\t\t\t\t\n");
    weigh(&WeighingOperations::weigh_initial, "4000", [](TFwazenie& f) {
        auto* reg = child<RegistryBox>(f, "CBregistry");
        // the 5-character registration is not offered
        EXPECT_EQ(offered(reg), (QStringList{"KR12345", "KR12399", "WA55555"}));
        QTest::keyClicks(reg->lineEdit(), "kr123");
        // Typed lower-case text shows in upper case, and the offer narrows to entries starting
        // with KR123.
        EXPECT_EQ(reg->currentText(), "KR123");
        EXPECT_EQ(offered(reg), (QStringList{"KR12345", "KR12399"}));
        QTest::keyClicks(reg->lineEdit(), "45");
        // Leaving the field looks up KR12345 and fills its client and driver from the catalogue.
        f.registry_left();
        EXPECT_EQ(child<QLineEdit>(f, "Eclient_name")->text(), "Firma A");
        EXPECT_EQ(child<QComboBox>(f, "CBkierowca")->currentText(), "Jan");
        auto* name = child<QLineEdit>(f, "Eclient_name");
        // The dialog is shown so focus and key handling behave as in use.
        f.show();
        name->setFocus();
        QTest::keyClick(name, Qt::Key_Return);
        // Return in the client field moves the focus on and keeps the dialog open.
        EXPECT_NE(QApplication::focusWidget(), name);
        EXPECT_TRUE(f.isVisible()); // Enter does not close the document
    });
    EXPECT_EQ(get_field(lines("plac.txt").value(0), 0), "KR12345");
    EXPECT_EQ(get_field(lines("plac.txt").value(0), 5), "Firma A");
}

// The list under the field offers matches while the operator types, but the
// keys go on into the field and the text stays as typed: a known vehicle
// starting with the same letter must not take the document over.
TEST_F(Flow, TypedRegistrationStaysAsTypedWhileMatchesAreOffered) {
    ws.write_data("pojazdy.txt", "WPR12345\tJan\tFirma A\tUl. 1\tK1\t\t\t\t\n");
    weigh(&WeighingOperations::weigh_initial, "4000", [](TFwazenie& f) {
        auto* reg = child<RegistryBox>(f, "CBregistry");
        f.show();
        reg->lineEdit()->setFocus();
        QTest::keyClick(reg->lineEdit(), 'W');
        // The first key stays in the field as typed while WPR12345 is offered.
        EXPECT_EQ(reg->currentText(), "W");
        EXPECT_TRUE(reg->choices_shown()); // WPR12345 is offered
        QTest::keyClicks(reg->lineEdit(), "X55555");
        EXPECT_EQ(reg->currentText(), "WX55555");
        EXPECT_FALSE(reg->choices_shown()); // nothing starts with WX
        QTest::keyClick(reg->lineEdit(), Qt::Key_Return);
        // With nothing offered, Return keeps the typed registration, and no catalogue client is
        // filled in.
        EXPECT_EQ(reg->currentText(), "WX55555");
        EXPECT_TRUE(child<QLineEdit>(f, "Eclient_name")->text().isEmpty());
    });
    EXPECT_EQ(get_field(lines("plac.txt").value(0), 0), "WX55555");
    // Field 5 of the site line is the client and stays empty.
    EXPECT_TRUE(get_field(lines("plac.txt").value(0), 5).isEmpty());

    // Enter while matches are offered keeps the typed text too.
    weigh(&WeighingOperations::weigh_initial, "4000", [](TFwazenie& f) {
        auto* reg = child<RegistryBox>(f, "CBregistry");
        f.show();
        reg->lineEdit()->setFocus();
        QTest::keyClicks(reg->lineEdit(), "wpr1");
        ASSERT_TRUE(reg->choices_shown());
        // Return is sent to the open popup and still keeps the typed "WPR1" rather than the
        // offered entry.
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
        EXPECT_EQ(reg->currentText(), "WPR1");
    });
    EXPECT_EQ(get_field(lines("plac.txt").value(1), 0), "WPR1");
}

// In the active window the list dropping down takes the focus from the field
// for a moment. That is not the operator leaving it: the partial text must
// not fetch a vehicle, so an unknown registration typed to its end stores no
// other vehicle's driver or client, with the weighing or in the catalogue. A
// known registration typed whole is looked up when the field is left.
TEST_F(Flow, OnlyLeavingTheRegistrationLooksTheVehicleUp) {
    ws.write_data("pojazdy.txt", "WPR12345\tJan\tFirma A\tUl. 1\tK1\t\t\t\t\n");
    for (const char* typed : {"WX55555", "WPR12345"}) {
        // WX55555 is unknown and WPR12345 is in the catalogue; both start with W, so the list
        // opens for each.
        const bool known = QByteArray(typed) == "WPR12345";
        weigh(&WeighingOperations::weigh_initial, "4000", [&](TFwazenie& f) {
            auto* reg = child<RegistryBox>(f, "CBregistry");
            auto* client = child<QLineEdit>(f, "Eclient_name");
            auto* driver = child<QComboBox>(f, "CBkierowca");
            f.show();
            f.activateWindow();
            // The window must really be active for the dropping list to take focus from the field.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
            reg->lineEdit()->setFocus();
            QTest::keyClick(reg->lineEdit(), typed[0]);
            ASSERT_TRUE(reg->choices_shown());
            // Opening the list with the first letter must not fetch a vehicle.
            EXPECT_TRUE(client->text().isEmpty());
            EXPECT_TRUE(driver->currentText().isEmpty());
            QTest::keyClicks(reg->lineEdit(), QString::fromLatin1(typed + 1));
            EXPECT_TRUE(client->text().isEmpty());
            // with the list open the key goes to the list, which hands it on
            QWidget* popup = QApplication::activePopupWidget();
            // Tab goes to the popup when it is open, since that is where keys arrive then, and
            // otherwise to the field; either way the field is left.
            QTest::keyClick(popup ? popup : reg->lineEdit(), Qt::Key_Tab);
            EXPECT_NE(QApplication::focusWidget(), reg->lineEdit());
            // Only leaving the field looks the registration up: the known one gets Firma A and
            // Jan, the unknown one nothing.
            EXPECT_EQ(client->text(), known ? "Firma A" : "");
            EXPECT_EQ(driver->currentText(), known ? "Jan" : "");
        });
        const w_record r = parse_w_record(lines("plac.txt").last()).value();
        EXPECT_EQ(r.registry, typed);
        EXPECT_EQ(r.client_name, known ? "Firma A" : "");
        EXPECT_EQ(r.driver, known ? "Jan" : "");
    }
    // The unknown vehicle is added to the catalogue with empty driver and client fields.
    const QString added = lines("pojazdy.txt").filter("WX55555").value(0);
    EXPECT_EQ(get_field(added, 1), "");
    EXPECT_EQ(get_field(added, 2), "");
}

// Picking an offered entry with the arrow keys and Enter takes it, with the
// vehicle's client.
TEST_F(Flow, RegistrationPickedFromTheListTakesTheVehicle) {
    ws.write_data("pojazdy.txt", "WPR12345\tJan\tFirma A\tUl. 1\tK1\t\t\t\t\n"
                                 "WPR12399\tEwa\tFirma B\tUl. 2\tK2\t\t\t\t\n");
    weigh(&WeighingOperations::weigh_initial, "4000", [](TFwazenie& f) {
        auto* reg = child<RegistryBox>(f, "CBregistry");
        f.show();
        reg->lineEdit()->setFocus();
        QTest::keyClicks(reg->lineEdit(), "WP");
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        // Two Down presses reach the second offered entry, and Return takes it with its client.
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
        EXPECT_EQ(reg->currentText(), "WPR12399");
        EXPECT_EQ(child<QLineEdit>(f, "Eclient_name")->text(), "Firma B");
    });
    EXPECT_EQ(get_field(lines("plac.txt").value(0), 0), "WPR12399");
}

// With the registration empty, a picked client offers its vehicles in the
// registration list and takes the last of them.
TEST_F(Flow, PickedClientOffersItsVehicles) {
    ws.write_data("pojazdy.txt", "KR98765\tJan\tFirma A\t\tK1\t\t\t\t\n"
                                 "WPR98765\tEwa\tFirma A\t\tK1\t\t\t\t\n"
                                 "WA11111\tOla\tFirma B\t\tK2\t\t\t\t\n");
    weigh(&WeighingOperations::weigh_initial, "4000", [](TFwazenie& f) {
        f.pick_client = [] {
            // The picked client stands in for the client chooser's result.
            return std::optional<client_record>(client_record{"Firma A", "", "FA", "", "K1", "", ""});
        };
        f.choose_client();
        auto* reg = child<RegistryBox>(f, "CBregistry");
        // Only Firma A's two vehicles are offered, shown with a space after the letters; the last
        // is taken along with its driver Ewa.
        EXPECT_EQ(offered(reg), (QStringList{"KR 98765", "WPR 98765"}));
        EXPECT_EQ(reg->currentText(), "WPR 98765");
        EXPECT_EQ(child<QComboBox>(f, "CBkierowca")->currentText(), "Ewa");
    });
    EXPECT_EQ(get_field(lines("plac.txt").value(0), 0), "WPR 98765");
}

// Leaving the registration offers the vehicle's trailers and takes the last;
// typing in the trailer field narrows them.
TEST_F(Flow, TrailerListFollowsTheVehicle) {
    // Tare rows give KR12345 the trailers kr1 and WA2; KR99999's KR3 belongs to another vehicle.
    ws.write_data("pojazdy_tara.txt", "KR12345\tkr1\t\t\nKR12345\tWA2\t\t\nKR99999\tKR3\t\t\n");
    weigh(&WeighingOperations::weigh_initial, "4000", [](TFwazenie& f) {
        f.set_registry("KR12345");
        auto* trailer = child<RegistryBox>(f, "CBregistry2");
        // Trailers are offered in upper case, and the last one, WA2, is taken.
        EXPECT_EQ(offered(trailer), (QStringList{"KR1", "WA2"}));
        EXPECT_EQ(trailer->currentText(), "WA2");
        trailer->lineEdit()->clear();
        QTest::keyClicks(trailer->lineEdit(), "k");
        EXPECT_EQ(trailer->currentText(), "K");
        // Typing "k" shows "K" and narrows the offer to KR1; the typed "K" is what gets stored as
        // registry2.
        EXPECT_EQ(offered(trailer), QStringList{"KR1"});
    });
    EXPECT_EQ(parse_w_record(lines("plac.txt").value(0)).value_or(w_record{}).registry2, "K");
}

TEST_F(Flow, PlusPamInAFinalWeighingTurnsTheDirection) {
    weigh(&WeighingOperations::weigh_initial, "4000", vehicle);
    reading.set_text("5000");
    ops->memorize_mass();
    ws.dialogs.answers.push_back(Answer::Yes);
    // 3000 alone is an unloading; with the 5000 from memory the vehicle left heavier
    weigh(&WeighingOperations::weigh_final, "3000", [](TFwazenie& f) {
        // 3000 out against 4000 in would be an unloading.
        EXPECT_EQ(child<QLabel>(f, "Lweight_type")->text(), "przyjęcie (rozładunek)");
        f.add_memory_weight();
        // Adding the memory gives 3000 + 5000 = 8000 out, a net of 8000 − 4000 = 4000, and the
        // direction turns to loading.
        EXPECT_EQ(child<QLabel>(f, "Lmasaout2")->text(), "8000");
        EXPECT_EQ(child<QLabel>(f, "Lmasanetto2")->text(), "4000");
        EXPECT_EQ(child<QLabel>(f, "Lweight_type")->text(), "wydanie (załadunek)");
        type(f, "Ematerial_name", "Piasek");
    });
    const w_record r = parse_w_record(lines("202403.txt").value(0)).value_or(w_record{});
    EXPECT_EQ(r.weight_out, 8000);
    EXPECT_EQ(r.kind, kind_issue);
    // As an issue, the 4000 net comes off Piasek's stock.
    EXPECT_EQ(stock("Piasek"), -4000);
}

TEST_F(Flow, DeletingAWeighingAlreadyDeletedElsewhereGivesNoStockBack) {
    weigh(&WeighingOperations::weigh_initial, "12000", vehicle);
    weigh(&WeighingOperations::weigh_final, "4000",
          [](TFwazenie& f) { type(f, "Ematerial_name", "Piasek"); });
    EXPECT_EQ(stock("Piasek"), 8000);
    // another station deletes it (and gives its stock back) while this list still shows it
    ws.write_data("202403.txt", "");
    ws.write_data("material.txt", "Piasek\t0\t0\t0\t10.00\t23\t12.30\t1\t0\n"
                                  "Żwir\t0\t0\t0\t2.00\tzw.\t2.00\t2\t0\n");
    ASSERT_EQ(finished_rows(), 1);
    select_last(0);
    ws.dialogs.answers.push_back(Answer::Yes);
    ops->delete_finished();
    // The stock stays 0, the stale row is dropped, and no error is shown.
    EXPECT_EQ(stock("Piasek"), 0);
    EXPECT_EQ(finished_rows(), 0);
    EXPECT_TRUE(ws.dialogs.errors().isEmpty());
}

TEST_F(Flow, DocumentGoneOrDamagedElsewhereIsExplainedAndTheListsReloaded) {
    const QString gone = "Tego ważenia nie ma już w pliku danych (mogło zostać zakończone lub usunięte na "
                         "innym stanowisku). Listy ważeń zostaną odświeżone.";
    const QString damaged = "Zapis tego ważenia w pliku danych jest uszkodzony i nie można go otworzyć. "
                            "Listy ważeń zostaną odświeżone.";
    weigh(&WeighingOperations::weigh_initial, "4000", vehicle);
    ASSERT_EQ(LVsite.topLevelItemCount(), 1);
    const QString site_line = lines("plac.txt").value(0);

    // damaged in the file while listed: the edit does not open
    QStringList fields = site_line.split(u'\t');
    // The entry mass field gets letter O's, so the line no longer parses.
    fields[9] = "4OOO";
    ws.write_data("plac.txt", fields.join(u'\t') + "\n");
    LVsite.topLevelItem(0)->setSelected(true);
    ops->edit_site();
    EXPECT_EQ(ws.dialogs.last_text(), damaged);
    // The damaged line is explained and the edit dialog never opens.
    EXPECT_FALSE(dialog->isVisible());

    // finished at another station while this list still shows it
    ws.write_data("plac.txt", site_line + "\n");
    ops->reload();
    ASSERT_EQ(LVsite.topLevelItemCount(), 1);
    // The site line is removed after the list was loaded, as if finished at another station.
    ws.write_data("plac.txt", "");
    ws.clock.advance_secs(600);
    reading.set_text("12000");
    ops->weigh_final();
    EXPECT_EQ(ws.dialogs.last_text(), gone);
    // The final weighing finds its line gone, explains this, and reloads the now empty site list.
    EXPECT_EQ(LVsite.topLevelItemCount(), 0); // reloaded

    // ... or while the final weighing's dialog is open: OK stores nothing twice
    ws.write_data("plac.txt", site_line + "\n");
    ops->reload();
    weigh(&WeighingOperations::weigh_final, "12000", [&](TFwazenie& f) {
        // The line disappears while the dialog is open; OK checks again and refuses.
        ws.write_data("plac.txt", "");
        type(f, "Ematerial_name", "Piasek");
    });
    EXPECT_EQ(ws.dialogs.last_text(), gone);
    EXPECT_TRUE(lines("202403.txt").isEmpty());
    EXPECT_EQ(stock("Piasek"), 0);
    EXPECT_EQ(LVsite.topLevelItemCount(), 0);
    // Nothing reached the month file, the stock is unchanged, and the dialog ends rejected.
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(Flow, DialogShowsTheDisplayKeepsLargePricesAndHonoursTheServerWarning) {
    ws.ctx.settings.Ilosc_miejsc_dziesietnych = 2;
    bool server_lost = false;
    // The server-warning hook is replaced so the test decides when the connection is reported
    // lost.
    dialog->server_warning_shown = [&] { return server_lost; };
    weigh(&WeighingOperations::weigh_initial, "4000.00", [](TFwazenie& f) {
        type(f, "Eprice_net", "12345.67"); // typed it would stop at 6 characters
        EXPECT_EQ(child<QLineEdit>(f, "Eprice_net")->text(), "12345.67");
    });
    // Field 15 of the site line keeps the full price, 12345.67.
    EXPECT_EQ(get_field(lines("plac.txt").value(0), 15), "12345.67");

    weigh(&WeighingOperations::weigh_final, "123456.78", [&](TFwazenie& f) {
        // exactly the main display's text, not the mass re-formatted
        EXPECT_EQ(child<QLabel>(f, "Ldisplay")->text(), "123456.78");
        EXPECT_EQ(child<QLineEdit>(f, "Eprice_net")->text(), "12345.67");
        server_lost = true;
        // With the server reported lost, OK is refused with a message and nothing is written; the
        // handler's own OK afterwards succeeds once the flag is cleared.
        f.ok();
        EXPECT_EQ(ws.dialogs.last_text(),
                  "Błąd! Brak połączenia z serwerem! Proszę spróbować ponownie za chwilę!");
        EXPECT_TRUE(lines("202403.txt").isEmpty());
        server_lost = false;
    });
    ASSERT_EQ(lines("202403.txt").size(), 1);
    // The finished line keeps the price carried over from the initial weighing.
    EXPECT_EQ(get_field(lines("202403.txt")[0], 15), "12345.67");
}

TEST_F(Flow, VehicleTareIsRefusedWithoutARegistration) {
    reading.set_text("5000");
    for (const QString& registry : {QString(), QString("   ")}) {
        // The two inputs are the registration and the trailer; an empty or blank registration is
        // refused before the trailer is asked for, so one input remains.
        ws.dialogs.inputs = {registry, QString()};
        ops->assign_car_tare();
        EXPECT_EQ(ws.dialogs.errors().value(0), "Numer rejestracyjny nie może być pusty!");
        EXPECT_TRUE(ws.dialogs.inputs.size() == 1) << "the trailer is not asked for";
        EXPECT_FALSE(QFile::exists(ws.ctx.data.pojazdy_tara));
        // Shown boxes are cleared so the next round's error check sees only its own message.
        ws.dialogs.shown.clear();
    }
    ws.dialogs.inputs = {QString("kr12345"), QString()};
    ops->assign_car_tare();
    EXPECT_TRUE(ws.dialogs.errors().isEmpty());
    // A lower-case registration is stored in upper case.
    EXPECT_EQ(get_field(lines("pojazdy_tara.txt").value(0), 0), "KR12345");
    // Both registrations stop at the 11 characters the weighing dialog takes.
    for (const ShownBox& box : ws.dialogs.shown)
        EXPECT_EQ(box.max_length, 11) << box.text.toStdString();
}

// Masses, deductions and prices larger than 8 significant digits would show
// as "1E+23" on the dialog and the printouts.
TEST_F(Flow, ValuesBeyondEightDigitsAreRefused) {
    ws.ctx.settings.Ilosc_miejsc_dziesietnych = 0;
    weigh(&WeighingOperations::weigh_single, "4000", [&](TFwazenie& f) {
        f.show();
        QApplication::setActiveWindow(&f);
        auto* change = child<QPushButton>(f, "BBchange_weight");
        // Each value needs more than eight significant digits: 1e23 and 23 nines, and 100000000
        // with its sign either way.
        for (const char* typed : {"99999999999999999999999", "1e23", "100000000", "-100000000"}) {
            ws.dialogs.inputs = {QString::fromLatin1(typed)};
            QTest::mouseClick(change, Qt::LeftButton);
            EXPECT_EQ(ws.dialogs.errors().value(0), "Błędna wartość!") << typed;
            // A refused value leaves the entry mass at the 4000 read from the display.
            EXPECT_EQ(child<QLabel>(f, "Lmasain2")->text(), "4000") << typed;
            ws.dialogs.shown.clear();
        }
        // Eight nines is the largest accepted mass.
        ws.dialogs.inputs = {QString("99999999")}; // the largest that fits; date and time then cancelled
        QTest::mouseClick(change, Qt::LeftButton);
        EXPECT_TRUE(ws.dialogs.errors().isEmpty());
        EXPECT_EQ(child<QLabel>(f, "Lmasain2")->text(), "99999999");

        ws.dialogs.inputs = {QString("1e9")}; // "Zmień tarę"
        QTest::mouseClick(child<QPushButton>(f, "BBtare"), Qt::LeftButton);
        EXPECT_EQ(ws.dialogs.errors().value(0), "Błędna wartość!");
        ws.dialogs.shown.clear();

        auto* dirty = child<QLineEdit>(f, "Eweight_dirty");
        dirty->setFocus();
        dirty->selectAll();
        // The ninth typed digit is refused, so the field keeps 12345678.
        QTest::keyClicks(dirty, "123456789");
        EXPECT_EQ(ws.dialogs.errors(), QStringList({"Błędna wartość!"}));
        EXPECT_EQ(dirty->text(), "12345678");
        ws.dialogs.shown.clear();
        QTest::keyClick(dirty, Qt::Key_A, Qt::ControlModifier);
        // The deduction is reset to 0 so it does not reach the stored weighing.
        QTest::keyClicks(dirty, "0");

        // A price can only grow that large pasted (typing stops at 6 characters).
        auto* price = child<QLineEdit>(f, "Eprice_net");
        price->setFocus();
        QGuiApplication::clipboard()->setText("1e99");
        // A pasted "1e99" is refused with the same message.
        QTest::keyClick(price, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(ws.dialogs.errors(), QStringList({"Błędna wartość!"}));
        EXPECT_EQ(price->text(), "1e9");
        QTest::keyClick(price, Qt::Key_A, Qt::ControlModifier);
        // The price is replaced by 12, which is stored as the net price, together with the
        // 99999999 entry mass.
        QTest::keyClicks(price, "12");
        ws.dialogs.shown.clear();
        f.hide();
    });
    ASSERT_EQ(lines("202403.txt").size(), 1);
    const w_record r = parse_w_record(lines("202403.txt")[0]).value();
    EXPECT_EQ(r.weight_in, 99999999);
    EXPECT_EQ(r.price_net, 12);
}

TEST_F(Flow, AnEditableDocumentNumberMustNotBeEmpty) {
    ws.ctx.settings.Mozliwosc_edycji_numeru_dokumentu_wagowego = true;
    weigh(&WeighingOperations::weigh_initial, "4000", [&](TFwazenie& f) {
        f.show();
        QApplication::setActiveWindow(&f);
        auto* doc = child<QLineEdit>(f, "Eweight_doc");
        doc->setFocus();
        doc->selectAll();
        QTest::keyClick(doc, Qt::Key_Delete);
        // Deleting the number and typing blanks leaves only whitespace, which counts as empty.
        QTest::keyClicks(doc, "  ");
        f.ok();
        EXPECT_EQ(ws.dialogs.errors(), QStringList({"Numer dokumentu nie może być pusty!"}));
        // The refusal returns the focus to the number field, and no site file is written.
        EXPECT_EQ(QApplication::focusWidget(), doc);
        EXPECT_FALSE(QFile::exists(ws.ctx.data.plac));
        doc->selectAll();
        QTest::keyClicks(doc, "R/7");
        f.hide();
    });
    // Field 1 of the site line is the document number as typed.
    EXPECT_EQ(get_field(lines("plac.txt").value(0), 1), "R/7");
}

// The dialog keeps one size whatever the mode shows, so OK does not move, and
// no button is narrower than its caption.
TEST_F(Flow, DialogHasOneSizeInEveryModeAndWholeButtons) {
    QList<QSize> sizes;
    QList<QPoint> ok_places;
    // Records the dialog's size and OK position for each mode, and checks that every visible
    // button is at least as wide as its size hint asks.
    auto look = [&](TFwazenie& f) {
        f.show();
        QApplication::processEvents();
        sizes << f.size();
        ok_places << child<QPushButton>(f, "BBok")->mapTo(&f, QPoint(0, 0));
        for (QPushButton* b : f.findChildren<QPushButton*>())
            if (b->isVisible())
                EXPECT_GE(b->width(), b->minimumSizeHint().width()) << b->objectName().toStdString();
        // The deduction is a mass here, not a percentage.
        EXPECT_FALSE(child<QLabel>(f, "Lweight_dirty_prc_unit")->isVisible());
        f.hide();
    };
    // The four modes looked at are initial, single, final and edit of a finished weighing.
    weigh(&WeighingOperations::weigh_initial, "4000", [&](TFwazenie& f) {
        look(f);
        vehicle(f);
    });
    weigh(&WeighingOperations::weigh_single, "9000", [&](TFwazenie& f) {
        look(f);
        f.set_registry("KR99");
    });
    // The final weighing takes the KR12345 vehicle from the first initial weighing, which is the
    // one left on site.
    weigh(&WeighingOperations::weigh_final, "12000", [&](TFwazenie& f) { look(f); });
    select_last(0);
    ws.dialogs.answers.push_back(Answer::Yes);
    on_dialog([&](TFwazenie& f) { look(f); });
    ops->edit_finished();
    // One look per mode; every later size and OK position must equal the first.
    ASSERT_EQ(sizes.size(), 4);
    for (int i = 1; i < sizes.size(); ++i) {
        EXPECT_EQ(sizes[i], sizes[0]) << i;
        EXPECT_EQ(ok_places[i], ok_places[0]) << i;
    }
    // The single size must fit within the screen's available area.
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_LE(sizes[0].width(), screen.width());
    EXPECT_LE(sizes[0].height(), screen.height());
}
