// What the tests share: temporary directories that go with the test,
// file writers that fail the test when a write fails, the start-up of the
// basic units, the first line of a library file, and what /proc tells of
// a running child, so that a test waits for a state instead of a time.
#pragma once

#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Test_Support {

// The version line that starts every library file the compiler writes.
inline constexpr std::string_view Library_Version_Line = "V \"VORN Lib v14\"\n";

// A fresh directory PREFIX-XXXXXX under BASE; "" (and a failed test) when
// none can be made.
std::string Make_Temp_Dir(std::string_view prefix, std::string_view base = "/tmp");
// The base a program's own temporary directories go under: $TMPDIR when it
// is an absolute path, else /tmp.
std::string Temp_Base();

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

// Removes a tree (links are removed, never followed; directories made
// read-only are opened up first).
void Remove_Tree(const std::string& root);
// Makes the directory and its missing parents.
void Make_Dirs(const std::string& path);
// Writes TEXT as the whole file at PATH, making its directory: a file that
// cannot be written fails the test.  Answers the path.
std::string Write_File(const std::string& path, std::string_view text);
// Moves the access and modification times of PATH by SECONDS (a new time
// stamp with the same text); a failure fails the test.
void Move_Stamp(const std::string& path, int seconds);
// The whole file, "<missing>" when it cannot be read.
std::string Read_File(const std::string& path);
// The whole file, "" when it cannot be read.
std::string Read_File_Or_Empty(const std::string& path);
// Whether PATH names a file of any kind (a link counts, whatever it names).
bool File_Exists(const std::string& path);
// Whether PATH can be reached (a link counts only when what it names is
// there).
bool Exists(const std::string& path);
// Sets the access and modification times of PATH to WHEN.
void Set_Mtime(const std::string& path, time_t when);
// The time of a UTC date and time of day.
time_t Utc(int year, int month, int day, int hour, int minute, int second);

// Environment settings of the test's own process, undone when the guard
// goes.  A value of nullopt removes the variable.
class Env_Guard {
 public:
  Env_Guard() = default;
  Env_Guard(const Env_Guard&) = delete;
  Env_Guard& operator=(const Env_Guard&) = delete;
  ~Env_Guard();
  void Set(const std::string& name, const std::optional<std::string>& value);

 private:
  std::map<std::string, std::optional<std::string>> Saved;
};

// Starts Opt, Debug, Output, Csets (with its character tables) and Namet,
// in unit order: the units nearly every test stands on.
void Start_Basic_Units();

// Whether process PID catches signal SIGNAL (its status in /proc lists the
// signal among the caught ones): its handler is installed.  A child that is
// still between its fork and its exec shows its parent's handlers.
bool Catches_Signal(int pid, int signal);
// The process ids of PID's children, from /proc.
std::vector<int> Children_Of(int pid);
// The command name of process PID ("" when there is none).
std::string Command_Of(int pid);
// Polls CONDITION every 10 ms until it holds, for at most TIMEOUT_MS
// milliseconds; whether it held.
bool Wait_Until(const std::function<bool()>& condition, int timeout_ms = 20000);

}  // namespace Test_Support
