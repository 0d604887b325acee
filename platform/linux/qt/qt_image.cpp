/*
 * Loads icons from files and shows them scaled in a view. The size a QtImage reports serves both
 * as the view's natural size and as the proportions it is drawn in. The widget takes its own copy
 * of the icon and proportions in setImage, so a later change to the image is drawn only after
 * another setImage.
 */
#include "platform/linux/qt/qt_image.h"

#include <QPainter>
#include <algorithm>

namespace keyturn::platform::qt {

// Draws an icon as large as fits, keeping its proportions, centred.
class ImageWidget : public QWidget {
public:
    void setImage(const QtImage* image) {
        icon_ = image ? image->icon() : QIcon();
        proportions_ = image ? QSizeF(image->size().width, image->size().height) : QSizeF();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // A width or height of zero gives no proportions to scale by, so nothing is drawn.
        if (icon_.isNull() || proportions_.isEmpty()) {
            return;
        }
        // An image of 64 by 32 in a widget of 100 by 100 becomes 100 by 50, placed 25 from the
        // top.
        const QSizeF target = proportions_.scaled(QSizeF(size()), Qt::KeepAspectRatio);
        const QRectF place(
            QPointF((width() - target.width()) / 2, (height() - target.height()) / 2), target);
        // The icon may return a smaller pixmap than asked for, so the whole of it is stretched
        // over the place.
        const QPixmap pixmap = icon_.pixmap(target.toSize(), devicePixelRatioF());
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(place, pixmap, QRectF(pixmap.rect()));
    }

private:
    QIcon icon_;
    QSizeF proportions_;
};

QtImage::QtImage(QIcon icon) : icon_(std::move(icon)) {}

std::shared_ptr<QtImage> QtImage::fromFile(const std::string& path) {
    QIcon icon;
    icon.addFile(toQString(path));
    // addFile returns no result; a file that could not be read shows only by the missing sizes.
    if (icon.availableSizes().isEmpty()) {
        return nullptr;
    }
    return std::make_shared<QtImage>(std::move(icon));
}

std::shared_ptr<ui::Image> QtImage::copy() const {
    return std::make_shared<QtImage>(*this);
}

ui::Size QtImage::size() const {
    if (size_) {
        return *size_;
    }
    const auto sizes = icon_.availableSizes();
    // Largest by area; an icon with no sizes gives a size of zero.
    const auto largest = std::max_element(sizes.begin(), sizes.end(), [](QSize a, QSize b) {
        return a.width() * a.height() < b.width() * b.height();
    });
    return largest == sizes.end() ? ui::Size{}
                                  : ui::Size{double(largest->width()), double(largest->height())};
}

// A mask icon is one the desktop may recolour to suit where it is shown.
void QtImage::setTemplate(bool isTemplate) {
    icon_.setIsMask(isTemplate);
}

const QtImage* qtImageOf(const std::shared_ptr<ui::Image>& image) {
    return dynamic_cast<const QtImage*>(image.get());
}

QtImageView::QtImageView() : ViewBase(new ImageWidget) {}

void QtImageView::setImage(std::shared_ptr<ui::Image> image) {
    image_ = std::move(image);
    qwidget()->setImage(qtImageOf(image_));
    setNeedsLayout();
}

NaturalSize QtImageView::naturalSize() const {
    const auto* image = qtImageOf(image_);
    // Without an image the view asks for no size, leaving it to the constraints.
    if (!image) {
        return {};
    }
    const auto size = image->size();
    return {size.width, kStretchPriority, size.height, kStretchPriority, {}};
}

}  // namespace keyturn::platform::qt
