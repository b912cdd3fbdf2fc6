/*
 * Checks the harness by running a probe program that acts on its arguments, such as "out:" to
 * write text or "exit:" to choose the status. Most runs go through the Probe helper, and the tests
 * compare the fields of the Run_Result, or what is left on disk, with what the options asked for.
 */
#include "tests/e2e/harness.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace {

E2e::Run_Result Probe(std::vector<std::string> args, E2e::Run_Options o = {}) {
  // This replaces anything already in o.Args. The options are a copy, so a test can change its own
  // and run again.
  o.Args = std::move(args);
  return E2e::Run(VORN_E2E_PROBE, o);
}

TEST(HarnessTest, SeparatesStreamsAndStatus) {
  E2e::Run_Result r = Probe({"out:one", "err:two", "out:three", "exit:7"});
  EXPECT_EQ(r.Error, "");
  EXPECT_EQ(r.Stdout, "onethree");
  EXPECT_EQ(r.Stderr, "two");
  EXPECT_EQ(r.Status, 7);
  EXPECT_EQ(r.Signal, 0);
}

TEST(HarnessTest, ArgumentsArePassedAsTheyAre) {
  E2e::Run_Options o;
  o.Argv0 = "named-probe";
  // A shell in between would drop the empty argument or expand "$HOME;*"; each has to arrive
  // unchanged.
  E2e::Run_Result r = Probe({"args", "a b", "", "$HOME;*"}, o);
  EXPECT_EQ(r.Stdout, "[named-probe]\n[args]\n[a b]\n[]\n[$HOME;*]\n");
}

TEST(HarnessTest, EnvironmentIsChosenByTheTest) {
  E2e::Run_Options o;
  // One entry adds a variable and the other removes one from the base. USER is in neither, so it
  // must be unset whatever the test itself was started with.
  o.Env = {"EXTRA=1", "LC_ALL"};
  E2e::Run_Result r = Probe({"env:EXTRA", "env:LC_ALL", "env:USER", "env:PATH"}, o);
  EXPECT_EQ(r.Stdout, "EXTRA=1\nLC_ALL=(unset)\nUSER=(unset)\nPATH=" + E2e::Stage_Dir() +
                          "/bin:/usr/bin:/bin\n");

  o.Env = {"ONLY=x"};
  o.Replace_Environment = true;
  r = Probe({"env:ONLY", "env:PATH"}, o);
  EXPECT_EQ(r.Stdout, "ONLY=x\nPATH=(unset)\n");
}

TEST(HarnessTest, FreshWorkDirectoryWithFilesAndStdin) {
  E2e::Run_Options o;
  o.Files = {{"sub/a.txt", "x"}, {"b.txt", ""}};
  o.Stdin = "line 1\nline 2\n";
  E2e::Run_Result r = Probe({"ls", "cat", "env:HOME", "pwd"}, o);
  // The listing order of a directory is the file system's; sort it.
  std::string listing = r.Stdout.substr(0, r.Stdout.find("line 1"));
  // Exactly these two names also shows that the capture files stay out of the work directory.
  EXPECT_TRUE(listing == "sub\nb.txt\n" || listing == "b.txt\nsub\n") << listing;
  EXPECT_NE(r.Stdout.find("line 1\nline 2\n"), std::string::npos);
  // HOME is the work directory, which is gone after the run.
  std::string home = r.Stdout.substr(r.Stdout.find("HOME=") + 5);
  home = home.substr(0, home.find('\n'));
  // The leading newline rules out the "HOME=" line itself, so the match has to come from "pwd".
  EXPECT_NE(r.Stdout.find("\n" + home + "\n"), std::string::npos);
  EXPECT_FALSE(E2e::File_Exists(home));

  EXPECT_EQ(Probe({"cat"}).Stdout, "");  // no stdin given: /dev/null
}

TEST(HarnessTest, GivenWorkDirectoryIsKept) {
  E2e::Temp_Dir dir;
  E2e::Run_Options o;
  o.Work_Dir = dir.Path();
  o.Files = {{"kept", "k"}};
  Probe({"ls"}, o);
  EXPECT_EQ(E2e::Read_File(dir / "kept"), "k");
}

TEST(HarnessTest, StdoutToAFile) {
  E2e::Run_Options o;
  // Writes to this device fail for lack of space.
  o.Stdout_File = "/dev/full";
  E2e::Run_Result r = Probe({"out:x", "exit:0"}, o);
  EXPECT_EQ(r.Status, 99);  // the probe saw its write fail
  EXPECT_EQ(r.Stdout, "");
}

TEST(HarnessTest, SignalsTimeoutsAndMissingPrograms) {
  E2e::Run_Result r = Probe({"signal:15"});
  EXPECT_EQ(r.Signal, SIGTERM);
  EXPECT_EQ(r.Status, 128 + SIGTERM);

  E2e::Run_Options o;
  // Far below the 30 seconds asked of the probe, so the harness has to end it.
  o.Timeout_Seconds = 1;
  r = Probe({"sleep:30"}, o);
  EXPECT_TRUE(r.Timed_Out);
  EXPECT_EQ(r.Signal, SIGKILL);

  // The check before the spawn answers here, so no child is started.
  r = E2e::Run("/nonexistent/program");
  EXPECT_EQ(r.Status, 127);
  EXPECT_EQ(r.Stderr, "e2e harness: exec failed\n");
}

}  // namespace
