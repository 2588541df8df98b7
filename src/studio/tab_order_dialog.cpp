#include "studio/tab_order_dialog.h"

#include "designer/design_intf.h"
#include "skin/component.h"
#include "studio/designer_dialogs.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace kelp::studio {
namespace {

constexpr const char* kTabOrder = "TabOrder";

std::optional<std::int64_t> TabOrderOf(const QWidget& control) {
    const skin::PropInfo* p = designer::PropertyAt(control, kTabOrder);
    if (!p || !p->get)
        return std::nullopt;
    const skin::Value value = p->get(control);
    if (const auto* order = std::get_if<std::int64_t>(&value))
        return *order;
    return std::nullopt;
}

} // namespace

TfrmTabOrder::TfrmTabOrder(designer::TCustomDesigner& designer, QWidget* parent, Inform inform)
    : QDialog(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , FDesigner(designer)
    , inform_(std::move(inform)) {
    if (!inform_)
        inform_ = [](QWidget* p, const QString& text) {
            QMessageBox::warning(p, QStringLiteral("控件Tab顺序"), text, QMessageBox::Ok);
        };
    setWindowTitle(QStringLiteral("控件Tab顺序"));

    OBJList_ = new QListWidget(this);
    OBJList_->setObjectName(QStringLiteral("OBJList"));
    SpeedButton1_ = new QToolButton(this);
    SpeedButton1_->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1_->setArrowType(Qt::UpArrow);
    SpeedButton2_ = new QToolButton(this);
    SpeedButton2_->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2_->setArrowType(Qt::DownArrow);
    BitBtn4_ = new QPushButton(QStringLiteral("OK"), this);
    BitBtn4_->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn4_->setDefault(true);
    BitBtn5_ = new QPushButton(QStringLiteral("&Close"), this);
    BitBtn5_->setObjectName(QStringLiteral("BitBtn5"));

    auto* arrows = new QVBoxLayout; // the layouts are owned by the dialog's layout
    arrows->addStretch(1);
    arrows->addWidget(SpeedButton1_);
    arrows->addWidget(SpeedButton2_);
    arrows->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(OBJList_, 1);
    top->addLayout(arrows);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn4_);
    buttons->addWidget(BitBtn5_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    setFixedSize(345, 300);

    connect(OBJList_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { SelectItem(OBJList_->row(item)); });
    connect(OBJList_, &QListWidget::currentRowChanged, this, [this] { RefreshButtons(); });
    connect(SpeedButton1_, &QToolButton::clicked, this, &TfrmTabOrder::MoveUp);
    connect(SpeedButton2_, &QToolButton::clicked, this, &TfrmTabOrder::MoveDown);
    connect(BitBtn4_, &QPushButton::clicked, this, &TfrmTabOrder::accept);
    connect(BitBtn5_, &QPushButton::clicked, this, &QDialog::reject);
    Fill();
}

void TfrmTabOrder::Execute(designer::TCustomDesigner& designer, QWidget* parent) {
    TfrmTabOrder dialog(designer, parent);
    dialog.exec();
}

QWidget* TfrmTabOrder::ContainerOf(const designer::TCustomDesigner& designer) {
    QWidget* form = designer.DesignForm();
    if (!form)
        return nullptr;
    const std::vector<QObject*> items = designer.SelectedComponents();
    QWidget* container = nullptr;
    if (items.size() == 1) {
        auto* control = qobject_cast<QWidget*>(items.front());
        if (!control || !designer.IsWindowed(control))
            return nullptr;
        container = control == form || designer.HasChildControls(control) ? control
                                                                          : control->parentWidget();
    } else {
        for (QObject* item : items)
            if (auto* control = qobject_cast<QWidget*>(item);
                control && designer.IsWindowed(control)) {
                container = control->parentWidget();
                break;
            }
    }
    // the form's own parent is the host's window, no container of designed controls
    if (container != form &&
        !(container && form->isAncestorOf(container) && skin::AsComponent(container)))
        return nullptr;
    return container;
}

void TfrmTabOrder::Fill() {
    OBJList_->clear();
    controls_.clear();
    std::vector<std::pair<std::int64_t, QWidget*>> found;
    QWidget* form = FDesigner.DesignForm();
    if (QWidget* container = ContainerOf(FDesigner))
        for (QObject* child : container->children()) {
            auto* control = qobject_cast<QWidget*>(child);
            if (!control || !FDesigner.IsWindowed(control) || !form->isAncestorOf(control))
                continue;
            if (const std::optional<std::int64_t> order = TabOrderOf(*control))
                found.emplace_back(*order, control);
        }
    // equal orders keep the child order
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [order, control] : found) {
        controls_.emplace_back(control);
        OBJList_->addItem(control->objectName());
    }
    Renumber();
    RefreshButtons();
}

std::vector<QWidget*> TfrmTabOrder::Controls() const {
    return {controls_.begin(), controls_.end()};
}

void TfrmTabOrder::SelectItem(int row) {
    if (row < 0 || row >= static_cast<int>(controls_.size()))
        return;
    if (QWidget* control = controls_[static_cast<std::size_t>(row)])
        FDesigner.Select({control});
}

void TfrmTabOrder::MoveUp() {
    const int row = OBJList_->currentRow();
    if (row > 0)
        Swap(row, row - 1);
}

void TfrmTabOrder::MoveDown() {
    const int row = OBJList_->currentRow();
    if (row >= 0 && row + 1 < OBJList_->count())
        Swap(row, row + 1);
}

void TfrmTabOrder::Swap(int row, int other) {
    std::swap(controls_[static_cast<std::size_t>(row)], controls_[static_cast<std::size_t>(other)]);
    Renumber();
    OBJList_->setCurrentRow(other);
}

void TfrmTabOrder::Renumber() {
    // the row's number is the tab order it gets
    for (int i = 0; i < OBJList_->count(); ++i) {
        const QWidget* control = controls_[static_cast<std::size_t>(i)];
        OBJList_->item(i)->setText(
            QStringLiteral("%1:  %2").arg(i).arg(control ? control->objectName() : QString()));
    }
}

void TfrmTabOrder::RefreshButtons() {
    const int row = OBJList_->currentRow();
    SpeedButton1_->setEnabled(row > 0);
    SpeedButton2_->setEnabled(row >= 0 && row + 1 < OBJList_->count());
}

void TfrmTabOrder::accept() {
    std::vector<TPropertyChange> changes;
    std::int64_t next = 0;
    for (const QPointer<QWidget>& control : controls_) {
        if (!control)
            continue; // deleted meanwhile: the others still close up
        if (TabOrderOf(*control) != next)
            changes.push_back({{control.data()}, kTabOrder, skin::Value(next)});
        ++next;
    }
    try {
        ApplyAsOneStep(FDesigner, QStringLiteral("Tab顺序"), changes);
    } catch (const designer::EDesignPropertyError& e) {
        inform_(this, QString::fromUtf8(e.what()));
        return;
    }
    OBJList_->clear();
    controls_.clear();
    QDialog::accept();
}

} // namespace kelp::studio
