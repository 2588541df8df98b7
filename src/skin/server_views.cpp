#include "skin/server_views.h"

#include "skin/design_outline.h"
#include "skin/skin_classes.h"
#include "skin/types.h"

#include <QHeaderView>

#include <algorithm>

namespace kelp::skin {

TuTreeView::TuTreeView(QWidget* parent)
    : QTreeWidget(parent) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setRootIsDecorated(false);
    setFrameShape(QFrame::NoFrame);
    setHeaderHidden(true);
    setColumnCount(1);
    // one font for every row: lets a list of thousands of servers lay out without measuring each
    setUniformRowHeights(true);
    // hide-selection off: the chosen server stays marked when the tree loses focus
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight,
               p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
    SetListColor(*this, types::clWindow);
}

TuServerCombobox::TuServerCombobox(QWidget* parent)
    : QComboBox(parent) {
    SetListColor(*this, types::clWindow);
}

void SetListColor(QWidget& list, std::int64_t color) {
    QPalette p = list.palette();
    p.setColor(QPalette::Base, types::ToQColor(color));
    list.setPalette(p);
}

QSize TuTreeView::InsertSize() const {
    return {200, 240}; // room for a dozen servers
}

QSize TuServerCombobox::InsertSize() const {
    return {145, std::max(24, sizeHint().height())};
}

void TuTreeView::paintEvent(QPaintEvent* event) {
    QTreeWidget::paintEvent(event);
    // a list the launcher fills is an empty white box while designed: show what it is
    if (Designing() && topLevelItemCount() == 0)
        PaintDesignOutline(*viewport(), DesignCaption(*this));
}

const ClassInfo& TuTreeView::Class() const {
    return classes::TuTreeView();
}
const ClassInfo& TuServerCombobox::Class() const {
    return classes::TuServerCombobox();
}

} // namespace kelp::skin
