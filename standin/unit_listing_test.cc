/*
 * Checks the unit listing at two levels: List_Units called directly on texts held in memory, and
 * the driver run as a program. Both tests walk a table of cases and compare whole outputs, so a
 * changed offset, line number or file name fails the case it belongs to. The direct cases cover
 * how items are placed and named and which units survive an error; the driver runs cover switches,
 * output streams and exit status.
 */
#include "standin/unit_listing.h"

#include <gtest/gtest.h>

#include "tests/e2e/harness.h"

namespace {

// One text and what List_Units must give for it. Name is added to the failure messages, which
// otherwise would not tell which case of the loop failed.
struct Listing_Case {
  const char* Name;
  std::string Text;
  std::string Listing;
  // Left out by the cases that must succeed: the expected return value is derived from whether
  // this is empty.
  std::vector<std::string> Errors = {};
  int32_t Limit = 2'147'483'647;
};

TEST(Unit_Listing, Listings) {
  // Expected offsets are byte counts from the start of the text: in "two units", the first two
  // lines with their newlines take 13 + 7 = 20 bytes, so the body is at 20. The three bytes of a
  // byte-order mark make it 23. Editing a text means counting again.
  const Listing_Case cases[] = {
      {"two units", "package A is\nend A;\npackage body A is\nend A;\n",
       "Unit A (spec) line 1, file offset 0, file name a.ads\n"
       "Unit A (body) line 3, file offset 20, file name a.adb\n"},
      {"heading comment kept with the first unit; spelling as written; comments before a unit go "
       "with it",
       "-- heading\nwith Ada.Text_IO;\npackage Pkg.Child_Unit is\nend Pkg.Child_Unit;\n\n-- next\n"
       "procedure Main is\nbegin\n  null;\nend Main;\n",
       "Unit Pkg.Child_Unit (spec) line 1, file offset 0, file name pkg-child_unit.ads\n"
       "Unit Main (body) line 5, file offset 75, file name main.adb\n"},
      {"unit on the line where the previous one ends", "package A is end A; package B is end B;\n",
       "Unit A (spec) line 1, file offset 0, file name a.ads\n"
       "Unit B (spec) line 1, file offset 20, file name b.ads\n"},
      {"configuration pragmas at the head, then between two units",
       "pragma Ada_95;\npragma Restrictions (No_Abort);\nwith X;\nprocedure Main is\nbegin\n "
       "null;\nend Main;\n"
       "pragma Warnings (Off);\nprocedure Other;\n",
       "Configuration pragmas at line 1, file offset 0\n"
       "Unit Main (body) line 3, file offset 47, file name main.adb\n"
       "Configuration pragmas at line 8, file offset 96\n"
       "Unit Other (spec) line 9, file offset 119, file name other.ads\n"},
      {"other pragmas stay with the unit", "pragma Pure;\npackage P is\nend P;\n",
       "Unit P (spec) line 1, file offset 0, file name p.ads\n"},
      {"configuration pragmas only", "pragma Ada_2012;\npragma Suppress (All_Checks);\n",
       "Configuration pragmas at line 1, file offset 0\n"},
      {"source reference: marker on the first unit, lines of the named file",
       "pragma Source_Reference (100, \"orig.ada\");\npackage A is\nend A;\n\npackage B is\nend "
       "B;\n",
       "Source_Reference pragma for file \"orig.ada\"\n"
       "Unit A (spec) line 1, file offset 0, SR, file name a.ads\n"
       "Unit B (spec) line 102, file offset 63, file name b.ads\n"},
      {"subunit, generic, instantiation, renaming",
       "separate (Parent)\nprocedure Sub is\nbegin\n null;\nend Sub;\n"
       "generic\n type T is private;\n with procedure P;\npackage G is\nend G;\n"
       "with G;\npackage I is new G (Integer, Q);\n"
       "package R renames Ada.Text_IO;\n",
       "Unit Parent.Sub (body) line 1, file offset 0, file name parent-sub.adb\n"
       "Unit G (spec) line 6, file offset 57, file name g.ads\n"
       "Unit I (spec) line 11, file offset 124, file name i.ads\n"
       "Unit R (spec) line 13, file offset 165, file name r.ads\n"},
      {"predefined names and the crunch limit",
       "package Ada.Long_Name is\nend Ada.Long_Name;\npackage My_Long_Package_Name is\nend "
       "My_Long_Package_Name;\n",
       "Unit Ada.Long_Name (spec) line 1, file offset 0, file name a-lonnam.ads\n"
       "Unit My_Long_Package_Name (spec) line 3, file offset 44, file name mylopana.ads\n",
       {},
       8},
      {"units before a syntax error are listed",
       "package A is\nend A;\npackage B is\n",
       "Unit A (spec) line 1, file offset 0, file name a.ads\n",
       {"f.ada:4:1: error: unexpected end of file, \"end\" expected"}},
      {"units before a lexical error are listed",
       "package A is\nend A;\npackage B is\n X : String := \"open\nend B;\n",
       "Unit A (spec) line 1, file offset 0, file name a.ads\n",
       {"f.ada:4:16: error: missing string quote"}},
      {"byte-order mark", "\xEF\xBB\xBFpackage A is\nend A;\npackage B is\nend B;\n",
       "Unit A (spec) line 1, file offset 0, file name a.ads\n"
       "Unit B (spec) line 3, file offset 23, file name b.ads\n"},
      {"no unit", "-- nothing\n", "", {"f.ada:2:1: error: compilation unit expected"}},
  };
  for (const Listing_Case& c : cases) {
    std::string listing;
    std::vector<std::string> errors;
    bool ok = Unit_Listing::List_Units(c.Text, "f.ada", c.Limit, listing, errors);
    EXPECT_EQ(listing, c.Listing) << c.Name;
    EXPECT_EQ(errors, c.Errors) << c.Name;
    // Ties the return value to the diagnostics: true exactly when none is expected.
    EXPECT_EQ(ok, c.Errors.empty()) << c.Name;
  }
}

// The staged driver in its listing mode, as the naming tool and the source
// splitter start it.
TEST(Unit_Listing, Driver) {
  const std::string zql = "mipsel-linux-qob-zql-14";
  const std::string two = "package Alpha is\nend Alpha;\npackage body Alpha is\nend Alpha;\n";
  struct Driver_Case {
    const char* Name;
    std::vector<std::string> Args;
    std::string Source;
    // The streams are kept apart, so that a listing on standard error or a message on standard
    // output fails the case.
    std::string Stdout, Stderr;
    int Status;
  };
  // "-vorns" and "-vornu" must both be given for the driver to list units. "-vornk3" cuts the stem
  // "alpha" to "alp"; without such a switch it stays whole. "-vornk0" is refused before the source
  // is read, hence the empty listing there.
  const Driver_Case cases[] = {
      {"source splitter's switches",
       {"-c", "-x", "ada", "-vorns", "-vornu", "-vornk3", "-vorn95", "f.ada"},
       two,
       "Unit Alpha (spec) line 1, file offset 0, file name alp.ads\n"
       "Unit Alpha (body) line 3, file offset 28, file name alp.adb\n",
       "",
       0},
      {"naming tool's switches",
       {"-c", "-vorns", "-vornu", "-vornep=defs.txt", "-x", "ada", "f.ada"},
       two,
       "Unit Alpha (spec) line 1, file offset 0, file name alpha.ads\n"
       "Unit Alpha (body) line 3, file offset 28, file name alpha.adb\n",
       "",
       0},
      {"syntax error",
       {"-c", "-x", "ada", "-vorns", "-vornu", "f.ada"},
       "package Alpha is\nend Alpha;\nbegin\n",
       "Unit Alpha (spec) line 1, file offset 0, file name alpha.ads\n",
       "f.ada:3:1: error: compilation unit expected\n",
       1},
      {"missing source",
       {"-c", "-x", "ada", "-vorns", "-vornu", "missing.ada"},
       two,
       "",
       "missing.ada: error: cannot read file\n",
       1},
      {"bad crunch limit",
       {"-c", "-x", "ada", "-vorns", "-vornu", "-vornk0", "f.ada"},
       two,
       "",
       "zql: -vornk0: the file-name length must be a positive number\n",
       1},
  };
  for (const Driver_Case& c : cases) {
    // "f.ada" is supplied in every case; "missing source" fails because its arguments name another
    // file.
    E2e::Run_Result r = E2e::Run_Tool(zql, {.Args = c.Args, .Files = {{"f.ada", c.Source}}});
    EXPECT_EQ(r.Stdout, c.Stdout) << c.Name;
    EXPECT_EQ(r.Stderr, c.Stderr) << c.Name;
    EXPECT_EQ(r.Status, c.Status) << c.Name;
  }
  // A listing that cannot be written (a full disk) is a failure that the
  // caller sees.
  E2e::Run_Result r = E2e::Run_Tool(zql, {.Args = {"-c", "-x", "ada", "-vorns", "-vornu", "f.ada"},
                                          .Stdout_File = "/dev/full",
                                          .Files = {{"f.ada", two}}});
  // Writes to /dev/full fail for lack of space. The source itself has no error, so the status of 1
  // comes from the failed write, and this message must be all that standard error holds.
  EXPECT_EQ(r.Stderr, "zql: cannot write the unit listing\n");
  EXPECT_EQ(r.Status, 1);
}

}  // namespace
