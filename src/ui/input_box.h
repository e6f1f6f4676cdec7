#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace tx::ui {

// The one-line input box `Finput`: a label, one edit field that can be masked
// with "*", OK and "Anuluj". The whole text is selected when it opens.
class TFinput : public QDialog {
    Q_OBJECT
public:
    explicit TFinput(QWidget* parent = nullptr);
    // max_length > 0: typing stops there (a longer `text` is still shown whole).
    void prepare(const QString& caption, const QString& label, const QString& text, bool masked,
                 int max_length = 0);
    QString text() const;

private:
    QLabel* label_;
    QLineEdit* edit_;
};

} // namespace tx::ui
