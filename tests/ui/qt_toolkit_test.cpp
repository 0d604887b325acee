// The Qt toolkit's views, windows and menus, on Qt's offscreen platform.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/qt/qt_controls.h"
#include "platform/linux/qt/qt_image.h"
#include "platform/linux/qt/qt_menu.h"
#include "platform/linux/qt/qt_text.h"
#include "platform/linux/qt/qt_window.h"
#include "ui_test_fixture.h"

namespace keyturn::platform::qt {
namespace {

constexpr unsigned kTitledClosable = ui::kWindowStyleTitled | ui::kWindowStyleClosable;

using keyturn::testing::frameOf;
using keyturn::testing::widgetOf;

class QtToolkitTest : public ::testing::Test {
protected:
    ~QtToolkitTest() override {
        for (const auto& window : windows) {
            window->close();
        }
    }

    // A window with a plain content view that constraints can name.
    std::shared_ptr<ui::View> windowWithContent(ui::Size size, unsigned styleMask) {
        auto window = toolkit.makeWindow({0, 0, size.width, size.height}, styleMask);
        auto content = toolkit.makeView(window->contentRect());
        content->setTranslatesAutoresizingMaskIntoConstraints(false);
        window->setContentView(content);
        windows.push_back(window);
        return content;
    }

    void add(ui::View& content, const std::vector<std::shared_ptr<ui::View>>& views) {
        for (const auto& view : views) {
            view->setTranslatesAutoresizingMaskIntoConstraints(false);
            content.addSubview(view);
        }
    }

    std::shared_ptr<ui::Label> label(const std::string& text, ui::Font font) {
        auto made = toolkit.labelWithString(text);
        made->setFont(font);
        return made;
    }

    std::shared_ptr<ui::PopUpButton> popUp(const std::vector<std::string>& titles) {
        auto made = toolkit.makePopUpButton();
        for (const auto& title : titles) {
            made->addItemWithTitle(title);
        }
        return made;
    }

    ui::Toolkit& toolkit = keyturn::testing::qtToolkit();
    std::vector<std::shared_ptr<ui::Window>> windows;
};

// Built like the Diagnostics window's lower half: whatever size the window gets, by the
// caller or by the user, the log area takes the height and the label above keeps its place.
TEST_F(QtToolkitTest, TheLogAreaOfAResizableWindowTakesTheHeightTheWindowGets) {
    auto content = windowWithContent({500, 430}, kTitledClosable | ui::kWindowStyleResizable);
    auto& window = *windows.back();
    auto title = label("Log", {13, ui::FontWeight::medium});
    auto scroll = toolkit.makeScrollView();
    auto log = toolkit.makeTextView();
    scroll->setDocumentView(log);
    add(*content, {title, scroll});
    ui::View& c = *content;
    toolkit.activateConstraints({
        title->leadingAnchor().constraintEqualToAnchor(c.leadingAnchor(), 16),
        title->topAnchor().constraintEqualToAnchor(c.topAnchor(), 100),
        scroll->leadingAnchor().constraintEqualToAnchor(c.leadingAnchor(), 16),
        scroll->trailingAnchor().constraintEqualToAnchor(c.trailingAnchor(), -16),
        scroll->topAnchor().constraintEqualToAnchor(title->bottomAnchor(), 8),
        scroll->bottomAnchor().constraintEqualToAnchor(c.bottomAnchor(), -16),
    });
    window.makeKeyAndOrderFront();
    const auto titleFrame = frameOf(*title);

    struct Case {
        const char* by;
        int width;
        int height;
    };
    for (const auto& size : {Case{"caller", 500, 430}, Case{"caller", 640, 600},
                             Case{"user", 520, 300}, Case{"user", 500, 700}}) {
        SCOPED_TRACE(std::string(size.by) + " " + std::to_string(size.height));
        if (std::string(size.by) == "caller") {
            window.setContentSize({double(size.width), double(size.height)});
        } else {
            widgetOf(window)->resize(size.width, size.height);
            QApplication::processEvents();
        }
        EXPECT_DOUBLE_EQ(frameOf(*title).y, titleFrame.y);
        EXPECT_DOUBLE_EQ(frameOf(*scroll).width, size.width - 32);
        EXPECT_DOUBLE_EQ(frameOf(*scroll).y + frameOf(*scroll).height, size.height - 16);
        EXPECT_EQ(widgetOf<QWidget>(*scroll)->geometry().bottom() + 1, size.height - 16);
    }

    // The user cannot make it so small that the log shows fewer than four lines.
    widgetOf(window)->resize(500, 50);
    QApplication::processEvents();
    const auto* edit = widgetOf<QPlainTextEdit>(*log);
    EXPECT_GE(edit->viewport()->height(), 4 * edit->fontMetrics().lineSpacing());
}

// A text changed after the layout gets its natural width at the next turn of the event loop.
TEST_F(QtToolkitTest, ALabelWhoseTextChangesIsLaidOutAgain) {
    auto content = windowWithContent({400, 100}, kTitledClosable);
    auto text = label("up", {12, ui::FontWeight::regular});
    add(*content, {text});
    toolkit.activateConstraints(
        {text->leadingAnchor().constraintEqualToAnchor(content->leadingAnchor(), 24)});
    content->layoutSubtreeIfNeeded();
    const double shortWidth = frameOf(*text).width;

    text->setStringValue("Left Shift: pressed and held");
    QApplication::processEvents();

    EXPECT_GT(frameOf(*text).width, shortWidth);
    EXPECT_GE(frameOf(*text).width, widgetOf<QLabel>(*text)->sizeHint().width());
}

TEST_F(QtToolkitTest, PopUpItemsKeepTheirOrderAndRepresentedObjects) {
    const std::vector<ui::PopUpItem> added{{"Any Shift", "AnyShift"},
                                           {"Left Shift", "LeftShift"},
                                           {"Without a value", std::nullopt},
                                           {"Right Shift", "RightShift"}};
    auto popUp = toolkit.makePopUpButton();
    auto* combo = widgetOf<QComboBox>(*popUp);
    EXPECT_FALSE(popUp->selectedItem());
    std::vector<int> actions;
    popUp->setAction([&](ui::Control& sender) {
        EXPECT_EQ(&sender, popUp.get());
        actions.push_back(combo->currentIndex());
    });
    for (const auto& item : added) {
        popUp->addItemWithTitle(item.title);
        if (item.representedObject) {
            popUp->setRepresentedObjectOfLastItem(*item.representedObject);
        }
    }

    ASSERT_EQ(combo->count(), static_cast<int>(added.size()));
    for (int index : {3, 2, 0, 1}) {
        SCOPED_TRACE(index);
        popUp->selectItemAtIndex(index);
        ASSERT_TRUE(popUp->selectedItem());
        EXPECT_EQ(popUp->selectedItem()->title, added[index].title);
        EXPECT_EQ(popUp->selectedItem()->representedObject, added[index].representedObject);
    }
    // The user's choice, as the widget reports it, sends the action; selecting in code does not.
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(actions, std::vector<int>{2});
}

TEST_F(QtToolkitTest, ButtonsAndCheckBoxesSendTheirActionWithTheirStateAlreadyChanged) {
    std::vector<std::pair<ui::Control*, std::optional<ui::ControlState>>> sent;
    auto checkbox = toolkit.checkboxWithTitle("Enable", [&](ui::Control& sender) {
        sent.emplace_back(&sender, dynamic_cast<ui::Checkbox&>(sender).state());
    });
    auto button = toolkit.buttonWithTitle(
        "Save & Close", [&](ui::Control& sender) { sent.emplace_back(&sender, std::nullopt); });
    EXPECT_EQ(checkbox->state(), ui::ControlState::off);
    checkbox->setState(ui::ControlState::on);
    EXPECT_TRUE(widgetOf<QCheckBox>(*checkbox)->isChecked());

    widgetOf(*checkbox)->adjustSize();
    widgetOf(*button)->adjustSize();
    QTest::mouseClick(widgetOf(*checkbox), Qt::LeftButton);
    QTest::mouseClick(widgetOf(*checkbox), Qt::LeftButton);
    QTest::mouseClick(widgetOf(*button), Qt::LeftButton);

    using State = std::optional<ui::ControlState>;
    const decltype(sent) expected{{checkbox.get(), State(ui::ControlState::off)},
                                  {checkbox.get(), State(ui::ControlState::on)},
                                  {button.get(), std::nullopt}};
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(widgetOf<QPushButton>(*button)->text(), "Save && Close") << "no mnemonic";
}

// The link's address is HTML-escaped into the label's rich text and must come back intact.
TEST_F(QtToolkitTest, ALinkLabelCarriesItsAddressUnderlinedInTheLinkColour) {
    const std::string url = "https://orvane.example/keyturn/?a=1&b=\"2\"<x>";
    auto field = toolkit.makeTextField();
    field->setLinkValue(url, url, {13, ui::FontWeight::medium}, ui::TextAlignment::center);

    auto* qlabel = widgetOf<QLabel>(*field);
    EXPECT_EQ(keyturn::testing::textOf(*field), url);
    EXPECT_TRUE(qlabel->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(qlabel->font().pixelSize(), 13);
    EXPECT_EQ(qlabel->font().weight(), QFont::Medium);
    EXPECT_TRUE(qlabel->textInteractionFlags() & Qt::LinksAccessibleByMouse);
    QTextDocument shown;
    shown.setHtml(qlabel->text());
    std::vector<QTextFragment> anchors;
    for (auto block = shown.begin(); block != shown.end(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isAnchor()) {
                anchors.push_back(it.fragment());
            }
        }
    }
    ASSERT_EQ(anchors.size(), 1u);
    EXPECT_EQ(anchors[0].text().toStdString(), url);
    EXPECT_EQ(anchors[0].charFormat().anchorHref().toStdString(), url);
    EXPECT_TRUE(anchors[0].charFormat().fontUnderline());
    EXPECT_EQ(anchors[0].charFormat().foreground().color(),
              qlabel->palette().color(QPalette::Link));

    field->setStringValue("<b>plain</b>");
    EXPECT_EQ(qlabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(qlabel->text(), "<b>plain</b>");
}

TEST_F(QtToolkitTest, AppendingALineAddsALineFeedOnlyAfterExistingText) {
    struct Case {
        const char* before;
        const char* after;
    };
    for (const auto& c :
         {Case{"", "new"}, Case{"one", "one\nnew"}, Case{"one\ntwo", "one\ntwo\nnew"}}) {
        QtTextView text;
        text.setString(c.before);
        text.appendLine("new");
        EXPECT_EQ(text.string(), c.after);
    }
}

TEST_F(QtToolkitTest, AppendingALineBringsTheEndIntoViewWithoutTouchingTheSelection) {
    auto content = windowWithContent({300, 120}, kTitledClosable);
    auto scroll = toolkit.makeScrollView();
    scroll->setHasVerticalScroller(true);
    auto text = std::make_shared<QtTextView>();
    text->setEditable(false);
    scroll->setDocumentView(text);
    add(*content, {scroll});
    toolkit.activateConstraints({
        scroll->leadingAnchor().constraintEqualToAnchor(content->leadingAnchor()),
        scroll->trailingAnchor().constraintEqualToAnchor(content->trailingAnchor()),
        scroll->topAnchor().constraintEqualToAnchor(content->topAnchor()),
        scroll->bottomAnchor().constraintEqualToAnchor(content->bottomAnchor()),
    });
    windows.back()->makeKeyAndOrderFront();
    for (int i = 0; i < 200; ++i) {
        text->appendLine("line " + std::to_string(i));
    }
    EXPECT_TRUE(text->isEndVisible());
    auto* edit = widgetOf<QPlainTextEdit>(*text);
    edit->verticalScrollBar()->setValue(0);
    EXPECT_FALSE(text->isEndVisible());
    QTextCursor selection(edit->document());
    selection.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
    edit->setTextCursor(selection);

    text->appendLine("the last line");

    EXPECT_TRUE(text->isEndVisible());
    EXPECT_EQ(edit->textCursor().selectedText(), "line ");
    EXPECT_TRUE(edit->isReadOnly());
}

TEST_F(QtToolkitTest, MenuItemsKeepOrderAndTakeCtrlForTheirKeyEquivalents) {
    struct Case {
        const char* title;  // none: a separator
        const char* keyEquivalent;
        const char* shortcut;
    };
    const std::vector<Case> cases{{"About", "", ""},
                                  {"Preferences", ",", "Ctrl+,"},
                                  {nullptr, "", ""},
                                  {"Save & Quit", "S", "Ctrl+Shift+S"},
                                  {"Quit", "q", "Ctrl+Q"}};
    auto menu = toolkit.makeMenu();
    std::vector<std::string> chosen;
    for (const auto& c : cases) {
        menu->addItem(
            c.title ? toolkit.makeMenuItem(
                          c.title, [&chosen, &c] { chosen.push_back(c.title); }, c.keyEquivalent)
                    : toolkit.separatorItem());
    }

    QMenu& shown = *dynamic_cast<QtMenu&>(*menu).menu();
    const auto actions = shown.actions();
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(cases.size()));
    for (qsizetype i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[static_cast<std::size_t>(i)];
        EXPECT_EQ(actions[i]->isSeparator(), c.title == nullptr);
        EXPECT_EQ(actions[i]->shortcut().toString(QKeySequence::PortableText).toStdString(),
                  c.shortcut);
        shown.popup(QPoint(0, 0));
        QTest::mouseClick(&shown, Qt::LeftButton, {}, shown.actionGeometry(actions[i]).center());
    }
    EXPECT_EQ(chosen, (std::vector<std::string>{"About", "Preferences", "Save & Quit", "Quit"}));
    EXPECT_EQ(actions[3]->text(), "Save && Quit");
}

TEST_F(QtToolkitTest, WithoutATrayHostTheItemWaitsWithOneLineAndItsMenuStillWorks) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "runs on the offscreen platform";
    keyturn::testing::RecordedNotices notices;
    auto item = toolkit.statusItemWithLength(ui::kStatusItemSquareLength);
    auto menu = toolkit.makeMenu();
    bool quit = false;
    menu->addItem(toolkit.makeMenuItem(
        "Quit", [&quit] { quit = true; }, "q"));

    item->setMenu(menu);
    ASSERT_TRUE(item->button()) << "set up now, shown when a host appears";
    item->button()->setToolTip("Switch");

    EXPECT_FALSE(dynamic_cast<QtStatusItem&>(*item).trayIcon());
    EXPECT_EQ(notices.keys, std::vector<std::string>{"log.statusItemWaitingForTray"});
    QMenu& shown = *dynamic_cast<QtMenu&>(*menu).menu();
    shown.popup(QPoint(0, 0));
    QTest::mouseClick(&shown, Qt::LeftButton, {},
                      shown.actionGeometry(shown.actions().at(0)).center());
    EXPECT_TRUE(quit);
}

// The tray shows no title, so the face is the image, else the title drawn as an icon.
TEST_F(QtToolkitTest, TheTrayIconShowsTheImageOrElseTheTitle) {
    const auto icon = toolkit.imageWithContentsOfFile(KEYTURN_SOURCE_DIR "/Resources/AppIcon.icns");
    ASSERT_TRUE(icon);
    enum class Face { none, image, title };
    struct Case {
        bool withImage;
        ui::ImagePosition position;
        const char* title;
        Face face;
    };
    const Case cases[] = {
        {true, ui::ImagePosition::imageOnly, "", Face::image},
        {true, ui::ImagePosition::noImage, "⇧", Face::title},
        {false, ui::ImagePosition::imageOnly, "⇧", Face::title},
        {false, ui::ImagePosition::imageOnly, "", Face::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        QSystemTrayIcon tray;
        QtStatusBarButton button;
        button.attach(tray);
        button.setImage(c.withImage ? icon : nullptr);
        button.setImagePosition(c.position);
        button.setTitle(c.title);
        button.setToolTip("Switch with Shift + Control");

        EXPECT_EQ(tray.toolTip(), "Switch with Shift + Control");
        EXPECT_EQ(tray.icon().isNull(), c.face == Face::none);
        EXPECT_EQ(tray.icon().cacheKey() == qtImageOf(icon)->icon().cacheKey(),
                  c.face == Face::image);
    }
}

TEST_F(QtToolkitTest, AClosedWindowIsHiddenAndCanBeShownAgain) {
    windowWithContent({360, 292}, kTitledClosable);
    auto& window = *windows.back();
    window.setTitle("About");
    window.setLevel(ui::kWindowLevelFloating);

    for (int round = 0; round < 2; ++round) {
        window.makeKeyAndOrderFront();
        EXPECT_TRUE(window.isVisible());
        window.close();
        EXPECT_FALSE(window.isVisible());
    }
    auto* widget = widgetOf(window);
    EXPECT_EQ(widget->windowTitle(), "About");
    EXPECT_TRUE(widget->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(widget->minimumSize(), widget->maximumSize()) << "not resizable";
}

TEST_F(QtToolkitTest, AShownWindowOutlivesItsDroppedHandleUntilItIsClosed) {
    auto window = toolkit.makeWindow({0, 0, 200, 100}, kTitledClosable);
    const std::weak_ptr<ui::Window> watch = window;
    window->makeKeyAndOrderFront();
    QPointer<QWidget> widget = widgetOf(*window);

    window.reset();
    ASSERT_FALSE(watch.expired());
    widget->close();
    QApplication::processEvents();

    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(widget.isNull());
}

TEST_F(QtToolkitTest, AnAccessoryApplicationMakesToolWindowsAndOutlivesItsLastWindow) {
    toolkit.application().setActivationPolicy(ui::ActivationPolicy::accessory);
    auto window = toolkit.makeWindow({0, 0, 200, 100}, kTitledClosable);

    EXPECT_EQ(widgetOf(*window)->windowType(), Qt::Tool);
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
}

}  // namespace
}  // namespace keyturn::platform::qt
