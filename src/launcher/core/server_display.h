#pragma once

// Showing a server-list document in the skin: the browser's page, the link buttons, the server
// tree grouped by GroupName and the drop-down. GUI thread only.

#include <QColor>

#include <functional>

class QTreeWidgetItem;
class QWidget;

namespace kelp {
class TServerInfo;
class TServerItem;
} // namespace kelp

namespace kelp::skin {
class TuTreeView;
class TuServerCombobox;
} // namespace kelp::skin

namespace kelp::launcher {

// Every browser, link button, tree and drop-down owned by window.
void ShowServerList(QWidget& window, const TServerInfo& document);

void FillServerTree(skin::TuTreeView& tree, const TServerInfo& document);
void FillServerCombobox(skin::TuServerCombobox& combo, const TServerInfo& document);

// The server entry a tree node or drop-down item stands for; nullptr for groups.
const TServerItem* ServerOf(const QTreeWidgetItem* node);
const TServerItem* ServerOf(const skin::TuServerCombobox& combo, int index);

// The tree draws groups yellow, active servers lime and inactive ones red, looking at each
// server as it paints. Whether a server is active is asked of active (by default the
// document's value); after it changes a repaint is enough, which this also does.
void ColourServerTree(skin::TuTreeView& tree, std::function<bool(const TServerItem&)> active = {});
// The text colour a node is drawn in; invalid for the default.
QColor ServerTreeColour(const QTreeWidgetItem& node);

} // namespace kelp::launcher
