/*
 * Builds the camera column: CameraColumn makes a CameraPanel for each running source of a
 * CameraSet, and each panel pairs a caption with a CameraView that paints the source's decoded
 * pictures. A view's resize goes to its source through the resized signal so the source decodes to
 * that size, and each picture that arrives restarts the panel's elapsed timer. A 500 ms timer
 * checks that timer and, after no_picture_after_ms without a picture, switches the view to its
 * no-picture text with the source's fault as tooltip. The column's width is the width setting held
 * within fixed bounds and the room the window leaves.
 */
#include "camera/camera_panel.h"

#include "camera/camera_set.h"

#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace tx {

namespace {

// Lower and upper bounds applied by camera_column_width.
constexpr int min_column = 100;
constexpr int max_column = 1000;

} // namespace

CameraView::CameraView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(80, 60);
    // paintEvent fills the whole rectangle black first, so Qt need not clear the background before
    // painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CameraView::show_picture(const QImage& image) {
    image_ = image;
    no_picture_ = false;
    setToolTip({});
    update();
}

void CameraView::show_no_picture(const QString& reason, const QString& text) {
    // The watch timer calls this every 500 ms while a camera is silent; an unchanged state returns
    // here so it does not repaint each tick.
    if (no_picture_ && toolTip() == reason && text_ == text)
        return;
    no_picture_ = true;
    text_ = text;
    image_ = {};
    setToolTip(reason);
    update();
}

void CameraView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (no_picture_) {
        p.setPen(QColor(230, 230, 230));
        p.drawText(rect(), Qt::AlignCenter, text_);
        return;
    }
    // Example: a 640x480 picture in a 400x400 view fits as 400x300 and is drawn from (0, 50),
    // leaving black bands above and below.
    const QSize fitted = fitted_size(image_.size(), size());
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    // Pictures are decoded to the view's size already; this only evens out a
    // resize that came after the decoding.
    p.setRenderHint(QPainter::SmoothPixmapTransform, fitted != image_.size());
    p.drawImage(target, image_);
}

void CameraView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Connected to the source's set_view_size, which ignores empty sizes and repeats of the last
    // size.
    emit resized(event->size());
}

CameraPanel::CameraPanel(int number, const QString& name, CameraSource* source, QWidget* parent)
    : QWidget(parent), source_(source) {
    setObjectName(QStringLiteral("Pa_camera%1").arg(number));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    const QString shown = camera_display_name(name);
    caption_ = new QLabel(QStringLiteral("Kamera %1: %2").arg(number).arg(shown), this);
    caption_->setObjectName(QStringLiteral("Lcamera%1").arg(number));
    caption_->setToolTip(shown);
    // A long address must not widen the column.
    caption_->setMinimumWidth(1);
    caption_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    view_ = new CameraView(this);
    view_->setObjectName(QStringLiteral("Icamera%1").arg(number));
    col->addWidget(caption_);
    col->addWidget(view_, 1);
    // State shown until the first picture or until the watch gives up after no_picture_after_ms.
    view_->show_no_picture(QStringLiteral("Łączenie z kamerą"), QStringLiteral("..."));
    if (source) {
        // The connection's context is the panel, so it ends when the panel is deleted.
        connect(source, &CameraSource::picture, this, [this](const QImage& image) {
            since_picture_.restart();
            view_->show_picture(image);
        });
        connect(view_, &CameraView::resized, source, &CameraSource::set_view_size);
    }
    watch_ = new QTimer(this);
    watch_->setInterval(500);
    connect(watch_, &QTimer::timeout, this, &CameraPanel::check_pictures);
    watch_->start();
    // Started here, so a camera that never sends anything still shows the no-picture state after 3
    // seconds.
    since_picture_.start();
}

void CameraPanel::check_pictures() {
    if (since_picture_.elapsed() < no_picture_after_ms)
        return;
    // source_ is a QPointer: null when the source was deleted or none was given, and then the
    // timeout text is used.
    QString reason = source_ ? source_->fault_text() : QString();
    if (reason.isEmpty())
        reason = camera_fault_text(CameraFault::timed_out);
    view_->show_no_picture(reason);
}

int camera_column_width(int setting, int room) {
    // Example: setting 5000 with room 700 gives bounds 100 to 700, so 700; with room 50 the upper
    // bound is raised to 100, so std::clamp always gets low not above high.
    return std::clamp(setting, min_column, std::max(min_column, std::min(max_column, room)));
}

CameraColumn::CameraColumn(CameraSet& cameras, QWidget* parent) : QWidget(parent), cameras_(cameras) {
    setObjectName(QStringLiteral("Pa_cameras"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    setVisible(false);
}

void CameraColumn::rebuild() {
    // Panels are the column's direct children; deleting them also takes them out of the layout.
    for (CameraPanel* p : panels())
        delete p;
    for (int n = 1; n <= 3; ++n) {
        if (CameraSource* s = cameras_.source(n))
            layout_->addWidget(new CameraPanel(n, cameras_.name(n), s, this), 1);
    }
    setVisible(cameras_.enabled_count() > 0);
}

void CameraColumn::set_width_setting(int setting) {
    width_setting_ = setting;
    // Reapplies the width with the last room seen, 1000 until fit_to_room is first called.
    fit_to_room(room_);
}

void CameraColumn::fit_to_room(int room) {
    room_ = room;
    setFixedWidth(camera_column_width(width_setting_, room));
}

QList<CameraPanel*> CameraColumn::panels() const {
    return findChildren<CameraPanel*>(Qt::FindDirectChildrenOnly);
}

} // namespace tx
