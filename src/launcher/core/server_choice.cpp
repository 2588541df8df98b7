// Choosing a login server in the skin's tree or drop-down.

#include "format/account/msg_codec.h"
#include "format/serverlist/server_info.h"
#include "launcher/account/account_connection.h"
#include "launcher/core/client_app.h"
#include "launcher/core/dotted_address.h"
#include "launcher/core/server_display.h"
#include "skin/form.h"
#include "skin/server_views.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QKeyEvent>
#include <QMouseEvent>

namespace kelp::launcher {

void TuClientApp::AttachTree(skin::TuTreeView& tree) {
    TreeView = &tree;
    tree.viewport()->installEventFilter(this);
    tree.installEventFilter(this);
}

void TuClientApp::AttachCombobox(skin::TuServerCombobox& combo) {
    // activated comes from the player only, never from filling the list
    connect(&combo, &QComboBox::activated, this, [this, &combo](int index) {
        if (FAtCheckVer)
            return;
        ChooseServer(ServerOf(combo, index));
    });
}

bool TuClientApp::eventFilter(QObject* watched, QEvent* event) {
    // a tree being destroyed still sends its events here, when it is no tree any more: only
    // presses, which it cannot get then, may look at it
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::KeyPress)
        return false;
    if (!TreeView)
        return false;
    if (watched == TreeView->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (QTreeWidgetItem* node = TreeView->itemAt(press->position().toPoint()))
            ChooseServer(ServerOf(node));
        // the selection stays put while the versions are checked
        return FAtCheckVer;
    }
    if (watched == TreeView && event->type() == QEvent::KeyPress && FAtCheckVer)
        return true;
    return false;
}

bool TuClientApp::ServerActive(const TServerItem& server) const {
    return server.Active() || activeServers_.contains(&server);
}

void TuClientApp::ChooseServer(const TServerItem* server) {
    SetAccountButtons(false);
    const std::uint64_t choice = ++choice_;
    if (!server || server->Host().empty() || server->Port() <= 0 || server->Port() > 65535) {
        Print(TMessageType::mtWaringin, QStringLiteral("该服务器暂未开放，请选择其他服务器"));
        return;
    }
    if (HasDottedAddress(server->Host())) {
        ServerChosenAt(*server, server->Host());
        return;
    }
    FClientSocket->Close(); // the previous server's connection must not open the buttons again
    Print(TMessageType::mtWaringin, QStringLiteral("正在解析服务器地址..."));
    // a name lookup must not freeze the window; a newer choice overrides this one
    QHostInfo::lookupHost(QString::fromStdString(server->Host()), this,
                          [this, choice, server, owner = FServerInfo](const QHostInfo& info) {
                              if (choice != choice_ || owner != FServerInfo)
                                  return;
                              for (const QHostAddress& a : info.addresses())
                                  if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                                      ServerChosenAt(*server, a.toString().toStdString());
                                      return;
                                  }
                              Print(TMessageType::mtError,
                                    QStringLiteral("无法解析服务器地址 %1")
                                        .arg(QString::fromStdString(server->Host())));
                          });
}

void TuClientApp::ServerChosenAt(const TServerItem& server, const std::string& address) {
    const std::string& key = server.Key();
    const std::optional<std::uint16_t> sessionKey = ServerSessionKey(key);
    if (!key.empty() && !sessionKey) {
        // not a number: this server cannot be talked to
        Print(TMessageType::mtError, QStringLiteral("服务器密钥无效，请联系游戏管理员"));
        return;
    }
    activeServers_.insert(&server);
    if (TreeView)
        ColourServerTree(*TreeView, [this](const TServerItem& s) { return ServerActive(s); });
    selected_ = {server.DisplayName(), server.ServerName(), address, server.Port(), key};
    if (sessionKey)
        FClientSocket->Codec().SetCodecKey(*sessionKey);
    FNeedTokenID = true;
    FClientSocket->Open(QString::fromStdString(address), static_cast<quint16>(server.Port()));
    Print(
        TMessageType::mtWaringin,
        QStringLiteral("正在连接服务器 %1 ...").arg(QString::fromStdString(server.DisplayName())));
    emit ServerChosen();
}

} // namespace kelp::launcher
