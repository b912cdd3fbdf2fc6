// Library files read ahead by worker threads: the lookups and reads that
// take what the workers found give what the system gives, each answer is
// taken once, and what is not read ahead goes to the system.
#include "core/read_ahead.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <string>
#include <vector>

#include "core/fake_file_system.h"
#include "core/osint_search.h"
#include "tests/support/osint_fixture.h"

using namespace Osint_Test;
using Osint::Empty_File_Attributes;
using Osint::File_Attributes;

namespace {

class ReadAheadTest : public Unit_Fixture {
 protected:
  void SetUp() override {
    Unit_Fixture::SetUp();
    Osint::Set_Primary_Directory(Osint::Library, dir + "/main/");
    Osint::Add_Library_Dir(dir + "/one");
    Osint::Add_Library_Dir(dir + "/two");
  }
  void TearDown() override {
    Read_Ahead::Stop();
    Unit_Fixture::TearDown();
  }

  // What the lookup and the load of NAME give: the path found (or
  // "<none>"), then the text read (or "<no text>").
  static std::string Found(const std::string& name) {
    File_Attributes attr = Empty_File_Attributes;
    Types::Path_Name_Id path = Osint::Find_Path(N(name), Osint::Library, attr);
    std::string result = T(path) + " ";
    if (path == Types::No_Name) return result + "<no text>";
    result += std::to_string(attr.Length) + " ";
    Osint::Source_Text_Buffer b = Osint::Load_Found_Library_File(path, attr, false, N(name));
    if (b == nullptr) return result + "<no text>";
    result += std::string(b->Text());
    Osint::Free_Text_Buffer(b);
    return result;
  }

  static bool Start() {
    Read_Ahead::Start(3);
    return Read_Ahead::Active();
  }
};

// Read-ahead needs a processor besides the test's own.
#define START_OR_SKIP() \
  if (!Start()) GTEST_SKIP() << "one processor here: read-ahead stays off"

TEST_F(ReadAheadTest, LookupsAndReadsGiveWhatTheSystemGives) {
  Write_File(dir + "/main/m.ali", "in the primary directory");
  Write_File(dir + "/two/a.ali", "only in two");
  Write_File(dir + "/one/b.ali", "first of two");
  Write_File(dir + "/two/b.ali", "second of two");
  Make_Dirs(dir + "/one/d.ali");  // a directory, passed over
  Write_File(dir + "/two/d.ali", "after a directory");
  Write_File(dir + "/one/e.ali", "");
  Write_File(dir + "/elsewhere/f.ali", "by its absolute name");
  const std::vector<std::string> names = {
      "m.ali", "a.ali", "b.ali", "c.ali", "d.ali", "e.ali", dir + "/elsewhere/f.ali"};
  std::vector<std::string> expected;
  for (const std::string& name : names) expected.push_back(Found(name));
  EXPECT_EQ(expected[2], dir + "/one/b.ali 12 first of two");
  EXPECT_EQ(expected[3], "<none> <no text>");
  EXPECT_EQ(expected[4], dir + "/two/d.ali 17 after a directory");

  START_OR_SKIP();
  for (const std::string& name : names) Osint::Read_Ahead_Library_File(N(name));
  for (size_t k = 0; k < names.size(); ++k) EXPECT_EQ(Found(names[k]), expected[k]) << names[k];

  // Without the primary directory ("-I-") the lookup tries other paths than
  // those of the request made before: they go to the system.
  Opt::Primary_Dir_Lookup = false;
  Write_File(dir + "/one/m.ali", "in one");
  Osint::Read_Ahead_Library_File(N("m.ali"));
  EXPECT_EQ(Found("m.ali"), dir + "/one/m.ali 6 in one");
  Read_Ahead::Stop();
  START_OR_SKIP();
  Osint::Read_Ahead_Library_File(N("m.ali"));
  EXPECT_EQ(Found("m.ali"), dir + "/one/m.ali 6 in one");
  Opt::Primary_Dir_Lookup = true;
}

TEST_F(ReadAheadTest, TheLoadTakesWhatWasReadWithTheLookup) {
  Write_File(dir + "/one/p.ali", "read ahead");
  START_OR_SKIP();
  Osint::Read_Ahead_Library_File(N("p.ali"));
  File_Attributes attr = Empty_File_Attributes;
  Types::Path_Name_Id path = Osint::Find_Path(N("p.ali"), Osint::Library, attr);
  ASSERT_EQ(T(path), dir + "/one/p.ali");
  // Once the lookup has its answer the file has been read: the load takes
  // that text, as it would have read it then.
  ::unlink((dir + "/one/p.ali").c_str());
  Osint::Source_Text_Buffer b = Osint::Load_Found_Library_File(path, attr, false, N("p.ali"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Text(), "read ahead");
  EXPECT_EQ(b->At(b->High), '\x1A');
  Osint::Free_Text_Buffer(b);
  // Each answer is taken once: the next lookup asks the system.
  attr = Empty_File_Attributes;
  EXPECT_EQ(T(Osint::Find_Path(N("p.ali"), Osint::Library, attr)), "<none>");
}

TEST_F(ReadAheadTest, ATextGoesOnlyWithTheStatusOfItsOwnQuery) {
  Write_File(dir + "/one/q.ali", "old text");
  START_OR_SKIP();
  Osint::Read_Ahead_Library_File(N("q.ali"));
  File_Attributes attr = Empty_File_Attributes;
  ASSERT_EQ(T(Osint::Find_Path(N("q.ali"), Osint::Library, attr)), dir + "/one/q.ali");
  // The file changes, and its status is queried again by the system: the
  // load reads the file itself instead of taking the older text.
  Write_File(dir + "/one/q.ali", "the new text");
  attr = Empty_File_Attributes;
  ASSERT_TRUE(Osint::Regular_File_From_Attributes(dir + "/one/q.ali", attr));
  Osint::Source_Text_Buffer b =
      Osint::Load_Found_Library_File(N(dir + "/one/q.ali"), attr, false, N("q.ali"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Text(), "the new text");
  Osint::Free_Text_Buffer(b);
}

TEST_F(ReadAheadTest, ManyFilesPastTheWaitingLimitInEitherOrder) {
  // More files than may wait to be taken: the workers pause and go on as
  // the texts are taken, in the order asked or against it (the tool's own
  // thread then works out the requests that no worker has reached).
  constexpr int Count = 1500;
  auto name = [](int k) { return "u" + std::to_string(k) + ".ali"; };
  auto text = [](int k) { return "text of unit " + std::to_string(k) + std::string(k % 97, '.'); };
  for (int k = 0; k < Count; ++k) Write_File(dir + (k % 2 ? "/one/" : "/two/") + name(k), text(k));
  for (bool reversed : {false, true}) {
    START_OR_SKIP();
    for (int k = 0; k < Count; ++k) Osint::Read_Ahead_Library_File(N(name(k)));
    for (int i = 0; i < Count; ++i) {
      const int k = reversed ? Count - 1 - i : i;
      const std::string where = dir + (k % 2 ? "/one/" : "/two/") + name(k);
      ASSERT_EQ(Found(name(k)), where + " " + std::to_string(text(k).size()) + " " + text(k));
    }
    Read_Ahead::Stop();
  }
}

TEST_F(ReadAheadTest, PrefaultingKeepsWhatTheMemoryHolds) {
  // Memory in use while the workers make its pages present: what was
  // written before, and what is written meanwhile, stays.
  constexpr size_t Length = size_t{16} << 20;
  char* memory = static_cast<char*>(
      ::mmap(nullptr, Length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(memory, MAP_FAILED);
  for (size_t at = 0; at < Length; at += 3 * 4096) memory[at] = static_cast<char>(at / 4096);
  START_OR_SKIP();
  Read_Ahead::Prefault_Ahead(memory, Length, 1 << 20);
  for (int k = 0; k < 40; ++k) {
    Write_File(dir + "/one/f" + std::to_string(k) + ".ali", "text " + std::to_string(k));
    Osint::Read_Ahead_Library_File(N("f" + std::to_string(k) + ".ali"));
  }
  for (size_t at = 4096; at < Length; at += 3 * 4096) memory[at] = 'w';
  for (int k = 0; k < 40; ++k) {
    const std::string f = "f" + std::to_string(k) + ".ali";
    EXPECT_EQ(Found(f), dir + "/one/" + f + " " + std::to_string(5 + std::to_string(k).size()) +
                            " text " + std::to_string(k));
  }
  Read_Ahead::Stop();
  for (size_t at = 0; at < Length; at += 4096) {
    const char expected = at % (3 * 4096) == 0      ? static_cast<char>(at / 4096)
                          : at % (3 * 4096) == 4096 ? 'w'
                                                    : '\0';
    ASSERT_EQ(memory[at], expected) << at;
  }
  ::munmap(memory, Length);
}

TEST_F(ReadAheadTest, StopDropsWhatWasNotTaken) {
  Write_File(dir + "/one/r.ali", "before");
  START_OR_SKIP();
  Osint::Read_Ahead_Library_File(N("r.ali"));
  Read_Ahead::Stop();
  EXPECT_FALSE(Read_Ahead::Active());
  Write_File(dir + "/one/r.ali", "after the stop");
  EXPECT_EQ(Found("r.ali"), dir + "/one/r.ali 14 after the stop");
}

TEST_F(ReadAheadTest, OffUnderATestFileSystemAndWithoutWorkers) {
  File_Services::Fake_File_System fake;
  File_Services::Set_File_System(&fake);
  EXPECT_FALSE(Start());
  File_Services::Set_File_System(nullptr);
  Read_Ahead::Start(0);
  EXPECT_FALSE(Read_Ahead::Active());
  // On one processor there is none to spare.
  {
    Test_Support::On_One_Processor one;
    EXPECT_FALSE(Start());
    if (one.Processors_Before() < 2) GTEST_SKIP() << "one processor here: read-ahead stays off";
  }
  // Replacing the file system turns it off.
  START_OR_SKIP();
  File_Services::Set_File_System(&fake);
  EXPECT_FALSE(Read_Ahead::Active());
  File_Services::Set_File_System(nullptr);
}

}  // namespace
