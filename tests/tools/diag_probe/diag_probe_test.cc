// The staged diag_probe: scripts of diagnostics over one source file, with
// their exact standard error and status.
#include <gtest/gtest.h>

#include "tests/e2e/harness.h"

namespace {

const char* const Source = "int main() {\n  return x;\n}\n";

E2e::Run_Result probe(const std::string& script, std::vector<std::string> switches = {}) {
  switches.push_back("a.c");
  switches.push_back("s.txt");
  return E2e::Run_Tool("diag_probe",
                       {.Args = switches, .Files = {{"a.c", Source}, {"s.txt", script}}});
}

TEST(DiagProbe, Smoke) {
  const E2e::Run_Result r = probe("error 2:10 \"%<x%> undeclared\"\n");
  EXPECT_EQ(r.Stderr, "a.c:2:10: error: 'x' undeclared\n");
  EXPECT_EQ(r.Status, 1);
}

}  // namespace
