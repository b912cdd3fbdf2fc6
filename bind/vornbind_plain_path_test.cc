// The binder on a generated closure of 2,000 packages compiled by the
// stand-in (tests/support/closure_sources.h): every output is the same with
// every shortcut off (the plain path) as with the shortcuts, on a closure
// that binds and on one with a stale and a missing library file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bind/bind_e2e_support.h"
#include "tests/e2e/harness.h"
#include "tests/support/closure_sources.h"

namespace {

TEST(VornbindPlainPath, GeneratedClosureGivesTheSameOutputs) {
  E2e::Temp_Dir work;
  Closure_Sources::Write(work.Path(), 2000);
  E2e::Run_Result build = E2e::Run_Tool("vornmake", {.Args = {"-q", "-c", "-j8", "main.adb"},
                                                     .Env = {"ZQL_STANDIN_OBJECTS=empty"},
                                                     .Work_Dir = work.Path(),
                                                     .Timeout_Seconds = 600});
  ASSERT_EQ(build.Status, 0) << build.Stdout << build.Stderr;

  Bind_E2e::Expect_Same_On_Plain_Path(work, {
                                                {.Args = {"main"}, .Main = "main"},
                                                {.Args = {"-H", "main"}, .Main = "main"},
                                                {.Args = {"-c", "-l", "main"}},
                                                {.Args = {"-c", "-e", "main"}},
                                                {.Args = {"-c", "-A", "main"}},
                                                {.Args = {"-x", "-c", "-v", "main"}},
                                            });

  // A spec changed since it was compiled, then a library file gone.
  const std::string spec = work / "pk01000.ads";
  std::string text = E2e::Read_File(spec);
  text.insert(text.rfind("end "), "   procedure Added_Later;\n");
  E2e::Write_File(spec, text);
  Bind_E2e::Set_File_Time(spec, 1'900'000'000);
  Bind_E2e::Expect_Same_On_Plain_Path(work, {{.Args = {"-c", "main"}, .Status = 5}});
  std::remove((work / "pk00500.ali").c_str());
  Bind_E2e::Expect_Same_On_Plain_Path(work, {{.Args = {"-x", "-c", "main"}, .Status = 5}});
}

}  // namespace
