// End-to-end tests of the staged stand-in compiler and companion: each runs
// the staged program in a fresh temporary directory.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/osint_search.h"
#include "core/output.h"
#include "core/process_services.h"
#include "libinfo/ali.h"
#include "libinfo/ali_util.h"
#include "standin/host.h"
#include "tests/e2e/harness.h"
#include "tests/support/support.h"

namespace {

using E2e::Stage_Dir;

// Zql_Run uses this path both as the program to start and as argument 0, and LogAndInterrupt
// expects the log to show the same text as the first logged argument, so both must come from one
// function.
std::string Zql() { return E2e::Stage_Program("mipsel-linux-qob-zql-14"); }
// The path ends in a slash because callers append a file name directly, as in Adalib() + stem +
// ".ali". The same holds for Adainclude().
std::string Adalib() { return Stage_Dir() + "/lib/zql/mipsel-linux-qob/14/adalib/"; }
std::string Adainclude() { return Stage_Dir() + "/lib/zql/mipsel-linux-qob/14/adainclude/"; }

// What a test sees of a finished program. The harness's own result also has a time-out flag and an
// error text, but Standin::Run checks those itself and passes on just these three fields. Status
// stays -1 unless it is filled in.
struct Run_Result {
  int Status = -1;
  std::string Out, Err;
};

using E2e::File_Exists;
using E2e::Read_File;  // "" for a missing file

// Google Test builds a new fixture object for each test, so each test has its own temporary
// directory and cannot see files left by another. Tests that compile several times within one
// directory therefore unlink old outputs themselves before checking that a run made them.
class Standin : public ::testing::Test {
 protected:
  // Work must stay declared before Dir: members are initialised in the order of their declaration,
  // and Dir's initialiser calls Work.Path().
  E2e::Temp_Dir Work;
  const std::string Dir = Work.Path();
  void SetUp() override { Standin_Host::Initialize(); }
  // Names are relative to the test directory and may hold subdirectories. Tests write "src/x.ads"
  // or "elsewhere/mapped_spec.txt" without making the directory first, so this relies on
  // Write_File to create it.
  void Write(const std::string& name, const std::string& text) {
    Test_Support::Write_File(Path(name), text);
  }
  std::string Path(const std::string& name) { return Dir + "/" + name; }

  // Runs a program (argument 0 first in Args) in Cwd (default the test
  // directory) through the end-to-end harness, with its environment and
  // time-out, and extra environment variables (an empty value unsets one).
  Run_Result Run(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env = {}, std::string cwd = "") {
    E2e::Run_Options options;
    // The harness takes argument 0 apart from the others, so the list is split here: {"env", "cc",
    // "-c"} gives Argv0 "env" and Args {"cc", "-c"}. With an empty list the harness's own default
    // for argument 0 stands.
    if (!args.empty()) {
      options.Argv0 = args[0];
      options.Args.assign(args.begin() + 1, args.end());
    }
    options.Work_Dir = cwd.empty() ? Dir : cwd;
    // An empty value is passed as the bare name, which the harness takes as a request to unset the
    // variable. A test therefore cannot use this map to set a variable to the empty string.
    for (const auto& [k, v] : env) options.Env.push_back(v.empty() ? k : k + "=" + v);
    options.Timeout_Seconds = 120;
    E2e::Run_Result r = E2e::Run(program, options);
    // A time-out or a failure to start is reported here, so callers need to look just at the
    // status and the texts. These are non-fatal checks: the result is still returned and the
    // calling test goes on with it.
    EXPECT_FALSE(r.Timed_Out) << program;
    EXPECT_EQ(r.Error, "") << program;
    return {r.Status, r.Stdout, r.Stderr};
  }
  Run_Result Zql_Run(std::vector<std::string> args,
                     const std::map<std::string, std::string>& env = {}) {
    // The caller gives the arguments without argument 0, which is put in front here. The vector is
    // taken by value, so the caller's copy is unchanged.
    args.insert(args.begin(), Zql());
    std::map<std::string, std::string> e = env;
    // emplace does not replace an existing key, so a value given by the test wins. Otherwise the
    // empty value unsets the variable, and a setting in the environment of the person running the
    // tests can neither switch on empty objects nor send log lines to a file.
    e.emplace("ZQL_STANDIN_OBJECTS", "");
    e.emplace("ZQL_STANDIN_LOG", "");
    return Run(Zql(), args, e);
  }

  // Three units that between them cover a package with a spec and a body, a procedure without a
  // spec, and elaboration code. Greet's body prints during elaboration, so a linked program must
  // print "Greet elaborated" before anything Main does. Say's literal """quoted""" uses Ada's
  // doubled quotes and prints as "quoted" with one quote on each side. The tests that run the
  // program compare its output with exactly these lines.
  void Write_Program() {
    Write("greet.ads", "package Greet is\n   procedure Hello;\nend Greet;\n");
    Write("greet.adb",
          "with Ada.Text_IO; use Ada.Text_IO;\npackage body Greet is\n   procedure Hello is\n"
          "   begin\n      Put_Line (\"Hello from Greet\");\n   end Hello;\nbegin\n"
          "   Put_Line (\"Greet elaborated\");\nend Greet;\n");
    Write("say.adb",
          "with Ada.Text_IO;\nprocedure Say is\nbegin\n   Ada.Text_IO.Put (\"Say \");\n"
          "   Ada.Text_IO.Put_Line (\"\"\"quoted\"\"\");\nend Say;\n");
    Write("main.adb",
          "with Greet;\nwith Say;\nprocedure Main is\nbegin\n   Greet.Hello;\n   Say;\n   "
          "null;\nend Main;\n");
  }
};

// Picks lines by their first character alone and keeps their order, so a comparison of the result
// also checks the order in which the library file lists them. Empty lines are skipped before the
// first character is read.
std::vector<std::string> Lines_Of(const std::string& text, char key) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] == key) out.push_back(line);
  return out;
}

// The checksum of a source worked out from the rule for the kinds of token
// that the sources of these tests hold: the CRC-32 (start all ones, no
// final inversion) of each identifier or reserved word in lower case
// followed by the byte 5, each decimal literal without its underscores
// followed by 0 (integer) or 1 (real), each string literal as written, and
// each delimiter; blanks, line ends and comments add nothing.  A source
// with any other kind of token fails the test.
uint32_t Model_Checksum(const std::string& text) {
  // Reads past the end as a NUL, which is no digit, letter or underscore. The look-ahead in the
  // scanning loops below thus ends at the end of the text without bounds checks of its own.
  auto at = [&](size_t i) { return i < text.size() ? text[i] : '\0'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  auto word_char = [&](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  std::string bytes;
  bool after_name = false;  // an apostrophe there starts an attribute
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    bool name = false;
    // Blanks and comments leave the loop body through continue, so after_name keeps its value
    // across them: in "X 'Size" the apostrophe still follows a name.
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++i;
      continue;
    } else if (c == '-' && at(i + 1) == '-') {
      // Without a line end after the comment, find gives npos and min turns it into the text's
      // size, which ends the loop. Otherwise i stops on the line end itself, which the blank case
      // consumes next.
      i = std::min(text.find('\n', i), text.size());
      continue;
    } else if (std::isalpha(static_cast<unsigned char>(c))) {
      for (; word_char(at(i)); ++i)
        bytes += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
      bytes += '\5';
      name = true;
    } else if (digit(c)) {
      for (; digit(at(i)) || at(i) == '_'; ++i)
        if (at(i) != '_') bytes += text[i];
      // The point belongs to the literal only when a digit follows it. In "1..2" the character
      // after the first point is another point, so 1 is taken as an integer and the two points
      // follow as delimiters; in "1.5" the literal is real.
      bool real = at(i) == '.' && digit(at(i + 1));
      if (real) {
        bytes += text[i++];
        for (; digit(at(i)) || at(i) == '_'; ++i)
          if (at(i) != '_') bytes += text[i];
      }
      // A letter here would be an exponent such as the E of 1E5, and "#" a based literal such as
      // 16#FF#. The model has no rule for either, and failing the test is better than comparing
      // with a checksum worked out wrongly.
      if (std::isalpha(static_cast<unsigned char>(at(i))) || at(i) == '#') {
        ADD_FAILURE() << "the checksum model has no rule for the literal before '" << at(i) << "'";
        return 0;
      }
      // The kind byte of an integer is a NUL. It is appended as a single character, not as a C
      // string, so it does become part of bytes, and the CRC loop, which goes by the string's
      // length, counts it.
      bytes += real ? '\1' : '\0';
    } else if (c == '"') {
      size_t end = i + 1;
      // A doubled quote stands for one quote inside the literal, so the pair is stepped over
      // together. For """quoted""" the scan skips the pair after the opening quote, passes the
      // letters, skips the next pair, and stops at the last quote because no further quote follows
      // it. The bytes added include both outer quotes and keep the inner pairs doubled.
      while (end < text.size() && (text[end] != '"' || at(end + 1) == '"'))
        end += text[end] == '"' ? 2 : 1;
      bytes += text.substr(i, end + 1 - i);
      i = end + 1;
    } else if (c == '\'' && after_name) {
      // Right after a name the apostrophe starts an attribute, as in Greet'Elab_Body, and counts
      // as a delimiter. Anywhere else it would open a character literal, for which there is no
      // rule, so it falls through to the failure below.
      bytes += text[i++];
    } else if (std::strchr(";:,.()&=<>+-*/", c) != nullptr) {
      // Delimiters of two characters need no case of their own: ":=" adds ":" and then "=" on the
      // next round, which gives the same bytes as adding them together.
      bytes += text[i++];
      // A closing parenthesis can also end a name, as in F (X)'Size, so an apostrophe after it
      // starts an attribute too.
      name = c == ')';
    } else {
      ADD_FAILURE() << "the checksum model has no rule for '" << c << "'";
      return 0;
    }
    after_name = name;
  }
  // A bit-by-bit CRC-32 with the reflected polynomial, taking the lowest bit of each byte first.
  // The loop variable is unsigned because a negative char would be sign-extended and disturb the
  // upper 24 bits of crc. A source with no tokens keeps the start value FFFFFFFF.
  uint32_t crc = 0xFFFF'FFFF;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB8'8320u ^ (crc >> 1) : crc >> 1;
  }
  return crc;
}

// A checksum as a library file writes it: eight lower-case hexadecimal digits.
std::string Hex(uint32_t checksum) {
  // Eight digits and the closing NUL. The width of 08 keeps leading zeros: 1A hex is written as
  // 0000001a.
  char text[9];
  std::snprintf(text, sizeof text, "%08x", checksum);
  return text;
}

// The modification time of a file as a library file writes it (UTC).
std::string Stamp(const std::string& path) {
  struct stat st;
  // The text returned for a missing file cannot match a real stamp, so the comparison in the
  // caller fails and its message names the path.
  if (::stat(path.c_str(), &st) != 0) return "<no file " + path + ">";
  struct tm parts;
  ::gmtime_r(&st.st_mtime, &parts);
  // Fourteen digits and the closing NUL. A time of 1700000000 gives 20231114221320. This is the
  // file's real time, without the clamp of SOURCE_DATE_EPOCH, so D_Line suits runs in which that
  // clamp leaves the source's time alone.
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &parts);
  return text;
}

// The D line a library file holds for a source, from the file's own
// contents and time.
std::string D_Line(const std::string& file, const std::string& path, const std::string& unit) {
  // The name in the line and the place where the source lies are separate arguments because a
  // library file records the bare file name, wherever the source was found. Stamp and checksum are
  // read when this is called, so the source must not have changed since the compilation.
  return "D " + file + " " + Stamp(path) + " " + Hex(Model_Checksum(Read_File(path))) + " " + unit;
}

// The D line of a run-time source as the tools compute it (their stamp and
// their checksum scanner): the staged run time's library files must agree
// with what the tools see of its sources.
std::string Tool_D_Line(const std::string& file, const std::string& path) {
  // The line stops before the unit name. Callers cut the last field from the line they compare it
  // with, using rfind(' ').
  return "D " + file + " " + std::string(Osint::File_Stamp_Of_Path(path).View()) + " " +
         Hex(ALI::Util::Compute_Source_Checksum(path));
}

TEST_F(Standin, CompilesMainWithPackageIntoLibraryFiles) {
  Write_Program();
  // With -I- the directory of the source is no longer searched by itself, so greet.ads and say.adb
  // are found here through -I./.
  Run_Result r = Zql_Run({"-vornea", "-c", "-I./", "main.adb", "-I-", "-vornez"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err, "");
  std::string ali = Read_File(Path("main.ali"));
  // Compares everything from the first line to the end of the R line. The inner find gives the
  // line end before "R ", the outer one the line end that closes that line. Without an R line the
  // inner result plus one wraps to 0, only the first line is compared, and the check fails.
  EXPECT_EQ(ali.substr(0, ali.find('\n', ali.find("\nR ") + 1) + 1),
            std::string(Test_Support::Library_Version_Line) + "M P W=b\nP\nR " +
                std::string(110, 'n') + "\n");
  EXPECT_EQ(Lines_Of(ali, 'U'),
            std::vector<std::string>{"U main%b main.adb " +
                                     Hex(Model_Checksum(Read_File(Path("main.adb")))) + " NE SU"});
  // A W line names the file to compile for the unit, not the one read for it: Greet has a body, so
  // its spec's line names greet.adb. Say has no spec and is therefore recorded as a body, say%b.
  EXPECT_EQ(Lines_Of(ali, 'W'),
            (std::vector<std::string>{"W greet%s greet.adb greet.ali", "W say%b say.adb say.ali"}));
  // The D lines list what was read, sorted by file name. Main does not with Ada.Text_IO, yet
  // a-textio.ads appears because Say has no spec and its body, which withs the package, had to be
  // read; ada.ads is there as the parent. Greet's body does not appear, since its spec is enough
  // for a client.
  EXPECT_EQ(Lines_Of(ali, 'D'),
            (std::vector<std::string>{
                D_Line("a-textio.ads", Adainclude() + "a-textio.ads", "ada.text_io%s"),
                D_Line("ada.ads", Adainclude() + "ada.ads", "ada%s"),
                D_Line("greet.ads", Path("greet.ads"), "greet%s"),
                D_Line("main.adb", Path("main.adb"), "main%b"),
                D_Line("say.adb", Path("say.adb"), "say%b")}));
  EXPECT_TRUE(File_Exists(Path("main.o")));

  r = Zql_Run({"-c", "greet.adb"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  ali = Read_File(Path("greet.ali"));
  // A package body brings its spec along: one library file holds both units, the body first, each
  // with the checksum of its own source.
  EXPECT_EQ(
      Lines_Of(ali, 'U'),
      (std::vector<std::string>{
          "U greet%b greet.adb " + Hex(Model_Checksum(Read_File(Path("greet.adb")))) + " PK",
          "U greet%s greet.ads " + Hex(Model_Checksum(Read_File(Path("greet.ads")))) + " NE PK"}));
  EXPECT_EQ(Lines_Of(ali, 'W'),
            std::vector<std::string>{"W ada.text_io%s a-textio.adb a-textio.ali"});
  EXPECT_EQ(Lines_Of(ali, 'D'),
            (std::vector<std::string>{
                D_Line("a-textio.ads", Adainclude() + "a-textio.ads", "ada.text_io%s"),
                D_Line("ada.ads", Adainclude() + "ada.ads", "ada%s"),
                D_Line("greet.adb", Path("greet.adb"), "greet%b"),
                D_Line("greet.ads", Path("greet.ads"), "greet%s")}));
  // Greet is a package and cannot be a main program, so its library file has no M line.
  EXPECT_EQ(Lines_Of(ali, 'M').size(), 0u);
}

// Thrown from the reader's Fatal_Exit hook. It turns a format error into an exception that
// EXPECT_NO_THROW can report, and the test process goes on to its other tests.
struct Strict_Format_Error {};
[[noreturn]] void Throw_Format_Error() { throw Strict_Format_Error{}; }
// Collects what the reader prints through the output hook. The text is appended, so a test must
// clear it before each use.
std::string Reader_Messages;
void Capture_Reader_Message(std::string_view text) { Reader_Messages += text; }

// The library files the stand-in writes are read by the tools' reader in
// strict mode (no message, no tolerated error), and each D line carries the
// OS interface's stamp of its source (clamped to SOURCE_DATE_EPOCH when that
// is set) and the checksum that the rule gives for it.
TEST_F(Standin, LibraryFilesReadStrictlyWithMatchingStampsAndChecksums) {
  Write_Program();
  // A time later than the epoch used below, so that the two rounds must give different stamps for
  // greet.ads: its own time in the first and the clamped one in the second.
  struct utimbuf future = {2000000000, 2000000000};  // 2033-05-18 03:33:20
  ASSERT_EQ(::utime(Path("greet.ads").c_str(), &future), 0);
  // The empty string unsets the variable for the compiler, and the same test on *epoch sets the
  // limit in this process to -1, which means no clamp. Both sides must agree, or the stamps that
  // Osint computes below would differ from those written in the library files.
  for (const char* epoch : {"", "1700000000"}) {
    SCOPED_TRACE(std::string("SOURCE_DATE_EPOCH=") + epoch);
    for (const char* source : {"main.adb", "greet.adb", "say.adb"}) {
      Run_Result r = Zql_Run({"-vornea", "-c", source, "-vornez"}, {{"SOURCE_DATE_EPOCH", epoch}});
      ASSERT_EQ(r.Status, 0) << source << ": " << r.Err;
    }
    // The reader's view of the same clock.
    Osint::Source_Date_Epoch_Limit = *epoch ? 1700000000 : -1;
    ALI::Initialize();
    ALI::Fatal_Exit = Throw_Format_Error;
    Reader_Messages.clear();
    Output::Set_Output_Hook(Capture_Reader_Message);
    std::map<std::string, ALI::ALI_Index> read;
    for (const char* lib : {"main.ali", "greet.ali", "say.ali"}) {
      // The reader is given text that ends in the character 1A hex. The file does not hold that
      // character, so it is added after reading.
      std::string text = Read_File(Path(lib)) + '\x1A';
      ALI::ALI_Index id = 0;
      // When the reader throws, id keeps its 0, and the assertion that follows ends the test
      // before the tables are indexed with it.
      EXPECT_NO_THROW(
          id = ALI::Scan_ALI(Namet::Find_Name_For_Text(lib), text, {.Directly_Named = true}))
          << lib;
      ASSERT_NE(id, 0) << lib;
      read[lib] = id;
      const ALI::ALI_Entry& entry = ALI::ALIs[id];
      // Makes sure there is at least one D line. With an empty range the loop below would check
      // nothing and still pass.
      ASSERT_LE(entry.First_Sdep_Index, entry.Last_Sdep_Index) << lib;
      for (ALI::Sdep_Index d = entry.First_Sdep_Index; d <= entry.Last_Sdep_Index; ++d) {
        std::string file = Namet::Name_Text(ALI::Sdep[d].Sfile);
        // The program's own sources lie in the test directory; a name not found there is taken to
        // be a source of the run time.
        std::string path = File_Exists(Path(file)) ? Path(file) : Adainclude() + file;
        SCOPED_TRACE(std::string(lib) + ": " + file);
        EXPECT_EQ(ALI::Sdep[d].Source_Checksum, Model_Checksum(Read_File(path)));
        EXPECT_EQ(ALI::Sdep[d].Time_Stamp.View(), Osint::File_Stamp_Of_Path(path).View());
        // The expected stamps are written out for this one file, so the result does not rest on
        // Osint alone, which could share a mistake with the compiler. 2033-05-18 03:33:20 stays as
        // it is without a limit and becomes 2023-11-14 22:13:20 with the limit of 1700000000.
        if (file == "greet.ads") {
          EXPECT_EQ(ALI::Sdep[d].Time_Stamp.View(), *epoch ? "20231114221320" : "20330518033320");
        }
      }
    }
    // The hooks and the limit below belong to the whole process and would otherwise act on later
    // tests run in it.
    Output::Clear_Output_Hook();
    ALI::Fatal_Exit = nullptr;
    EXPECT_EQ(Reader_Messages, "");
    EXPECT_EQ(ALI::ALIs[read["main.ali"]].Main_Kind, ALI::Proc);
    const ALI::ALI_Entry& greet = ALI::ALIs[read["greet.ali"]];
    // A difference of 1 between the first and the last index means exactly two units.
    ASSERT_EQ(greet.Last_Unit_Index - greet.First_Unit_Index, 1);  // body, then spec
    EXPECT_EQ(Namet::Name_Text(ALI::Unit[greet.First_Unit_Index].Full_Unit_Name), "greet%b");
    EXPECT_EQ(Namet::Name_Text(ALI::Unit[greet.Last_Unit_Index].Full_Unit_Name), "greet%s");
  }
  Osint::Source_Date_Epoch_Limit = -1;
}

TEST_F(Standin, StampsAreClampedToSourceDateEpoch) {
  Write("p.ads", "package P is\nend P;\n");
  struct utimbuf times = {2000000000, 2000000000};  // 2033-05-18 03:33:20
  ASSERT_EQ(::utime(Path("p.ads").c_str(), &times), 0);
  Run_Result r = Zql_Run({"-c", "p.ads"}, {{"SOURCE_DATE_EPOCH", "1700000000"}});
  EXPECT_EQ(r.Status, 0) << r.Err;
  std::vector<std::string> d = Lines_Of(Read_File(Path("p.ali")), 'D');
  ASSERT_EQ(d.size(), 1u);
  // The first 22 characters are "D p.ads " (8) and the stamp (14); the checksum after them is not
  // looked at here.
  EXPECT_EQ(d[0].substr(0, 22), "D p.ads 20231114221320");
  r = Zql_Run({"-c", "p.ads"}, {{"SOURCE_DATE_EPOCH", ""}});
  EXPECT_EQ(Lines_Of(Read_File(Path("p.ali")), 'D')[0].substr(0, 22), "D p.ads 20330518033320");
}

TEST_F(Standin, OutputNamesAndUnitIndex) {
  Write("src/x.ads", "package X is\nend X;\n");
  ::mkdir(Path("obj").c_str(), 0755);
  // The library file goes beside the object that -o names. It is written neither beside the source
  // in src nor in the current directory, which the third check below confirms.
  Run_Result r = Zql_Run({"-c", "-o", "obj/x.o", "src/x.ads"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_TRUE(File_Exists(Path("obj/x.ali")));
  EXPECT_TRUE(File_Exists(Path("obj/x.o")));
  EXPECT_FALSE(File_Exists(Path("x.ali")));

  // A file of two units, of which the switch picks the second by its position. The outputs then
  // carry the index, multi~2, and the W line for A in the same file names multi~1.ali, the library
  // file that compiling unit 1 would give.
  Write("multi.adb", "package A is\nend A;\nwith A;\nprocedure B is\nbegin\n   null;\nend B;\n");
  r = Zql_Run({"-c", "-vorneI2", "multi.adb"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  std::string ali = Read_File(Path("multi~2.ali"));
  EXPECT_TRUE(File_Exists(Path("multi~2.o")));
  EXPECT_NE(ali.find("M P W=b\n"), std::string::npos);
  EXPECT_NE(ali.find("U b%b multi.adb "), std::string::npos);
  EXPECT_EQ(Lines_Of(ali, 'W'), std::vector<std::string>{"W a%s multi.adb multi~1.ali"});
  ::unlink(Path("multi~2.ali").c_str());
  // The other spelling of the switch, with an equals sign. The library file of the run before was
  // removed first, so finding it again shows that this run wrote it.
  r = Zql_Run({"-c", "-vorneI=2", "multi.adb"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_TRUE(File_Exists(Path("multi~2.ali")));
  // An index with too many digits must not overflow or wrap round to a valid unit: the message
  // shows it held at 999999999.
  r = Zql_Run({"-c", "-vorneI99999999999999", "multi.adb"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "multi.adb:1:1: error: unit index 999999999 not found in file\n");
  r = Zql_Run({"-c", "multi.adb"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(
      r.Err,
      "multi.adb:3:1: error: end of file expected, file can have only one compilation unit\n");

  // An output directory that does not exist: one message, nothing started.
  for (const char* objects : {"", "empty"}) {
    r = Zql_Run({"-c", "multi.adb", "-vorneI1", "-o", "none/a.o"},
                {{"ZQL_STANDIN_OBJECTS", objects}});
    EXPECT_EQ(r.Status, 1) << objects;
    // Joining both streams checks that the message is the whole output. It names the library file,
    // although -o named the object.
    EXPECT_EQ(r.Out + r.Err,
              "multi.adb:1:1: error: cannot write none/a.ali: No such file or directory\n")
        << objects;
  }

  // Output names a few characters short of the system's limit on a file
  // name: the files made while writing them have short names of their own.
  const std::string unit(248, 'l');
  // The stem has 248 characters, so the names of the source and the library file have 252, and
  // Linux file systems commonly allow 255. A temporary name made by adding more than three
  // characters to such a name could not be created, and the compilation would fail.
  Write(unit + ".ads", "package " + unit + " is\nend " + unit + ";\n");
  for (const char* objects : {"", "empty"}) {
    r = Zql_Run({"-c", unit + ".ads"}, {{"ZQL_STANDIN_OBJECTS", objects}});
    EXPECT_EQ(r.Status, 0) << objects << ": " << r.Err;
    EXPECT_TRUE(File_Exists(Path(unit + ".ali"))) << objects;
    EXPECT_TRUE(File_Exists(Path(unit + ".o"))) << objects;
    ::unlink(Path(unit + ".ali").c_str());
    ::unlink(Path(unit + ".o").c_str());
  }
}

TEST_F(Standin, RecordsNormalisedSwitchesButNotFileOrBracketSwitches) {
  Write("p.ads", "package P is\nend P;\n");
  // Expected in the library file are just -O2, -g and -vornwa. The brackets -vornea and -vornez,
  // the search directories, the language, the unit index, the output name and the mapping file
  // leave no A line. No file named map exists here, and the compilation must succeed without it.
  Run_Result r = Zql_Run({"-vornea", "-c", "-O2", "-I./", "-vorng", "-g", "-x", "ada", "-vornwa",
                          "-vorneI0", "-o", "p.o", "-vornem=map", "p.ads", "-I-", "-vornez"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(Lines_Of(Read_File(Path("p.ali")), 'A'),
            (std::vector<std::string>{"A -O2", "A -g", "A -vornwa"}));

  // The switches a build passes on to the compiler are recorded as their
  // normalised components: several settings in one switch, other spellings,
  // and none for a switch that takes no part in the comparison.
  std::string rts = "--RTS=" + Stage_Dir() + "/lib/zql/mipsel-linux-qob/14";
  // One switch can give several A lines or none: -vornwae splits into -vornwa and -vornwe, -Wall
  // gives -vornwa and itself, -w gives -vornws and itself, -pg is recorded as -p, and -nostdinc
  // and -vornaJ leave nothing. The order of the command line is kept.
  r = Zql_Run({"-c", "-vornwae", "-Wall", "-w", "-pg", "-nostdinc", "-vornaJ", "-fstack-check",
               "-vorng83", rts, "-vornR2s", "p.ads"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(Lines_Of(Read_File(Path("p.ali")), 'A'),
            (std::vector<std::string>{"A -vornwa", "A -vornwe", "A -vornwa", "A -Wall", "A -vornws",
                                      "A -w", "A -p", "A -fstack-check=specific", "A -vorng",
                                      "A -vorn83", "A " + rts, "A -vornR2s"}));
}

TEST_F(Standin, ErrorsWriteNothing) {
  // A line whose end lies beyond column 32,766 (tabs count to the next
  // column 8k + 1), in the compiled source or in one it withs.
  auto comment_line = [](size_t length) { return "   --" + std::string(length - 5, ' ') + "\n"; };
  // This line has 32,766 characters, so its end lies at column 32,767 and is one too far. The
  // accepted e8.ads below uses 32,765, whose end lies at 32,766, so the two files test the limit
  // from both sides.
  const std::string long_line = comment_line(32'766);
  // Each tab moves on by eight columns: after 4,096 of them the column is 4,096 * 8 + 1 = 32,769.
  // The line is thus too long with far fewer characters than the limit, and the error is still
  // reported at column 32,767.
  const std::string tabbed_line = std::string(4'096, '\t') + "\n";
  // Each message is the complete expected error output, so an extra message fails the case as
  // well. The file names have stems of two characters, because the loop below cuts the stem with
  // substr(0, 2).
  struct Case {
    std::string file;
    std::string text;
    std::string message;
  } cases[] = {
      {"e1.adb", "procedure E1 is\nbegin\n   X := 1;\nend E1;\n",
       "e1.adb:3:4: error: assignment statement not supported by the stand-in\n"},
      {"e2.adb", "procedure E2 is\n   pragma Stand_In_Error;\nbegin\n   null;\nend E2;\n",
       "e2.adb:2:1: error: stand-in error marker\n"},
      {"e3.adb", "with Missing;\nprocedure E3 is\nbegin\n   null;\nend E3;\n",
       "e3.adb:1:6: error: file \"missing.ads\" not found\n"},
      {"e4.adb", "procedure E4 is\nbegin\n   Nowhere;\nend E4;\n",
       "e4.adb:3:4: error: \"nowhere\" is not a visible parameterless library-level procedure\n"},
      {"e5.adb", "procedure E5 is\nbegin\n   Put_Line (\"x\");\nend E5;\n",
       "e5.adb:3:4: error: \"put_line\" is not visible (Ada.Text_IO must be withed and used)\n"},
      {"e6.ads", "package E6 is\n" + long_line + "end E6;\n",
       "e6.ads:2:32767: error: this line is too long\n"},
      {"e7.adb", "with Wide;\nprocedure E7 is\nbegin\n   null;\nend E7;\n",
       "wide.ads:3:32767: error: this line is too long\n"},
      // Errors of the units withed, reached through their specs and through
      // the body of a generic withed.
      {"e9.adb", "with Outer;\nprocedure E9 is\nbegin\n   null;\nend E9;\n",
       "inner.ads:2:6: error: file \"missing.ads\" not found\n"},
      {"eg.adb", "with Gen;\nprocedure EG is\nbegin\n   null;\nend EG;\n",
       "gen.adb:1:6: error: file \"gone.ads\" not found\n"},
  };
  Write("outer.ads", "with Inner;\npackage Outer is\nend Outer;\n");
  Write("inner.ads", "pragma Pure;\nwith Missing;\npackage Inner is\nend Inner;\n");
  Write("gen.ads", "generic\npackage Gen is\nend Gen;\n");
  Write("gen.adb", "with Gone;\npackage body Gen is\nend Gen;\n");
  Write("wide.ads", "package Wide is\n   --\n" + tabbed_line + "end Wide;\n");
  Write("e8.ads", "package E8 is\n" + comment_line(32'765) + "end E8;\n");
  // Run before the failing cases to show that the longest allowed line compiles; otherwise a limit
  // set too low would go unnoticed.
  Run_Result accepted = Zql_Run({"-c", "e8.ads"});
  EXPECT_EQ(accepted.Status, 0) << accepted.Err;
  EXPECT_TRUE(File_Exists(Path("e8.ali")));
  for (const Case& c : cases) {
    Write(c.file, c.text);
    Run_Result r = Zql_Run({"-c", c.file});
    EXPECT_EQ(r.Status, 1) << c.file;
    EXPECT_EQ(r.Err, c.message);
    std::string stem = std::string(c.file).substr(0, 2);
    EXPECT_FALSE(File_Exists(Path(stem + ".ali"))) << c.file;
    EXPECT_FALSE(File_Exists(Path(stem + ".o"))) << c.file;
  }
}

// Every withed unit, parent and subunit is found by the tool set's naming
// rules: default names with the predefined units crunched and "~" for
// children of a, i, s and v, the naming pragmas of "vorn.adc" and a
// mapping file's entries.
TEST_F(Standin, FilesFoundByTheNamingRules) {
  Write("a.ads", "package A is\nend A;\n");
  // A.B does not get the name a-b.ads: the prefix "a-" is taken by the shortened names of Ada's
  // children, such as a-calend.ads for Ada.Calendar.
  Write("a~b.ads", "package A.B is\nend A.B;\n");
  Write("n1.adb", "with A.B;\nwith Ada.Calendar;\nprocedure N1 is\nbegin\n   null;\nend N1;\n");
  Run_Result r = Zql_Run({"-c", "n1.adb"}, {{"ZQL_STANDIN_OBJECTS", "empty"}});
  ASSERT_EQ(r.Status, 0) << r.Err;
  std::string ali = Read_File(Path("n1.ali"));
  EXPECT_EQ(Lines_Of(ali, 'W'),
            (std::vector<std::string>{"W a.b%s a~b.ads a~b.ali",
                                      "W ada.calendar%s a-calend.ads a-calend.ali"}));
  // The order is by the characters' codes: '-' comes before '.', '.' before the letters, and '~'
  // after them, which gives a-calend.ads, a.ads, ada.ads, a~b.ads. The parents A and Ada are
  // listed although no with clause names them.
  EXPECT_EQ(
      Lines_Of(ali, 'D'),
      (std::vector<std::string>{
          D_Line("a-calend.ads", Adainclude() + "a-calend.ads", "ada.calendar%s"),
          D_Line("a.ads", Path("a.ads"), "a%s"),
          D_Line("ada.ads", Adainclude() + "ada.ads", "ada%s"),
          D_Line("a~b.ads", Path("a~b.ads"), "a.b%s"), D_Line("n1.adb", Path("n1.adb"), "n1%b")}));

  // A source whose name fits no rule for its unit is compiled as given, its
  // library file named after its own stem.
  Write("second_copy_of_a.ads", "package A is\nend A;\n");
  r = Zql_Run({"-c", "second_copy_of_a.ads"}, {{"ZQL_STANDIN_OBJECTS", "empty"}});
  ASSERT_EQ(r.Status, 0) << r.Err;
  // The 27 characters end with the blank before the checksum, so just the unit and file names are
  // compared.
  EXPECT_EQ(Lines_Of(Read_File(Path("second_copy_of_a.ali")), 'U')[0].substr(0, 27),
            "U a%s second_copy_of_a.ads ");
  EXPECT_FALSE(File_Exists(Path("a.ali")));

  // Explicit names of "vorn.adc", for a unit, its subunit and a unit of a
  // file of several units; -vornA leaves the file unread.
  Write("vorn.adc",
        "pragma Source_File_Name (Util, Spec_File_Name => \"util_spec.ada\");\n"
        "pragma Source_File_Name (Util, Body_File_Name => \"util_body.ada\");\n"
        "pragma Source_File_Name (Util.Sub, Body_File_Name => \"util_sub.ada\");\n");
  Write("util_spec.ada", "package Util is\n   procedure Sub;\nend Util;\n");
  Write("util_body.ada", "package body Util is\n   procedure Sub is separate;\nend Util;\n");
  Write("util_sub.ada", "separate (Util)\nprocedure Sub is\nbegin\n   null;\nend Sub;\n");
  Write("n2.adb", "with Util;\nprocedure N2 is\nbegin\n   Util.Sub;\nend N2;\n");
  r = Zql_Run({"-c", "n2.adb"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  ali = Read_File(Path("n2.ali"));
  // The library file takes its name from the body's file, util_body.ada, though the unit recorded
  // is the spec. The D lines, in contrast, hold the spec that was read.
  EXPECT_EQ(Lines_Of(ali, 'W'), std::vector<std::string>{"W util%s util_body.ada util_body.ali"});
  EXPECT_EQ(Lines_Of(ali, 'D'),
            (std::vector<std::string>{D_Line("n2.adb", Path("n2.adb"), "n2%b"),
                                      D_Line("util_spec.ada", Path("util_spec.ada"), "util%s")}));
  r = Zql_Run({"-c", "-x", "ada", "util_body.ada"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(Lines_Of(Read_File(Path("util_body.ali")), 'D'),
            (std::vector<std::string>{D_Line("util_body.ada", Path("util_body.ada"), "util%b"),
                                      D_Line("util_spec.ada", Path("util_spec.ada"), "util%s"),
                                      D_Line("util_sub.ada", Path("util_sub.ada"), "util.sub")}));
  r = Zql_Run({"-c", "-vornA", "n2.adb"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "n2.adb:1:6: error: file \"util.ads\" not found\n");

  // A naming pattern of "vorn.adc", tried before the defaults; the run
  // time's units are still found by the defaults.
  Write("vorn.adc",
        "pragma Source_File_Name (Spec_File_Name => \"*_s.ada\", Dot_Replacement => \"__\");\n");
  // The pattern puts the unit's name for the star and "__" for its dot, so P.Q becomes p__q and
  // then p__q_s.ada. The parent P follows the same pattern as p_s.ada.
  Write("p__q_s.ada", "package P.Q is\nend P.Q;\n");
  Write("p_s.ada", "package P is\nend P;\n");
  Write("n5.adb", "with P.Q;\nwith Ada.Text_IO;\nprocedure N5 is\nbegin\n   null;\nend N5;\n");
  r = Zql_Run({"-c", "n5.adb"}, {{"ZQL_STANDIN_OBJECTS", "empty"}});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(Lines_Of(Read_File(Path("n5.ali")), 'W'),
            (std::vector<std::string>{"W ada.text_io%s a-textio.adb a-textio.ali",
                                      "W p.q%s p__q_s.ada p__q_s.ali"}));
  ::unlink(Path("vorn.adc").c_str());

  // A mapping file's entry comes before every rule, its path taken as given.
  Write("elsewhere/mapped_spec.txt", "package Mapped is\nend Mapped;\n");
  // An entry takes three lines: the unit's name with %s, the file name and the path. The path
  // leads to a directory that is not on the search path, while the library file records the file
  // name from the second line.
  Write("map", "mapped%s\nmapped_spec.txt\n" + Path("elsewhere/mapped_spec.txt") + "\n");
  Write("n3.adb", "with Mapped;\nprocedure N3 is\nbegin\n   null;\nend N3;\n");
  r = Zql_Run({"-c", "-vornem=map", "n3.adb"}, {{"ZQL_STANDIN_OBJECTS", "empty"}});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(Lines_Of(Read_File(Path("n3.ali")), 'W'),
            std::vector<std::string>{"W mapped%s mapped_spec.txt mapped_spec.ali"});

  // A predefined unit that the run time does not hold is missing like any
  // other unit; a syntax error in "vorn.adc" stops every compilation.
  Write("n4.adb", "with Ada.Not_There;\nprocedure N4 is\nbegin\n   null;\nend N4;\n");
  // The message gives the shortened name that was looked for: Ada becomes "a-", and Not_There is
  // cut to "notthe", which makes a stem of eight characters.
  r = Zql_Run({"-c", "n4.adb"}, {{"ZQL_STANDIN_OBJECTS", "empty"}});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "n4.adb:1:6: error: file \"a-notthe.ads\" not found\n");
  EXPECT_FALSE(File_Exists(Path("n4.ali")));
  // The value 3 stands at column 50, where a file name in quotes is needed. n1.adb itself compiled
  // at the start of this test, so the failure comes from "vorn.adc" alone.
  Write("vorn.adc", "pragma Source_File_Name (Util, Spec_File_Name => 3);\n");
  r = Zql_Run({"-c", "n1.adb"}, {{"ZQL_STANDIN_OBJECTS", "empty"}});
  EXPECT_EQ(r.Status, 1);
  // Keeps the position and ": error: ", which is 9 characters long, and leaves the wording of the
  // message open.
  EXPECT_EQ(r.Err.substr(0, r.Err.find(": error: ") + 9), "vorn.adc:1:50: error: ") << r.Err;
}

// A unit that withs a generic unit records, besides the generic's own W line
// (which has no files), what every instance needs: the generic's parents and
// the units its spec and body with (through further generics), with D lines
// for the generic's spec and body.  Following the W lines from the main then
// reaches every unit of the program.
TEST_F(Standin, GenericUnitsLeadOnToWhatTheyNeed) {
  // The program is built so that each way of reaching a unit occurs once: Lib is the parent of the
  // generic Lib.Gen, Lib.Tools is withed by its spec, Helper by its body, and Deep just by the
  // body of Lib.Tools, which is itself generic. Main names none of them except Lib.Gen.
  Write("lib.ads", "package Lib is\n   procedure Init;\nend Lib;\n");
  Write(
      "lib.adb",
      "package body Lib is\n   procedure Init is\n   begin\n      null;\n   end Init;\nend Lib;\n");
  Write("lib-gen.ads",
        "with Lib.Tools;\ngeneric\n   type T is private;\npackage Lib.Gen is\n   procedure "
        "Run;\nend Lib.Gen;\n");
  Write("lib-gen.adb",
        "with Helper;\npackage body Lib.Gen is\n   procedure Run is\n   begin\n      Helper.Help;\n"
        "   end Run;\nend Lib.Gen;\n");
  Write("lib-tools.ads", "generic\npackage Lib.Tools is\nend Lib.Tools;\n");
  Write("lib-tools.adb", "with Deep;\npackage body Lib.Tools is\nend Lib.Tools;\n");
  Write("deep.ads", "package Deep is\nend Deep;\n");
  Write("helper.ads", "package Helper is\n   procedure Help;\nend Helper;\n");
  Write("helper.adb",
        "package body Helper is\n   procedure Help is\n   begin\n      null;\n   end Help;\nend "
        "Helper;\n");
  Write("main.adb",
        "with Lib.Gen;\nprocedure Main is\n   package I is new Lib.Gen (Integer);\nbegin\n   "
        "I.Run;\nend Main;\n");
  std::map<std::string, std::string> empty = {{"ZQL_STANDIN_OBJECTS", "empty"}};
  Run_Result r = Zql_Run({"-c", "main.adb"}, empty);
  ASSERT_EQ(r.Status, 0) << r.Err;
  std::string ali = Read_File(Path("main.ali"));
  // A generic's line stops after the unit name, so a build has no file to compile for it. Helper
  // and Lib name their bodies, and Deep, which has no body, names its spec.
  EXPECT_EQ(
      Lines_Of(ali, 'W'),
      (std::vector<std::string>{"W deep%s deep.ads deep.ali", "W helper%s helper.adb helper.ali",
                                "W lib%s lib.adb lib.ali", "W lib.gen%s", "W lib.tools%s"}));
  // Both files of a generic are listed because an instance depends on its body as well. For the
  // ordinary units Lib, Helper and Deep the spec alone is listed.
  EXPECT_EQ(Lines_Of(ali, 'D'),
            (std::vector<std::string>{D_Line("deep.ads", Path("deep.ads"), "deep%s"),
                                      D_Line("helper.ads", Path("helper.ads"), "helper%s"),
                                      D_Line("lib-gen.adb", Path("lib-gen.adb"), "lib.gen%b"),
                                      D_Line("lib-gen.ads", Path("lib-gen.ads"), "lib.gen%s"),
                                      D_Line("lib-tools.adb", Path("lib-tools.adb"), "lib.tools%b"),
                                      D_Line("lib-tools.ads", Path("lib-tools.ads"), "lib.tools%s"),
                                      D_Line("lib.ads", Path("lib.ads"), "lib%s"),
                                      D_Line("main.adb", Path("main.adb"), "main%b")}));

  // Following the W lines, as a build does, compiles every body and spec
  // without a body of the program.
  std::vector<std::string> queue{"main.adb"};
  std::set<std::string> compiled;
  while (!queue.empty()) {
    std::string source = queue.back();
    queue.pop_back();
    // insert reports whether the source is new. A source reached a second time is skipped, so each
    // is compiled once and the loop ends even when units refer to each other.
    if (!compiled.insert(source).second) continue;
    r = Zql_Run({"-c", source}, empty);
    ASSERT_EQ(r.Status, 0) << source << ": " << r.Err;
    std::string lib = source.substr(0, source.rfind('.')) + ".ali";
    for (const std::string& w : Lines_Of(Read_File(Path(lib)), 'W')) {
      std::istringstream fields(w);
      std::string key, unit, file;
      fields >> key >> unit >> file;
      // For a generic the line has no third field, so the extraction fails and file stays empty. A
      // source that is not in the test directory is left out as well, since it would belong to the
      // run time.
      if (!file.empty() && File_Exists(Path(file))) queue.push_back(file);
    }
  }
  // Neither lib-gen nor lib-tools is here: generics are not compiled by themselves. Lib and Helper
  // come in through their bodies and Deep through its spec.
  EXPECT_EQ(compiled, (std::set<std::string>{"deep.ads", "helper.adb", "lib.adb", "main.adb"}));
}
TEST_F(Standin, SemanticsAndSyntaxOnly) {
  Write("p.ads", "package P is\nend P;\n");
  // A check of the semantics still writes the library file, with NO on its P line to say that
  // there is no object.
  Run_Result r = Zql_Run({"-c", "-vornc", "p.ads"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(Read_File(Path("p.ali")).find("\nP NO\n"), std::string::npos);
  EXPECT_FALSE(File_Exists(Path("p.o")));
  ::unlink(Path("p.ali").c_str());
  // The library file of the run before was removed first, so its absence now shows that a check of
  // the syntax writes none.
  r = Zql_Run({"-c", "-vorns", "p.ads"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_FALSE(File_Exists(Path("p.ali")));
}

TEST_F(Standin, EmptyObjectsSkipWhatFollowsTheHeaders) {
  Write("big.ads",
        "with Ada.Text_IO;\ngeneric\n   type T is private;\npackage Big is\n"
        "   type R is record X : T; end record;\n   function F (X : T) return T;\nend Big;\n");
  Write("big.adb",
        "package body Big is\n   function F (X : T) return T is (X);\n"
        "   procedure S is separate;\nend Big;\n");
  // An assignment is a statement that a full compilation refuses, as e1.adb in ErrorsWriteNothing
  // shows. Here it stands after the headers and must not be read.
  Write("big-s.adb",
        "separate (Big)\nprocedure S is\n   X : Integer := 3;\nbegin\n   X := X + 1;\nend S;\n");
  Run_Result r =
      Zql_Run({"-c", "big.adb"}, {{"ZQL_STANDIN_OBJECTS", "empty"}, {"PATH", "/nonexistent"}});
  EXPECT_EQ(r.Status, 0) << r.Err;
  std::string object = Read_File(Path("big.o"));
  // The literal is split because a hexadecimal escape takes in as many hex digits as follow: in
  // one piece, the E of ELF would become part of the escape.
  EXPECT_EQ(object.substr(0, 4),
            "\x7f"
            "ELF");
  std::string ali = Read_File(Path("big.ali"));
  EXPECT_NE(ali.find("U big%b big.adb "), std::string::npos);
  EXPECT_NE(ali.find(" GE NE PK\n"), std::string::npos);
  // The subunit is recorded although what follows the headers is skipped, so the stub "is
  // separate" in big.adb must still be noticed.
  EXPECT_NE(ali.find(D_Line("big-s.adb", Path("big-s.adb"), "big.s")), std::string::npos);
  // Makes a second object with the host's compiler to link with. On a host where that fails, for
  // instance because it has no cc, the linker check is left out and the test does not fail.
  r = Run("/usr/bin/env", {"env", "cc", "-c", "-x", "c", "/dev/null", "-o", Path("x.o")});
  if (r.Status == 0) {
    r = Run("/usr/bin/env", {"env", "ld", "-r", "-o", Path("y.o"), Path("big.o"), Path("x.o")});
    EXPECT_EQ(r.Status, 0) << r.Err;  // the minimal object is one that the linker takes
  }
}

TEST_F(Standin, LibraryVariantQuery) {
  Run_Result r = Zql_Run({"-mcpu=x", "-print-multi-directory"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out, ".\n");
  // The two variables replace the answer and the exit status independently: the directory is still
  // printed when the status is 3.
  r = Zql_Run({"-print-multi-directory"},
              {{"ZQL_STANDIN_MULTIDIR", "lib64"}, {"ZQL_STANDIN_QUERY_STATUS", "3"}});
  EXPECT_EQ(r.Status, 3);
  EXPECT_EQ(r.Out, "lib64\n");
}

// The stand-in's own banner and usage, wherever the switch stands, and no
// host compiler started for them (none is on PATH).
TEST_F(Standin, VersionAndHelpAreTheStandInsOwn) {
  // The PATH given here holds no programs, so the text cannot come from a host compiler.
  Run_Result r = Zql_Run({"--version"}, {{"PATH", "/nonexistent"}});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(r.Out.substr(0, r.Out.find('\n')),
            "mipsel-linux-qob-zql-14 (the vorn tool set's stand-in compiler driver) 14.2.0");
  // The source x.adb does not exist, and no error about it may appear: the help switch is acted on
  // before anything is compiled.
  r = Zql_Run({"-c", "x.adb", "--help"}, {{"PATH", "/nonexistent"}});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Err, "");
  // rfind with position 0 can match only at the very start, so this tests that the output begins
  // with the usage line.
  EXPECT_EQ(r.Out.rfind("Usage: mipsel-linux-qob-zql-14 -c [switches] <source>", 0), 0u) << r.Out;
  EXPECT_NE(r.Out.find("\"<construct> not supported by the stand-in\""), std::string::npos);
}

TEST_F(Standin, LogAndInterrupt) {
  Write("p.ads", "package P is\nend P;\n");
  std::string log = Path("log");
  Run_Result r = Zql_Run({"-c", "p.ads"}, {{"ZQL_STANDIN_LOG", log}});
  EXPECT_EQ(r.Status, 0) << r.Err;
  std::string text = Read_File(log);
  // A log line starts with the process id and the start and end times, followed by the word
  // compile and the arguments as a list in quotes. The part before " compile " is cut out and must
  // give sscanf three numbers.
  std::string pid_and_times = text.substr(0, text.find(" compile "));
  EXPECT_NE(text.find(" compile [\"" + Zql() + "\",\"-c\",\"p.ads\"]\n"), std::string::npos)
      << text;
  double start = 0, end = 0;
  int pid = 0;
  ASSERT_EQ(std::sscanf(pid_and_times.c_str(), "%d %lf %lf", &pid, &start, &end), 3);
  EXPECT_LE(start, end);

  // An interrupt during the delay, and one while a slow host compiler runs
  // (it has made its output file by then): status 130 (143 for SIGTERM),
  // and neither the library file, the object nor any temporary is left.
  // The second slow compiler has started a process of its own that would
  // write beside the object later (as a compiler driver's assembler does),
  // one that ignores SIGINT: it is stopped with its group, and the stand-in
  // ends only after it.
  Write("slow/cc",
        "#!/bin/sh\nprev=\nfor a; do\n  [ \"$prev\" = -o ] && : > \"$a\"\n  prev=$a\ndone\n"
        "exec sleep 30\n");
  // Acts in a fixed order on which the test relies: it makes the output file, starts the
  // background writer, stores that writer's id in writer.pid and then becomes sleep through exec.
  // Once the test sees the process named sleep, the earlier steps are done. The writer would make
  // "$out.late" after 30 seconds if nothing stopped it.
  Write("slower/cc",
        "#!/bin/sh\nprev=\nfor a; do\n  [ \"$prev\" = -o ] && out=$a\n  prev=$a\ndone\n"
        ": > \"$out\"\n(trap '' INT; sleep 30; : > \"$out.late\") &\n"
        "echo $! > writer.pid\nexec sleep 30\n");
  ASSERT_EQ(::chmod(Path("slow/cc").c_str(), 0755), 0);
  ASSERT_EQ(::chmod(Path("slower/cc").c_str(), 0755), 0);
  ::mkdir(Path("tmp").c_str(), 0755);
  // In env an entry without "=" removes the variable; "ZQL_STANDIN_OBJECTS" on its own thus makes
  // sure that the host compiler is used.
  struct Case {
    const char* what;
    std::vector<std::string> env;
    bool slow_child;  // the interrupt comes while the host compiler runs
    int signal = SIGINT;
    bool grandchild_pid_file = false;  // "writer.pid", written by the slow compiler
  } cases[] = {
      {"delay", {"ZQL_STANDIN_DELAY_MS=5000", "ZQL_STANDIN_OBJECTS=empty"}, false},
      {"SIGTERM in the delay",
       {"ZQL_STANDIN_DELAY_MS=5000", "ZQL_STANDIN_OBJECTS=empty"},
       false,
       SIGTERM},
      {"slow host compiler",
       {"PATH=" + Path("slow") + ":/usr/bin:/bin", "ZQL_STANDIN_OBJECTS"},
       true},
      {"slow host compiler that started a process",
       {"PATH=" + Path("slower") + ":/usr/bin:/bin", "ZQL_STANDIN_OBJECTS"},
       true,
       SIGINT,
       true},
      {"SIGTERM to a slow host compiler that started a process",
       {"PATH=" + Path("slower") + ":/usr/bin:/bin", "ZQL_STANDIN_OBJECTS"},
       true,
       SIGTERM,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(log.c_str());
    ::unlink(Path("p.ali").c_str());
    ::unlink(Path("p.o").c_str());
    ::unlink(Path("writer.pid").c_str());
    // The harness's environment with the case's changes.
    Process_Services::Spawn_Options options;
    options.Replace_Environment = true;
    options.Environment_Changes = E2e::Base_Environment(Dir);
    std::vector<std::string> changes = {"ZQL_STANDIN_LOG=" + log, "TMPDIR=" + Path("tmp")};
    changes.insert(changes.end(), c.env.begin(), c.env.end());
    // Removes an inherited entry of the same name before adding the new one, so that a name never
    // occurs twice. For a bare name, find gives npos and the whole text is the name, so change
    // equals name and nothing is added.
    for (const std::string& change : changes) {
      std::string name = change.substr(0, change.find('='));
      std::erase_if(options.Environment_Changes,
                    [&](const std::string& e) { return e.substr(0, e.find('=')) == name; });
      if (change != name) options.Environment_Changes.push_back(change);
    }
    options.Working_Directory = Dir;
    // Started without waiting, since the test has to watch the process and signal it while it
    // runs. Run, used elsewhere, returns after the program has ended.
    Process_Services::Process_Id child =
        Process_Services::Spawn_No_Wait(Zql(), {"-c", "p.ads"}, options);
    ASSERT_NE(child, Process_Services::Invalid_Pid);
    // Looks in both places where temporaries may be made, the test directory and the one named by
    // TMPDIR, for names that begin with ".vorn-" or "vorn-".
    auto temporaries = [&] {
      std::vector<std::string> found;
      for (const std::string& dir : {Dir, Path("tmp")})
        if (DIR* d = ::opendir(dir.c_str())) {
          while (dirent* e = ::readdir(d))
            if (std::string(e->d_name).rfind(".vorn-", 0) == 0 ||
                std::string(e->d_name).rfind("vorn-", 0) == 0)
              found.push_back(e->d_name);
          ::closedir(d);
        }
      return found;
    };
    // The interrupt is sent once the compilation catches it, and with the
    // slow host compiler once that compiler has made its output and waits.
    // The process that the slow compiler started, once it has told it.
    auto grandchild_pid = [&] {
      std::string text = c.grandchild_pid_file ? Read_File(Path("writer.pid")) : "";
      // The number is used only once the line end has been written. A file read halfway, say with
      // 12 of 1234, would otherwise give the id of some other process. 0 means not known yet, or
      // not wanted in this case.
      return !text.empty() && text.back() == '\n' ? std::atoi(text.c_str()) : 0;
    };
    bool ready = Test_Support::Wait_Until([&] {
      // A signal sent before the handler is in place would end the process by the default action,
      // with nothing tidied up and a different status.
      if (!Test_Support::Catches_Signal(child, c.signal)) return false;
      if (!c.slow_child) return true;
      if (c.grandchild_pid_file && grandchild_pid() == 0) return false;
      // The fake compiler replaces itself with sleep after making its output file, so a child with
      // that name shows that there is an output to be removed.
      for (int grandchild : Test_Support::Children_Of(child))
        if (Test_Support::Command_Of(grandchild) == "sleep") return true;
      return false;
    });
    EXPECT_TRUE(ready) << "the compilation did not get there";
    // Read before the signal goes out, so the check after the end knows which process to look for.
    int late_writer = grandchild_pid();
    // When the wanted state was never reached, the child is killed outright so that it does not
    // outlive the test, and the later checks for this case are skipped.
    ASSERT_EQ(::kill(child, ready ? c.signal : SIGKILL), 0);
    // Waits at most 60 seconds. A child that ignores the signal is then killed and waited for, and
    // the assertion below fails on the time-out instead of leaving the test hanging.
    Process_Services::Wait_Result w = Process_Services::Wait_Child(child, 60'000);
    if (w.Timed_Out) {
      Process_Services::Kill_Child(child, true);
      Process_Services::Wait_Child(child);
    }
    ASSERT_EQ(w.Outcome, Process_Services::Wait_Result::Child_Ended) << "no end on the interrupt";
    if (!ready) continue;
    EXPECT_EQ(w.Status, 128 + c.signal);
    EXPECT_NE(Read_File(log).find(" interrupted ["), std::string::npos);
    if (c.grandchild_pid_file) {
      // Ended (and waited for) before the stand-in ended.
      ASSERT_GT(late_writer, 0);
      // Signal 0 sends nothing and just asks whether the process exists. ESRCH means that it is
      // gone. An ended process that nobody has waited for would still count as existing, so this
      // also covers the wait.
      EXPECT_NE(::kill(late_writer, 0), 0) << "the compiler's own process still runs";
      EXPECT_EQ(errno, ESRCH);
    }
    EXPECT_FALSE(File_Exists(Path("p.ali")));
    EXPECT_FALSE(File_Exists(Path("p.o")));
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
  }
}

// The object's modification time is never earlier than its library file's,
// with the host compiler and with empty objects.
TEST_F(Standin, ObjectNeverOlderThanItsLibraryFile) {
  Write("p.ads", "package P is\nend P;\n");
  for (const char* objects : {"", "empty"}) {
    // Repeated because the two times depend on how the writes fall on the clock, and a wrong order
    // might not show in a single run.
    for (int i = 0; i < 8; ++i) {
      Run_Result r = Zql_Run({"-c", "p.ads"}, {{"ZQL_STANDIN_OBJECTS", objects}});
      ASSERT_EQ(r.Status, 0) << r.Err;
      struct stat ali, object;
      ASSERT_EQ(::stat(Path("p.ali").c_str(), &ali), 0);
      ASSERT_EQ(::stat(Path("p.o").c_str(), &object), 0);
      // The seconds decide first and the nanoseconds only when the seconds are equal. Equal times
      // pass: the object may be as old as the library file, but not older.
      EXPECT_TRUE(object.st_mtim.tv_sec > ali.st_mtim.tv_sec ||
                  (object.st_mtim.tv_sec == ali.st_mtim.tv_sec &&
                   object.st_mtim.tv_nsec >= ali.st_mtim.tv_nsec))
          << objects << " run " << i;
    }
  }
}

TEST_F(Standin, LinkFailureHook) {
  Run_Result r = Zql_Run({"x.o", "-o", "prog"}, {{"ZQL_STANDIN_LINK_FAIL", "prog"}});
  EXPECT_EQ(r.Status, 1);
  EXPECT_FALSE(File_Exists(Path("prog")));
}

// The binder's generated body for the program of Write_Program, as the binder
// lays it out.
std::string Binder_Body() {
  return "pragma Warnings (Off);\n"
         "pragma Ada_95;\n"
         "pragma Source_File_Name (ada_main, Spec_File_Name => \"b~main.ads\");\n"
         "pragma Source_File_Name (ada_main, Body_File_Name => \"b~main.adb\");\n"
         "pragma Suppress (Overflow_Check);\n"
         "\n"
         "package body ada_main is\n"
         "\n"
         "   Local_Priority_Specific_Dispatching : constant String := \"\";\n"
         "   Local_Interrupt_States : constant String := \"\";\n"
         "\n"
         "   Is_Elaborated : Boolean := False;\n"
         "\n"
         "   procedure adafinal is\n"
         "      procedure s_stalib_adafinal;\n"
         "      pragma Import (Ada, s_stalib_adafinal, \"system__standard_library__adafinal\");\n"
         "\n"
         "      procedure Runtime_Finalize;\n"
         "      pragma Import (C, Runtime_Finalize, \"__vorn_runtime_finalize\");\n"
         "\n"
         "   begin\n"
         "      if not Is_Elaborated then\n"
         "         return;\n"
         "      end if;\n"
         "      Is_Elaborated := False;\n"
         "      Runtime_Finalize;\n"
         "      s_stalib_adafinal;\n"
         "   end adafinal;\n"
         "\n"
         "   type No_Param_Proc is access procedure;\n"
         "   pragma Favor_Top_Level (No_Param_Proc);\n"
         "\n"
         "   procedure adainit is\n"
         "      Main_Priority : Integer;\n"
         "      pragma Import (C, Main_Priority, \"__gl_main_priority\");\n"
         "\n"
         "      procedure Runtime_Initialize (Install_Handler : Integer);\n"
         "      pragma Import (C, Runtime_Initialize, \"__vorn_runtime_initialize\");\n"
         "\n"
         "      Finalize_Library_Objects : No_Param_Proc;\n"
         "      pragma Import (C, Finalize_Library_Objects, \"__vorn_finalize_library_objects\");\n"
         "   begin\n"
         "      if Is_Elaborated then\n"
         "         return;\n"
         "      end if;\n"
         "      Is_Elaborated := True;\n"
         "      Main_Priority := -1;\n"
         "\n"
         "      Runtime_Initialize (1);\n"
         "\n"
         "      Finalize_Library_Objects := null;\n"
         "\n"
         "      Ada.Text_Io'Elab_Body;\n"
         "      System.Standard_Library'Elab_Body;\n"
         "      Greet'Elab_Body;\n"
         "   end adainit;\n"
         "\n"
         "   procedure Ada_Main_Program;\n"
         "   pragma Import (Ada, Ada_Main_Program, \"_ada_main\");\n"
         "\n"
         "   function main\n"
         "     (argc : Integer;\n"
         "      argv : System.Address;\n"
         "      envp : System.Address)\n"
         "      return Integer\n"
         "   is\n"
         "      procedure Initialize (Addr : System.Address);\n"
         "      pragma Import (C, Initialize, \"__vorn_initialize\");\n"
         "\n"
         "      procedure Finalize;\n"
         "      pragma Import (C, Finalize, \"__vorn_finalize\");\n"
         "      SEH : aliased array (1 .. 2) of Integer;\n"
         "\n"
         "   begin\n"
         "      if vorn_argc = 0 then\n"
         "         vorn_argc := argc;\n"
         "         vorn_argv := argv;\n"
         "      end if;\n"
         "      vorn_envp := envp;\n"
         "\n"
         "      Initialize (SEH'Address);\n"
         "      adainit;\n"
         "      Ada_Main_Program;\n"
         "      adafinal;\n"
         "      Finalize;\n"
         "      return (vorn_exit_status);\n"
         "   end;\n"
         "\n"
         "--  BEGIN Object file/option list\n"
         "   --   ./greet.o\n"
         "   --   ./say.o\n"
         "   --   ./main.o\n"
         "   --   -L./\n"
         "   --   -shared\n"
         "   --   -lvorn-14\n"
         "--  END Object file/option list   \n"
         "\n"
         "end ada_main;\n";
}

TEST_F(Standin, CompilesBindsLinksAndRuns) {
  Write_Program();
  for (const char* source : {"main.adb", "greet.adb", "say.adb"}) {
    Run_Result r = Zql_Run({"-vornea", "-c", source, "-vornez"});
    ASSERT_EQ(r.Status, 0) << source << ": " << r.Err;
  }
  Write("b~main.adb", Binder_Body());
  Run_Result r = Zql_Run({"-c", "-vornA", "-vornWb", "-vorniw", "-vornws", Path("b~main.adb")});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
  ASSERT_TRUE(File_Exists(Path("b~main.o")));
  // For the binder's body the message names the object, whereas the same failure for multi.adb
  // names the library file.
  r = Zql_Run({"-c", "b~main.adb", "-o", "none/b~main.o"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Out + r.Err,
            "b~main.adb:1:1: error: cannot write none/b~main.o: No such file or directory\n");
  // The run-time library for -lvorn-14 is found through the -L switch for adalib. The switches
  // -shared-libzql, --RTS= and -g must be accepted without a word, as the check for empty output
  // shows.
  r = Zql_Run({"b~main.o", "./greet.o", "./say.o", "./main.o", "-L./", "-L" + Adalib(), "-o",
               "main", "-lvorn-14", "-shared-libzql",
               "--RTS=" + Stage_Dir() + "/lib/zql/mipsel-linux-qob/14", "-g"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out + r.Err, "");
  r = Run(Path("main"), {"main"});
  EXPECT_EQ(r.Status, 0);
  // The first line comes from Greet'Elab_Body, which adainit calls before the main procedure; the
  // other two come from Main's calls, in order.
  EXPECT_EQ(r.Out, "Greet elaborated\nHello from Greet\nSay \"quoted\"\n");
}

// A copy of the staged tree (real files, no links) moved elsewhere: its
// stand-in finds the run time of the copy, and ZQL_ROOT and PLMQ_ROOT move
// the run time of any installation.
TEST_F(Standin, RelocatedTreeFindsItsOwnRunTime) {
  std::string tree = Path("tree");
  // The option L copies the files that links point to, and p keeps times and modes. A link left in
  // the copy could lead the program back to the staged tree.
  ASSERT_EQ(Run("/bin/cp", {"cp", "-RpL", Stage_Dir(), tree}).Status, 0);
  std::string tree_zql = tree + "/bin/mipsel-linux-qob-zql-14";
  std::string tree_rts = tree + "/lib/zql/mipsel-linux-qob/14/";
  struct stat st;
  // lstat does not follow a link, so this confirms that the copied program is a file of its own.
  ASSERT_EQ(::lstat(tree_zql.c_str(), &st), 0);
  ASSERT_TRUE(S_ISREG(st.st_mode));
  // A unit that only the copy's run time holds, and a run-time source whose
  // stamp differs from the staged one.
  Test_Support::Write_File(tree_rts + "adainclude/only_here.ads",
                           "package Only_Here is\nend Only_Here;\n");
  struct utimbuf times = {1600000000, 1600000000};
  // Gives the copy's a-textio.ads a time in 2020, so that its D line shows which of the two trees
  // it was read from.
  ASSERT_EQ(::utime((tree_rts + "adainclude/a-textio.ads").c_str(), &times), 0);
  ::mkdir(Path("empty").c_str(), 0755);
  Write("main.adb",
        "with Only_Here;\nwith Ada.Text_IO;\nprocedure Main is\nbegin\n"
        "   Ada.Text_IO.Put_Line (\"relocated\");\nend Main;\n");
  std::string path_with_tree = tree + "/bin:/usr/bin:/bin";
  // program is the file that is started and argv0 the name it is told. In the second case argv0 is
  // a bare name, so the run time has to be found without a directory in argument 0.
  struct Case {
    const char* what;
    std::string program, argv0;
    std::map<std::string, std::string> env;
    std::string errors;  // "" when the copy's run time is found
  } cases[] = {
      {"copy by its path", tree_zql, tree_zql, {}, ""},
      {"copy found on PATH", tree_zql, "mipsel-linux-qob-zql-14", {{"PATH", path_with_tree}}, ""},
      {"staged tree", Zql(), Zql(), {}, "main.adb:1:6: error: file \"only_here.ads\" not found\n"},
      {"ZQL_ROOT", Zql(), Zql(), {{"ZQL_ROOT", tree}}, ""},
      {"PLMQ_ROOT", Zql(), Zql(), {{"PLMQ_ROOT", tree}}, ""},
      {"copy with ZQL_ROOT elsewhere",
       tree_zql,
       tree_zql,
       {{"ZQL_ROOT", Path("empty")}},
       "main.adb:1:6: error: file \"only_here.ads\" not found\n"
       "main.adb:2:6: error: file \"a-textio.ads\" not found\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(Path("main.ali").c_str());
    // The case's own settings go in first, and emplace then leaves them alone. The remaining
    // variables are unset, so that a value from outside cannot lead to another run time.
    std::map<std::string, std::string> env = c.env;
    env.emplace("ZQL_STANDIN_OBJECTS", "empty");
    env.emplace("ZQL_ROOT", "");
    env.emplace("PLMQ_ROOT", "");
    env.emplace("ADA_INCLUDE_PATH", "");
    Run_Result r = Run(c.program, {c.argv0, "-c", "main.adb"}, env);
    if (!c.errors.empty()) {
      EXPECT_EQ(r.Status, 1);
      EXPECT_EQ(r.Err, c.errors);
      EXPECT_FALSE(File_Exists(Path("main.ali")));
      continue;
    }
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out + r.Err, "");
    std::vector<std::string> d = Lines_Of(Read_File(Path("main.ali")), 'D');
    EXPECT_EQ(d,
              (std::vector<std::string>{
                  D_Line("a-textio.ads", tree_rts + "adainclude/a-textio.ads", "ada.text_io%s"),
                  D_Line("ada.ads", tree_rts + "adainclude/ada.ads", "ada%s"),
                  D_Line("main.adb", Path("main.adb"), "main%b"),
                  D_Line("only_here.ads", tree_rts + "adainclude/only_here.ads", "only_here%s")}));
  }

  // The copy compiles, binds and links a program against its own run time,
  // with no -L or --RTS= for it.
  Write_Program();
  for (const char* source : {"main.adb", "greet.adb", "say.adb"}) {
    // Run is used directly because Zql_Run would start the staged program. ZQL_STANDIN_OBJECTS
    // therefore has to be unset here, or the objects might be empty and the program could not be
    // linked.
    Run_Result r = Run(tree_zql, {tree_zql, "-c", source}, {{"ZQL_STANDIN_OBJECTS", ""}});
    ASSERT_EQ(r.Status, 0) << source << ": " << r.Err;
  }
  Write("b~main.adb", Binder_Body());
  ASSERT_EQ(Run(tree_zql, {tree_zql, "-c", "b~main.adb"}, {{"ZQL_STANDIN_OBJECTS", ""}}).Status, 0);
  std::vector<std::string> link = {tree_zql, "b~main.o", "greet.o", "say.o",
                                   "main.o", "-o",       "main",    "-lvorn-14"};
  // The same command is tried first with a root that holds no run time. Its failure shows that the
  // success below does come from the library in the copy.
  Run_Result r = Run(tree_zql, link, {{"ZQL_ROOT", Path("empty")}});
  EXPECT_NE(r.Status, 0) << "linked without the run time";
  r = Run(tree_zql, link, {{"ZQL_ROOT", ""}, {"PLMQ_ROOT", ""}});
  ASSERT_EQ(r.Status, 0) << r.Err;
  r = Run(Path("main"), {"main"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out, "Greet elaborated\nHello from Greet\nSay \"quoted\"\n");
}

// The source search order: the source's own directory (unless -I-), the -I
// directories, ADA_INCLUDE_PATH (empty elements skipped), the run time.
TEST_F(Standin, SourceSearchOrder) {
  Write("src/main.adb", "with A;\nwith B;\nprocedure Main is\nbegin\n   null;\nend Main;\n");
  Write("src/a.ads", "package A is\n   --  beside the main\nend A;\n");
  Write("inc/a.ads", "package A is\n   --  in -I\nend A;\n");
  Write("lib1/a.ads", "package A is\n   --  first in ADA_INCLUDE_PATH\nend A;\n");
  Write("lib2/a.ads", "package A is\n   --  second in ADA_INCLUDE_PATH\nend A;\n");
  Write("lib2/b.ads", "package B is\nend B;\n");
  // Splits into an empty element, lib1, an empty one, lib2 and an empty one. lib1 is given as a
  // full path and lib2 relative to the working directory.
  std::string include_path = ":" + Path("lib1") + "::lib2:";
  // Each case takes away the place that won before: first the source's directory by -I-, then
  // -Iinc, then lib1, until nothing is left. B lies only in lib2, so a case that succeeds must
  // also have reached lib2, through ADA_INCLUDE_PATH or through -I.
  struct Case {
    std::vector<std::string> args;
    std::string include_path;
    std::string found_a;  // "" when A is not found
  } cases[] = {
      {{"-c", "src/main.adb"}, include_path, "src/a.ads"},
      {{"-c", "-Iinc", "src/main.adb"}, include_path, "src/a.ads"},
      {{"-c", "-I-", "-Iinc", "src/main.adb"}, include_path, "inc/a.ads"},
      {{"-c", "-I-", "src/main.adb"}, include_path, "lib1/a.ads"},
      {{"-c", "-I-", "src/main.adb"}, "lib2", "lib2/a.ads"},
      {{"-c", "-I-", "-I", "lib2", "src/main.adb"}, "", "lib2/a.ads"},
      {{"-c", "-I-", "src/main.adb"}, "", ""},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace + "ADA_INCLUDE_PATH=" + c.include_path);
    ::unlink(Path("main.ali").c_str());
    Run_Result r = Zql_Run(c.args, {{"ADA_INCLUDE_PATH", c.include_path}});
    if (c.found_a.empty()) {
      EXPECT_EQ(r.Status, 1);
      // Both missing units are reported in one run, so the compiler does not stop at the first.
      EXPECT_EQ(r.Err,
                "main.adb:1:6: error: file \"a.ads\" not found\n"
                "main.adb:2:6: error: file \"b.ads\" not found\n");
      continue;
    }
    EXPECT_EQ(r.Status, 0) << r.Err;
    std::vector<std::string> d = Lines_Of(Read_File(Path("main.ali")), 'D');
    EXPECT_EQ(d, (std::vector<std::string>{D_Line("a.ads", Path(c.found_a), "a%s"),
                                           D_Line("b.ads", Path("lib2/b.ads"), "b%s"),
                                           D_Line("main.adb", Path("src/main.adb"), "main%b")}));
  }
}

// --RTS= names a run time by its directory (absolute or relative), which
// holds adainclude/ and adalib/ or lists its directories in ada_source_path
// and ada_object_path; one it cannot find fails as the tools fail.
TEST_F(Standin, RunTimeSelectedByRtsSwitch) {
  std::string staged_rts = Stage_Dir() + "/lib/zql/mipsel-linux-qob/14";
  ASSERT_EQ(Run("/bin/cp", {"cp", "-RpL", staged_rts, Path("myrts")}).Status, 0);
  ::mkdir(Path("listed").c_str(), 0755);
  ASSERT_EQ(
      Run("/bin/cp", {"cp", "-RpL", staged_rts + "/adainclude", Path("listed/sources")}).Status, 0);
  ASSERT_EQ(Run("/bin/cp", {"cp", "-RpL", staged_rts + "/adalib", Path("listed/objects")}).Status,
            0);
  // The entry is relative to the run time's directory, not to the working directory: "sources"
  // stands for listed/sources.
  Write("listed/ada_source_path", "sources\n");
  Write("listed/ada_object_path", "objects\n");
  ::mkdir(Path("half").c_str(), 0755);
  ::mkdir(Path("half/adainclude").c_str(), 0755);
  Write("p.adb", "with Ada.Text_IO;\nprocedure P is\nbegin\n   null;\nend P;\n");
  struct Case {
    std::string rts;
    std::string text_io;  // the a-textio.ads found, or the message
    int status;
  } cases[] = {
      {"myrts", Path("myrts/adainclude/a-textio.ads"), 0},
      {Path("myrts"), Path("myrts/adainclude/a-textio.ads"), 0},
      {Path("listed") + "/", Path("listed/sources/a-textio.ads"), 0},
      {"nowhere", "zql: RTS path not valid: missing adainclude and adalib directories\n", 1},
      {"half", "zql: RTS path not valid: missing adalib directory\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rts);
    ::unlink(Path("p.ali").c_str());
    Run_Result r = Zql_Run({"-c", "--RTS=" + c.rts, "p.adb"}, {{"ZQL_STANDIN_OBJECTS", "empty"}});
    EXPECT_EQ(r.Status, c.status) << r.Err;
    if (c.status != 0) {
      // In a failing case the field text_io holds the expected message. "half" has an adainclude
      // directory, so its message names adalib alone, while "nowhere" lacks both.
      EXPECT_EQ(r.Err, c.text_io);
      EXPECT_FALSE(File_Exists(Path("p.ali")));
      continue;
    }
    std::vector<std::string> d = Lines_Of(Read_File(Path("p.ali")), 'D');
    // The three are a-textio.ads, its parent ada.ads and p.adb. They are sorted by name, so the
    // first is the one that shows which run time was used.
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0], D_Line("a-textio.ads", c.text_io, "ada.text_io%s"));
  }
}

TEST_F(Standin, RunTimeLibraryFilesAreReadOnlyAndCurrent) {
  ALI::Initialize();
  ALI::Fatal_Exit = Throw_Format_Error;
  std::vector<std::string> stems;
  if (DIR* d = ::opendir(Adalib().c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name.size() > 4 && name.substr(name.size() - 4) == ".ali")
        stems.push_back(name.substr(0, name.size() - 4));
    }
    ::closedir(d);
  }
  // Guards the loop below: if the directory could not be opened, stems would be empty and the test
  // would otherwise pass without reading a file.
  EXPECT_GE(stems.size(), 50u);
  for (const std::string& stem : stems) {
    std::string ali = Adalib() + stem + ".ali";
    EXPECT_NO_THROW(
        EXPECT_NE(ALI::Scan_ALI(Namet::Find_Name_For_Text(ali), Read_File(ali) + '\x1A', {}), 0))
        << ali;
    struct stat st;
    ASSERT_EQ(::stat(ali.c_str(), &st), 0) << ali;
    // 0222 covers the write bits of owner, group and others; none may be set.
    EXPECT_EQ(st.st_mode & 0222, 0u) << ali;
    for (const std::string& d : Lines_Of(Read_File(ali), 'D')) {
      std::string file = d.substr(2, d.find(' ', 2) - 2);
      // The file name is the field between the first two blanks after "D". The unit name is cut
      // from the end, because Tool_D_Line leaves it out.
      EXPECT_EQ(d.substr(0, d.rfind(' ')), Tool_D_Line(file, Adainclude() + file)) << ali;
    }
  }
  ALI::Fatal_Exit = nullptr;
}

// A program that withs the predefined units ordinary programs with gets W
// lines with the run time's files (none for generic units) and D lines that
// match the run time's sources; each library file named is in adalib/.
TEST_F(Standin, OrdinaryProgramsWithThePredefinedUnits) {
  const std::vector<std::string> units = {"Ada.Calendar",
                                          "Ada.Command_Line",
                                          "Ada.Direct_IO",
                                          "Ada.Directories",
                                          "Ada.Sequential_IO",
                                          "Ada.IO_Exceptions",
                                          "Ada.Integer_Text_IO",
                                          "Ada.Float_Text_IO",
                                          "Ada.Wide_Text_IO",
                                          "Ada.Exceptions",
                                          "Ada.Finalization",
                                          "Ada.Unchecked_Conversion",
                                          "Ada.Unchecked_Deallocation",
                                          "Ada.Streams",
                                          "Ada.Streams.Stream_IO",
                                          "Ada.Characters",
                                          "Ada.Characters.Handling",
                                          "Ada.Characters.Latin_1",
                                          "Ada.Strings",
                                          "Ada.Strings.Fixed",
                                          "Ada.Strings.Maps",
                                          "Ada.Strings.Unbounded",
                                          "Ada.Strings.Unbounded.Hash",
                                          "Ada.Strings.Wide_Fixed",
                                          "Ada.Strings.UTF_Encoding",
                                          "Ada.Strings.UTF_Encoding.Strings",
                                          "Ada.Strings.UTF_Encoding.Wide_Strings",
                                          "Ada.Strings.UTF_Encoding.Conversions",
                                          "Ada.Containers",
                                          "Ada.Containers.Vectors",
                                          "Ada.Containers.Hashed_Maps",
                                          "Ada.Containers.Ordered_Maps",
                                          "Ada.Containers.Indefinite_Vectors",
                                          "Ada.Containers.Indefinite_Hashed_Maps",
                                          "Ada.Containers.Indefinite_Ordered_Maps",
                                          "Ada.Containers.Generic_Array_Sort",
                                          "Ada.Containers.Generic_Constrained_Array_Sort",
                                          "Ada.Numerics",
                                          "Ada.Numerics.Elementary_Functions",
                                          "Ada.Numerics.Generic_Elementary_Functions",
                                          "Ada.Numerics.Float_Random",
                                          "Ada.Numerics.Discrete_Random",
                                          "Interfaces",
                                          "Interfaces.C",
                                          "System.Storage_Elements"};
  std::string text;
  for (const std::string& u : units) text += "with " + u + ";\n";
  // "all" is a reserved word of Ada, so the unit has another name than its file. The source is
  // compiled as given, and the library file is named all.ali after it.
  Write("all.adb", text + "procedure All_Units is\nbegin\n   null;\nend All_Units;\n");
  Run_Result r = Zql_Run({"-c", "all.adb"}, {{"ZQL_STANDIN_OBJECTS", "empty"}});
  ASSERT_EQ(r.Status, 0) << r.Err;
  std::string ali = Read_File(Path("all.ali"));
  // The units whose W lines must have no files. The names are in lower case with %s, as the W
  // lines write them, unlike the list above.
  std::set<std::string> generic_units = {"ada.direct_io%s",
                                         "ada.sequential_io%s",
                                         "ada.unchecked_conversion%s",
                                         "ada.unchecked_deallocation%s",
                                         "ada.containers.vectors%s",
                                         "ada.containers.hashed_maps%s",
                                         "ada.containers.ordered_maps%s",
                                         "ada.containers.indefinite_vectors%s",
                                         "ada.containers.indefinite_hashed_maps%s",
                                         "ada.containers.indefinite_ordered_maps%s",
                                         "ada.containers.generic_array_sort%s",
                                         "ada.containers.generic_constrained_array_sort%s",
                                         "ada.numerics.generic_elementary_functions%s",
                                         "ada.numerics.discrete_random%s"};
  size_t with_files = 0;
  for (const std::string& w : Lines_Of(ali, 'W')) {
    std::istringstream fields(w);
    std::string key, unit, source, lib;
    fields >> key >> unit >> source >> lib;
    SCOPED_TRACE(w);
    if (generic_units.count(unit)) {
      EXPECT_EQ(source, "");
      continue;
    }
    ++with_files;
    EXPECT_TRUE(File_Exists(Adainclude() + source));
    EXPECT_TRUE(File_Exists(Adalib() + lib));
  }
  // Of the 45 units withed, 14 are generic, so at least 31 lines must name files. There can be
  // more, since units that the program does not with are listed as well, such as Ada.
  EXPECT_GE(with_files, units.size() - generic_units.size());
  std::vector<std::string> w = Lines_Of(ali, 'W');
  // Sample lines compared whole, which also fixes the shortened file names:
  // Ada.Numerics.Elementary_Functions is a-nuelfu. The line for Ada is there although the program
  // has no with clause for it.
  for (const char* line : {"W ada%s ada.ads ada.ali", "W ada.containers.vectors%s",
                           "W ada.numerics%s a-numeri.ads a-numeri.ali",
                           "W ada.numerics.elementary_functions%s a-nuelfu.ads a-nuelfu.ali",
                           "W system.storage_elements%s s-stoele.ads s-stoele.ali"})
    EXPECT_NE(std::find(w.begin(), w.end(), line), w.end()) << line;
  for (const std::string& d : Lines_Of(ali, 'D')) {
    std::string file = d.substr(2, d.find(' ', 2) - 2);
    // The program's own source is not in the run time's directory, so it has no counterpart to
    // compare with.
    if (file == "all.adb") continue;
    EXPECT_EQ(d.substr(0, d.rfind(' ')), Tool_D_Line(file, Adainclude() + file));
  }
}

TEST_F(Standin, CompanionLogsAndTakesItsStatus) {
  std::string log = Path("log");
  // The argument "a b" holds a blank to show that the log keeps it as one argument. The driver's
  // command line follows the list, taken from the environment variable.
  Run_Result r = Run(Stage_Dir() + "/bin/wuxls", {"wuxls", "-Pprj", "a b"},
                     {{"STANDIN_LOG", log},
                      {"STANDIN_STATUS", "3"},
                      {"VORN_DRIVER_COMMAND_LINE", "vorn list -Pprj"}});
  EXPECT_EQ(r.Status, 3);
  EXPECT_EQ(Read_File(log), "wuxls [\"wuxls\",\"-Pprj\",\"a b\"] \"vorn list -Pprj\"\n");
  struct stat a, b;
  ASSERT_EQ(::lstat((Stage_Dir() + "/bin/wuxclean").c_str(), &a), 0);
  EXPECT_TRUE(S_ISREG(a.st_mode));
  ASSERT_EQ(::stat((Stage_Dir() + "/bin/wuxbuild").c_str(), &b), 0);
  // With both variables unset the program must end with status 0.
  r = Run(Stage_Dir() + "/bin/wuxbuild", {"wuxbuild"},
          {{"STANDIN_LOG", ""}, {"STANDIN_STATUS", ""}});
  EXPECT_EQ(r.Status, 0);
}

}  // namespace
