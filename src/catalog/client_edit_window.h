#pragma once
// The client edit dialog `Fclient_edit` ("Edycja kontrahenta"): the seven
// fields of a client_record, checked on OK.

#include "catalog/catalog_window.h"
#include "catalog/client_store.h"

class QLineEdit;
class QPushButton;

namespace tx {

// Enter moves between the fields and OK is refused while the data folder
// cannot be reached (server_unreachable), as CatalogEditDialog does.
class TFclient_edit : public CatalogEditDialog {
    Q_OBJECT
public:
    explicit TFclient_edit(AppContext& ctx, QWidget* parent = nullptr);

    // Fills the fields from a record and puts the focus in the code field.
    void prepare(const client_record& r);
    // The fields as a record, cut to the capacities.
    client_record record() const;

    QLineEdit* Emem_id = nullptr;
    QLineEdit* Eshort_name = nullptr;
    QLineEdit* Emem_name = nullptr;
    QLineEdit* Eaddress = nullptr;
    QLineEdit* Enip = nullptr;
    QLineEdit* Eregon = nullptr;
    QLineEdit* Etel = nullptr;
    QPushButton* BBok = nullptr;
    QPushButton* BBcancel = nullptr;

public slots:
    // Checks the fields; closes with OK when they pass.
    void on_ok();
};

} // namespace tx
