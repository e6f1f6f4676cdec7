#pragma once
// The main window's controls of automatic capture: the on/off switch, the
// list of captured masses, the panel that shows the time of a picked mass
// with the way back to the live mass, and the mark of captures the file has
// not taken yet.

#include <QWidget>

class QLabel;
class QToolButton;

namespace tx {

struct AppContext;
class AutoCapture;
class TFautoadd_weights;

class CaptureBar : public QWidget {
    Q_OBJECT
public:
    CaptureBar(AppContext& ctx, AutoCapture& capture, QWidget* parent = nullptr);

    TFautoadd_weights& list_window() { return *Fautoadd_weights; }

    QToolButton* SBautoadd_enabled = nullptr;
    QToolButton* SBautoadd_weights = nullptr;
    QWidget* Pautoadd_datetime = nullptr;
    QLabel* Lautoadd_datetime = nullptr;
    QToolButton* SBautoadd_delete = nullptr;
    QLabel* Lautoadd_unsaved = nullptr;

private:
    void pick_from_list();
    void show_unsaved(int count);

    AppContext& ctx_;
    AutoCapture& capture_;
    TFautoadd_weights* Fautoadd_weights = nullptr;
};

} // namespace tx
