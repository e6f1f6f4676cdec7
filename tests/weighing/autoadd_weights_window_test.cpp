// The list of captured masses as the operator uses it: the first row chosen,
// picking by button or double click, deleting one or all with their questions.

#include "core/data_file.h"
#include "support/workspace.h"
#include "weighing/autoadd_weights_window.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace tx;

namespace {

struct ListRig {
    test::Workspace w;
    std::unique_ptr<TFautoadd_weights> form;

    // The file is written before the form is built; open_list then loads its three lines in file
    // order into the model the tests read.
    ListRig() {
        w.write_data("auto_waga.txt", "2024-03-04, 22:15:01\t24380\n"
                                      "2024-03-04, 23:40:12\t18004\n"
                                      "2024-03-05, 02:05:44\t31260\n");
        form = std::make_unique<TFautoadd_weights>(w.ctx);
        // Shown so that focus, geometry and mouse clicks behave as they do on screen.
        form->show();
        form->open_list();
    }
    QStringList rows() const {
        QStringList out;
        for (int i = 0; i < form->model().rowCount(); ++i)
            out << form->model().at(i).time + " " + form->model().at(i).mass;
        return out;
    }
    // Chooses a row by making its cell in column 0 current, as the keyboard would.
    void select(int row) { form->LVweights->setCurrentIndex(form->model().index(row, 0)); }
    QStringList file() const { return read_lines_or_empty(w.ctx.data.auto_waga); }
};

} // namespace

TEST(CapturedList, OpensWithTheFileInOrderAndTheFirstRowChosen) {
    ListRig r;
    EXPECT_EQ(r.form->windowTitle(), "Lista automatycznie zapisanych ważeń");
    EXPECT_EQ(r.form->model().headerData(0, Qt::Horizontal, Qt::DisplayRole), "Czas");
    EXPECT_EQ(r.form->model().headerData(1, Qt::Horizontal, Qt::DisplayRole), "Masa");
    EXPECT_EQ(r.rows(), (QStringList{"2024-03-04, 22:15:01 24380", "2024-03-04, 23:40:12 18004",
                                     "2024-03-05, 02:05:44 31260"}));
    // Focus lands on the list with row 0 current, so OK with no choice picks the first capture.
    EXPECT_EQ(r.form->focusWidget(), r.form->LVweights);
    QTest::mouseClick(r.form->BBok, Qt::LeftButton);
    EXPECT_EQ(r.form->result(), QDialog::Accepted);
    ASSERT_TRUE(r.form->picked());
    EXPECT_EQ(r.form->picked()->time, "2024-03-04, 22:15:01");
    EXPECT_EQ(r.form->picked()->mass, "24380");
}

TEST(CapturedList, DoubleClickPicksTheRow) {
    ListRig r;
    const QRect cell = r.form->LVweights->visualRect(r.form->model().index(2, 1));
    // The first click makes row 2 current; the double click on it accepts the dialog with that
    // row.
    QTest::mouseClick(r.form->LVweights->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(r.form->LVweights->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(r.form->result(), QDialog::Accepted);
    ASSERT_TRUE(r.form->picked());
    EXPECT_EQ(r.form->picked()->mass, "31260");
}

TEST(CapturedList, DeletingOneAskedAndAnsweredYes) {
    ListRig r;
    r.select(1);
    // Answers are used in order. No leaves the file and the list untouched, and the question names
    // the time of the chosen row.
    r.w.dialogs.answers.push_back(Answer::No);
    QTest::mouseClick(r.form->BBdelete, Qt::LeftButton);
    EXPECT_EQ(r.w.dialogs.last_text(), "Czy napewno usunąć ważenie: 2024-03-04, 23:40:12 ?");
    EXPECT_EQ(r.file().size(), 3);

    r.w.dialogs.answers.push_back(Answer::Yes);
    QTest::mouseClick(r.form->BBdelete, Qt::LeftButton);
    // Yes removes the line from the file and the row from the list, and the window stays open for
    // more.
    EXPECT_EQ(r.file(), (QStringList{"2024-03-04, 22:15:01\t24380", "2024-03-05, 02:05:44\t31260"}));
    EXPECT_EQ(r.rows(), (QStringList{"2024-03-04, 22:15:01 24380", "2024-03-05, 02:05:44 31260"}));
    EXPECT_TRUE(r.form->isVisible());
}

TEST(CapturedList, DeletingAllAskedThenTheFileIsGone) {
    ListRig r;
    QTest::mouseClick(r.form->BBdelete_all, Qt::LeftButton); // no answer scripted: No
    EXPECT_EQ(r.w.dialogs.last_text(), "Czy napewno usunąć wszystkie ważenia?");
    EXPECT_EQ(r.rows().size(), 3);
    r.w.dialogs.answers.push_back(Answer::Yes);
    QTest::mouseClick(r.form->BBdelete_all, Qt::LeftButton);
    EXPECT_TRUE(r.rows().isEmpty());
    // Deleting all removes the file rather than leaving it empty.
    EXPECT_FALSE(QFile::exists(r.w.ctx.data.auto_waga));

    // nothing left to pick or delete
    QTest::mouseClick(r.form->BBok, Qt::LeftButton);
    // With no rows, OK and Delete each only warn, with different texts; the window stays open and
    // nothing is picked.
    EXPECT_EQ(r.w.dialogs.last_text(), "Nie wybrano żadnego ważenia!");
    QTest::mouseClick(r.form->BBdelete, Qt::LeftButton);
    EXPECT_EQ(r.w.dialogs.last_text(), "Nie wskazano ważenia!");
    EXPECT_TRUE(r.form->isVisible());
    EXPECT_FALSE(r.form->picked());
}
