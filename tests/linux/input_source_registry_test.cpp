// The one list of input-source providers against what is said of them elsewhere: the help, the
// manual page the build makes and the chain's names.

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "platform/linux/input_sources/session_candidates.h"

namespace keyturn::platform::input_sources {
namespace {

std::vector<std::string> registeredNames() {
    std::vector<std::string> names;
    for (const InputSourceChoice& choice : inputSourceChoices()) {
        names.push_back(choice.name);
    }
    return names;
}

// The names the built manual page lists under --input-sources, in its order: the bold words
// between "is one of" and the line that ends the list.
std::vector<std::string> manualPageNames() {
    std::ifstream file(KEYTURN_BINARY_DIR "/packaging/orvane-keyturn.1");
    std::stringstream text;
    text << file.rdbuf();
    const std::string page = text.str();
    const auto start = page.find("is one of\n");
    const auto end = page.find("The option sets", start);
    std::vector<std::string> names;
    if (start == std::string::npos || end == std::string::npos) {
        return names;
    }
    const std::string list = page.substr(start, end - start);
    const std::regex bold(R"(^\.BR? ([a-z0-9]+))", std::regex::multiline);
    for (auto match = std::sregex_iterator(list.begin(), list.end(), bold);
         match != std::sregex_iterator(); ++match) {
        names.push_back((*match)[1]);
    }
    return names;
}

TEST(InputSourceRegistryTest, EveryProviderOnceInTheChainsOrderWithADescription) {
    const std::vector<std::string> names = registeredNames();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    for (const InputSourceChoice& choice : inputSourceChoices()) {
        EXPECT_FALSE(choice.description.empty()) << choice.name;
    }
    std::vector<std::string> chainNames;
    for (const ProviderCandidate& candidate : sessionCandidates("")) {
        chainNames.push_back(candidate.name);
        EXPECT_TRUE(candidate.present && candidate.make) << candidate.name;
    }
    EXPECT_EQ(chainNames, names);
    // The input-method frameworks come first and the keymap's own groups last: a session runs
    // a framework over its desktop's layouts, and every X session has groups.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0], "fcitx5");
    EXPECT_EQ(names[1], "ibus");
    EXPECT_EQ(names.back(), "xkb");
}

TEST(InputSourceRegistryTest, TheHelpAndTheManualPageListEveryProvider) {
    const std::string help = readCommandLine({"--help"}, inputSourceChoices()).text;
    for (const InputSourceChoice& choice : inputSourceChoices()) {
        EXPECT_NE(help.find("  " + choice.name + "  "), std::string::npos) << choice.name;
        EXPECT_NE(help.find(choice.description + "\n"), std::string::npos) << choice.name;
    }
    EXPECT_EQ(manualPageNames(), registeredNames());
}

}  // namespace
}  // namespace keyturn::platform::input_sources
