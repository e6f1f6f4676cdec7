/*
 * Tries one camera name in a dialog: open_for makes a fresh source sized to picture_box and waits
 * for the first decoded picture, a failed report or the single-shot timeout, whichever comes
 * first. The first picture ends the test by stopping the source; a failure or the timeout goes
 * through show_reason, which stops it too. The outcome text stays readable through outcome, and
 * has_picture tells whether this run showed a picture. Closing the dialog destroys the source.
 */
#include "camera/camera_test_window.h"

#include "camera/camera_set.h"
#include "camera/camera_source.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace tx {

namespace {

constexpr QSize picture_box{640, 480};

} // namespace

CameraTestWindow::CameraTestWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Fcamera_test"));
    Lcamera_test_state = new QLabel(this);
    Lcamera_test_state->setObjectName(QStringLiteral("Lcamera_test_state"));
    Lcamera_test_state->setWordWrap(true);
    Icamera_test = new QLabel(this);
    Icamera_test->setObjectName(QStringLiteral("Icamera_test"));
    Icamera_test->setAlignment(Qt::AlignCenter);
    // Half the box, 320x240, so the picture area never shrinks below that.
    Icamera_test->setMinimumSize(picture_box / 2);
    Icamera_test->setStyleSheet(QStringLiteral("background: black"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* col = new QVBoxLayout(this);
    col->addWidget(Lcamera_test_state);
    col->addWidget(Icamera_test, 1);
    col->addWidget(buttons);
    timeout_ = new QTimer(this);
    timeout_->setSingleShot(true);
    connect(timeout_, &QTimer::timeout, this, &CameraTestWindow::give_up);
    // A closed window lets the camera go.
    connect(this, &QDialog::finished, this, [this] {
        timeout_->stop();
        // Destroying the source closes its connection to the camera.
        source_.reset();
    });
}

CameraTestWindow::~CameraTestWindow() = default;

void CameraTestWindow::open_for(int camera, const QString& name) {
    setWindowTitle(QStringLiteral("Test kamery %1").arg(camera));
    // The previous run's outcome and picture are cleared, so outcome and has_picture report only
    // this run.
    outcome_.clear();
    Icamera_test->clear();
    // The old source goes before a new one is made.
    source_.reset();
    if (name.trimmed().isEmpty()) {
        // No source is made; show_reason copes with source_ being null.
        show_reason(QStringLiteral("Nie podano adresu ani urządzenia kamery."));
        return;
    }
    Lcamera_test_state->setText(QStringLiteral("Łączenie z %1 ...").arg(camera_display_name(name)));
    source_ = make_camera_source(name);
    // Set before start so the first picture is decoded to fit 640x480.
    source_->set_view_size(picture_box);
    connect(source_.get(), &CameraSource::picture, this, [this](const QImage& image) {
        timeout_->stop();
        outcome_ = QStringLiteral("Obraz z kamery: %1 x %2").arg(image.width()).arg(image.height());
        Lcamera_test_state->setText(outcome_);
        Icamera_test->setPixmap(QPixmap::fromImage(image));
        // Stopping also keeps the source from reporting losses or reconnecting afterwards.
        source_->stop(); // one picture is the test
    });
    connect(source_.get(), &CameraSource::failed, this,
            [this](CameraFault, const QString& text) { show_reason(text); });
    source_->start();
    timeout_->start(test_timeout_ms);
}

void CameraTestWindow::show_reason(const QString& reason) {
    timeout_->stop();
    if (source_)
        source_->stop();
    outcome_ = QStringLiteral("Brak obrazu: ") + reason;
    Lcamera_test_state->setText(outcome_);
}

void CameraTestWindow::give_up() {
    // The timeout reads the same as a camera the watchdog found silent.
    show_reason(camera_fault_text(CameraFault::timed_out));
}

QString CameraTestWindow::outcome() const {
    return outcome_;
}

bool CameraTestWindow::has_picture() const {
    return !Icamera_test->pixmap().isNull();
}

} // namespace tx
