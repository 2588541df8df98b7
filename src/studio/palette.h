#pragma once

#include "skin/reflect.h"

#include <QIcon>
#include <QListWidget>
#include <QPalette>

#include <vector>

namespace kelp::studio {

// One entry of the component palette; no class for the entry that cancels a pending choice.
struct PaletteEntry {
    QString caption;
    const skin::ClassInfo* componentClass = nullptr;
};

// The palette's seventeen entries, in the order an operator first sees them.
const std::vector<PaletteEntry>& PaletteEntries();

// A 32 by 32 picture of what the class shows on a launcher, drawn to stand out on a list of
// those colours.
QIcon PaletteIcon(const skin::ClassInfo* componentClass, const QPalette& colours = QPalette());

// The palette of launcher components: full-width entries with captions and pictures, which the
// operator may drag into another order. Choosing one only names the class to place next.
class TComponentPalette : public QListWidget {
    Q_OBJECT
public:
    explicit TComponentPalette(QWidget* parent = nullptr);
    // The entry of that class (nullptr: the cancelling entry), or nullptr.
    QListWidgetItem* ItemOf(const skin::ClassInfo* componentClass) const;

signals:
    void componentChosen(const skin::ClassInfo* componentClass);

protected:
    void changeEvent(QEvent* event) override;

private:
    void PaintIcons();
};

} // namespace kelp::studio
