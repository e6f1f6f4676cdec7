#include "scale/weight_display_panel.h"

#include "core/app_context.h"
#include "scale/scale_ports.h"
#include "scale/scale_reading.h"
#include "ui/named_widgets.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tx {

namespace {
using ui::named;

QPushButton* sim_button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = ui::named_button(parent, name, caption);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
// Holds the mass without a layout of its own. A label whose text changes asks
// the layouts above it to be worked out again, up to the main window; with
// the mass changing at every indicator frame that was the whole window laid
// out ten times a second. Here the new text only repaints the label.
class MassBox : public QWidget {
public:
    MassBox(QLabel* label, QWidget* parent) : QWidget(parent), label_(label) {
        label_->setParent(this);
        // Opaque, so that a new mass repaints the label and not the panels under it.
        label_->setAutoFillBackground(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    // Room for a long mass whatever the display shows now; at the least for
    // the no-signal text.
    QSize sizeHint() const override { return room_for(QStringLiteral("-99999.999")); }
    QSize minimumSizeHint() const override { return room_for(QStringLiteral("- - - - -")); }

protected:
    void resizeEvent(QResizeEvent*) override { label_->setGeometry(rect()); }

private:
    QSize room_for(const QString& text) const {
        const QFontMetrics fm(label_->font());
        const QMargins m = label_->contentsMargins();
        return {fm.horizontalAdvance(text) + m.left() + m.right(), fm.height() + m.top() + m.bottom()};
    }
    QLabel* label_;
};

} // namespace

WeightDisplayPanel::WeightDisplayPanel(ScalePorts& ports, QWidget* parent) : QWidget(parent), ports_(ports) {
    setObjectName(QStringLiteral("Pweight"));
    AppContext& ctx = ports.context();

    Ldisplay = named(new QLabel(this), "Ldisplay");
    Ldisplay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont big = Ldisplay->font();
    big.setPointSize(48);
    big.setBold(true);
    Ldisplay->setFont(big);
    Ljednost = named(new QLabel(this), "Ljednost");
    QFont unit_font = Ljednost->font();
    unit_font.setPointSize(20);
    Ljednost->setFont(unit_font);

    // Scale selector: exactly one of the two buttons is down.
    Pweight_num = named(new QWidget(this), "Pweight_num");
    SBweight_num1 = named(new QToolButton(Pweight_num), "SBweight_num1");
    SBweight_num2 = named(new QToolButton(Pweight_num), "SBweight_num2");
    SBweight_num1->setText(QStringLiteral("1."));
    SBweight_num2->setText(QStringLiteral("2."));
    auto* group = new QButtonGroup(this);
    for (auto* b : {SBweight_num1, SBweight_num2}) {
        b->setCheckable(true);
        group->addButton(b);
    }
    group->setExclusive(true);
    SBweight_num1->setChecked(true);
    auto* sel = new QVBoxLayout(Pweight_num);
    sel->setContentsMargins(0, 0, 0, 0);
    sel->addWidget(SBweight_num1);
    sel->addWidget(SBweight_num2);
    Pweight_num->hide();

    // Simulated mass.
    Psymul = named(new QWidget(this), "Psymul");
    auto* red = named(new QLabel(QStringLiteral("SYMULACJA"), Psymul), "Lsymulacja");
    red->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    auto* lsimul = named(new QLabel(ctx.msg(u"M_FMAIN_SIMULATION"), Psymul), "Lsimul");
    auto* down = sim_button(Psymul, "BBsymuldown", QStringLiteral("-"));
    auto* up = sim_button(Psymul, "BBsymulup", QStringLiteral("+"));
    auto* sym = new QHBoxLayout(Psymul);
    sym->setContentsMargins(0, 0, 0, 0);
    sym->addWidget(red);
    sym->addWidget(lsimul);
    sym->addWidget(down);
    sym->addWidget(up);

    Psymul_small = named(new QWidget(this), "Psymul_small");
    auto* down_small = sim_button(Psymul_small, "BBsymuldown_small", QStringLiteral("-"));
    auto* up_small = sim_button(Psymul_small, "BBsymulup_small", QStringLiteral("+"));
    auto* sym_small = new QHBoxLayout(Psymul_small);
    sym_small->setContentsMargins(0, 0, 0, 0);
    sym_small->addWidget(down_small);
    sym_small->addWidget(up_small);
    Psymul_small->hide();

    auto* row = new QHBoxLayout;
    row->addWidget(Pweight_num);
    row->addWidget(new MassBox(Ldisplay, this), 1);
    row->addWidget(Ljednost);
    auto* sims = new QHBoxLayout;
    sims->addWidget(Psymul);
    sims->addWidget(Psymul_small);
    sims->addStretch(1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(row);
    outer->addLayout(sims);

    connect(up, &QPushButton::clicked, this, [this] { ports_.step_simulated_mass(100); });
    connect(down, &QPushButton::clicked, this, [this] { ports_.step_simulated_mass(-100); });
    connect(up_small, &QPushButton::clicked, this, [this] { ports_.step_simulated_mass(5); });
    connect(down_small, &QPushButton::clicked, this, [this] { ports_.step_simulated_mass(-5); });
    connect(SBweight_num1, &QToolButton::clicked, this, [this] { ports_.select_scale(1); });
    connect(SBweight_num2, &QToolButton::clicked, this, [this] { ports_.select_scale(2); });
    connect(&ports, &ScalePorts::selected_scale_changed, this,
            [this](int scale) { (scale == 2 ? SBweight_num2 : SBweight_num1)->setChecked(true); });
    connect(&ports, &ScalePorts::scale_selector_visible, Pweight_num, &QWidget::setVisible);
    connect(&ports.reading(), &ScaleReading::changed, this, &WeightDisplayPanel::show_reading);
    show_reading();
}

void WeightDisplayPanel::show_reading() {
    Ldisplay->setText(ports_.reading().text());
    Ljednost->setText(ports_.reading().unit());
}

} // namespace tx
