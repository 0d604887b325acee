#pragma once

// The window toolkit as the application uses it: application, status item and menu, windows,
// views with anchor constraints, labels, buttons, check boxes, pop-ups, scrolling text and
// images. Objects are shared handles; the toolkit keeps nothing alive that the caller drops,
// except a window that is shown (it stays alive until closed and released by its owner).

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace keyturn::platform::ui {

struct Size {
    double width = 0;
    double height = 0;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

enum class FontWeight { regular, medium, semibold };

struct Font {
    double pointSize = 13;
    FontWeight weight = FontWeight::regular;
};

enum class Color { label, secondaryLabel, link, textBackground };

enum class TextAlignment { natural, left, center, right };

enum class ControlState { off, on };

enum class BezelStyle { rounded = 1 };

// Window style mask bits.
inline constexpr unsigned kWindowStyleTitled = 0x1;
inline constexpr unsigned kWindowStyleClosable = 0x2;
inline constexpr unsigned kWindowStyleMiniaturizable = 0x4;
inline constexpr unsigned kWindowStyleResizable = 0x8;

inline constexpr int kWindowLevelFloating = 3;
inline constexpr unsigned kCollectionCanJoinAllSpaces = 0x1;
inline constexpr unsigned kCollectionFullScreenAuxiliary = 0x100;

inline constexpr double kStatusItemSquareLength = -2;

enum class ActivationPolicy { regular = 0, accessory = 1, prohibited = 2 };
enum class ImagePosition { noImage = 0, imageOnly = 1 };

class Image {
public:
    virtual ~Image() = default;
    // An independent copy; changing it leaves this image as it is.
    virtual std::shared_ptr<Image> copy() const = 0;
    virtual void setSize(Size size) = 0;
    // A template image follows the menu bar's appearance; otherwise it keeps its colours.
    virtual void setTemplate(bool isTemplate) = 0;
};

class View;

enum class LayoutAttribute { leading, trailing, top, bottom, centerX, centerY, width, height };

inline constexpr float kLayoutPriorityRequired = 1000;

// One equality: first = second + constant, or first = constant when there is no second.
struct LayoutConstraint {
    View* firstView = nullptr;
    LayoutAttribute firstAttribute = LayoutAttribute::leading;
    View* secondView = nullptr;
    LayoutAttribute secondAttribute = LayoutAttribute::leading;
    double constant = 0;
    float priority = kLayoutPriorityRequired;

    LayoutConstraint& setPriority(float newPriority) {
        priority = newPriority;
        return *this;
    }
};

// An edge, centre or dimension of a view, from which constraints are made.
struct LayoutAnchor {
    View* view = nullptr;
    LayoutAttribute attribute = LayoutAttribute::leading;

    LayoutConstraint constraintEqualToAnchor(const LayoutAnchor& other, double constant = 0) const {
        return {view, attribute, other.view, other.attribute, constant, kLayoutPriorityRequired};
    }
    LayoutConstraint constraintEqualToConstant(double constant) const {
        return {view, attribute, nullptr, attribute, constant, kLayoutPriorityRequired};
    }
};

class View {
public:
    virtual ~View() = default;
    virtual void addSubview(std::shared_ptr<View> subview) = 0;
    virtual void setTranslatesAutoresizingMaskIntoConstraints(bool translates) = 0;
    // Solves the constraints of this view and its subviews now.
    virtual void layoutSubtreeIfNeeded() = 0;
    // The size the constraints need, from the natural sizes of the subviews.
    virtual Size fittingSize() = 0;
    virtual void setToolTip(const std::string& toolTip) = 0;
    virtual void setEnabled(bool enabled) = 0;

    LayoutAnchor leadingAnchor() { return {this, LayoutAttribute::leading}; }
    LayoutAnchor trailingAnchor() { return {this, LayoutAttribute::trailing}; }
    LayoutAnchor topAnchor() { return {this, LayoutAttribute::top}; }
    LayoutAnchor bottomAnchor() { return {this, LayoutAttribute::bottom}; }
    LayoutAnchor centerXAnchor() { return {this, LayoutAttribute::centerX}; }
    LayoutAnchor centerYAnchor() { return {this, LayoutAttribute::centerY}; }
    LayoutAnchor widthAnchor() { return {this, LayoutAttribute::width}; }
    LayoutAnchor heightAnchor() { return {this, LayoutAttribute::height}; }
};

// A text field: a one-line label, a wrapping label or a link.
class Label : public View {
public:
    virtual void setFont(Font font) = 0;
    virtual void setTextColor(Color color) = 0;
    virtual void setAlignment(TextAlignment alignment) = 0;
    virtual void setStringValue(const std::string& text) = 0;
    // Shows text as a link to url: the given font, the link colour, underlined, aligned;
    // a click opens the url in the user's browser.
    virtual void setLinkValue(const std::string& text, const std::string& url, Font font,
                              TextAlignment alignment) = 0;
};

class Control;
// Actions carry the control as sender.
using Action = std::function<void(Control& sender)>;

class Control : public View {
public:
    virtual void setAction(Action action) = 0;
};

class Button : public Control {
public:
    // "\r" makes the button its window's default: Return presses it.
    virtual void setKeyEquivalent(const std::string& key) = 0;
    virtual void setBezelStyle(BezelStyle style) = 0;
};

class Checkbox : public Button {
public:
    virtual ControlState state() const = 0;
    virtual void setState(ControlState state) = 0;
};

struct PopUpItem {
    std::string title;
    // The raw value of the case the item stands for; none when not set.
    std::optional<std::string> representedObject;
};

class PopUpButton : public Control {
public:
    virtual void addItemWithTitle(const std::string& title) = 0;
    virtual void setRepresentedObjectOfLastItem(const std::string& value) = 0;
    // The selected item, or none when the pop-up is empty.
    virtual std::optional<PopUpItem> selectedItem() const = 0;
    virtual void selectItemAtIndex(int index) = 0;
};

// Read-only, selectable scrolling text.
class TextView : public View {
public:
    virtual void setEditable(bool editable) = 0;
    virtual void setFont(Font font) = 0;
    virtual void setBackgroundColor(Color color) = 0;
    virtual void setString(const std::string& text) = 0;
    // Appends a line: after a line feed when the text is not empty. The end is scrolled into
    // view and drawn before the call returns; the cost does not grow with the text.
    virtual void appendLine(const std::string& line) = 0;
    // Replaces the first count lines with the one line; the lines after them stay as they are.
    // The cost grows with count, not with the text.
    virtual void replaceFirstLines(std::size_t count, const std::string& line) = 0;
    // Scrolls the end of the text into view.
    virtual void scrollToEnd() = 0;
    // Removes the lines at these positions (ascending, from 0). The text is made anew, so the
    // view keeps nothing of the removed lines.
    virtual void removeLines(const std::vector<std::size_t>& positions) = 0;
};

class ScrollView : public View {
public:
    virtual void setHasVerticalScroller(bool has) = 0;
    virtual void setBezelBorder(bool bezel) = 0;
    virtual void setDocumentView(std::shared_ptr<TextView> textView) = 0;
};

class ImageView : public View {
public:
    // Proportional scaling, up or down.
    virtual void setImage(std::shared_ptr<Image> image) = 0;
};

class Window {
public:
    virtual ~Window() = default;
    virtual void setTitle(const std::string& title) = 0;
    virtual void setReleasedWhenClosed(bool released) = 0;
    virtual void center() = 0;
    virtual Rect contentRect() = 0;
    virtual void setContentView(std::shared_ptr<View> view) = 0;
    virtual void setContentSize(Size size) = 0;
    // Shows the window in front, restored if it was minimised, with the keyboard focus.
    virtual void makeKeyAndOrderFront() = 0;
    virtual bool isVisible() const = 0;
    // Hides the window; it can be shown again as it was. Escape does the same.
    virtual void close() = 0;
    // Called each time the window closes, however it was closed.
    virtual void setClosedHandler(std::function<void()> handler) = 0;
    virtual void setLevel(int level) = 0;
    virtual void setCollectionBehavior(unsigned behavior) = 0;
    virtual void setHidesOnDeactivate(bool hides) = 0;
    virtual void setMovableByWindowBackground(bool movable) = 0;
};

// A small frameless note over everything near the middle of the screen, shown for a moment
// and gone by itself. It never takes the keyboard focus nor makes the application active.
class Note {
public:
    virtual ~Note() = default;
    // Shows the text (in place of any shown now) and hides it after the given time.
    virtual void showText(const std::string& text, int milliseconds) = 0;
    virtual bool isVisible() const = 0;
};

class MenuItem {
public:
    virtual ~MenuItem() = default;
    virtual void setTitle(const std::string& title) = 0;
};

class Menu {
public:
    virtual ~Menu() = default;
    virtual void addItem(std::shared_ptr<MenuItem> item) = 0;
};

class StatusBarButton {
public:
    virtual ~StatusBarButton() = default;
    virtual void setImage(std::shared_ptr<Image> image) = 0;
    virtual void setImagePosition(ImagePosition position) = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual void setToolTip(const std::string& toolTip) = 0;
};

class StatusItem {
public:
    virtual ~StatusItem() = default;
    // The item's button, or none where the status bar cannot show the item.
    virtual StatusBarButton* button() = 0;
    virtual void setMenu(std::shared_ptr<Menu> menu) = 0;
};

class Application {
public:
    virtual ~Application() = default;
    virtual void setActivationPolicy(ActivationPolicy policy) = 0;
    virtual void setApplicationIconImage(std::shared_ptr<Image> image) = 0;
    virtual void activateIgnoringOtherApps(bool ignoring) = 0;
    // The language of the texts the toolkit draws itself, such as the names of keys in menus.
    virtual void setInterfaceLanguage(const std::string& languageCode) = 0;
    // Ends the event loop; run() then returns.
    virtual void terminate() = 0;
    // Serves events, actions and the main queue until terminate(); returns 0 then.
    virtual int run() = 0;
};

// Makes the toolkit's objects.
class Toolkit {
public:
    virtual ~Toolkit() = default;
    virtual Application& application() = 0;
    virtual std::shared_ptr<StatusItem> statusItemWithLength(double length) = 0;
    virtual std::shared_ptr<Menu> makeMenu() = 0;
    virtual std::shared_ptr<MenuItem> makeMenuItem(const std::string& title,
                                                   std::function<void()> action,
                                                   const std::string& keyEquivalent) = 0;
    virtual std::shared_ptr<MenuItem> separatorItem() = 0;
    virtual std::shared_ptr<Window> makeWindow(Rect contentRect, unsigned styleMask) = 0;
    virtual std::shared_ptr<Note> makeNote() = 0;
    virtual std::shared_ptr<View> makeView(Rect frame) = 0;
    virtual std::shared_ptr<Label> labelWithString(const std::string& text) = 0;
    virtual std::shared_ptr<Label> wrappingLabelWithString(const std::string& text) = 0;
    // A selectable, non-editable text field without border or background.
    virtual std::shared_ptr<Label> makeTextField() = 0;
    virtual std::shared_ptr<Button> buttonWithTitle(const std::string& title, Action action) = 0;
    virtual std::shared_ptr<Checkbox> checkboxWithTitle(const std::string& title,
                                                        Action action) = 0;
    virtual std::shared_ptr<PopUpButton> makePopUpButton() = 0;
    virtual std::shared_ptr<ScrollView> makeScrollView() = 0;
    virtual std::shared_ptr<TextView> makeTextView() = 0;
    virtual std::shared_ptr<ImageView> makeImageView() = 0;
    // The image in the file, or none when it is missing or unreadable.
    virtual std::shared_ptr<Image> imageWithContentsOfFile(const std::string& path) = 0;
    // Activates constraints between views of one window, all at once.
    virtual void activateConstraints(const std::vector<LayoutConstraint>& constraints) = 0;
};

}  // namespace keyturn::platform::ui
