#include "studio/position_size_dialog.h"

#include "designer/design_intf.h"
#include "skin/component.h"
#include "studio/designer_dialogs.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace kelp::studio {
namespace {

using TSizeChoice = TfrmPostionSize::TSizeChoice;

// The selected items that are controls; the form is one, an icon's component is not.
std::vector<QWidget*> SelectedControls(const designer::TCustomDesigner& designer) {
    std::vector<QWidget*> controls;
    for (QObject* item : designer.SelectedComponents())
        if (auto* control = qobject_cast<QWidget*>(item); control && skin::AsComponent(control))
            controls.push_back(control);
    return controls;
}

// The form's outer size is its client size; the other controls publish their own.
std::string SizePath(const QWidget& control, bool width) {
    const char* own = width ? "Width" : "Height";
    if (designer::PropertyAt(control, own))
        return own;
    return width ? "ClientWidth" : "ClientHeight";
}

QButtonGroup* Choices(QGroupBox& box, const QStringList& items, QLineEdit*& edit,
                      const QString& editName) {
    auto* group = new QButtonGroup(&box); // owned by the box
    auto* grid = new QGridLayout(&box);   // owned by the box
    for (int i = 0; i < items.size(); ++i) {
        auto* radio = new QRadioButton(items[i], &box);
        group->addButton(radio, i);
        grid->addWidget(radio, i, 0);
    }
    group->button(0)->setChecked(true);
    edit = new QLineEdit(QStringLiteral("0"), &box);
    edit->setObjectName(editName);
    // digits only, as the size is typed; a paste of anything else is refused too
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setMaximumWidth(60);
    grid->addWidget(edit, static_cast<int>(items.size()) - 1, 1);
    return group;
}

} // namespace

TfrmPostionSize::TfrmPostionSize(designer::TCustomDesigner& designer, QWidget* parent,
                                 Inform inform)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
    , FDesigner(designer)
    , inform_(std::move(inform)) {
    if (!inform_)
        inform_ = [](QWidget* p, const QString& text) {
            QMessageBox::warning(p, QStringLiteral("控件大小修正"), text, QMessageBox::Ok);
        };
    setWindowTitle(QStringLiteral("控件大小修正"));

    auto* width = new QGroupBox(QStringLiteral("宽"), this);
    width->setObjectName(QStringLiteral("rgWidth"));
    rgWidth_ = Choices(*width,
                       {QStringLiteral("无变化"), QStringLiteral("修正到最小宽度"),
                        QStringLiteral("修正到最大宽度"), QStringLiteral("修正到指定宽度")},
                       Edit1_, QStringLiteral("Edit1"));
    auto* height = new QGroupBox(QStringLiteral("高"), this);
    height->setObjectName(QStringLiteral("rgHeight"));
    rgHeight_ = Choices(*height,
                        {QStringLiteral("无变化"), QStringLiteral("修正到最小高度"),
                         QStringLiteral("修正到最大高度"), QStringLiteral("修正到指定高度")},
                        Edit2_, QStringLiteral("Edit2"));
    BitBtn1_ = new QPushButton(QStringLiteral("确定(&O)"), this);
    BitBtn1_->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1_->setDefault(true);
    BitBtn2_ = new QPushButton(QStringLiteral("取消(&C)"), this);
    BitBtn2_->setObjectName(QStringLiteral("BitBtn2"));
    connect(BitBtn1_, &QPushButton::clicked, this, &TfrmPostionSize::accept);
    connect(BitBtn2_, &QPushButton::clicked, this, &QDialog::reject);

    auto* groups = new QHBoxLayout; // the layouts are owned by the dialog's layout
    groups->addWidget(width);
    groups->addWidget(height);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1_);
    buttons->addWidget(BitBtn2_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups, 1);
    layout->addLayout(buttons);
    setFixedSize(layout->sizeHint().expandedTo(QSize(355, 180)));
}

void TfrmPostionSize::Execute(designer::TCustomDesigner& designer, QWidget* parent) {
    TfrmPostionSize dialog(designer, parent);
    dialog.exec();
}

void TfrmPostionSize::SetWidthChoice(TSizeChoice choice) {
    rgWidth_->button(static_cast<int>(choice))->setChecked(true);
}

void TfrmPostionSize::SetHeightChoice(TSizeChoice choice) {
    rgHeight_->button(static_cast<int>(choice))->setChecked(true);
}

bool TfrmPostionSize::Target(QButtonGroup& group, QLineEdit& edit, bool width,
                             std::optional<int>& size) {
    size.reset();
    const auto extent = [width](const QWidget* c) { return width ? c->width() : c->height(); };
    const auto less = [&extent](const QWidget* a, const QWidget* b) {
        return extent(a) < extent(b);
    };
    const std::vector<QWidget*> controls = SelectedControls(FDesigner);
    switch (static_cast<TSizeChoice>(group.checkedId())) {
    case TSizeChoice::Minimum:
        if (!controls.empty())
            size = extent(*std::min_element(controls.begin(), controls.end(), less));
        return true;
    case TSizeChoice::Maximum:
        // over no controls there is nothing to set, rather than a size of 0
        if (!controls.empty())
            size = extent(*std::max_element(controls.begin(), controls.end(), less));
        return true;
    case TSizeChoice::Specified: {
        bool ok = false;
        const int typed = edit.text().toInt(&ok);
        if (!ok || typed < 0) {
            edit.setFocus();
            edit.selectAll();
            inform_(this, QStringLiteral("'%1' is not a valid integer value").arg(edit.text()));
            return false;
        }
        size = typed;
        return true;
    }
    case TSizeChoice::NoChange:
        break;
    }
    return true;
}

void TfrmPostionSize::accept() {
    std::optional<int> width;
    std::optional<int> height;
    // both are checked first: a refused height leaves the width as it was too
    if (!Target(*rgWidth_, *Edit1_, true, width) || !Target(*rgHeight_, *Edit2_, false, height))
        return;
    std::vector<TPropertyChange> changes;
    const auto resize = [&changes, this](std::optional<int> size, bool isWidth) {
        if (!size)
            return;
        std::vector<TPropertyChange> step;
        for (QWidget* control : SelectedControls(FDesigner)) {
            if ((isWidth ? control->width() : control->height()) == *size)
                continue;
            const std::string path = SizePath(*control, isWidth);
            auto same = std::find_if(step.begin(), step.end(),
                                     [&path](const TPropertyChange& c) { return c.path == path; });
            if (same == step.end())
                same = step.insert(step.end(), {{}, path, skin::Value(std::int64_t{*size})});
            same->instances.push_back(control);
        }
        changes.insert(changes.end(), step.begin(), step.end());
    };
    resize(width, true);
    resize(height, false);
    if (!changes.empty()) {
        FDesigner.ShowGrabHandle(false);
        try {
            ApplyAsOneStep(FDesigner, QStringLiteral("控件大小修正"), changes);
        } catch (const designer::EDesignPropertyError& e) {
            FDesigner.ShowGrabHandle(true);
            inform_(this, QString::fromUtf8(e.what()));
            return;
        }
        FDesigner.ShowGrabHandle(true);
    }
    QDialog::accept();
}

} // namespace kelp::studio
