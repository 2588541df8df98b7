#include "launcher/core/server_display.h"

#include "format/serverlist/server_info.h"
#include "launcher/core/status_colours.h"
#include "skin/image_button.h"
#include "skin/server_views.h"
#include "skin/types.h"
#include "skin/web_browser.h"

#include <QHash>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QUrl>

namespace kelp::launcher {
namespace {

constexpr int kServerRole = Qt::UserRole + 1;

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

QVariant Entry(const TServerItem& server) {
    return QVariant::fromValue(reinterpret_cast<quintptr>(&server));
}

using ActiveTest = std::function<bool(const TServerItem&)>;

// Groups yellow, servers by their state; invalid (the tree's own colour) for anything else.
QColor NodeColour(bool group, const TServerItem* server, const ActiveTest& active) {
    if (group)
        return skin::types::ToQColor(colours::kYellow);
    if (server)
        return skin::types::ToQColor((active ? active(*server) : server->Active()) ? colours::kLime
                                                                                   : colours::kRed);
    return {};
}

const TServerItem* FromEntry(const QVariant& value) {
    return value.isValid() ? reinterpret_cast<const TServerItem*>(value.value<quintptr>())
                           : nullptr;
}

// Colours at paint time, as the tree's custom drawing always did: thousands of servers need no
// colour of their own, and a server that turns active is simply drawn again.
class ServerColours : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    ActiveTest active;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QColor colour =
            NodeColour(!index.parent().isValid(), FromEntry(index.data(kServerRole)), active);
        if (colour.isValid())
            option->palette.setColor(QPalette::Text, colour);
    }
};

} // namespace

void ShowServerList(QWidget& window, const TServerInfo& document) {
    for (QObject* child : window.children()) {
        if (auto* browser = qobject_cast<skin::TuWebBrowser*>(child)) {
            // a downloaded list may point the browser at web pages only, not at local files
            const QUrl page(Text(document.LoginURL()));
            if (page.scheme() == QLatin1String("http") || page.scheme() == QLatin1String("https"))
                browser->Navigate(page);
        } else if (auto* link = qobject_cast<skin::TuURLButton*>(child)) {
            if (link->URLKind == "ukHomePage")
                link->URL = document.HomeURL();
            else if (link->URLKind == "ukPayPage")
                link->URL = document.PayURL();
            else if (link->URLKind == "ukContactPage")
                link->URL = document.ContactURL();
            link->setEnabled(!link->URL.empty());
        } else if (auto* tree = qobject_cast<skin::TuTreeView*>(child)) {
            FillServerTree(*tree, document);
        } else if (auto* combo = qobject_cast<skin::TuServerCombobox*>(child)) {
            FillServerCombobox(*combo, document);
        }
    }
}

void FillServerTree(skin::TuTreeView& tree, const TServerInfo& document) {
    if (!dynamic_cast<ServerColours*>(tree.itemDelegate()))
        tree.setItemDelegate(new ServerColours(&tree)); // owned by the tree
    tree.setUpdatesEnabled(false);
    tree.clear();
    // built off the tree and handed over in one go: thousands of servers stay quick
    QList<QTreeWidgetItem*> groups;
    QHash<QString, QTreeWidgetItem*> byName; // case-folded group name
    const TServerList& servers = document.ServerList();
    // lists keep a group's servers together: the group of the server before is the one to try
    const std::string* lastGroup = nullptr;
    QTreeWidgetItem* groupNode = nullptr;
    for (int i = 0; i < servers.Count(); ++i) {
        const TServerItem& server = servers[i];
        if (!lastGroup || server.GroupName() != *lastGroup) {
            const QString group = Text(server.GroupName());
            QTreeWidgetItem*& named = byName[group.toCaseFolded()];
            if (!named) {
                named = new QTreeWidgetItem(QStringList(group));
                groups.append(named);
            }
            groupNode = named;
            lastGroup = &server.GroupName();
        }
        // the skin's tree carries no image list, so ImageIndex has nothing to pick from
        auto* node = new QTreeWidgetItem(groupNode, QStringList(Text(server.DisplayName())));
        node->setData(0, kServerRole, Entry(server));
    }
    tree.addTopLevelItems(groups);
    tree.expandAll();
    tree.setUpdatesEnabled(true);
}

void ColourServerTree(skin::TuTreeView& tree, std::function<bool(const TServerItem&)> active) {
    if (auto* colours = dynamic_cast<ServerColours*>(tree.itemDelegate()))
        colours->active = std::move(active);
    tree.viewport()->update();
}

QColor ServerTreeColour(const QTreeWidgetItem& node) {
    const auto* colours = node.treeWidget()
                              ? dynamic_cast<ServerColours*>(node.treeWidget()->itemDelegate())
                              : nullptr;
    return NodeColour(!node.parent(), ServerOf(&node), colours ? colours->active : ActiveTest());
}

void FillServerCombobox(skin::TuServerCombobox& combo, const TServerInfo& document) {
    // filled and selected by program: not a choice of the player's
    const QSignalBlocker quiet(combo);
    const TServerList& servers = document.ServerList();
    // the combo's own model takes all rows in one insertion
    auto* model = qobject_cast<QStandardItemModel*>(combo.model());
    combo.clear();
    QList<QStandardItem*> items;
    items.reserve(servers.Count());
    for (int i = 0; i < servers.Count(); ++i) {
        auto* item = new QStandardItem(Text(servers[i].DisplayName()));
        item->setData(Entry(servers[i]), Qt::UserRole);
        items.append(item);
    }
    if (model) {
        model->invisibleRootItem()->appendRows(items);
    } else {
        for (QStandardItem* item : items) {
            combo.addItem(item->text(), item->data(Qt::UserRole));
            delete item;
        }
    }
    if (combo.count() > 0)
        combo.setCurrentIndex(0);
}

const TServerItem* ServerOf(const QTreeWidgetItem* node) {
    return node ? FromEntry(node->data(0, kServerRole)) : nullptr;
}

const TServerItem* ServerOf(const skin::TuServerCombobox& combo, int index) {
    return index < 0 || index >= combo.count() ? nullptr : FromEntry(combo.itemData(index));
}

} // namespace kelp::launcher
