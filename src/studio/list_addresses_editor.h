#pragma once

#include "studio/studio_settings.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

namespace kelp::studio {

// Empty when address can go into a release launcher, else the operator's message: http or
// https with a host (the launcher fetches nothing else), no spaces or control characters, and
// at most 255 characters of the ANSI code page, the record's field. The main address is
// required; a fall-back may stay empty.
QString CheckListAddress(const QString& address, bool required);

// The three server-list addresses of a release launcher, confirmed before it is generated.
class TfrmLoginSrvList : public QDialog {
    Q_OBJECT
public:
    using Inform = std::function<void(QWidget* parent, const QString& text)>;

    // Reads the last addresses from settingsFile and writes the keys back at once, so they
    // exist after the first use.
    explicit TfrmLoginSrvList(QString settingsFile = SkinStudioSettingsPath(),
                              QWidget* parent = nullptr, Inform inform = {});

    // Modal session; with confirmation the three addresses, each followed by CR LF but the last.
    static std::optional<QString> Execute(QWidget* parent);

    QLineEdit* edt_First() const { return edits_[0]; }
    QLineEdit* edt_Second() const { return edits_[1]; }
    QLineEdit* edt_ThridURL() const { return edits_[2]; }
    QPushButton* btn_OK() const { return ok_; }

    ListAddresses Addresses() const;
    // "first\r\nsecond\r\nthird", as the generator splits it into the record's three fields.
    QString ListText() const;

    // Refuses, with a message, an address a launcher cannot use; remembers the confirmed ones.
    void accept() override;

private:
    QString settingsFile_;
    Inform inform_;
    std::array<QLineEdit*, 3> edits_{}; // owned by the dialog
    QPushButton* ok_ = nullptr;         // owned by the dialog
};

} // namespace kelp::studio
