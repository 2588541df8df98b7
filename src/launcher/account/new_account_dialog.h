#pragma once

// Registering a new account on the connected login server. Which optional rows show comes
// from the server-list document; hidden rows are still sent, with what they hold.

#include "format/account/account_client.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kelp {
class TServerInfo;
}

namespace kelp::launcher {

class TAccountConnection;

class TFrmNewAccount : public QDialog {
    Q_OBJECT
public:
    explicit TFrmNewAccount(TAccountConnection& connection, QWidget* parent = nullptr);

    // Shows the rows the document asks for and lays them out one under the other.
    void Initializa(const TServerInfo& AServerInfo);

    void sbOKClick();
    void BtnCancelClick();

    // The group box first: it owns the rows, which must go before it.
    QGroupBox GroupBox1;
    QLabel lbID, lbPwd, lbPwd1, lbName, lbBtd, lbQ1, lbA1, lbQ2, lbA2, lbEMail, lbQQ, lbPID,
        lbMobile;
    QLineEdit edID, edPwd, edPwd1, edName, edBtd, edQ1, edA1, edQ2, edA2, edEMail, edQQ, edPID,
        edMobile;
    QPushButton sbOK;
    QPushButton BtnCancel;

    static constexpr int kClientWidth = 365;
    static constexpr int kEditLeft = 86;
    static constexpr int kEditWidth = 244;
    static constexpr int kLabelLeft = 16;

public slots:
    // Whatever closes the dialog resets it.
    void done(int result) override;

private:
    void FormClose();
    void OnAccountEvent(const TAccountEvent& event);
    void Refuse(const QString& text, QLineEdit& focus);

    TAccountConnection& connection_;
};

} // namespace kelp::launcher
