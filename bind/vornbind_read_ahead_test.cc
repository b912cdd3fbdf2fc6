// The binder reads its closure's library files ahead on worker threads when
// a processor is free for them: its outcome is the same as on one processor,
// where it reads each file itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "bind/bind_e2e_support.h"
#include "tests/support/support.h"

namespace {

// The binder's outcome in DIR, run as it is and then on one processor.
struct Outcomes {
  E2e::Run_Result Spread, One;
};

Outcomes Both_Ways(const E2e::Temp_Dir& dir, const std::vector<std::string>& args) {
  Outcomes o;
  o.Spread = Bind_E2e::Bind(dir, args);
  // The child takes the processor set of the thread that starts it.
  Test_Support::On_One_Processor one;
  o.One = Bind_E2e::Bind(dir, args);
  return o;
}

void Expect_Same(const Outcomes& o, const std::string& what) {
  EXPECT_EQ(o.Spread.Stdout, o.One.Stdout) << what;
  EXPECT_EQ(o.Spread.Stderr, o.One.Stderr) << what;
  EXPECT_EQ(o.Spread.Status, o.One.Status) << what;
}

// A closure of COUNT package specs, each withing up to three earlier ones,
// every third in lib/ (found through "-aOlib"), the others beside the main.
void Write_Closure(const E2e::Temp_Dir& dir, int count) {
  ASSERT_EQ(::mkdir((dir / "lib").c_str(), 0755), 0);
  std::vector<std::string> all;
  for (int k = 0; k < count; ++k) {
    std::vector<std::string> withs;
    for (int j : {k - 1, k / 2, k - 7})
      if (j >= 0 && (withs.empty() || withs.back() != "p" + std::to_string(j)))
        withs.push_back("p" + std::to_string(j));
    const std::string name = "p" + std::to_string(k);
    E2e::Write_File(dir / ((k % 3 == 0 ? "lib/" : "") + name + ".ali"),
                    Bind_E2e::Package_Ali(name, {}, withs));
    all.push_back(name);
  }
  // The main withs the last ones; the rest come through their withs.
  E2e::Write_File(dir / "main.ali",
                  Bind_E2e::Main_Ali(std::vector<std::string>(all.end() - 5, all.end())));
}

TEST(VornbindReadAheadTest, TheOutcomeIsTheSameOnOneProcessor) {
  E2e::Temp_Dir dir;
  Write_Closure(dir, 400);
  // The closure's files, the order and its reasons, all listed.
  Outcomes o = Both_Ways(dir, {"-c", "-A", "-l", "-e", "-aOlib", "main"});
  EXPECT_EQ(o.Spread.Status, 0) << o.Spread.Stderr;
  EXPECT_NE(o.Spread.Stdout.find("lib/p399.ali\n"), std::string::npos);
  Expect_Same(o, "the whole closure");

  // A file missing deep in the closure, then one with errors: the same
  // messages at the same points.
  ASSERT_EQ(::rename((dir / "lib/p150.ali").c_str(), (dir / "p150.gone").c_str()), 0);
  o = Both_Ways(dir, {"-c", "-A", "-aOlib", "main"});
  EXPECT_EQ(o.Spread.Status, 5);
  Expect_Same(o, "a missing file");
  Bind_E2e::Ali_Parts errors;
  errors.P_Codes = " CE";
  E2e::Write_File(dir / "p200.ali", Bind_E2e::Package_Ali("p200", errors, {"p199"}));
  o = Both_Ways(dir, {"-c", "-A", "-aOlib", "main"});
  EXPECT_NE(o.Spread.Stderr.find("\"p200.ads\" had errors"), std::string::npos) << o.Spread.Stderr;
  Expect_Same(o, "a file with errors");
}

}  // namespace
