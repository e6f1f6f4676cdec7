#pragma once
// TFparams: the settings dialog. Eleven pages of controls over the program's
// settings; the main window prepares it with open_for_edit() and shows it
// modally. OK takes every value over through params::take_over; Cancel and
// closing leave the settings as they were.

#include "settings/params_logic.h"

#include <QDialog>
#include <QList>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace tx {

struct AppContext;
class RadioGroup;
class CameraTestWindow;
class SerialPort;

class TFparams : public QDialog {
    Q_OBJECT
public:
    explicit TFparams(AppContext& ctx, QWidget* parent = nullptr);

    // What the main window does on OK and for the buttons that need it.
    params::Hooks hooks;
    // The thermal printer's port for the test print (owned by the main window's port roles).
    std::function<const SerialPort*()> printer_port;

    // Selects the first page and fills every control from the current settings.
    void open_for_edit();

    // A page another part of the program brings (the remote log's), after the
    // dialog's own: filled at each opening; OK refuses while `refusal` gives a
    // reason and, once the settings are taken over, saves it (false: it has
    // told why, and the dialog stays open).
    struct ExtraPage {
        QWidget* page = nullptr;
        QString caption;
        std::function<void()> fill;
        std::function<QString()> refusal;
        std::function<bool()> save;
    };
    void add_extra_page(ExtraPage page);

    QTabWidget* PCconf = nullptr;
    QPushButton* BBok = nullptr;
    QPushButton* BBcancel = nullptr;

public slots:
    // Refused while a field holds a value its check refuses or a group has no
    // choice: the message is shown and the focus goes there.
    void on_ok();

signals:
    // "Archiwizuj teraz": the main window makes a manual archive.
    void archive_now_requested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void register_texts();
    using S = AppSettings;
    // One control bound to its setting: how it is filled and how it is read back.
    struct Binding {
        std::function<void(const AppSettings&)> fill;
        std::function<void(AppSettings&)> take;
    };
    struct CheckedField {
        QLineEdit* edit;
        params::Field field;
    };
    // A control that must hold a choice when OK is pressed.
    struct Choice {
        QWidget* control;
        QString caption;
        std::function<bool()> chosen;
    };

    // --- building blocks: each creates a named control and binds it ---------------
    QCheckBox* check(QWidget* page, const char* name, const QString& caption, bool S::*member);
    QComboBox* combo_index(QWidget* page, const char* name, const QStringList& items, int S::*member,
                           int offset = 0);
    QComboBox* combo_value(QWidget* page, const char* name, std::span<const int> items, int S::*member);
    QComboBox* printer_combo(QWidget* page, const char* name, QString S::*member);
    QComboBox* camera_combo(QWidget* page, const char* name, QString S::*member);
    QSpinBox* camera_width_spin(QWidget* page);
    QSpinBox* spin(QWidget* page, const char* name, int min, int max, int step, int S::*member);
    QLineEdit* text_edit(QWidget* page, const char* name, int max_length, QString S::*member);
    QLineEdit* mass_edit(QWidget* page, const char* name, double S::*member, params::Field field);
    QLineEdit* count_edit(QWidget* page, const char* name, int S::*member);
    QLineEdit* time_edit(QWidget* page, const char* name, QTime S::*member, params::Field field);
    RadioGroup* port_group(QWidget* page, const char* name, bool with_off, int S::*member);
    RadioGroup* baud_group(QWidget* page, const char* name, int S::*member);
    QToolButton* help_button(QWidget* page, const char* name, std::function<QString()> text);
    void must_choose(QWidget* control, const QString& caption, std::function<bool()> chosen);

    // --- pages ------------------------------------------------------------------
    QWidget* add_page(const char* name, const QString& caption);
    void build_comport_page();
    void build_security_page();
    void build_interface_page();
    void build_printer_page();
    void build_thermal_printer_page();
    void build_other_page();
    void build_wheels_page();
    void build_card_reader_page();
    void build_archive_page();
    void build_display_page();
    void build_camera_page();
    // A port group and its rate group side by side; `group` receives the port group.
    QWidget* port_row(QWidget* page, RadioGroup*& group, const char* port_name, const char* baud_name,
                      bool with_off, int S::*port, int S::*baud);

    // --- events -------------------------------------------------------------------
    void check_ports();
    void page_changed(int index);
    void show_archive_folder(bool shown);
    void choose_archive_folder();
    // "Test": one picture of the camera named in the list, or why there is none.
    void test_camera(int number, const QString& name);
    // The field's check; on a refusal shows the error and returns the focus to it.
    bool field_left(const CheckedField& f);
    void refuse(QWidget* control, const QString& text);
    void show_page_of(QWidget* control);
    const CheckedField* first_refused(const QWidget* page) const;

    AppContext& ctx_;
    std::vector<Binding> bindings_;
    std::vector<CheckedField> checked_;
    std::vector<Choice> choices_;
    std::vector<ExtraPage> extra_pages_;
    QList<QObject*> enter_moves_on_;
    int current_page_ = 0;
    bool reverting_page_ = false;

    RadioGroup* RGcomport_port = nullptr;
    RadioGroup* RGcomport2_port = nullptr;
    RadioGroup* RGcomportprinter_port = nullptr;
    RadioGroup* RGcomportcardreader_port = nullptr;
    RadioGroup* RGcomportd_port = nullptr;
    QCheckBox* CBshow_rs_log = nullptr;
    QCheckBox* CBweight_in_mg = nullptr;
    QLineEdit* Eweightdoc_next = nullptr;
    QLineEdit* Eprint_footer2 = nullptr;
    QComboBox* CBarchive_folder_type = nullptr;
    QLineEdit* Earchive_folder = nullptr;
    QToolButton* SBarchive_select_folder = nullptr;
    CameraTestWindow* camera_test_ = nullptr;
};

} // namespace tx
