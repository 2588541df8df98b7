#pragma once

// The work area of SkinStudio: the form under design as a child of a scrolling surface, with
// rulers along the top and left, a hatched frame around the form, and the form's right and
// bottom edges to drag for its size. Keys the surface receives go on to the form, where the
// designer takes them.

#include <QAbstractScrollArea>
#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QSize>

#include <functional>

class QPainter;

namespace kelp::studio {

class TFormDesignContainer : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Which of the form's edges a point of the surface would drag.
    enum class TSizeZone { None, Right, Bottom, Corner };

    explicit TFormDesignContainer(QWidget* parent = nullptr);
    // The form is handed back as a hidden window; the container never deletes it.
    ~TFormDesignContainer() override;

    QWidget* Form() const { return FForm; }
    // The old form is hidden and made a window again; the new one becomes a child of the
    // surface at the form origin, and the surface takes the focus. A form that is destroyed
    // is forgotten.
    void SetForm(QWidget* form);

    bool ShowRuler() const { return FShowRuler; }
    void SetShowRuler(bool show);
    bool ShowFrame() const { return FShowFrame; }
    void SetShowFrame(bool show);
    int FrameSize() const { return FFrameSize; }
    // Values below 1 are ignored.
    void SetFrameSize(int size);
    // A hosted form is always a frameless child here; the flag is kept for the host.
    bool HideFormBorders() const { return FHideFormBorders; }
    void SetHideFormBorders(bool hide) { FHideFormBorders = hide; }
    // What the surface is filled with around the form.
    QColor Color() const { return FColor; }
    void SetColor(const QColor& color);

    // Width of the left ruler (x) and height of the top ruler (y).
    QPoint RulerWidth() const { return FRulerWidth; }
    // The form's top left corner in content coordinates.
    QPoint FormOrigin() const;
    // How far the content can scroll each way; (0, 0) without a form.
    QPoint ScrollRange() const;
    QPoint ScrollPos() const { return FScrollPos; }
    // Recomputes both scroll bars from the form's and the surface's sizes; nothing while an
    // edge is dragged.
    void AdjustScroll();
    // Clamped to 0 .. ScrollRange(); the form follows.
    void SetScrollPos(QPoint pos);

    // The zone under a point of the surface (viewport coordinates).
    TSizeZone SizeZone(QPoint at) const;
    bool IsDragging() const { return FDragging; }

    // Called when a drag of the form's edge ends with a new size. The form is back at its size
    // from before the drag by then, so the host can make the change one undoable step. Unset,
    // the form keeps the dragged size. Called from a mouse event: it must not throw.
    std::function<void(QSize newClientSize)> OnFormResized;

    // The smallest size a drag leaves the form.
    static constexpr int kMinDragSize = 1;

signals:
    // An edge drag started (true) or ended (false).
    void draggingChanged(bool dragging);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void AttachForm();
    void DetachForm();
    void FormDestroyed();
    void ScrollBarAction(Qt::Orientation orientation, int action);
    void EndDrag(bool apply);
    void PaintRulers(QPainter& painter, const QRect& visible) const;
    void PaintFrame(QPainter& painter) const;
    void SettingChanged();

    QPointer<QWidget> FForm;
    QPoint FRulerWidth{27, 23};
    QPoint FScrollPos;
    bool FDragging = false;
    QPoint FDragDelta;
    TSizeZone FDragSizeType = TSizeZone::None;
    QSize FDragStartSize;
    bool FHideFormBorders = false;
    bool FShowRuler = true;
    bool FShowFrame = true;
    int FFrameSize = 8;
    QColor FColor;
    bool FForwarding = false;
    bool FAdjusting = false;
};

} // namespace kelp::studio
