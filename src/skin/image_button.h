#pragma once

#include "skin/component.h"
#include "skin/picture.h"

#include <QAbstractButton>

#include <array>

namespace kelp::skin {

// A button drawn from up to four pictures: normal, mouse over, pressed, disabled. What is not
// covered by the picture shows the parent's background.
class TuImageButton : public QAbstractButton, public TuComponent {
    Q_OBJECT
public:
    // The values double as indices into pictures_, so they must run from 0 without gaps and match
    // the array's size of 4.
    enum class State { Normal, Hot, Down, Disabled };

    explicit TuImageButton(QWidget* parent = nullptr);
    const ClassInfo& Class() const override;

    // Gives the slot as it is, possibly empty, without falling back to the normal picture. The
    // reference points into the button and must not outlive it.
    const Picture& GetPicture(State state) const { return pictures_[Index(state)]; }
    void SetPicture(State state, Bytes fileBytes);
    void SetPicture(State state, Picture picture);
    // The picture painted now, falling back to the normal one.
    const Picture& CurrentPicture() const;

    // The button's action after the base click; exceptions reach the caller.
    virtual void Click() {}

    QSize InsertSize() const override { return {100, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override;

private:
    // There is no range check: Down gives 2, the third slot.
    static std::size_t Index(State s) { return static_cast<std::size_t>(s); }
    std::array<Picture, 4> pictures_;
};

class TuStartBtton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;
    const ClassInfo& Class() const override;
    void Click() override;
};

class TuURLButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;
    const ClassInfo& Class() const override;
    void Click() override;

    std::string URL;
    // Kept as identifier text, not as a C++ enum, so the compiler does not check what is assigned.
    std::string URLKind = "ukCustom";
};

class TuMinimizeButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;
    const ClassInfo& Class() const override;
    void Click() override;
};

class TuCloseButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;
    const ClassInfo& Class() const override;
    void Click() override;
};

class TuConfigButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;
    const ClassInfo& Class() const override;
    void Click() override;
};

class TuRegisterButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;
    const ClassInfo& Class() const override;
    void Click() override;
};

class TuChangePassButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;
    const ClassInfo& Class() const override;
    void Click() override;
};

class TuGetBackPassButton : public TuImageButton {
    Q_OBJECT
public:
    using TuImageButton::TuImageButton;
    const ClassInfo& Class() const override;
    void Click() override;
};

} // namespace kelp::skin
