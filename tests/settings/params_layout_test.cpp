// Every page of the settings dialog on a 1024 x 768 screen: the dialog fits,
// no control is squeezed below its size, cut off by its page or lying over
// another. With TARVOMEX_SHOTS set to a folder, each page is also saved there
// as a PNG for a look by eye.

#include "settings/params_window.h"
#include "support/workspace.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tx;

namespace {

// The controls a person reads or uses, without the inner parts of compound ones.
QList<QWidget*> controls_of(QWidget* page) {
    QList<QWidget*> found;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        const bool control = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                             qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QAbstractSpinBox*>(w);
        const bool inner =
            qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget());
        if (control && !inner)
            found << w;
    }
    return found;
}

QRect rect_in(QWidget* w, QWidget* page) {
    return QRect(w->mapTo(page, QPoint(0, 0)), w->size());
}

} // namespace

TEST(ParamsLayout, EveryPageFitsTheScreenWithNothingCutOrOverlapping) {
    test::Workspace w;
    w.ctx.settings.Archiwizacja_auto_folder_typ = 1; // the folder controls shown too
    TFparams dialog(w.ctx);
    dialog.open_for_edit();
    dialog.resize(dialog.sizeHint());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_LE(dialog.frameGeometry().width(), 1024);
    EXPECT_LE(dialog.frameGeometry().height(), 768 - 40); // room for a task bar
    EXPECT_GE(dialog.width(), dialog.PCconf->tabBar()->sizeHint().width()) << "tabs cut";

    const QString shots = qEnvironmentVariable("TARVOMEX_SHOTS");
    for (int i = 0; i < dialog.PCconf->count(); ++i) {
        dialog.PCconf->setCurrentIndex(i);
        QCoreApplication::processEvents();
        QWidget* page = dialog.PCconf->widget(i);
        const QList<QWidget*> controls = controls_of(page);
        for (QWidget* c : controls) {
            const QRect r = rect_in(c, page);
            EXPECT_TRUE(page->rect().contains(r))
                << c->objectName().toStdString() << " cut on " << page->objectName().toStdString();
            EXPECT_GE(c->width(), c->minimumSizeHint().width()) << c->objectName().toStdString();
            EXPECT_GE(c->height(), c->minimumSizeHint().height()) << c->objectName().toStdString();
            for (QWidget* other : controls)
                if (other != c && !c->isAncestorOf(other) && !other->isAncestorOf(c))
                    EXPECT_FALSE(r.intersects(rect_in(other, page)))
                        << c->objectName().toStdString() << " over " << other->objectName().toStdString()
                        << " (" << c->metaObject()->className() << ", " << other->metaObject()->className()
                        << ")";
        }
        if (!shots.isEmpty())
            dialog.grab().save(shots + QStringLiteral("/%1_%2.png").arg(i + 1).arg(page->objectName()));
    }
}
