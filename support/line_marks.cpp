#include "support/line_marks.h"

#include <algorithm>
#include <utility>

namespace keyturn {

void LineMarks::mark(std::size_t lineNumber, std::size_t dropped) {
    forgetBefore(dropped);
    marks_.push_back(lineNumber);
}

std::vector<std::size_t> LineMarks::take(std::size_t dropped) {
    forgetBefore(dropped);
    std::vector<std::size_t> positions = std::exchange(marks_, {});
    for (std::size_t& position : positions) {
        position -= dropped;
    }
    return positions;
}

// Marks only grow, so those of dropped lines are all at the front.
void LineMarks::forgetBefore(std::size_t dropped) {
    marks_.erase(marks_.begin(), std::lower_bound(marks_.begin(), marks_.end(), dropped));
}

}  // namespace keyturn
