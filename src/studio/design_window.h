#pragma once

#include "designer/custom_designer.h"
#include "skin/form.h"

#include <QMainWindow>

#include <memory>

class QScrollArea;

namespace kelp::studio {

// SkinStudio's window as far as it goes yet: a skin's form under design on a scrolling surface,
// with the editing commands, undo and redo, and the palette as an insert menu.
class DesignWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit DesignWindow(QWidget* parent = nullptr);
    ~DesignWindow() override;

    // Raises what reading the skin raises; the window keeps its form then.
    void Open(const QString& fileName);
    void NewSkin();
    // The form's size as an operator's drag of its edge would change it: one undoable step.
    void ResizeForm(QSize size);
    // Raises when the file cannot be written; the old file is then left as it was.
    void SaveTo(const QString& fileName);

    designer::TuFormDesigner& Designer() { return designer_; }
    skin::TuForm& Form() { return *form_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void Show(std::unique_ptr<skin::TuForm> form);
    void OpenAsked();
    bool Save(bool askName);
    void EditEmbeddedFiles();
    void UpdateTitle();

    QScrollArea* surface_;
    QWidget* sheet_;
    QString fileName_;
    designer::TuFormDesigner designer_;
    std::unique_ptr<skin::TuForm> form_;
};

} // namespace kelp::studio
