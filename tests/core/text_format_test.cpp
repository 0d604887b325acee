#include "support/text_format.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace keyturn {
namespace {

struct FormatCase {
    std::string format;
    std::vector<std::string> arguments;
    std::string expected;
};

TEST(FormatText, FillsObjectConversionsAndCopiesEveryOtherConversion) {
    const FormatCase cases[] = {
        {"%@ and %@", {"a", "b"}, "a and b"},
        {"%2$@ before %1$@", {"a", "b"}, "b before a"},
        {"%1$@ %@ %@", {"a", "b"}, "a a b"},
        {"100%% %@", {"x"}, "100% x"},
        {"%%@", {"x"}, "%@"},
        {"%@|%@|%@", {"a"}, "a||"},
        {"[%3$@]", {"a"}, "[]"},
        {"[%99999999999999999999999$@]", {"a"}, "[]"},
        {"%0$@", {"a"}, "%0$@"},
        {"%s %d %n %*d %x %c %p %1$s %-5@ %.3@ %ls %lld",
         {"a"},
         "%s %d %n %*d %x %c %p %1$s %-5@ %.3@ %ls %lld"},
        {"%", {"a"}, "%"},
        {"end %", {"a"}, "end %"},
        {"%1$", {"a"}, "%1$"},
        {"%12", {"a"}, "%12"},
        {"", {"a"}, ""},
        {"%@ %@", {"%@ %2$@ %%", "b"}, "%@ %2$@ %% b"},
        {"no conversions", {"a"}, "no conversions"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(formatText(c.format, c.arguments), c.expected) << c.format;
    }
}

TEST(ApplyArguments, LeavesTextAsFoundOnlyWithoutArguments) {
    EXPECT_EQ(applyArguments("50%% %@", {}), "50%% %@");
    EXPECT_EQ(applyArguments("50%% %@", {"x"}), "50% x");
}

}  // namespace
}  // namespace keyturn
