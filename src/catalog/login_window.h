#pragma once
// The operator window `Flogin`: choosing the operator and checking the
// password at start, and adding, deleting and re-keying operators from the
// settings.

#include "catalog/operator_store.h"

#include <QDialog>
#include <QStringList>

class QTreeWidget;
class QPushButton;
class QToolButton;
class QWidget;

namespace tx {

struct AppContext;

class TFlogin : public QDialog {
    Q_OBJECT
public:
    // Reads operator.txt (creating it when missing); a login is pending until
    // the first successful one.
    explicit TFlogin(AppContext& ctx, QWidget* parent = nullptr);

    void open_for_login();
    void open_for_management();
    // Logs in from the two program parameters (name, password); false (after
    // an error box when they name a wrong operator or password) when the
    // operator must be chosen by hand.
    bool try_command_line_login(const QStringList& args);

    QString logged_in_name() const { return logged_in_name_; }
    bool login_pending() const { return login_pending_; }
    const OperatorStore& store() const { return store_; }
    // The selected row, or -1.
    int selected_row() const;
    void select_row(int row);

public slots:
    void on_ok();
    void on_cancel();
    void on_add();
    void on_delete();
    void on_change_password();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void set_management(bool management);
    void reload();
    void fill_list();
    void focus_first_row();
    void focus_list();

    AppContext& ctx_;
    OperatorStore store_;
    bool login_pending_ = true;
    bool management_ = false;
    QString logged_in_name_;

    QWidget* Ptop;
    QToolButton* SBadd;
    QToolButton* SBdelete;
    QToolButton* SBchange_password;
    QTreeWidget* LVuser;
    QPushButton* BBok;
    QPushButton* BBcancel;
    QPushButton* BBclose;
};

// The login at start: the command-line parameters (without the program name)
// first, else the window. Sets ctx.operator_name; false when cancelled.
bool run_login(AppContext& ctx, TFlogin& form, const QStringList& args);

} // namespace tx
