// Helpers of the OS interface's tests: fresh temporary trees, files with
// chosen contents and times, environment settings undone at the end, the
// units started in order, and a capture of the output writer.
#pragma once

#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/debug.h"
#include "core/file_services.h"
#include "core/fmap.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/os_services.h"
#include "core/osint.h"
#include "core/output.h"
#include "core/program.h"
#include "tests/support/support.h"

namespace Osint_Test {

using Test_Support::Exists;
using Test_Support::Make_Dirs;
using Test_Support::Read_File;
using Test_Support::Remove_Tree;
using Test_Support::Set_Mtime;
using Test_Support::Utc;

inline void Write_File(const std::string& path, const std::string& content) {
  Test_Support::Write_File(path, content);
}

using Test_Support::Env_Guard;

// Argument 0 of the fake command line.
inline std::string Command_Name_Storage;
inline char* Fake_Argv[2];

inline void Set_Command_Name(const std::string& name) {
  Command_Name_Storage = name;
  Fake_Argv[0] = Command_Name_Storage.data();
  Fake_Argv[1] = nullptr;
  Program::Argument_Count = 1;
  Program::Argument_Vector = Fake_Argv;
}

inline void Start_Units() {
  Debug::Initialize();
  Test_Support::Start_Basic_Units();
  OS_Services::Reset_Services();
  OS_Services::Initialize();
  File_Services::Set_File_System(nullptr);
  Osint::Initialize();
  Fmap::Initialize();
}

// What the output writer wrote, with the destination of each piece.
struct Captured_Piece {
  int Destination;
  std::string Text;
};
inline std::vector<Captured_Piece> Captured;
inline void Capture_Hook(std::string_view piece) {
  Captured.push_back({Output::Current_Destination(), std::string(piece)});
}
inline void Start_Capture() {
  Captured.clear();
  Output::Set_Output_Hook(Capture_Hook);
}
inline std::string Captured_Text() {
  std::string all;
  for (auto& p : Captured) all += p.Text;
  return all;
}

inline Types::Name_Id N(std::string_view text) { return Namet::Find_Name_For_Text(text); }
inline std::string T(Types::Name_Id id) {
  return id == Types::No_Name      ? "<none>"
         : id == Types::Error_Name ? "<error>"
                                   : Namet::Name_Text(id);
}

// A test of the units of a tool named "vornmake" with no installation root,
// case-sensitive file names and a fresh temporary directory.
class Unit_Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    env.Set("VORN_FILE_NAME_CASE_SENSITIVE", std::nullopt);
    env.Set("PLMQ_ROOT", "/nonexistent-root");
    Set_Command_Name("vornmake");
    Start_Units();
    temp.emplace("osint-test");
    dir = temp->Path();
  }
  void TearDown() override {
    Output::Clear_Output_Hook();
    File_Services::Set_File_System(nullptr);
    temp.reset();
  }
  Env_Guard env;
  std::optional<Test_Support::Temp_Dir> temp;
  std::string dir;
};

}  // namespace Osint_Test
