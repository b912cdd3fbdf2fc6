// The consistency checks, end to end over hand-written library files: one
// case for each kind of inconsistency, with the exact messages, listings
// and status.
#include "bind/bcheck.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "bind/bind_e2e_support.h"
#include "core/fake_file_system.h"
#include "tests/e2e/harness.h"

namespace {

using Bind_E2e::Ali_Parts;
using Bind_E2e::Check_Case;
using Bind_E2e::Expect_Check;
using Bind_E2e::Main_Ali;
using Bind_E2e::Package_Ali;

// Walks a table of version texts. Rows with Number false must give nothing, and their zeros are
// placeholders that are never compared.
TEST(BcheckTest, LibraryVersionNumber) {
  struct Case {
    std::string_view Text;
    bool Number;
    int32_t Major, Minor;
  };
  // A missing minor part reads as 0, so "v14" gives 14 and 0. Nine digits are accepted and ten
  // refused, which keeps each part inside int32_t: the largest nine-digit value, 999999999, is
  // below 2147483647. A trailing dot, an empty major part, a third part or a stray letter refuses
  // the whole text rather than giving the part read so far.
  const Case cases[] = {
      {"VORN Lib v14", true, 14, 0},
      {"VORN Lib v14.2", true, 14, 2},
      {"VORN Lib v123456789.987654321", true, 123456789, 987654321},
      {"VORN Lib v1234567890", false, 0, 0},
      {"VORN Lib v1x", false, 0, 0},
      {"VORN Lib v14.", false, 0, 0},
      {"VORN Lib v.2", false, 0, 0},
      {"VORN Lib v14.2.1", false, 0, 0},
      {"VORN Lib v", false, 0, 0},
      {"Other Lib v14", false, 0, 0},
  };
  for (const Case& c : cases) {
    auto n = Bcheck::Library_Version_Number(c.Text);
    // The assertion ends the test at the first row whose outcome differs, and the streamed text
    // tells which row it was.
    ASSERT_EQ(n.has_value(), c.Number) << c.Text;
    if (n) {
      EXPECT_EQ(n->Major, c.Major) << c.Text;
      EXPECT_EQ(n->Minor, c.Minor) << c.Text;
    }
  }
}

// This helper and the four after it each fill one field of Ali_Parts and leave the others at their
// defaults, so a case differs from a plain library file in one respect only. A case that needs two
// fields set must fill in the second itself, as the interrupt state test does.
Ali_Parts Version(const std::string& text) {
  Ali_Parts p;
  p.Version = text;
  return p;
}
// Callers write a blank before each code and put several in one string, as in " QF LC TF ES".
Ali_Parts Codes(const std::string& codes) {
  Ali_Parts p;
  p.P_Codes = codes;
  return p;
}
// The argument holds whole lines, each with its line end. Callers begin it with an "RN" line or
// with No_Restrictions() and put their own entries after that.
Ali_Parts Restrictions(const std::string& lines) {
  Ali_Parts p;
  p.R_Lines = lines;
  return p;
}
// Used for the "I" lines of interrupt states and the "S" lines of priority ranges.
Ali_Parts Extra(const std::string& lines) {
  Ali_Parts p;
  p.Extra_Lines = lines;
  return p;
}
Ali_Parts Attrs(const std::string& attrs) {
  Ali_Parts p;
  p.Unit_Attrs = attrs;
  return p;
}

// Only pkg.ali gets another version text; the main library file keeps the usual one, v14. Any
// difference in the text is an error, and the numbers decide just the end of the message.
TEST(BcheckTest, LibraryVersions) {
  // The lead has no line end because the tail may follow it: the two numbers when both texts have
  // one and they differ, otherwise nothing. So v14.0 against v14 is still reported, but without
  // numbers, since both read as 14 and 0.
  const std::string lead =
      "error: \"pkg.ads\" and \"main.adb\" compiled with different VORN versions";
  const std::pair<std::string, std::string> cases[] = {
      {"VORN Lib v13", ", v13 and v14"},
      {"VORN Lib v14.1", ", v14.1 and v14"},
      {"VORN Lib v14.0", ""},  // the same number, written otherwise
      {"VORN Lib v1x", ""},
      {"VORN Lib v1234567890", ""},
      {"VORN Lib v1{#$%?}", ""},  // insertion characters stay text
      {"other", ""},
  };
  for (const auto& [version, tail] : cases) {
    Expect_Check({.Name = version,
                  .Files = {{"main.ali", Main_Ali({"pkg"})},
                            {"pkg.ali", Package_Ali("pkg", Version(version))}},
                  .Stderr = lead + tail + "\n"});
  }
}

TEST(BcheckTest, DuplicateSubunitNameEndsTheBinder) {
  // Written out by hand because the W line and the subunit's D line must fit together. The W line
  // brings main-sub.ali into the closure; without it the second main.sub would not be met.
  const std::string main = std::string(Test_Support::Library_Version_Line) + "M P W=b\nP\n" +
                           Bind_E2e::No_Restrictions() +
                           "U main%b main.adb 11111111 NE SU\n"
                           "W main.sub%s main-sub.ads main-sub.ali\n"
                           "D main.adb 20200101000000 11111111 main%b\n"
                           "D main-sub.adb 20200101000000 33333333 main.sub\n";
  const std::string child = std::string(Test_Support::Library_Version_Line) + "P\n" +
                            Bind_E2e::No_Restrictions() +
                            "U main.sub%s main-sub.ads 44444444 NE PK\n"
                            "D main-sub.ads 20200101000000 44444444 main.sub%s\n";
  Expect_Check({.Name = "subunit",
                .Files = {{"main.ali", main}, {"main-sub.ali", child}},
                .Stderr = "error: subunit \"main.sub\" in file \"main-sub.adb\"\n"
                          "       has same name as unit \"main.sub (spec)\" found in file "
                          "\"main-sub.ads\"\n"
                          "       this is not allowed within a single partition (RM 10.2(19))\n",
                .Status = 4});
}

TEST(BcheckTest, SourceStamps) {
  // main.adb and pkg.ads on disk differ from what the library files
  // recorded (stamp 2020-01-01, checksums made up).
  const long later = 1'700'000'000;  // 20231114221320
  // The order matters: the cases below take entries out of this list by index, with main.adb at 2
  // and pkg.ads at 3.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"main.ali", Main_Ali({"pkg"})},
      {"pkg.ali", Package_Ali("pkg")},
      {"main.adb", "procedure Main is\nbegin\n   null;\nend Main;\n"},
      {"pkg.ads", "package Pkg is\nend Pkg;\n"},
  };
  // Both the stamp and the checksum have to differ from the record for a source to count as
  // modified, so the files get new text as well as a new time.
  const std::vector<std::pair<std::string, long>> times = {{"main.adb", later}, {"pkg.ads", later}};
  // main.ali also records the changed pkg.ads, yet main gets one message only, about its own
  // source. The "must be recompiled (...)" form appears when main.adb itself is not found changed.
  Expect_Check({.Name = "stale",
                .Files = files,
                .Stderr = "error: \"main.adb\" has been modified and must be recompiled\n"
                          "error: \"pkg.ads\" has been modified and must be recompiled\n",
                .Times = times});
  // Under "-t" the wording changes along with the severity, from "must be" to "should be", and the
  // status falls to 0.
  Expect_Check({.Name = "tolerated",
                .Files = files,
                .Stderr = "warning: \"main.adb\" has been modified and should be recompiled\n"
                          "warning: \"pkg.ads\" has been modified and should be recompiled\n",
                .Status = 0,
                .Args = {"-c", "-t", "main"},
                .Times = times});

  // Only a withed source changed: the main's message names it.
  const std::vector<std::pair<std::string, long>> pkg_only = {{"pkg.ads", later}};
  std::vector<std::pair<std::string, std::string>> pkg_files = files;
  // Removes main.adb, so that it is not on disk and cannot be found modified. pkg.ads moves down
  // to index 2, where the dummy stamp case picks it up as pkg_files[2].
  pkg_files.erase(pkg_files.begin() + 2);
  // One changed source gives two messages because two library files record it: main.ali as a
  // source it depends on, pkg.ali as its own.
  Expect_Check({.Name = "withed source",
                .Files = pkg_files,
                .Stderr = "error: \"main.adb\" must be recompiled (\"pkg.ads\" has been modified)\n"
                          "error: \"pkg.ads\" has been modified and must be recompiled\n",
                .Times = pkg_only});
  // With "-v" the messages go to standard output, and each stale source is followed by three lines
  // on the stamps. Every posted line counts as an error: two messages and two groups of three make
  // the 8 in the total. The stamp 20231114221320 is the file time 1700000000 in UTC.
  Expect_Check({.Name = "withed source, verbose",
                .Files = pkg_files,
                .Stderr = "",
                .Stdout = "vornbind -v -c main\n\nVORNBIND 14.2.0\n"
                          "Copyright (C) 1995-2024, The Vorn Developers\n\n"
                          "Checking: main.ali\n"
                          "error: \"main.adb\" must be recompiled (\"pkg.ads\" has been modified)\n"
                          "error: time stamp from \"pkg.ads\" 20231114221320\n"
                          "error:  conflicts with \"pkg.ads\" timestamp 20200101000000\n"
                          "error:  from \"./main.ali\"\n"
                          "error: \"pkg.ads\" has been modified and must be recompiled\n"
                          "error: time stamp from \"pkg.ads\" 20231114221320\n"
                          "error:  conflicts with \"pkg.ads\" timestamp 20200101000000\n"
                          "error:  from \"./pkg.ali\"\n"
                          "\n8 errors\n",
                .Args = {"-v", "-c", "main"},
                .Times = pkg_only});
  // Sources left out of the check ("-x") are not looked at.
  Expect_Check({.Name = "sources excluded",
                .Files = files,
                .Stderr = "",
                .Status = 0,
                .Args = {"-c", "-x", "main"},
                .Times = times});
  // A dummy stamp is never compared.
  std::string dummy = Main_Ali({"pkg"});
  // The 24 characters are "D pkg.ads " (10) and the stamp (14). The replacement has the same
  // length, so the checksum after it stays whole. If Main_Ali stopped writing this text, find
  // would return npos and replace would throw.
  dummy.replace(dummy.find("D pkg.ads 20200101000000"), 24, "D pkg.ads 00000000000000");
  // main.ali's dummy record is passed over, so the message about main.adb is gone. pkg.ali still
  // holds a real stamp and reports the changed pkg.ads.
  Expect_Check({.Name = "dummy stamp",
                .Files = {{"main.ali", dummy}, {"pkg.ali", Package_Ali("pkg")}, pkg_files[2]},
                .Stderr = "error: \"pkg.ads\" has been modified and must be recompiled\n",
                .Times = pkg_only});
}

// Under "-x" the library files decide alone: a source they record with
// different stamps stands when they agree on its checksum, and is
// reported otherwise; the same with every shortcut off.
TEST(BcheckTest, SourceStampsOfTheLibraryFilesAlone) {
  const std::string recompiled = Package_Ali("pkg");
  // A copy of pkg.ali that records a later stamp for pkg.ads and keeps the checksum 22222222, as
  // if the source had been touched but not edited.
  const std::string same_text = [&] {
    std::string text = recompiled;
    text.replace(text.find("D pkg.ads 20200101000000"), 24, "D pkg.ads 20210101000000");
    return text;
  }();
  std::string other_text = same_text;
  // Starts from the text already moved to 2021, so the search must use that stamp. The 23
  // characters are the stamp (14), a blank and the checksum (8); only the checksum changes.
  other_text.replace(other_text.find("20210101000000 22222222"), 23, "20210101000000 33333333");
  // main.ali keeps the stamp of 2020 and the checksum 22222222 in both cases. Against 22222222 in
  // pkg.ali the later stamp is tolerated; against 33333333 main.adb has to be recompiled.
  const struct {
    std::string Name, Pkg, Stderr;
    int Status;
  } cases[] = {
      {"same checksum", same_text, "", 0},
      {"other checksum", other_text,
       "error: \"main.adb\" must be recompiled (\"pkg.ads\" has been modified)\n", 5},
  };
  for (const auto& c : cases) {
    Expect_Check({.Name = c.Name,
                  .Files = {{"main.ali", Main_Ali({"pkg"})}, {"pkg.ali", c.Pkg}},
                  .Stderr = c.Stderr,
                  .Status = c.Status,
                  .Args = {"-c", "-x", "main"}});
    // Each case gets a new directory, so the library files of one cannot reach the next.
    E2e::Temp_Dir dir;
    E2e::Write_File(dir / "main.ali", Main_Ali({"pkg"}));
    E2e::Write_File(dir / "pkg.ali", c.Pkg);
    // The expected status is passed again, so this run is also held to the outcome of the case and
    // not just to agreement between two runs.
    Bind_E2e::Expect_Same_On_Plain_Path(dir, {{.Args = {"-c", "-x", "main"}, .Status = c.Status}});
  }
}

TEST(BcheckTest, ReadOnlyLibraryFileMustBeCompiled) {
  // Read-only through the fake as well, since root may write to any file.
  E2e::Temp_Dir dir;
  // main.adb is not written to the directory. What makes main.ali obsolete is its record of
  // pkg.ads, whose text and time below no longer match.
  E2e::Write_File(dir / "main.ali", Main_Ali({"pkg"}));
  E2e::Write_File(dir / "pkg.ali", Package_Ali("pkg"));
  E2e::Write_File(dir / "pkg.ads", "package Pkg is\nend Pkg;\n");
  Bind_E2e::Set_File_Time(dir / "pkg.ads", 1'700'000'000);
  // If the mode could not be set, the wording checked below would depend on the fake alone, so the
  // test stops here.
  ASSERT_EQ(::chmod((dir / "main.ali").c_str(), 0444), 0);
  // The tool is started directly because the fake's settings have to reach it through the
  // environment of its process.
  E2e::Run_Result r = E2e::Run_Tool(
      "vornbind",
      {.Args = {"-c", "main"},
       .Env = {std::string(File_Services::Fake_File_System::Environment_Variable) + "=" +
               File_Services::Fake_File_System::Environment_Text(
                   {{"unwritable", dir / "main.ali"}})},
       .Argv0 = "vornbind",
       .Work_Dir = dir.Path()});
  // For the read-only main.ali the usual message naming pkg.ads gives way to two lines, "must be
  // compiled" and the reason. pkg.ali is writable and keeps the ordinary wording.
  EXPECT_EQ(r.Stderr,
            "error: \"main.adb\" must be compiled\n"
            "error: (\"./main.ali\" is obsolete and read-only)\n"
            "error: \"pkg.ads\" has been modified and must be recompiled\n");
  EXPECT_EQ(r.Status, 5);
}

// Characters that could act as insertion marks in a message must not be expanded when they come
// from a library file. No sources are on disk, so the two library files are compared with each
// other.
TEST(BcheckTest, StampWithInsertionCharactersIsText) {
  E2e::Temp_Dir dir;
  std::string main = Main_Ali({"pkg"});
  // Another checksum too, so that the stamps are compared.
  main.replace(main.find("D pkg.ads 20200101000000 22222222"), 33,
               "D pkg.ads 2020{1#1?0$0%0 33333333");
  E2e::Write_File(dir / "main.ali", main);
  E2e::Write_File(dir / "pkg.ali", Package_Ali("pkg"));
  E2e::Run_Result r = Bind_E2e::Bind(dir, {"-v", "-c", "main"});
  // The damaged stamp "2020{1#1?0$0%0" has fourteen characters like a real one, which keeps the
  // line's layout. It is printed with an underscore for each of its five special characters.
  EXPECT_NE(r.Stdout.find("error: time stamp from \"./main.ali\" 2020_1_1_0_0_0\n"),
            std::string::npos)
      << r.Stdout;
  EXPECT_EQ(r.Status, 5);
}

// For the four policies a conflict is reported once, between the first file that sets the policy
// and the first later one that differs. Files that set none take no part.
TEST(BcheckTest, PoliciesFirstConflict) {
  // Builds a main that withs a, b and c, with the given codes on the three packages. The main
  // itself sets none.
  const auto four = [](const std::string& a, const std::string& b, const std::string& c) {
    return std::vector<std::pair<std::string, std::string>>{
        {"main.ali", Main_Ali({"a", "b", "c"})},
        {"a.ali", Package_Ali("a", Codes(a))},
        {"b.ali", Package_Ali("b", Codes(b))},
        {"c.ali", Package_Ali("c", Codes(c))},
    };
  };
  const std::string wording = " compiled with different ";
  // b has no queuing policy and is skipped, so the pair named is a and c.
  Expect_Check({.Name = "queuing",
                .Files = four(" QF", "", " QP"),
                .Stderr = "error: \"a.ads\" and \"c.ads\"" + wording + "queuing policies\n"});
  // All three differ, but only a and b are named; c's third policy adds no message.
  Expect_Check({.Name = "locking",
                .Files = four(" LC", " LI", " LX"),
                .Stderr = "error: \"a.ads\" and \"b.ads\"" + wording + "locking policies\n"});
  Expect_Check(
      {.Name = "task dispatching",
       .Files = four("", " TF", " TR"),
       .Stderr = "error: \"b.ads\" and \"c.ads\"" + wording + "task dispatching policies\n"});
  // a is sequential and No_Task_Hierarchy is missing here too, yet only the conflict is reported.
  Expect_Check(
      {.Name = "partition elaboration",
       .Files = four(" ES", " EC", ""),
       .Stderr = "error: \"a.ads\" and \"b.ads\"" + wording + "partition elaboration policies\n"});
  // Sequential elaboration needs No_Task_Hierarchy, whatever "-t".
  Expect_Check({.Name = "sequential without No_Task_Hierarchy",
                .Files = four("", " ES", ""),
                .Stderr = "error: \"b.ads\" has sequential partition elaboration policy, but no\n"
                          "error: pragma Restrictions (No_Task_Hierarchy) was specified\n",
                .Args = {"-c", "-t", "main"}});
  // Unlike the policies, a file without the code counts as different, and each differing file gets
  // its own message. Both a and c are set against main.adb; b agrees with it and is not named.
  Expect_Check({.Name = "exception mechanisms",
                .Files = four(" ZX", "", " ZX"),
                .Stderr = "error: \"a.ads\" and \"main.adb\"" + wording +
                          "exception handling mechanisms\n"
                          "error: \"c.ads\" and \"main.adb\"" +
                          wording + "exception handling mechanisms\n"});
  // Equal policies raise no conflict even where some files leave them out. The error that remains
  // comes from a's ES code, which needs the restriction by itself.
  Expect_Check({.Name = "same policies",
                .Files = four(" QF LC TF ES", " QF", " QF LC"),
                .Stderr = "error: \"a.ads\" has sequential partition elaboration policy, but no\n"
                          "error: pragma Restrictions (No_Task_Hierarchy) was specified\n"});
}

// These checks post one message on standard error and print the files on standard output, grouped
// by setting, so both streams are compared.
TEST(BcheckTest, ConfigurationListings) {
  const auto two = [](const Ali_Parts& a) {
    return std::vector<std::pair<std::string, std::string>>{{"main.ali", Main_Ali({"a"})},
                                                            {"a.ali", Package_Ali("a", a)}};
  };
  Expect_Check({.Name = "component reordering",
                .Files = two(Codes(" NC")),
                .Stderr = "error: some but not all files compiled with No_Component_Reordering\n",
                .Stdout = "\nfiles compiled with No_Component_Reordering\n  a.ads\n"
                          "\nfiles compiled without No_Component_Reordering\n  main.adb\n"});
  // All three headings are printed even when a group is empty, as Low_Order_First is here. A file
  // without the setting counts as a group of its own, so a and main already disagree.
  Expect_Check({.Name = "scalar storage order",
                .Files = two(Codes(" OH")),
                .Stderr = "error: files not compiled with same Default_Scalar_Storage_Order\n",
                .Stdout = "\nfiles compiled with High_Order_First\n  a.ads\n"
                          "\nfiles compiled with Low_Order_First\n"
                          "\nfiles compiled with no Default_Scalar_Storage_Order\n  main.adb\n"});
  // Here the run time's own units, s-stalib.adb and system.ads, are listed with the others; the
  // component reordering listing leaves them out.
  Expect_Check({.Name = "normalize scalars",
                .Files = two(Codes(" NS")),
                .Stderr = "error: some but not all files compiled with Normalize_Scalars\n",
                .Stdout = "\nfiles compiled with Normalize_Scalars\n  a.ads\n"
                          "\nfiles compiled without Normalize_Scalars\n  main.adb\n"
                          "  s-stalib.adb\n  system.ads\n"});
  // Tolerated: the message is a warning, the listing stays.
  Expect_Check({.Name = "component reordering tolerated",
                .Files = two(Codes(" NC")),
                .Stderr = "warning: some but not all files compiled with No_Component_Reordering\n",
                .Stdout = "\nfiles compiled with No_Component_Reordering\n  a.ads\n"
                          "\nfiles compiled without No_Component_Reordering\n  main.adb\n",
                .Status = 0,
                .Args = {"-c", "-t", "main"}});
}

TEST(BcheckTest, UnitSettings) {
  // The conflict is with a unit of the run time, so it arises even for a main that withs nothing.
  // The message names units, not files.
  Expect_Check({.Name = "optimize alignment",
                .Files = {{"main.ali", Main_Ali({}, Attrs(" OT"))}},
                .Stderr = "error: \"system.standard_library (body)\" and \"main (body)\" compiled "
                          "with different default Optimize_Alignment settings\n"});
  Expect_Check({.Name = "optimize alignment L ignored",
                .Files = {{"main.ali", Main_Ali({}, Attrs(" OL"))}},
                .Stderr = "",
                .Status = 0});
  // main has dynamic checks and withs two packages. a has no attribute and is named; b carries PR
  // and is passed over. The result is a warning without "-t", so the status stays 0.
  Expect_Check({.Name = "dynamic elaboration",
                .Files = {{"main.ali", Main_Ali({"a", "b"}, Attrs(" DE"))},
                          {"a.ali", Package_Ali("a")},
                          {"b.ali", Package_Ali("b", Attrs(" PR"))}},
                .Stderr = "warning: \"main.adb\" has dynamic elaboration checks and with's\n"
                          "warning:   \"a.ads\" which has static elaboration checks\n",
                .Status = 0});
}

TEST(BcheckTest, Restrictions) {
  // Every package's part opens with an "RN" line, followed by RR for a restriction that is set or
  // RV for one that is violated. An empty argument leaves the "RN" line alone.
  const auto three = [](const std::string& a, const std::string& b, const std::string& c) {
    return std::vector<std::pair<std::string, std::string>>{
        {"main.ali", Main_Ali({"a", "b", "c"})},
        {"a.ali", Package_Ali("a", Restrictions("RN\n" + a))},
        {"b.ali", Package_Ali("b", Restrictions("RN\n" + b))},
        {"c.ali", Package_Ali("c", Restrictions("RN\n" + c))},
    };
  };
  Expect_Check({.Name = "boolean",
                .Files = three("RR NO_DELAY\n", "RV NO_DELAY\n", "RV NO_DELAY\n"),
                .Stderr = "error: \"a.ads\" has restriction No_Delay\n"
                          "error: but the following files violate this restriction:\n"
                          "error:   \"b.ads\"\n"
                          "error:   \"c.ads\"\n"});
  Expect_Check({.Name = "boolean tolerated",
                .Files = three("RR NO_DELAY\n", "RV NO_DELAY\n", ""),
                .Stderr = "warning: \"a.ads\" has restriction No_Delay\n"
                          "warning: but the following files violate this restriction:\n"
                          "warning:   \"b.ads\"\n",
                .Status = 0,
                .Args = {"-c", "-t", "main"}});
  // Max_Tasks adds up the counts and lists every violating file.
  Expect_Check({.Name = "max tasks",
                .Files = three("RR MAX_TASKS=2\n", "RV MAX_TASKS=1\n", "RV MAX_TASKS=3+\n"),
                .Stderr = "error: \"a.ads\" has restriction Max_Tasks => 2\n"
                          "error: but the following files violate this restriction:\n"
                          "error:   \"b.ads\" (count = 1)\n"
                          "error:   \"c.ads\" (count = at least 3)\n"});
  // This parameter is checked file by file, not added up: 3 exceeds 2 and is listed, while b's
  // count of 1 is left out.
  Expect_Check({.Name = "other parameter",
                .Files = three("RR MAX_TASK_ENTRIES=2\n", "RV MAX_TASK_ENTRIES=1\n",
                               "RV MAX_TASK_ENTRIES=3\n"),
                .Stderr = "error: \"a.ads\" has restriction Max_Task_Entries => 2\n"
                          "error: but the following files violate this restriction:\n"
                          "error:   \"c.ads\" (count = 3)\n"});
  // The counts add up to 4, which is within 5, so nothing is posted.
  Expect_Check({.Name = "within the limit",
                .Files = three("RR MAX_TASKS=5\n", "RV MAX_TASKS=1\n", "RV MAX_TASKS=3\n"),
                .Stderr = "",
                .Status = 0});
  // The conflict lies between a unit and one it withs: main violates the restriction that a was
  // compiled with. The messages therefore name the two units.
  Expect_Check(
      {.Name = "no default initialization",
       .Files = {{"main.ali", Main_Ali({"a"}, Restrictions("RN\nRV NO_DEFAULT_INITIALIZATION\n"))},
                 {"a.ali", Package_Ali("a", Restrictions("RN\nRR NO_DEFAULT_INITIALIZATION\n"))}},
       // Not among the restrictions reported with their files.
       .Stderr = "error: unit \"main (body)\" compiled without restriction "
                 "No_Default_Initialization\n"
                 "error: withs unit \"a (spec)\", compiled with restriction "
                 "No_Default_Initialization\n"});
  // The line "R a" in main.ali forbids depending on a throughout the partition. b is reported for
  // its with of a though it states no such restriction itself.
  Expect_Check(
      {.Name = "no dependence",
       .Files = {{"main.ali",
                  Main_Ali({"a", "b"}, Restrictions(Bind_E2e::No_Restrictions() + "R a\n"))},
                 {"a.ali", Package_Ali("a")},
                 {"b.ali", Package_Ali("b", {}, {"a"})}},
       .Stderr = "error: file \"main.adb\" violates restriction No_Dependence => \"a\"\n"
                 "error: file \"b.ads\" violates restriction No_Dependence => \"a\"\n"});
  // The main procedure runs as a task too, so the restriction alone is an error when its library
  // file gives no CPU.
  Expect_Check(
      {.Name = "main without CPU",
       .Files = {{"main.ali", Main_Ali({}, Restrictions("RN\nRR NO_TASKS_UNASSIGNED_TO_CPU\n"))}},
       .Stderr = "error: No_Tasks_Unassigned_To_CPU restriction requires CPU aspect to be "
                 "specified for main procedure\n"});
}

// A restriction set by system.ads has no file to name in a heading, so the violating files are
// listed without one.
TEST(BcheckTest, RestrictionOfTheRunTimeHasNoHeading) {
  // A copy of the staged run time whose system.ads sets No_Delay.
  E2e::Temp_Dir dir;
  const std::string staged = E2e::Stage_Dir() + "/lib/zql/mipsel-linux-qob/14/";
  std::filesystem::create_directories(dir / "rts/adalib");
  std::filesystem::create_directories(dir / "rts/adainclude");
  // Only the library files of the two units are copied, unchanged. The restriction can therefore
  // come only from the text of system.ads written below.
  for (const char* f : {"s-stalib.ali", "system.ali"}) {
    std::filesystem::copy_file(staged + "adalib/" + f, dir / "rts/adalib/" + f);
  }
  E2e::Write_File(
      dir / "rts/adainclude/system.ads",
      "pragma Restrictions (No_Delay);\n" + E2e::Read_File(staged + "adainclude/system.ads"));
  E2e::Write_File(dir / "main.ali", Main_Ali({}, Restrictions("RN\nRV NO_DELAY\n")));
  // Its sources are not looked at: the changed system.ads would be stale.
  E2e::Run_Result r = Bind_E2e::Bind(dir, {"-c", "-x", "--RTS=" + (dir / "rts"), "main"});
  // The whole of standard error is compared, which proves that neither the heading nor the "but
  // the following files" line is posted.
  EXPECT_EQ(r.Stderr, "error:   \"main.adb\"\n");
  EXPECT_EQ(r.Status, 5);
}

TEST(BcheckTest, InterruptStatesAndDispatching) {
  // c takes policy codes besides its extra lines, because the last case needs a file that sets
  // policies to stand against a's priority range.
  const auto three = [](const std::string& a, const std::string& b, const std::string& c,
                        const std::string& c_codes = "") {
    Ali_Parts pc = Extra(c);
    pc.P_Codes = c_codes;
    return std::vector<std::pair<std::string, std::string>>{
        {"main.ali", Main_Ali({"a", "b", "c"})},
        {"a.ali", Package_Ali("a", Extra(a))},
        {"b.ali", Package_Ali("b", Extra(b))},
        {"c.ali", Package_Ali("c", pc)},
    };
  };
  // Huge interrupt numbers and priorities cost nothing.
  Expect_Check(
      {.Name = "interrupt states",
       .Files = three("I2 u 10\nI2000000000 r 11\n", "I2 s 20\nI2000000000 r 21\n", "I2 u 30\n"),
       // The first state recorded stands: c agrees with a.
       .Stderr = "error: inconsistent interrupt states at \"a.ads\":10 and \"b.ads\":20\n"});
  // An "S" line holds the policy letter, the first and last priority and the source line. The
  // ranges 1 to 10 and 5 to 20 share 5 to 10. c's range covers both others but adds no second
  // message.
  Expect_Check({.Name = "overlapping priorities",
                .Files = three("S F 1 10 5\n", "S R 5 20 7\n", "S F 0 2000000000 3\n"),
                .Stderr = "error: overlapping priority ranges at \"a.ads\":5 and \"b.ads\":7\n"});
  // One priority range in a conflicts with each of c's two policies, and each gets its own
  // message. The dispatching policy is refused even though its code TF has the same letter F as
  // the range.
  Expect_Check({.Name = "dispatching beside policies",
                .Files = three("S F 1 10 5\n", "", "", " TF LI"),
                .Stderr = "error: Priority_Specific_Dispatching at \"a.ads\":5 incompatible with "
                          "Task_Dispatching_Policy at \"c.ads\"\n"
                          "error: Priority_Specific_Dispatching at \"a.ads\":5 incompatible with "
                          "Locking_Policy at \"c.ads\"\n"});
}

}  // namespace
