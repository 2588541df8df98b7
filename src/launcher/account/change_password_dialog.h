#pragma once

// Changing the password of an account on the connected login server.

#include "format/account/account_client.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kelp::launcher {

class TAccountConnection;

class TFRMChangePWD : public QDialog {
    Q_OBJECT
public:
    explicit TFRMChangePWD(TAccountConnection& connection, QWidget* parent = nullptr);

    void Initializa() {}

    void btnOKClick();
    void BitBtn2Click();

    QLabel Image1;
    QLabel lbID, lbOld, lbNew, lbNew1;
    QLineEdit edtID, edtOld, edtNew, edtNew1;
    QPushButton btnOK;
    QPushButton BitBtn2;

public slots:
    // Whatever closes the dialog resets it.
    void done(int result) override;

private:
    void FormClose();
    void OnAccountEvent(const TAccountEvent& event);
    void Refuse(const QString& text);

    TAccountConnection& connection_;
};

} // namespace kelp::launcher
