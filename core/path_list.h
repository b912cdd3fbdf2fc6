// Path lists: elements (directories, most often) separated by the path
// separator, as in PATH, ADA_INCLUDE_PATH, ADA_OBJECTS_PATH and the
// search-path files.  Every reader of such a list splits it here.
#pragma once

#include <string_view>
#include <vector>

namespace Path_Lists {

inline constexpr char Separator = ':';

// Every element of LIST in order, empty ones included: an empty list is
// one empty element, "a::b" three and "a:" two.  The views lie in LIST.
std::vector<std::string_view> Elements(std::string_view list);

// The elements that are not empty, in order.
std::vector<std::string_view> Nonempty_Elements(std::string_view list);

}  // namespace Path_Lists
