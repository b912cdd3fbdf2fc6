// The generated main program, compared with golden files.
#include "bind/bindgen.h"

#include "bind/bindgen_test_support.h"

namespace {

using Bind_Test::Read_File;

using BindgenTest = Bind_Test::Generator_Fixture;

// Checks the generator on a one-procedure program. Both tests compile the source, read the closure
// of its library file and generate the main program from the same fixed order; one compares the
// text, the other links and runs it.
const char* Hello_Source =
    "with Ada.Text_IO; use Ada.Text_IO;\n"
    "procedure Hello is\n"
    "begin\n"
    "   Put_Line (\"Hello\");\n"
    "end Hello;\n";

// Given by hand so that the golden text does not depend on the ordering algorithm. Specs precede
// their bodies.
const std::vector<std::string> Hello_Order = {"system%s",
                                              "system.standard_library%s",
                                              "system.standard_library%b",
                                              "ada%s",
                                              "ada.text_io%s",
                                              "ada.text_io%b",
                                              "hello%b"};

TEST_F(BindgenTest, HelloWorld) {
  Compile({{"hello.adb", Hello_Source}});
  Read_Closure({"hello.ali"});
  Bindgen::Generate_Main_Source("", Order(Hello_Order));
  Expect_Golden("b~hello.ads", "hello.ads");
  Expect_Golden("b~hello.adb", "hello.adb");
}

}  // namespace

namespace {

// Covers what a text comparison cannot: the output must link, print "Hello" and exit with 0.
TEST_F(BindgenTest, HelloWorldRunsEndToEnd) {
  Compile({{"hello.adb", Hello_Source}});
  Read_Closure({"hello.ali"});
  Bindgen::Generate_Main_Source("", Order(Hello_Order));
  EXPECT_EQ(Bind_Test::Link_And_Run("b~hello.adb", "hello"),
            std::make_pair(std::string("Hello\n"), 0));
}

}  // namespace
