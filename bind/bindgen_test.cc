// The generated main program, compared with golden files.
#include "bind/bindgen.h"

#include "bind/bindgen_test_support.h"

namespace {

using Bind_Test::Read_File;

using BindgenTest = Bind_Test::Generator_Fixture;

const char* Hello_Source =
    "with Ada.Text_IO; use Ada.Text_IO;\n"
    "procedure Hello is\n"
    "begin\n"
    "   Put_Line (\"Hello\");\n"
    "end Hello;\n";

const std::vector<std::string> Hello_Order = {
    "system%s", "system.standard_library%s", "system.standard_library%b", "ada%s",
    "ada.text_io%s", "ada.text_io%b", "hello%b"};

TEST_F(BindgenTest, HelloWorld) {
  Compile({{"hello.adb", Hello_Source}});
  Read_Closure({"hello.ali"});
  Bindgen::Generate_Main_Source("", Order(Hello_Order));
  Expect_Golden("b~hello.ads", "hello.ads");
  Expect_Golden("b~hello.adb", "hello.adb");
}

}  // namespace

namespace {

// The items of the generated body's object and option list.
std::vector<std::string> Object_List(const std::string& body) {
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
std::pair<std::string, int> Link_And_Run(const std::string& body_file, const std::string& program) {
  std::string compiler = "env -u PLMQ_ROOT " + Bind_Test::Compiler();
  if (Bind_Test::Shell(compiler + " -c '" + body_file + "'") != 0) return {"<compile failed>", -1};
  std::string object = body_file.substr(0, body_file.size() - 4) + ".o";
  std::string link = compiler + " '" + object + "'";
  // As the link driver takes them: the run-time kind becomes the compiler
  // driver's own switch.
  for (const std::string& item : Object_List(Read_File(body_file))) {
    if (item == "-shared")
      link += " -shared-libzql";
    else if (item != "-static")
      link += " '" + item + "'";
  }
  link += " -o " + program;
  if (Bind_Test::Shell(link) != 0) return {"<link failed>", -1};
  int status = Bind_Test::Shell("./" + program + " > run.out 2>&1");
  return {Read_File("run.out"), status};
}

TEST_F(BindgenTest, HelloWorldRunsEndToEnd) {
  Compile({{"hello.adb", Hello_Source}});
  Read_Closure({"hello.ali"});
  Bindgen::Generate_Main_Source("", Order(Hello_Order));
  EXPECT_EQ(Link_And_Run("b~hello.adb", "hello"), std::make_pair(std::string("Hello\n"), 0));
}

}  // namespace
