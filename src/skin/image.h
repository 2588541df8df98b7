#pragma once

#include "skin/component.h"
#include "skin/picture.h"

#include <QWidget>

#include <memory>

class QBuffer;
class QMovie;

namespace kelp::skin {

// A picture on the skin; a GIF animates once the skin has been loaded.
class TuImage : public QWidget, public TuComponent {
    Q_OBJECT
public:
    explicit TuImage(QWidget* parent = nullptr);
    ~TuImage() override;
    const ClassInfo& Class() const override;

    const Picture& GetPicture() const { return picture_; }
    void SetPicture(Bytes fileBytes);
    void SetPicture(Picture picture);
    QMovie* Movie() const { return movie_.get(); }

    bool Center = false;
    bool Stretch = false;
    bool Proportional = false;
    bool Transparent = false;
    bool AutoSize = false;
    bool IsVisible() const { return visible_; }
    void SetVisible(bool visible);

    void Loaded() override;
    void SetDesigning(bool designing) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void StopAnimation();

    Picture picture_;
    std::unique_ptr<QBuffer> movieData_;
    std::unique_ptr<QMovie> movie_;
    bool visible_ = true;
};

} // namespace kelp::skin
