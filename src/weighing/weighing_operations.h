#pragma once
// The weighing operations of the main window: each button's handler checks the
// displayed mass, sets the weighing context, opens the weighing document
// dialog and, after its OK, finishes the bookkeeping around the record
// (document counter, removal from the on-site files, list reloads, selection).

#include "weighing/weighing_context.h"

#include <QObject>
#include <functional>
#include <optional>

class QLabel;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

namespace tx {

struct AppContext;
class ScaleReading;
class TFwazenie;

class WeighingOperations : public QObject {
    Q_OBJECT
public:
    struct Lists {
        QTreeWidget* LVsite = nullptr;
        QLabel* Lcount_lvsite = nullptr;
        QTreeView* LVlast = nullptr;
        QLabel* Lcount_lvlast = nullptr;
    };

    WeighingOperations(AppContext& ctx, WeighingContext& wctx, ScaleReading& reading, TFwazenie& dialog,
                       Lists lists, QObject* parent = nullptr);

    // The main window's server-connection warning (Lerror_refreshing_lvsite) is visible.
    std::function<bool()> server_warning_shown;
    // Reloads the observed materials panel.
    std::function<void()> reload_observed;

    // The reading warning of an operation: prefix + display text + suffix.
    enum class Reading { initial, final, single, intermediate };
    static QString reading_warning(Reading op, const QString& display);

public slots:
    void weigh_initial();      // BBweight1
    void weigh_final();        // BBweight2
    void weigh_intermediate(); // BBweight_middle
    void weigh_single();       // BBweight_single
    void edit_site();          // BBedit_site, LVsite double click
    void delete_site();        // SBdel_site
    void edit_finished();      // SBedit_last
    void delete_finished();    // SBdel_last
    void memorize_mass();      // BBweight_memo ("PAM")
    void assign_car_tare();    // BBweight_car_tare
    void request_tare();       // BBtare
    void request_zero();       // BBzero
    void reload();             // SBrefresh
    // A weighing stored without the dialog (a driver's card): the lists as
    // after the dialog's OK of an initial or a final weighing.
    void initial_weighing_stored();
    void final_weighing_stored();

signals:
    // The scale query cycle sends this kind with its next query (6 tare, 7 zero).
    void scale_query_requested(int kind);
    // The captured weight was used up: hide Pautoadd_datetime.
    void captured_weight_released();

private:
    // The mass on the display, or nullopt after showing why there is none.
    std::optional<double> displayed_mass(Reading op);
    bool display_connected();
    // The selected on-site row (the only one when none is selected).
    bool choose_site_row(bool auto_pick);
    // The selected row of LVsite, or nullptr after the not-selected error.
    QTreeWidgetItem* selected_site_row();
    // The selected row of LVlast, or -1 after the not-selected error.
    int selected_finished_row();
    // The Yes/No question of editing or deleting a finished weighing (keys stem + 1, 2, 3).
    bool confirm_finished(QStringView key_stem, const SelWRecord& sel);
    // Display check, weighing context, the dialog; true after its OK, with a
    // captured weight released.
    bool open_weighing(int mode, Reading op);
    // Opens the dialog for the context's mode and runs it; true after its OK.
    // A document that is no longer in its file reloads the lists.
    bool run_dialog();
    // After a final or single weighing: both lists, the newest finished row, the observed materials.
    void show_finished_weighing();
    QString weighing_time() const;
    // Back to the live mass; `remove` also takes the capture off its list.
    enum class CaptureLine { remove, keep };
    void release_captured_weight(CaptureLine line = CaptureLine::remove);
    void load_site();
    void load_last();
    // After a weighing was added: only the new lines of the month file when that is enough.
    void refresh_last();
    void select_newest_last();
    void observed();
    bool server_down();
    // Tells the station's listeners that a weighing was deleted.
    void publish_deleted(int list_mode, const QString& weight_doc, const QString& registry,
                         const std::optional<w_record>& rec);

    AppContext& ctx_;
    WeighingContext& wctx_;
    ScaleReading& reading_;
    TFwazenie& dialog_;
    Lists lists_;
};

} // namespace tx
