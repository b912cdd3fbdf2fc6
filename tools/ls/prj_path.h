// The browser's project search path: the directories in which project
// files would be looked for, from the "-aP" switches, the environment and
// the installation's default directories.  A path is a string of elements
// joined by the host's path separator, or nothing (null).  A path that
// begins with '#' is incomplete: its first element stands for the current
// directory, and the environment's and the default directories are still
// to be appended.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Prj_Path {

using Path = std::optional<std::string>;

// The path with DIR appended; a null path becomes "#", the separator and DIR.
std::string Append_Project_Dir(const Path& path, std::string_view dir);

// Completes an incomplete path (a null one included): '#' becomes ".", the
// lines of the file named by WUX_PROJECT_PATH_FILE, then WUX_PROJECT_PATH
// and ADA_PROJECT_PATH are appended, every element after the first is made
// absolute and normalised (an element "-" is removed and drops the default
// directories), and the default directories of TARGET_NAME and RUNTIME_NAME
// under the installation follow.  A complete path comes back unchanged.
std::string Build_Project_Search_Path(const Path& path, std::string_view target_name,
                                      std::string_view runtime_name);

// NAME made absolute against the current directory, with "." and ".."
// components folded and symbolic links kept; "" when there is no current
// directory to go by.
std::string Absolute_Without_Links(std::string_view name);

}  // namespace Prj_Path
