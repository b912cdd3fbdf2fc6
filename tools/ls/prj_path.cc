/*
 * Turns the project directories collected from the command line into one finished search path
 * string. Append_Project_Dir grows a path that still begins with '#', and
 * Build_Project_Search_Path later completes it from the environment and the installation. The
 * completed string begins with '.', so handing it in again returns it as it is. Elements pass
 * through Absolute_Without_Links on the way, and nothing is kept between calls.
 */
#include "tools/ls/prj_path.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "core/default_paths.h"
#include "core/file_services.h"
#include "core/os_services.h"
#include "core/osint.h"
#include "core/path_list.h"
#include "toolkit/vidorud.h"

namespace Prj_Path {

namespace {

constexpr char Path_Sep = Osint::Path_Separator;
constexpr char Dir_Sep = Osint::Directory_Separator;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// The lines of a text file: LF and CR end a line, empty lines are left out.
// False when it cannot be read; fewer than two bytes give no line.
bool Read_Lines(const std::string& file, std::vector<std::string>& lines) {
  int fd = File_Services::Open_For_Reading(file);
  if (fd < 0) return false;
  std::string text;
  bool ok = File_Services::Read_Rest(fd, text);
  // The descriptor is closed before the result of the read is looked at, so a failed read does not
  // leak it.
  File_Services::Close(fd);
  if (!ok || text.size() < 2) return ok;
  std::string line;
  for (char c : text) {
    if (c == '\n' || c == '\r') {
      // With CR LF the CR stores the line and the LF then finds it empty, so the pair ends one
      // line and not two.
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  // The last line may lack its line end.
  if (!line.empty()) lines.push_back(line);
  return true;
}

bool Is_Absolute(std::string_view name) {
  return !name.empty() && Osint::Separates_Directories(name[0]);
}

}  // namespace

std::string Absolute_Without_Links(std::string_view name) {
  std::string whole;
  if (Is_Absolute(name)) {
    whole = std::string(name);
  } else {
    // In /w the name "x/.." becomes "/w/x/..", which folds to "/w".
    auto cwd = OS_Services::Get_Current_Dir();
    if (!cwd) return {};
    whole = *cwd + Dir_Sep + std::string(name);
  }
  return OS_Services::Fold_Dot_Components(whole);
}

std::string Append_Project_Dir(const Path& path, std::string_view dir) {
  if (!path) return std::string("#") + Path_Sep + std::string(dir);
  return *path + Path_Sep + std::string(dir);
}

std::string Build_Project_Search_Path(const Path& path, std::string_view target_name,
                                      std::string_view runtime_name) {
  bool add_default_dirs = target_name != "-";
  std::string result;
  if (!path) {
    result = std::string(".") + Path_Sep;
  } else if (path->empty() || (*path)[0] != '#') {
    // An empty string counts as complete too; only null or a leading '#' asks for completion.
    return *path;
  } else {
    result = *path;
    result[0] = '.';
  }

  std::string path_file = Env("WUX_PROJECT_PATH_FILE");
  std::string wux_path = Env("WUX_PROJECT_PATH");
  std::string ada_path = Env("ADA_PROJECT_PATH");
  if (!path_file.empty()) {
    std::vector<std::string> lines;
    if (Read_Lines(path_file, lines))
      for (const std::string& line : lines) result += Path_Sep + line;
  }
  if (!wux_path.empty()) result += Path_Sep + wux_path;
  if (!ada_path.empty()) result += Path_Sep + ada_path;

  // Element by element after the leading "." and separator.
  std::string rewritten = result.substr(0, 2);
  // A path of "#" alone is one character long here, and substr throws when its start lies past the
  // end, hence the clamp.
  const std::string_view listed_after =
      std::string_view(result).substr(std::min<size_t>(2, result.size()));
  for (std::string_view listed : Path_Lists::Nonempty_Elements(listed_after)) {
    const std::string element(listed);
    // A "-" drops the defaults wherever it stands in the list, and no later element brings them
    // back.
    if (element == "-") {
      add_default_dirs = false;
      continue;
    }
    std::string normal = Absolute_Without_Links(element);
    // After the leading ".:" the first element needs no separator: "/x" gives ".:/x", and "/y"
    // then gives ".:/x:/y".
    if (rewritten.size() > 2 || rewritten.back() != Path_Sep) rewritten += Path_Sep;
    // Without a current directory a relative element stays as it was written rather than being
    // lost.
    rewritten += normal.empty() ? element : normal;
  }
  // A path of "." and its separator alone keeps them.
  result = rewritten;

  if (add_default_dirs) {
    std::string prefix = Osint::Relocate_Run_Time_Path(Default_Paths::Default_Search_Dir_Prefix());
    if (!prefix.empty()) {
      prefix += "../../../../";
    } else {
      prefix = Vidorud::Own_Installation_Prefix();
    }
    if (!prefix.empty()) {
      std::string target(target_name);
      // A target "t" becomes "t/" so that "lib/vorn" can be joined directly; an empty one stays
      // empty, which switches off the target's directories below.
      if (!target.empty() && !Osint::Separates_Directories(target.back())) target += Dir_Sep;
      auto add = [&](const std::string& dir) {
        // The result begins with '.', so back() has a character to look at.
        if (result.back() != Path_Sep) result += Path_Sep;
        result += dir;
      };
      if (!target.empty() && !runtime_name.empty()) {
        std::string name(runtime_name);
        // A bare run time name lies under the target's directory; one with a separator is a
        // directory by itself and does not get the prefix.
        if (name.find(Dir_Sep) == std::string::npos) {
          add(prefix + target + name + "/lib/vorn");
          add(prefix + target + name + "/share/wux");
        } else {
          std::string r = OS_Services::Normalize_Pathname(name);
          add(r + "/lib/vorn");
          add(r + "/share/wux");
        }
      }
      if (!target.empty()) {
        add(prefix + target + "lib/vorn");
        add(prefix + target + "share/wux");
      }
      add(prefix + "share/wux");
      add(prefix + "lib/vorn");
    }
  }
  return result;
}

}  // namespace Prj_Path
