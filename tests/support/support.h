// What the unit tests share: temporary directories that go with the test,
// file writers that fail the test when a write fails, the start-up of the
// basic units, and the first line of a library file.
#pragma once

#include <string>
#include <string_view>

namespace Test_Support {

// The version line that starts every library file the compiler writes.
inline constexpr std::string_view Library_Version_Line = "V \"VORN Lib v14\"\n";

// A fresh directory under /tmp, removed with everything in it when the
// object goes.  An empty Path (and a failed test) when none can be made.
class Temp_Dir {
 public:
  explicit Temp_Dir(std::string_view prefix = "vorn-test");
  ~Temp_Dir();
  Temp_Dir(const Temp_Dir&) = delete;
  Temp_Dir& operator=(const Temp_Dir&) = delete;

  const std::string& Path() const { return Root; }
  // The path of NAME inside the directory.
  std::string operator/(std::string_view name) const;

 private:
  std::string Root;
};

// Removes a tree (links are removed, never followed).
void Remove_Tree(const std::string& root);
// Makes the directory and its missing parents.
void Make_Dirs(const std::string& path);
// Writes TEXT as the whole file at PATH, making its directory: a file that
// cannot be written fails the test.  Answers the path.
std::string Write_File(const std::string& path, std::string_view text);
// The whole file, "<missing>" when it cannot be read.
std::string Read_File(const std::string& path);

// Starts Opt, Debug, Output, Csets (with its character tables) and Namet,
// in unit order: the units nearly every test stands on.
void Start_Basic_Units();

}  // namespace Test_Support
