// Set-up of the generator's tests: sources compiled by the stand-in
// compiler in the test's directory, the closure read into the library
// tables as the binder reads it, the target parameters of the stand-in run
// time (or a variant of them), an elaboration order given by unit names,
// and the generated files compared with the golden files in testdata/.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bind/bind_test_support.h"
#include "core/namet.h"
#include "core/osint.h"
#include "core/targparm.h"
#include "libinfo/ali.h"
#include "libinfo/ali_util.h"
#include "tests/e2e/harness.h"

namespace Bind_Test {

using E2e::Stage_Dir;
inline std::string Run_Time_Dir() { return Stage_Dir() + "/lib/zql/mipsel-linux-qob/14"; }

inline std::string Testdata_Dir() { return VORN_SOURCE_DIR "/bind/testdata"; }

// Runs PROGRAM (relative to the current directory) with ARGUMENTS in the
// current directory through the end-to-end harness: its standard output
// and standard error, and its status.
inline std::pair<std::string, int> Run_Program(const std::string& program,
                                               const std::vector<std::string>& arguments) {
  char here[4096];
  E2e::Run_Result r = E2e::Run(
      program,
      {.Args = arguments, .Work_Dir = ::getcwd(here, sizeof here) != nullptr ? here : "."});
  EXPECT_EQ(r.Error, "") << program;
  EXPECT_FALSE(r.Timed_Out) << program;
  return {r.Stdout + r.Stderr, r.Status};
}

inline std::string Compiler() { return E2e::Stage_Program("mipsel-linux-qob-zql-14"); }

// The items of the generated body's object and option list.
inline std::vector<std::string> Object_List(const std::string& body) {
  std::vector<std::string> items;
  bool inside = false;
  size_t start = 0;
  while (start < body.size()) {
    size_t end = body.find('\n', start);
    if (end == std::string::npos) end = body.size();
    std::string line = body.substr(start, end - start);
    if (line == "--  BEGIN Object file/option list")
      inside = true;
    else if (line == "--  END Object file/option list   ")
      inside = false;
    else if (inside && line.rfind("   --   ", 0) == 0)
      items.push_back(line.substr(8));
    start = end + 1;
  }
  return items;
}

// Compiles the generated body, links it with the listed objects and
// options, and runs the program: its output and status.
inline std::pair<std::string, int> Link_And_Run(const std::string& body_file,
                                                const std::string& program) {
  if (Run_Program(Compiler(), {"-c", body_file}).second != 0) return {"<compile failed>", -1};
  std::vector<std::string> link = {body_file.substr(0, body_file.size() - 4) + ".o"};
  // As the link driver takes them: the run-time kind becomes the compiler
  // driver's own switch.
  for (const std::string& item : Object_List(Read_File(body_file))) {
    if (item == "-shared")
      link.push_back("-shared-libzql");
    else if (item != "-static")
      link.push_back(item);
  }
  link.insert(link.end(), {"-o", program});
  if (Run_Program(Compiler(), link).second != 0) return {"<link failed>", -1};
  return Run_Program("./" + program, {});
}

class Generator_Fixture : public Binder_Fixture {
 protected:
  void SetUp() override {
    Binder_Fixture::SetUp();
    env.Set("PATH", Stage_Dir() + "/bin:/usr/bin:/bin");
    Use_Target({});
  }

  // The stand-in run time's system.ads with each (from, to) replacement.
  void Use_Target(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::string text = Read_File(Run_Time_Dir() + "/adainclude/system.ads");
    for (const auto& [from, to] : changes) {
      size_t at = text.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      text.replace(at, from.size(), to);
    }
    Targparm::Initialize();
    Targparm::Parse_Target_Parameters(text);
  }
  static std::pair<std::string, std::string> Set_True(const std::string& parameter) {
    std::string text = Read_File(Run_Time_Dir() + "/adainclude/system.ads");
    size_t at = text.find("   " + parameter + " ");
    size_t end = text.find(';', at);
    std::string line = text.substr(at, end - at);
    std::string changed = line;
    changed.replace(changed.rfind("False"), 5, "True");
    return {line, changed};
  }

  // Writes the sources and compiles each with the stand-in compiler.
  void Compile(const std::vector<std::pair<std::string, std::string>>& sources,
               const std::string& switches = "") {
    for (const auto& [name, text] : sources) Write_File(name, text);
    for (const auto& [name, text] : sources) {
      if (name.size() > 4 && name.substr(name.size() - 4) == ".ads") {
        std::string body = name.substr(0, name.size() - 1) + "b";
        bool has_body = false;
        for (const auto& other : sources) has_body = has_body || other.first == body;
        if (has_body) continue;
      }
      std::vector<std::string> arguments = {"-c"};
      std::istringstream words(switches);
      for (std::string w; words >> w;) arguments.push_back(w);
      arguments.push_back(name);
      std::pair<std::string, int> r = Run_Program(Compiler(), arguments);
      ASSERT_EQ(r.second, 0) << name << ": " << r.first;
    }
  }

  // Replaces the first FROM in a file written by the compiler by TO.
  static void Patch(const std::string& file, const std::string& from, const std::string& to) {
    std::string text = Read_File(file);
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << file;
    text.replace(at, from.size(), to);
    Write_File(file, text);
  }
  // Sets the positional restriction letter of ID (0 .. 89) in a library file.
  static void Patch_Restriction(const std::string& file, int id, char letter) {
    std::string text = Read_File(file);
    size_t at = text.find("\nR ");
    ASSERT_NE(at, std::string::npos);
    text[at + 3 + static_cast<size_t>(id)] = letter;
    Write_File(file, text);
  }

  // Reads the main files and their closure, and the standard library's
  // file, into the library tables.
  void Read_Closure(const std::vector<std::string>& mains) {
    if (Osint::Running_Tool_Kind != Osint::Binder) Osint::Set_Program(Osint::Binder);
    Osint::Add_To_Source_Path(Run_Time_Dir() + "/adainclude");
    Osint::Add_Library_Dir(Run_Time_Dir() + "/adalib");
    ALI::Reset_ALI_Tables();
    for (const std::string& m : mains) Osint::Add_Command_Line_File(m, -1);
    int32_t taken = 0;
    while (Osint::Files_Remain()) {
      Types::File_Name_Id f = Osint::Take_Next_File();
      Bind_Files::Current_Main_File_Index = ++taken;
      Scan(f, true);
    }
    for (ALI::ALI_Index a = 1; a <= ALI::ALIs_Last_Used(); ++a) ALI::ALIs[a].SAL_Interface = false;
    Scan(Namet::Find_Name_For_Text(Opt::No_Run_Time_Mode_In_Force ? "system.ali" : "s-stalib.ali"),
         false);
    ALI::ALI_Index n = ALI::ALIs_Last_Used();
    for (ALI::ALI_Index a = 1; a <= n; ++a) ALI::Util::Load_Imported_Libraries(a);
    if (Bind_Opt::No_Main_Program || !Bind_Opt::Library_Prefix.empty()) return;
    Bind_Files::Current_Main_File_Index = 1;
  }

  void Scan(Types::File_Name_Id f, bool directly) {
    Osint::Source_Text_Buffer text = Osint::Load_Library_File(f, true);
    ASSERT_NE(text, nullptr);
    ALI::Scan_ALI(f, *text, {.Skip_Keys = "X", .Directly_Named = directly});
    Osint::Free_Text_Buffer(text);
  }

  // The units named, in this order, as the elaboration order.
  Bindo::Elaboration_Order Order(const std::vector<std::string>& names) {
    Bindo::Elaboration_Order order;
    for (const std::string& name : names) {
      ALI::U_Id found = 0;
      for (ALI::U_Id u = 1; u <= ALI::Units_Last_Used(); ++u)
        if (Namet::Name_Text(ALI::Unit[u].Full_Unit_Name) == name) found = u;
      EXPECT_NE(found, 0) << name;
      if (found == 0) continue;
      order.push_back(found);
      ALI::Unit[found].Order_Position = static_cast<int32_t>(order.size());
    }
    return order;
  }

  // Compares a generated file with its golden file; with
  // VORN_UPDATE_GOLDEN=1 in the environment the golden file is written.
  static void Expect_Golden(const std::string& generated, const std::string& golden) {
    // The run time's directory stands as "@RTS@" in the golden files.
    std::string text = Read_File(generated);
    std::string rts = Run_Time_Dir();
    for (size_t at = text.find(rts); at != std::string::npos; at = text.find(rts, at))
      text.replace(at, rts.size(), "@RTS@");
    std::string path = Testdata_Dir() + "/" + golden;
    const char* update = std::getenv("VORN_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") Write_File(path, text);
    EXPECT_EQ(text, Read_File(path)) << generated << " against " << golden;
  }
};

}  // namespace Bind_Test
