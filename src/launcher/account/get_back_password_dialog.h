#pragma once

// Asking for a forgotten password. The protocol has no such request: the dialog checks what
// was typed and hands it to the account client, which sends nothing, so no answer comes and
// the submit button stays disabled until the dialog is closed.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kelp::launcher {

class TAccountConnection;

class TfrmGetBackPwd : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGetBackPwd(TAccountConnection& connection, QWidget* parent = nullptr);

    void Initializa() {}

    void btnOKClick();
    void BitBtn2Click();

    QLabel Image1;
    QLabel lbID, lbBtd, lbQ1, lbA1, lbQ2, lbA2, lbPwd;
    QLineEdit edtID, edBtd, edQ1, edA1, edQ2, edA2, edPwd;
    QPushButton btnOK;
    QPushButton BitBtn2;

public slots:
    // Whatever closes the dialog resets it.
    void done(int result) override;

private:
    void FormClose();

    TAccountConnection& connection_;
};

} // namespace kelp::launcher
