#pragma once
// Keys and tokens handed to vendor services are secrets: anything written where people can read
// it (log lines, event files, error texts) shows at most their last four characters.
#include <string>
#include <string_view>

namespace procession {

// "****" followed by the last four characters; secrets of eight characters or fewer show none.
std::string MaskSecret(std::string_view secret);

}  // namespace procession
