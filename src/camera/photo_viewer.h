#pragma once
// The photos of one weighing: a row of pictures with the step and camera
// under each; a double click (or Enter) shows one enlarged.

#include "camera/photo_files.h"

#include <QDialog>

class QListWidget;
class QListWidgetItem;

namespace tx {

class Dialogs;

class PhotoViewer : public QDialog {
    Q_OBJECT
public:
    PhotoViewer(Dialogs& dialogs, QWidget* parent = nullptr);

    // Shows the photos of `document`; the caption names it.
    void open_for(const QString& document, const QList<StoredPhoto>& photos);
    QListWidget* list() const { return LVphotos; }
    // The enlarged picture of a row, shown modally.
    void enlarge(QListWidgetItem* item);

private:
    Dialogs& dialogs_;
    QListWidget* LVphotos = nullptr;
};

} // namespace tx
