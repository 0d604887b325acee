// Prints the input-source names the program accepts, in the chain's order, as the manual page
// lists them: bold, separated by commas, the last joined by "or" and ended by a full stop. The
// build puts its output into the manual page, so the page always names what the registry holds.

#include <cstddef>
#include <iostream>
#include <string>
#include <vector>

#include "platform/linux/input_sources/session_candidates.h"

namespace {

// One roff line per name: ".BR name ," for all but the last two, ".B name" then "or" before the
// last, and ".BR name ." for the last.
void printNames(const std::vector<keyturn::platform::InputSourceChoice>& choices) {
    const std::size_t count = choices.size();
    for (std::size_t index = 0; index < count; ++index) {
        const std::string& name = choices[index].name;
        if (index + 1 == count) {
            std::cout << ".BR " << name << " .\n";
        } else if (index + 2 == count) {
            std::cout << ".B " << name << "\nor\n";
        } else {
            std::cout << ".BR " << name << " ,\n";
        }
    }
}

}  // namespace

int main() {
    printNames(keyturn::platform::input_sources::inputSourceChoices());
    return 0;
}
