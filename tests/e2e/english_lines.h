#pragma once

#include <string>
#include <vector>

namespace keyturn::testing {

// The English text of a key of the shipped strings table with its arguments formatted in, as
// the application logs it; the key itself when the table lacks it.
std::string english(const std::string& key, const std::vector<std::string>& arguments = {});

// The English start-up line with the combination a fresh user has: either Shift, either Control.
std::string englishStartedLine();

}  // namespace keyturn::testing
