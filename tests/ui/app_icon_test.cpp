// The application icon as the toolkit reads it: every size of the ICNS file, through Qt's
// image-format plugins.

#include <QImageReader>
#include <gtest/gtest.h>
#include <set>
#include <string>

#include "platform/linux/qt/qt_image.h"
#include "ui_test_fixture.h"

namespace keyturn::platform::qt {
namespace {

const char* const kIcon = KEYTURN_SOURCE_DIR "/Resources/AppIcon.icns";

TEST(AppIconTest, QtReadsEverySizeFrom16To1024) {
    keyturn::testing::qtToolkit();  // the image-format plugins need the application
    QImageReader reader(kIcon);
    // Fatal, since a reader that does not know the format would make the checks below meaningless.
    ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
    std::set<int> sides;
    for (int i = 0; i < reader.imageCount(); ++i) {
        ASSERT_TRUE(reader.jumpToImage(i));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << i << ": " << reader.errorString().toStdString();
        EXPECT_EQ(image.width(), image.height());
        // A drawing, not an empty square: the centre (the arrow) is opaque.
        EXPECT_EQ(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255);
        // A set, so the order of the pictures does not matter and a side that occurs twice counts
        // once.
        sides.insert(image.width());
    }
    EXPECT_EQ(sides, (std::set<int>{16, 32, 64, 128, 256, 512, 1024}));
}

TEST(AppIconTest, TheToolkitImageHasEverySizeAndASizedCopyLeavesItAsItIs) {
    auto& toolkit = keyturn::testing::qtToolkit();
    const auto icon = toolkit.imageWithContentsOfFile(kIcon);
    ASSERT_TRUE(icon);
    EXPECT_EQ(qtImageOf(icon)->icon().availableSizes().size(), 7);

    const auto statusIcon = icon->copy();
    // Size and template flag are changed on the copy only. The checks below read both images, so a
    // copy that shared its state with the original would fail.
    statusIcon->setSize({18, 18});
    statusIcon->setTemplate(true);

    EXPECT_EQ(qtImageOf(icon)->size().width, 1024);
    EXPECT_FALSE(qtImageOf(icon)->icon().isMask());
    EXPECT_EQ(qtImageOf(statusIcon)->size().width, 18);
    EXPECT_TRUE(qtImageOf(statusIcon)->icon().isMask());
    // QIcon does not scale a pixmap up beyond its largest picture, so 144 from an image of size 18
    // shows that the copy kept the large pictures and stays sharp on dense screens.
    for (int side : {18, 22, 36, 72, 144}) {
        SCOPED_TRACE(side);
        EXPECT_EQ(qtImageOf(statusIcon)->icon().pixmap(side).width(), side);
    }
}

TEST(AppIconTest, AMissingOrUnreadableFileGivesNoImage) {
    auto& toolkit = keyturn::testing::qtToolkit();
    // One path that does not exist and one file that exists but holds no picture. Both have to
    // give null and not an empty image.
    for (const char* path : {"/nonexistent/AppIcon.icns", KEYTURN_SOURCE_DIR "/CMakeLists.txt"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(toolkit.imageWithContentsOfFile(path));
    }
}

}  // namespace
}  // namespace keyturn::platform::qt
