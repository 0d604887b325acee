#include "app/command_line.h"

#include <algorithm>
#include <string_view>

namespace keyturn {

namespace {

constexpr std::string_view kProgramName = "orvane-keyturn";
constexpr std::string_view kInputSourcesOption = "--input-sources";
constexpr const char* kInputSourcesVariable = "KEYTURN_INPUT_SOURCES";

constexpr std::string_view kUsageStart =
    "Usage: orvane-keyturn [OPTION]...\n"
    "Switch to the next keyboard layout or input mode when a Shift key is pressed together\n"
    "with a chosen second modifier. The program lives in the tray; its settings are made in\n"
    "its Preferences window.\n"
    "\n"
    "Options:\n"
    "  --input-sources=NAME  switch through the input sources of NAME instead of those the\n"
    "                        running session offers (sets KEYTURN_INPUT_SOURCES)\n"
    "  -h, --help            print this help and exit\n"
    "      --version         print the version and exit\n"
    "\n"
    "Input sources (NAME), in the order they are looked for in the running session:\n";

constexpr std::string_view kUsageEnd =
    "\n"
    "Environment:\n"
    "  KEYTURN_INPUT_SOURCES  the input sources to switch through, one of the names above;\n"
    "                         unset, they are chosen from the running session\n";

using Choices = std::vector<platform::InputSourceChoice>;

// One line a choice, its description in a column after the longest name.
std::string usage(const Choices& choices) {
    std::size_t width = 0;
    for (const auto& choice : choices) {
        width = std::max(width, choice.name.size());
    }
    std::string text(kUsageStart);
    for (const auto& choice : choices) {
        text += "  " + choice.name + std::string(width + 2 - choice.name.size(), ' ') +
                choice.description + "\n";
    }
    return text + std::string(kUsageEnd);
}

CommandLineRequest ending(int status, std::string text) {
    return CommandLineRequest{.exitStatus = status, .text = std::move(text), .environment = {}};
}

CommandLineRequest mistake(const std::string& what, const Choices& choices) {
    return ending(2, std::string(kProgramName) + ": " + what + "\n\n" + usage(choices));
}

bool isInputSourceName(std::string_view name, const Choices& choices) {
    return std::ranges::any_of(choices, [name](const auto& choice) { return choice.name == name; });
}

std::string inputSourceNameList(const Choices& choices) {
    std::string list;
    for (const auto& choice : choices) {
        list += (list.empty() ? "" : ", ") + choice.name;
    }
    return list;
}

}  // namespace

CommandLineRequest readCommandLine(const std::vector<std::string>& arguments,
                                   const Choices& inputSources) {
    CommandLineRequest request;
    for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
        std::string_view text = *argument;
        if (text == "-h" || text == "--help") {
            return ending(0, usage(inputSources));
        }
        if (text == "--version") {
            return ending(0, "Orvane Keyturn " KEYTURN_VERSION "\n");
        }
        std::optional<std::string> name;
        if (text == kInputSourcesOption) {
            if (std::next(argument) == arguments.end()) {
                return mistake("option '--input-sources' needs a NAME", inputSources);
            }
            name = *++argument;
        } else if (text.starts_with(std::string(kInputSourcesOption) + "=")) {
            name = std::string(text.substr(kInputSourcesOption.size() + 1));
        } else if (text.starts_with('-')) {
            return mistake("unknown option '" + *argument + "'", inputSources);
        } else {
            return mistake("unexpected argument '" + *argument + "'", inputSources);
        }
        if (!isInputSourceName(*name, inputSources)) {
            return mistake("unknown input sources '" + *name + "' (one of " +
                               inputSourceNameList(inputSources) + ")",
                           inputSources);
        }
        request.environment[kInputSourcesVariable] = *name;
    }
    return request;
}

}  // namespace keyturn
