#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

namespace kelp::designer {

class TCustomDesigner;
class TNonVisibleComponentName;

// Where a component that is not a control sits on the designed form: low 16 bits the left,
// high 16 bits the top, as the design information word keeps it.
int DesignInfo(const QObject& component);
void SetDesignInfo(QObject& component, QPoint at);

// The icon that stands for a component that is not a control, 28 by 28 pixels, with its
// name below it.
class TNonVisibleComponentDesgn : public QWidget {
    Q_OBJECT
public:
    TNonVisibleComponentDesgn(QObject& component, QWidget& form);
    ~TNonVisibleComponentDesgn() override;

    QObject* ContainComponent() const { return FContainComponent; }
    TNonVisibleComponentName* ComponentName() const { return FComponentName; }
    void UpdateCaption();

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceCaption();

    QPointer<QObject> FContainComponent;
    QPointer<TNonVisibleComponentName> FComponentName;
};

class TNonVisibleComponentName : public QWidget {
    Q_OBJECT
public:
    explicit TNonVisibleComponentName(QWidget& form);
    void SetName(const QString& name);
    QString Name() const { return FName; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString FName;
};

// Owns the icons of the designed form.
class TNVCHandleManager {
public:
    TNVCHandleManager() = default;
    ~TNVCHandleManager() { FreeAll(); }
    TNVCHandleManager(const TNVCHandleManager&) = delete;
    TNVCHandleManager& operator=(const TNVCHandleManager&) = delete;

    TNonVisibleComponentDesgn& Create(QObject& component, QWidget& form);
    TNonVisibleComponentDesgn* IconOf(const QObject* component) const;
    void Free(const QObject* component);
    void FreeAll();
    std::vector<TNonVisibleComponentDesgn*> Icons() const;

private:
    std::vector<QPointer<TNonVisibleComponentDesgn>> icons_;
};

} // namespace kelp::designer
