#include "platform/linux/x11/xkb_input_sources.h"

// XKBrules.h uses FILE without including what declares it.
#include <X11/XKBlib.h>
#include <X11/extensions/XKBrules.h>
#include <stdio.h>
#include <stdlib.h>
#include <string_view>

namespace keyturn::platform::x11 {

namespace {

constexpr int kParameterError = -50;
constexpr std::string_view kIdentifierPrefix = "xkb:";

std::vector<std::string> splitAtCommas(const char* text) {
    std::vector<std::string> parts;
    if (!text) {
        return parts;
    }
    std::string_view rest = text;
    for (auto comma = rest.find(','); comma != std::string_view::npos; comma = rest.find(',')) {
        parts.emplace_back(rest.substr(0, comma));
        rest.remove_prefix(comma + 1);
    }
    parts.emplace_back(rest);
    return parts;
}

// The layouts and variants setxkbmap (or the desktop) recorded for the keymap, one per group.
struct RulesNames {
    std::vector<std::string> layouts;
    std::vector<std::string> variants;
};

RulesNames readRulesNames(Display* display) {
    char* rulesFile = nullptr;
    XkbRF_VarDefsRec names{};
    if (!XkbRF_GetNamesProp(display, &rulesFile, &names)) {
        return {};
    }
    RulesNames result{splitAtCommas(names.layout), splitAtCommas(names.variant)};
    for (char* text : {rulesFile, names.model, names.layout, names.variant, names.options}) {
        free(text);
    }
    return result;
}

// The number of groups of the keymap, 0 when it cannot be read.
unsigned groupCount(Display* display) {
    XkbDescPtr keyboard = XkbAllocKeyboard();
    if (!keyboard) {
        return 0;
    }
    unsigned count = 0;
    if (XkbGetControls(display, XkbAllControlsMask, keyboard) == Success && keyboard->ctrls) {
        count = keyboard->ctrls->num_groups;
    }
    XkbFreeKeyboard(keyboard, 0, True);
    return count;
}

std::string entryOr(const std::vector<std::string>& list, std::size_t index) {
    return index < list.size() ? list[index] : std::string();
}

// A group the rules names do not describe (a keymap loaded by other means) is named by its
// number, so every group keeps an identifier of its own.
std::string identifierOf(const RulesNames& names, unsigned group) {
    std::string layout = entryOr(names.layouts, group);
    if (layout.empty()) {
        return std::string(kIdentifierPrefix) + "group" + std::to_string(group + 1);
    }
    const std::string variant = entryOr(names.variants, group);
    std::string identifier = std::string(kIdentifierPrefix) + layout;
    if (!variant.empty()) {
        identifier += "(" + variant + ")";
    }
    return identifier;
}

// The groups of the keymap as input sources, or none when the keymap cannot be read.
std::optional<std::vector<InputSource>> readGroups(Display* display) {
    const unsigned count = groupCount(display);
    if (count == 0) {
        return std::nullopt;
    }
    const RulesNames names = readRulesNames(display);
    std::vector<InputSource> sources;
    for (unsigned group = 0; group < count; ++group) {
        sources.push_back({group, identifierOf(names, group), kTISCategoryKeyboardInputSource,
                           kTISTypeKeyboardLayout});
    }
    return sources;
}

}  // namespace

// Keymap changes are reported on this connection and nothing else is selected on it, so any
// event waiting there means the groups may have changed.
XkbInputSourceService::XkbInputSourceService() : display_(openDisplay()) {
    if (!display_) {
        return;
    }
    int opcode = 0;
    int eventBase = 0;
    int error = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (!XkbQueryExtension(display_.get(), &opcode, &eventBase, &error, &major, &minor)) {
        display_.reset();
        return;
    }
    constexpr unsigned long kKeymapChanges = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
    XkbSelectEvents(display_.get(), XkbUseCoreKbd, kKeymapChanges, kKeymapChanges);
    XFlush(display_.get());
}

void XkbInputSourceService::forgetGroupsAfterKeymapChange() {
    if (XPending(display_.get()) == 0) {
        return;
    }
    while (XPending(display_.get()) > 0) {
        XEvent event;
        XNextEvent(display_.get(), &event);
    }
    groups_.reset();
}

std::optional<std::vector<InputSource>> XkbInputSourceService::enabledKeyboardInputSources() {
    if (!display_) {
        return std::nullopt;
    }
    forgetGroupsAfterKeymapChange();
    if (!groups_) {
        groups_ = readGroups(display_.get());
    }
    return groups_;
}

// The locked group can lie beyond the group count right after a keymap change, hence the
// modulo.
std::optional<InputSource> XkbInputSourceService::currentKeyboardInputSource() {
    auto sources = enabledKeyboardInputSources();
    XkbStateRec state{};
    if (!sources || XkbGetState(display_.get(), XkbUseCoreKbd, &state) != Success) {
        return std::nullopt;
    }
    return (*sources)[static_cast<std::size_t>(state.group) % sources->size()];
}

int XkbInputSourceService::selectInputSource(const InputSource& source) {
    const auto sources = enabledKeyboardInputSources();
    if (!sources || source.handle >= sources->size() ||
        !XkbLockGroup(display_.get(), XkbUseCoreKbd, static_cast<unsigned>(source.handle))) {
        return kParameterError;
    }
    XSync(display_.get(), False);
    return 0;
}

}  // namespace keyturn::platform::x11
