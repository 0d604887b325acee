#include "app/command_line.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace keyturn {
namespace {

using Arguments = std::vector<std::string>;
using Environment = std::map<std::string, std::string>;

const std::string kUsageStart = "Usage: orvane-keyturn [OPTION]...\n";

// The platform's choices as the entry point hands them over.
const std::vector<platform::InputSourceChoice> kChoices = {
    {"fcitx5", "fcitx5 input methods"},
    {"ibus", "IBus engines"},
    {"kde", "KDE Plasma keyboard layouts"},
    {"sway", "sway keyboard layouts"},
    {"hyprland", "Hyprland keyboard layouts"},
    {"gnome", "GNOME input sources"},
    {"xkb", "XKB groups"},
};

CommandLineRequest read(const Arguments& arguments) {
    return readCommandLine(arguments, kChoices);
}

struct CommandLineCase {
    Arguments arguments;
    std::optional<int> exitStatus;
    std::string textStart;  // what the text begins with; the usage follows every mistake
    Environment environment;
};

TEST(CommandLine, EachArgumentEndsTheProcessOrPreparesItsStart) {
    const std::string version = "Orvane Keyturn " KEYTURN_VERSION "\n";
    const CommandLineCase cases[] = {
        {{}, std::nullopt, "", {}},
        {{"--help"}, 0, kUsageStart, {}},
        {{"-h"}, 0, kUsageStart, {}},
        {{"--version"}, 0, version, {}},
        {{"--input-sources=ibus"}, std::nullopt, "", {{"KEYTURN_INPUT_SOURCES", "ibus"}}},
        {{"--input-sources", "sway"}, std::nullopt, "", {{"KEYTURN_INPUT_SOURCES", "sway"}}},
        {{"--input-sources=kde", "--input-sources=xkb"},
         std::nullopt,
         "",
         {{"KEYTURN_INPUT_SOURCES", "xkb"}}},
        // The first argument that ends the process decides.
        {{"--input-sources=gnome", "--version", "--bogus"}, 0, version, {}},
        {{"--bogus", "--help"},
         2,
         "orvane-keyturn: unknown option '--bogus'\n\n" + kUsageStart,
         {}},
        {{"-"}, 2, "orvane-keyturn: unknown option '-'\n\n", {}},
        {{"--help=yes"}, 2, "orvane-keyturn: unknown option '--help=yes'\n\n", {}},
        {{"--input"}, 2, "orvane-keyturn: unknown option '--input'\n\n", {}},
        {{"file.txt"}, 2, "orvane-keyturn: unexpected argument 'file.txt'\n\n", {}},
        {{"--input-sources"}, 2, "orvane-keyturn: option '--input-sources' needs a NAME\n\n", {}},
        {{"--input-sources="},
         2,
         "orvane-keyturn: unknown input sources '' (one of fcitx5, ibus, "
         "kde, sway, hyprland, gnome, xkb)\n\n",
         {}},
        {{"--input-sources=IBus"}, 2, "orvane-keyturn: unknown input sources 'IBus'", {}},
        {{"--input-sources", "--help"}, 2, "orvane-keyturn: unknown input sources '--help'", {}},
    };
    for (const CommandLineCase& c : cases) {
        std::string label = ::testing::PrintToString(c.arguments);
        CommandLineRequest request = read(c.arguments);
        EXPECT_EQ(request.exitStatus, c.exitStatus) << label;
        EXPECT_TRUE(request.text.starts_with(c.textStart)) << label << "\n" << request.text;
        EXPECT_EQ(request.environment, c.exitStatus ? Environment{} : c.environment) << label;
        if (request.exitStatus == 2) {
            EXPECT_NE(request.text.find("\n\n" + kUsageStart), std::string::npos) << label;
        }
    }
}

TEST(CommandLine, EveryChoiceIsAcceptedAndTheHelpListsItWithItsDescriptionInOrder) {
    const std::string help = read({"--help"}).text;
    std::size_t previous = 0;
    for (const auto& [name, description] : kChoices) {
        CommandLineRequest request = read({"--input-sources=" + name});
        EXPECT_EQ(request.exitStatus, std::nullopt) << name;
        EXPECT_EQ(request.environment, (Environment{{"KEYTURN_INPUT_SOURCES", name}})) << name;
        const auto line = help.find("\n  " + name + " ");
        ASSERT_NE(line, std::string::npos) << name << "\n" << help;
        EXPECT_GT(line, previous) << name;
        EXPECT_EQ(help.substr(help.find_first_not_of(' ', line + 3 + name.size()),
                              description.size() + 1),
                  description + "\n")
            << name;
        previous = line;
    }
    EXPECT_NE(help.find("--input-sources=NAME"), std::string::npos);
    EXPECT_NE(help.find("KEYTURN_INPUT_SOURCES"), std::string::npos);
}

TEST(CommandLine, ChoicesComeOnlyFromThePlatform) {
    const std::vector<platform::InputSourceChoice> choices = {{"one", "the first sources"}};
    EXPECT_EQ(readCommandLine({"--input-sources=one"}, choices).environment,
              (Environment{{"KEYTURN_INPUT_SOURCES", "one"}}));
    EXPECT_TRUE(readCommandLine({"--input-sources=xkb"}, choices)
                    .text.starts_with("orvane-keyturn: unknown input sources 'xkb' (one of one)"));
}

}  // namespace
}  // namespace keyturn
