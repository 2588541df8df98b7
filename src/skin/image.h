#pragma once

#include "skin/component.h"
#include "skin/picture.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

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
    // Paints the pixels of this colour transparent (the form's TransparentColorValue); the
    // picture itself stays as stored.
    void SetKeyColour(std::optional<QColor> key);
    // What is painted of the picture now: the movie's frame or the picture, without the key
    // colour.
    QImage ShownImage() const;

    void Loaded() override;
    void SetDesigning(bool designing) override;
    QSize InsertSize() const override { return {105, 105}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void StopAnimation();

    Picture picture_;
    std::unique_ptr<QBuffer> movieData_;
    std::unique_ptr<QMovie> movie_;
    bool visible_ = true;
    std::optional<QColor> key_;
    mutable QImage keyed_; // the still picture without the key colour, made on first use
};

} // namespace kelp::skin
