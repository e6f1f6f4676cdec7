#pragma once
// The client window `Fclient` ("Baza kontrahentów"): the client catalogue with
// add, edit, delete, copy and print, and in picking mode "Wybierz".

#include "catalog/catalog_window.h"
#include "catalog/client_store.h"

namespace tx {

class TFclient_edit;

// Modes, search, list, buttons and their slots (on_add, on_edit, on_delete,
// on_copy, on_print_clicked, on_pick, on_search_edited) come from
// CatalogWindow; picked(), rows() and on_print from CatalogWindowOf.
class TFclient : public CatalogWindowOf<client_record> {
    Q_OBJECT
public:
    explicit TFclient(AppContext& ctx, QWidget* parent = nullptr);
    ~TFclient() override;

    TFclient_edit* edit_dialog() const { return Fclient_edit; }

    QTreeWidget* LVclient = nullptr;
    QLabel* Lsearch_client = nullptr;

private:
    void read_catalog(bool present) override;
    QList<QTreeWidgetItem*> make_rows(const QString& upper_text) override;
    void prepare_new() override;
    void prepare_existing(int row) override;
    bool in_file(const QString& code, const QString& name) const override;
    QString entered_name() const override;
    bool add_entered() override;
    EditOutcome store_entered_edit(const QString& old_code, const QString& old_name,
                                   const ClashChooser& choose) override;
    bool remove(const QString& code, const QString& name) override;
    QString clipboard_text() const override;
    void print_table() override;

    TFclient_edit* Fclient_edit = nullptr;
    client_catalog catalog_;
    QString proposed_code_;  // the code a new client's editor offered
    client_record opened_;   // the record as the editor opened it
};

} // namespace tx
