#pragma once

#include "designer/custom_designer.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <vector>

class QListWidget;
class QPushButton;
class QToolButton;

namespace kelp::studio {

// The order in which the windowed controls of one container take the focus. Only controls
// that keep a tab order in the document are listed: another has none to give.
class TfrmTabOrder : public QDialog {
    Q_OBJECT
public:
    using Inform = std::function<void(QWidget* parent, const QString& text)>;

    // designer must outlive the dialog. inform: empty, a message box.
    explicit TfrmTabOrder(designer::TCustomDesigner& designer, QWidget* parent = nullptr,
                          Inform inform = {});

    static void Execute(designer::TCustomDesigner& designer, QWidget* parent);

    // The container whose controls the selection asks for, or nullptr when it asks for none.
    static QWidget* ContainerOf(const designer::TCustomDesigner& designer);

    QListWidget* OBJList() const { return OBJList_; }
    QPushButton* BitBtn4() const { return BitBtn4_; }
    QPushButton* BitBtn5() const { return BitBtn5_; }
    QToolButton* SpeedButton1() const { return SpeedButton1_; }
    QToolButton* SpeedButton2() const { return SpeedButton2_; }

    // The listed controls, in list order (a control deleted meanwhile is null).
    std::vector<QWidget*> Controls() const;

    // Fills the list from the designer's selection, in tab order.
    void Fill();
    // Selects the row's control alone in the designer, as a click on the row does.
    void SelectItem(int row);
    // Swap the current row with its neighbour; it stays current.
    void MoveUp();
    void MoveDown();

    // Gives the listed controls the tab orders 0, 1, 2, ... as one undo step, then closes.
    void accept() override;

private:
    void Swap(int row, int other);
    void Renumber();
    void RefreshButtons();

    designer::TCustomDesigner& FDesigner;
    Inform inform_;
    std::vector<QPointer<QWidget>> controls_; // in list order
    QListWidget* OBJList_ = nullptr;          // the widgets are owned by the dialog
    QPushButton* BitBtn4_ = nullptr;
    QPushButton* BitBtn5_ = nullptr;
    QToolButton* SpeedButton1_ = nullptr;
    QToolButton* SpeedButton2_ = nullptr;
};

} // namespace kelp::studio
