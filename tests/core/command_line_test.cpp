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
        CommandLineRequest request = readCommandLine(c.arguments);
        EXPECT_EQ(request.exitStatus, c.exitStatus) << label;
        EXPECT_TRUE(request.text.starts_with(c.textStart)) << label << "\n" << request.text;
        EXPECT_EQ(request.environment, c.exitStatus ? Environment{} : c.environment) << label;
        if (request.exitStatus == 2) {
            EXPECT_NE(request.text.find("\n\n" + kUsageStart), std::string::npos) << label;
        }
    }
}

TEST(CommandLine, EveryInputSourceNameIsAcceptedAndTheHelpNamesIt) {
    const std::string help = readCommandLine({"--help"}).text;
    for (const char* name : {"fcitx5", "ibus", "kde", "sway", "hyprland", "gnome", "xkb"}) {
        CommandLineRequest request = readCommandLine({std::string("--input-sources=") + name});
        EXPECT_EQ(request.exitStatus, std::nullopt) << name;
        EXPECT_EQ(request.environment, (Environment{{"KEYTURN_INPUT_SOURCES", name}})) << name;
        EXPECT_NE(help.find(name), std::string::npos) << name;
    }
    EXPECT_NE(help.find("--input-sources=NAME"), std::string::npos);
    EXPECT_NE(help.find("KEYTURN_INPUT_SOURCES"), std::string::npos);
}

}  // namespace
}  // namespace keyturn
