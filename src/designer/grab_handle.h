/*
 * Declares the grab handle widget and the manager that owns the handles of the selected controls.
 * A handle knows its control, its direction and the designer that receives its mouse events; the
 * manager creates and frees handles by control.
 */
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace kelp::designer {

class TCustomDesigner;

// Runs clockwise from the top left corner. THandlePointManager::Create casts 0 to 7 to this type,
// so a change here must be matched there.
enum class THandlePointDirect {
    hpdLeftUp,
    hpdUp,
    hpdRightUp,
    hpdRight,
    hpdRightDown,
    hpdDown,
    hpdLeftDown,
    hpdLeft,
};

bool IsCorner(THandlePointDirect direct);

// One grab handle: a small window beside its control, in the control's parent.
class THandlePoint : public QWidget {
    Q_OBJECT
public:
    THandlePoint(TCustomDesigner& designer, QWidget& control, THandlePointDirect direct);

    QWidget* Control() const { return FControl; }
    THandlePointDirect Direct() const { return FDirect; }
    void SetColor(const QColor& color);
    void SetPointSize(int size) { FPointSize = size; }
    // Places the handle on its control's bounds and brings it to the front.
    void Place();
    void UpdateCursor(bool canSize);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int FPointSize = 4;
    // Turns null when the control is destroyed, and Control() then returns nullptr.
    QPointer<QWidget> FControl;
    THandlePointDirect FDirect;
    // Held by reference, so the designer must outlive its handles.
    TCustomDesigner& FDesigner;
    QColor FColor = Qt::black;
};

// Owns every grab handle, eight per selected control.
class THandlePointManager {
public:
    explicit THandlePointManager(TCustomDesigner& designer)
        : FDesigner(designer) {}
    ~THandlePointManager() { FreeAll(); }
    // Not copyable, since the destructor deletes the handles and a copy would claim the same ones.
    THandlePointManager(const THandlePointManager&) = delete;
    THandlePointManager& operator=(const THandlePointManager&) = delete;

    void Create(QWidget& control, int pointSize);
    void Free(const QWidget* control);
    void FreeAll();
    void ForEach(const std::function<void(THandlePoint&)>& visit) const;
    std::vector<THandlePoint*> HandlesOf(const QWidget* control) const;

private:
    TCustomDesigner& FDesigner;
    // An entry turns null when the parent widget deletes its handle first.
    std::vector<QPointer<THandlePoint>> handles_;
};

} // namespace kelp::designer
