#pragma once
// "Test" of a camera on the settings page: connects to the typed name and
// shows one picture, or the reason there is none. The window stays
// responsive while it waits and gives up after test_timeout_ms.

#include <QDialog>
#include <memory>

class QLabel;
class QTimer;

namespace tx {

class CameraSource;

class CameraTestWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int test_timeout_ms = 10000;

    explicit CameraTestWindow(QWidget* parent = nullptr);
    ~CameraTestWindow() override;

    // Starts the test of `name` (a URL or a device); the result shows when it comes.
    void open_for(int camera, const QString& name);
    // What the window shows now: empty while it waits, else the outcome.
    QString outcome() const;
    bool has_picture() const;

private:
    void give_up();
    void show_reason(const QString& reason);

    std::unique_ptr<CameraSource> source_;
    QLabel* Lcamera_test_state = nullptr;
    QLabel* Icamera_test = nullptr;
    QTimer* timeout_ = nullptr;
    QString outcome_;
};

} // namespace tx
