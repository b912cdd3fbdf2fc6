/*
 * Splits path lists into views; the filtered form drops the empty pieces of the plain split.
 */
#include "core/path_list.h"

namespace Path_Lists {

std::vector<std::string_view> Elements(std::string_view list) {
  std::vector<std::string_view> elements;
  for (size_t start = 0;;) {
    const size_t end = list.find(Separator, start);
    if (end == std::string_view::npos) {
      elements.push_back(list.substr(start));
      return elements;
    }
    elements.push_back(list.substr(start, end - start));
    // For "a:" start becomes 2, the list's size, where substr is still valid and gives the last
    // empty element.
    start = end + 1;
  }
}

std::vector<std::string_view> Nonempty_Elements(std::string_view list) {
  std::vector<std::string_view> elements;
  for (std::string_view e : Elements(list))
    if (!e.empty()) elements.push_back(e);
  return elements;
}

}  // namespace Path_Lists
