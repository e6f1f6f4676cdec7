#pragma once
// The camera column beside the weighing screen: one panel per enabled camera,
// stacked, each with the camera's name and its live picture scaled with its
// aspect kept, or "Brak obrazu" with the reason in its tooltip when no
// picture came for 3 seconds.

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;
class QVBoxLayout;

namespace tx {

class CameraSet;
class CameraSource;

// The picture area of a panel: the picture fitted into it, centred on black.
class CameraView : public QWidget {
    Q_OBJECT
public:
    explicit CameraView(QWidget* parent = nullptr);
    void show_picture(const QImage& image);
    void show_no_picture(const QString& reason, const QString& text = QStringLiteral("Brak obrazu"));
    bool has_picture() const { return !no_picture_; }

    QSize sizeHint() const override { return {320, 240}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 3 / 4; }

signals:
    void resized(QSize size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage image_;
    bool no_picture_ = true;
    QString text_;
};

class CameraPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int no_picture_after_ms = 3000;

    CameraPanel(int number, const QString& name, CameraSource* source, QWidget* parent = nullptr);
    CameraView* view() const { return view_; }

private:
    void check_pictures();

    QPointer<CameraSource> source_;
    QLabel* caption_ = nullptr;
    CameraView* view_ = nullptr;
    QElapsedTimer since_picture_;
    QTimer* watch_ = nullptr;
};

// The width the column takes when the window leaves it `room` pixels beside
// the weighing lists at their smallest: the setting (the file may hold up to
// 10000) kept within 100 to 1000 and within that room.
int camera_column_width(int setting, int room);

class CameraColumn : public QWidget {
    Q_OBJECT
public:
    CameraColumn(CameraSet& cameras, QWidget* parent = nullptr);

    // Panels for the enabled cameras of the settings; the column hides itself
    // when none is enabled.
    void rebuild();
    void set_width_setting(int setting);
    // Follows the room the window leaves.
    void fit_to_room(int room);
    QList<CameraPanel*> panels() const;

private:
    CameraSet& cameras_;
    QVBoxLayout* layout_ = nullptr;
    int width_setting_ = 300;
    int room_ = 1000;
};

} // namespace tx
