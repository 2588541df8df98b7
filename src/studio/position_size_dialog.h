#pragma once

#include "designer/custom_designer.h"

#include <QDialog>

#include <functional>
#include <optional>

class QButtonGroup;
class QLineEdit;
class QPushButton;

namespace kelp::studio {

// Gives the selected controls one width and one height: the least or greatest among them, or
// a typed one. Both are applied as one undo step.
class TfrmPostionSize : public QDialog {
    Q_OBJECT
public:
    // In the order of the radio items.
    enum class TSizeChoice { NoChange, Minimum, Maximum, Specified };
    using Inform = std::function<void(QWidget* parent, const QString& text)>;

    // designer must outlive the dialog. inform: empty, a message box.
    explicit TfrmPostionSize(designer::TCustomDesigner& designer, QWidget* parent = nullptr,
                             Inform inform = {});

    static void Execute(designer::TCustomDesigner& designer, QWidget* parent);

    QButtonGroup* rgWidth() const { return rgWidth_; }
    QButtonGroup* rgHeight() const { return rgHeight_; }
    QLineEdit* Edit1() const { return Edit1_; }
    QLineEdit* Edit2() const { return Edit2_; }
    QPushButton* BitBtn1() const { return BitBtn1_; }
    QPushButton* BitBtn2() const { return BitBtn2_; }

    void SetWidthChoice(TSizeChoice choice);
    void SetHeightChoice(TSizeChoice choice);

    // Applies both choices and closes; a typed size that is no number is refused with a
    // message before anything changes, and the dialog stays open.
    void accept() override;

private:
    // The size to give, nullopt for none; false when the typed text is refused.
    bool Target(QButtonGroup& group, QLineEdit& edit, bool width, std::optional<int>& size);

    designer::TCustomDesigner& FDesigner;
    Inform inform_;
    QButtonGroup* rgWidth_ = nullptr; // the widgets are owned by the dialog
    QButtonGroup* rgHeight_ = nullptr;
    QLineEdit* Edit1_ = nullptr;
    QLineEdit* Edit2_ = nullptr;
    QPushButton* BitBtn1_ = nullptr;
    QPushButton* BitBtn2_ = nullptr;
};

} // namespace kelp::studio
