#pragma once
// The client edit dialog `Fclient_edit` ("Edycja kontrahenta"): the seven
// fields of a client_record, checked on OK.

#include "catalog/client_store.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;
class QKeyEvent;

namespace tx {

struct AppContext;

class TFclient_edit : public QDialog {
    Q_OBJECT
public:
    explicit TFclient_edit(AppContext& ctx, QWidget* parent = nullptr);

    // Fills the fields from a record and puts the focus in the code field.
    void prepare(const client_record& r);
    // The fields as a record, cut to the capacities.
    client_record record() const;

    // True while the main window shows that the shared data folder cannot be
    // reached; OK is then refused. Empty: always reachable.
    std::function<bool()> server_unreachable;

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

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppContext& ctx_;
};

// True for Enter pressed in an edit field or drop-down list of the dialog: the
// edit dialogs move the focus on instead of closing.
bool is_enter_in_field(const QWidget* dialog, const QKeyEvent* event);

} // namespace tx
