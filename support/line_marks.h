#pragma once

#include <cstddef>
#include <vector>

namespace keyturn {

// Marks some lines of a list that drops its oldest lines now and then. A line is marked by
// its number counted from the first line the list ever held, so a drop at the front moves no
// mark; marks of dropped lines are let go as new ones come.
class LineMarks {
public:
    // Marks the line numbered lineNumber; the first dropped lines are gone from the list.
    void mark(std::size_t lineNumber, std::size_t dropped);
    // The marked lines still in the list, as ascending positions in it; the marks are cleared.
    std::vector<std::size_t> take(std::size_t dropped);

private:
    void forgetBefore(std::size_t dropped);

    std::vector<std::size_t> marks_;
};

}  // namespace keyturn
