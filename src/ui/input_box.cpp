/*
 * A one-line input dialog: the constructor builds the label, the field and the OK/Anuluj buttons
 * once. prepare fills them for each question, and text() reads the field after exec. OK is the
 * default button, so Enter accepts.
 */
#include "ui/input_box.h"

#include "ui/translation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tx::ui {

TFinput::TFinput(QWidget* parent) : QDialog(parent) {
    setObjectName("Finput");
    label_ = new QLabel(this);
    label_->setObjectName("Label1");
    edit_ = new QLineEdit(this);
    edit_->setObjectName("Edit1");
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName("BBok");
    // As the default button, OK is pressed by Enter from the field.
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Anuluj"), this);
    cancel->setObjectName("BBcancel");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(edit_);
    layout->addLayout(buttons);
    setMinimumWidth(360);
    // Built for each question: the texts of the file last read apply at once.
    WindowTexts(this, "Finput").keys({"BBok", "BBcancel"});
}

void TFinput::prepare(const QString& caption, const QString& label, const QString& text, bool masked,
                      int max_length) {
    setWindowTitle(caption);
    label_->setText(label);
    edit_->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    constexpr int unlimited = 32767; // QLineEdit's own limit
    // A limit below the given text grows to the text's length, so setMaxLength does not cut it.
    // For example, a limit of 10 with a 15-character text becomes 15. A limit of 0 or less means
    // unlimited.
    edit_->setMaxLength(max_length > 0 ? std::max<int>(max_length, int(text.size())) : unlimited);
    edit_->setText(text);
    // The text is selected so that typing replaces it.
    edit_->selectAll();
    edit_->setFocus();
}

QString TFinput::text() const { return edit_->text(); }

} // namespace tx::ui
