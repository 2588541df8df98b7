#include "skin/image.h"

#include "skin/design_outline.h"
#include "skin/key_colour.h"
#include "skin/skin_classes.h"

#include <QBuffer>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>

namespace kelp::skin {

TuImage::TuImage(QWidget* parent)
    : QWidget(parent) {
    setAutoFillBackground(false);
}

TuImage::~TuImage() {
    StopAnimation();
}

const ClassInfo& TuImage::Class() const {
    return classes::TuImage();
}

void TuImage::SetPicture(Bytes fileBytes) {
    SetPicture(Picture::FromFile(std::move(fileBytes)));
}

void TuImage::SetPicture(Picture picture) {
    StopAnimation();
    picture_ = std::move(picture);
    keyed_ = QImage();
    if (AutoSize && !picture_.IsEmpty())
        resize(picture_.Image().size());
    update();
}

void TuImage::StopAnimation() {
    // The movie reads from the buffer, so it has to go first.
    movie_.reset();
    movieData_.reset();
}

void TuImage::SetVisible(bool visible) {
    // Kept apart from Qt's own flag, so that SetDesigning can apply the wish again when design
    // mode changes.
    visible_ = visible;
    // hidden images still show while the skin is being designed
    setVisible(visible || Designing());
}

void TuImage::SetKeyColour(std::optional<QColor> key) {
    key_ = key;
    // The cached image was made for the old key; ShownImage makes a new one when asked.
    keyed_ = QImage();
    update();
}

QImage TuImage::ShownImage() const {
    // Movie frames change all the time, so they are keyed at each call; only the still picture is
    // cached.
    if (movie_)
        return key_ ? WithoutKeyColour(movie_->currentImage(), *key_) : movie_->currentImage();
    if (!key_)
        return picture_.Image();
    if (keyed_.isNull() && !picture_.Image().isNull())
        keyed_ = WithoutKeyColour(picture_.Image(), *key_);
    return keyed_;
}

void TuImage::SetDesigning(bool designing) {
    TuComponent::SetDesigning(designing);
    SetVisible(visible_);
}

void TuImage::Loaded() {
    // A movie already running is left alone, so a second call does not restart it.
    if (picture_.Kind() != Picture::Format::Gif || movie_)
        return;
    // The movie reads from its own copy of the bytes, which lives as long as it does.
    movieData_ = std::make_unique<QBuffer>();
    movieData_->setData(picture_.DataAsByteArray());
    movieData_->open(QIODevice::ReadOnly);
    movie_ = std::make_unique<QMovie>(movieData_.get(), QByteArray("gif"));
    movie_->setCacheMode(QMovie::CacheAll);
    connect(movie_.get(), &QMovie::frameChanged, this, [this] { update(); });
    movie_->start();
}

void TuImage::paintEvent(QPaintEvent*) {
    const QImage frame = ShownImage();
    if (frame.isNull()) {
        if (Designing())
            PaintDesignOutline(*this, DesignCaption(*this));
        return;
    }
    QPainter painter(this);
    QSize size = frame.size();
    if (Stretch) {
        size = Proportional ? frame.size().scaled(this->size(), Qt::KeepAspectRatio) : this->size();
    } else if (Proportional && (size.width() > width() || size.height() > height())) {
        size = frame.size().scaled(this->size(), Qt::KeepAspectRatio);
    }
    QPoint at(0, 0);
    if (Center)
        at = QPoint((width() - size.width()) / 2, (height() - size.height()) / 2);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, size != frame.size());
    painter.drawImage(QRect(at, size), frame);
}

void TuImage::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (DragWindowOnPress(*this))
        event->accept();
}

} // namespace kelp::skin
