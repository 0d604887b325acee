#pragma once

// Images from files and the view that shows one, scaled proportionally.

#include <QIcon>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/qt/qt_view.h"

namespace keyturn::platform::qt {

class QtImage : public ui::Image {
public:
    explicit QtImage(QIcon icon);

    // Every image in the file, at each size it holds; none when there is no readable image.
    static std::shared_ptr<QtImage> fromFile(const std::string& path);

    std::shared_ptr<ui::Image> copy() const override;
    // The size set, else the largest size the file holds.
    ui::Size size() const;
    void setSize(ui::Size size) override { size_ = size; }
    void setTemplate(bool isTemplate) override;

    const QIcon& icon() const { return icon_; }

private:
    QIcon icon_;
    std::optional<ui::Size> size_;
};

// The Qt image behind an image of this toolkit; null for any other.
const QtImage* qtImageOf(const std::shared_ptr<ui::Image>& image);

class ImageWidget;

class QtImageView : public ViewBase<ui::ImageView, ImageWidget> {
public:
    QtImageView();

    void setImage(std::shared_ptr<ui::Image> image) override;

protected:
    NaturalSize naturalSize() const override;

private:
    std::shared_ptr<ui::Image> image_;
};

}  // namespace keyturn::platform::qt
