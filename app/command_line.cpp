#include "app/command_line.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace keyturn {

namespace {

constexpr std::string_view kProgramName = "orvane-keyturn";
constexpr std::string_view kInputSourcesOption = "--input-sources";
constexpr const char* kInputSourcesVariable = "KEYTURN_INPUT_SOURCES";
constexpr std::array<std::string_view, 7> kInputSourceNames = {"fcitx5",   "ibus",  "kde", "sway",
                                                               "hyprland", "gnome", "xkb"};

constexpr std::string_view kUsage =
    "Usage: orvane-keyturn [OPTION]...\n"
    "Switch to the next keyboard layout or input mode when a Shift key is pressed together\n"
    "with a chosen second modifier. The program lives in the tray; its settings are made in\n"
    "its Preferences window.\n"
    "\n"
    "Options:\n"
    "  --input-sources=NAME  switch through the input sources of NAME instead of those the\n"
    "                        running session offers: fcitx5, ibus, kde, sway, hyprland, gnome\n"
    "                        or xkb (sets KEYTURN_INPUT_SOURCES)\n"
    "  -h, --help            print this help and exit\n"
    "      --version         print the version and exit\n"
    "\n"
    "Environment:\n"
    "  KEYTURN_INPUT_SOURCES  the input sources to switch through, one of the names above;\n"
    "                         unset, they are chosen from the running session\n";

CommandLineRequest ending(int status, std::string text) {
    return CommandLineRequest{.exitStatus = status, .text = std::move(text), .environment = {}};
}

CommandLineRequest mistake(const std::string& what) {
    return ending(2, std::string(kProgramName) + ": " + what + "\n\n" + std::string(kUsage));
}

bool isInputSourceName(std::string_view name) {
    return std::ranges::find(kInputSourceNames, name) != kInputSourceNames.end();
}

std::string inputSourceNameList() {
    std::string list;
    for (std::string_view name : kInputSourceNames) {
        list += (list.empty() ? "" : ", ") + std::string(name);
    }
    return list;
}

}  // namespace

CommandLineRequest readCommandLine(const std::vector<std::string>& arguments) {
    CommandLineRequest request;
    for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
        std::string_view text = *argument;
        if (text == "-h" || text == "--help") {
            return ending(0, std::string(kUsage));
        }
        if (text == "--version") {
            return ending(0, "Orvane Keyturn " KEYTURN_VERSION "\n");
        }
        std::optional<std::string> name;
        if (text == kInputSourcesOption) {
            if (std::next(argument) == arguments.end()) {
                return mistake("option '--input-sources' needs a NAME");
            }
            name = *++argument;
        } else if (text.starts_with(std::string(kInputSourcesOption) + "=")) {
            name = std::string(text.substr(kInputSourcesOption.size() + 1));
        } else if (text.starts_with('-')) {
            return mistake("unknown option '" + *argument + "'");
        } else {
            return mistake("unexpected argument '" + *argument + "'");
        }
        if (!isInputSourceName(*name)) {
            return mistake("unknown input sources '" + *name + "' (one of " +
                           inputSourceNameList() + ")");
        }
        request.environment[kInputSourcesVariable] = *name;
    }
    return request;
}

}  // namespace keyturn
