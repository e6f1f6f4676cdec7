#include "camera/photo_viewer.h"

#include "core/dialogs.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tx {

namespace {

constexpr QSize thumbnail{320, 240};

} // namespace

PhotoViewer::PhotoViewer(Dialogs& dialogs, QWidget* parent) : QDialog(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("Fphotos"));
    LVphotos = new QListWidget(this);
    LVphotos->setObjectName(QStringLiteral("LVphotos"));
    LVphotos->setViewMode(QListView::IconMode);
    LVphotos->setIconSize(thumbnail);
    LVphotos->setGridSize(thumbnail + QSize(16, 40));
    LVphotos->setResizeMode(QListView::Adjust);
    LVphotos->setMovement(QListView::Static);
    LVphotos->setWordWrap(true);
    auto* close = new QPushButton(QStringLiteral("Zamknij"), this);
    close->setObjectName(QStringLiteral("BBclose"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(LVphotos, &QListWidget::itemActivated, this, &PhotoViewer::enlarge);
    auto* col = new QVBoxLayout(this);
    col->addWidget(LVphotos, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(close);
    col->addLayout(row);
    resize(3 * (thumbnail.width() + 16) + 40, thumbnail.height() * 2 + 140);
}

void PhotoViewer::open_for(const QString& document, const QList<StoredPhoto>& photos) {
    setWindowTitle(QStringLiteral("Zdjęcia ważenia %1").arg(document));
    LVphotos->clear();
    for (const StoredPhoto& photo : photos) {
        const QImage small = read_photo(photo.path, thumbnail);
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(small)), photo_caption(photo), LVphotos);
        item->setData(Qt::UserRole, photo.path);
        item->setToolTip(photo.path);
    }
    if (LVphotos->count() > 0)
        LVphotos->setCurrentRow(0);
}

void PhotoViewer::enlarge(QListWidgetItem* item) {
    if (!item)
        return;
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->availableSize() * 9 / 10 : QSize(1024, 768);
    const QImage image = read_photo(item->data(Qt::UserRole).toString(), room - QSize(40, 80));
    QDialog big(this);
    big.setObjectName(QStringLiteral("Fphoto_large"));
    big.setWindowTitle(windowTitle() + QStringLiteral(" - ") + item->text());
    auto* picture = new QLabel(&big);
    picture->setObjectName(QStringLiteral("Iphoto_large"));
    picture->setAlignment(Qt::AlignCenter);
    if (image.isNull())
        picture->setText(QStringLiteral("Nie można odczytać zdjęcia %1").arg(item->data(Qt::UserRole).toString()));
    else
        picture->setPixmap(QPixmap::fromImage(image));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &big);
    connect(buttons, &QDialogButtonBox::rejected, &big, &QDialog::reject);
    auto* col = new QVBoxLayout(&big);
    col->addWidget(picture, 1);
    col->addWidget(buttons);
    dialogs_.run_modal(big);
}

} // namespace tx
