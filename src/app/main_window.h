#pragma once
// The main window: it owns the named controls and the program's dialogs and
// hands every event to the class that holds its rule.

#include "core/app_context.h"
#include "scale/scale_reading.h"
#include "ui/translation.h"
#include "weighing/weighing_context.h"

#include <QMainWindow>
#include <QStringList>
#include <memory>

class QLabel;
class QTimer;
class QPushButton;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QVBoxLayout;
class QHBoxLayout;
class QWidget;

namespace tx {

class StatusPanels;
class TFlogin;
class TFparams;
class TFclient;
class TFmaterial;
class ArchiveRunner;
class AutoCapture;
class AxlePanel;
class ScalePorts;
class TFcars;
class TFwazenie;
class TFreport;
class WeighingOperations;
class CardReader;
class CardEvents;
class VehicleFilesWarmer;
class WeighingPrinter;
class FileWatch;
class CaptureBar;
class StationCameras;
class StationNetwork;
namespace servicelog {
class ServiceLog;
class LogIndicator;
} // namespace servicelog

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    TForm1(AppContext& ctx, QStringList arguments, QWidget* parent = nullptr);
    ~TForm1() override;

    // The steps of the first showing: ports, checks, login. False when the
    // program must end (no printer, no disk space, login cancelled).
    bool start_working();
    void apply_settings();
    // Text of a status panel: below 10 the first bar, from 10 the second.
    void set_panel_text(int index, const QString& text);
    QString panel_text(int index) const;
    // Applies tr_i_en.ini to every window, then builds the message table from
    // tr_m_en.ini; each file is read only when it changed.
    void refresh_translations();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void load_state();
    void create_dialogs();
    void connect_buttons();
    void connect_params();
    void connect_weighing_buttons();
    void print_site_list();
    void copy_site_list_to_clipboard();
    void open_report();
    void follow_shared_files();
    void wait_for_folder_in_event_loop();
    void show_folder_busy(const QString& holder, int waited_ms);
    void show_photos(QTreeView* list);
    void build_controls();
    void build_scale();
    QWidget* build_header();
    QWidget* build_buttons();
    QWidget* build_lists();
    QWidget* build_observed_panel();
    void lay_out_columns();
    void place_cameras();
    void apply_operator_rights();
    void register_texts();
    void build_service_log();
    void start_service_log();

    AppContext& ctx_;
    QStringList arguments_;
    WeighingContext wctx_;
    ScaleReading reading_;
    std::unique_ptr<AutoCapture> capture_;
    ScalePorts* ports_ = nullptr;
    // The 500 ms timer of the time-of-day work: the daily archive and the capture switches.
    QTimer* Timer1 = nullptr;
    std::unique_ptr<ArchiveRunner> archive_;
    std::unique_ptr<VehicleFilesWarmer> vehicle_files_;
    // The shared data files, followed for other stations' changes.
    FileWatch* shared_files_ = nullptr;
    ui::FileStamp tr_m_stamp_;

    // The remote log (konfig_net.txt [dziennik]) and its status panel.
    std::unique_ptr<servicelog::ServiceLog> service_log_;
    servicelog::LogIndicator* log_indicator_ = nullptr;
    // konfig_net.txt: the weight service, following another station, the folder check.
    StationNetwork* network_ = nullptr;
    StatusPanels* status_bar_ = nullptr;
    StatusPanels* status_bar2_ = nullptr;
    QTreeWidget* LVsite = nullptr;
    QTreeView* LVlast = nullptr;
    QTreeWidget* LVmaterial_obs = nullptr;
    QLabel* Lcount_lvsite = nullptr;
    QLabel* Lcount_lvlast = nullptr;
    QLabel* Lcount_lvmaterial_obs = nullptr;
    QWidget* Pa_obsmat = nullptr;
    QWidget* Pa_rs_log = nullptr;
    QWidget* weight_area_ = nullptr;
    QVBoxLayout* log_area_ = nullptr;
    QHBoxLayout* middle_area_ = nullptr;
    QVBoxLayout* right_area_ = nullptr;
    QPushButton* BBweight1 = nullptr;
    QPushButton* BBweight2 = nullptr;
    QPushButton* BBparams = nullptr;
    QPushButton* Bmax_wheel_weight = nullptr;
    QPushButton* BBnext_axle = nullptr;
    QLabel* Ldisplay_wheels_curr_weight = nullptr;
    AxlePanel* Pa_wheels = nullptr;
    QToolButton* SBdel_site = nullptr;
    QToolButton* SBdel_last = nullptr;
    QToolButton* SBedit_last = nullptr;
    QToolButton* SBmin = nullptr;
    QLabel* Lerror_refreshing_lvsite = nullptr;
    // While this station waits for another holding the data folder.
    QLabel* Lfolder_busy = nullptr;

    TFlogin* Flogin = nullptr;
    TFclient* Fclient = nullptr;
    TFmaterial* Fmaterial = nullptr;
    TFcars* Fcars = nullptr;
    TFwazenie* Fwazenie = nullptr;
    TFparams* Fparams = nullptr;
    TFreport* Freport = nullptr;
    std::unique_ptr<WeighingPrinter> printer_;
    WeighingOperations* operations_ = nullptr;
    CardReader* card_reader_ = nullptr;
    CardEvents* card_events_ = nullptr;
    StationCameras* cameras_ = nullptr;
    CaptureBar* capture_bar_ = nullptr;
    QToolButton* SBphotos_site = nullptr;
    QToolButton* SBphotos_last = nullptr;
};

} // namespace tx
