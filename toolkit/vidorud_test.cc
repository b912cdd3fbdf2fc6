// The main-file queue with its set of pairs already queued, unit indexes of
// file names, the installation prefix and relative paths made absolute.
#include "toolkit/vidorud.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/core_units.h"
#include "core/namet.h"
#include "core/types.h"
#include "source/source_units.h"

namespace {

// Runs one long scenario against state that outlives each call: the queue and its set of queued
// pairs belong to the namespace, not to the fixture. The three Initialize calls run once, ahead of
// the test, which then turns texts into Name_Ids. Each queue section therefore starts with
// Queue_Init and Reset_Queued_Set, while the later checks on names and paths do not use the queue.
class Vidorud_Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Core_Units::Initialize();
    Source_Units::Initialize();
    Vidorud::Initialize();
  }
};

TEST_F(Vidorud_Test, QueueAndNames) {
  Vidorud::Queue_Init(true);
  Vidorud::Reset_Queued_Set();
  Types::Name_Id a = Namet::Find_Name_For_Text("qa.adb");
  EXPECT_TRUE(Vidorud::Queue_Exhausted());
  EXPECT_TRUE(Vidorud::Queue_Add(a, Types::No_Name, 0));
  // The index is part of the key: the same file with index 1 is a new entry, while repeating index
  // 0 is refused.
  EXPECT_TRUE(Vidorud::Queue_Add(a, Types::No_Name, 1));
  EXPECT_FALSE(Vidorud::Queue_Add(a, Types::No_Name, 0));
  EXPECT_EQ(Vidorud::Queue_Length(), 2);
  // Queue_Init alone must not forget the queued pairs, so index 1 is still refused until
  // Reset_Queued_Set runs.
  Vidorud::Queue_Init(true);
  EXPECT_FALSE(Vidorud::Queue_Add(a, Types::No_Name, 1));
  Vidorud::Reset_Queued_Set();
  EXPECT_TRUE(Vidorud::Queue_Add(a, Types::No_Name, 1));
  bool found = false;
  Types::Name_Id file = Types::No_Name, unit = Types::No_Name;
  // Starts at 7, a value never queued, so that reading 1 later proves Queue_Take stored it.
  int32_t index = 7;
  Vidorud::Queue_Take(found, file, unit, index);
  EXPECT_TRUE(found);
  EXPECT_EQ(index, 1);
  // With the queue empty, index must keep the 1 from the previous take.
  Vidorud::Queue_Take(found, file, unit, index);
  EXPECT_FALSE(found);
  EXPECT_EQ(index, 1);

  // A with-line's file is queued once for its library file's unit index,
  // and again once the queued set is emptied.
  Types::Name_Id w = Namet::Find_Name_For_Text("qw.ads");
  Types::Name_Id plain = Namet::Find_Name_For_Text("qw.ali");
  Types::Name_Id second = Namet::Find_Name_For_Text("qw~2.ali");
  for (int round = 0; round < 2; ++round) {
    Vidorud::Queue_Init(true);
    Vidorud::Reset_Queued_Set();
    // Five pushes give two entries, since plain yields index 0 and second yields 2; they come out
    // in first-push order.
    for (Types::Name_Id lib : {plain, plain, second, plain, second})
      Vidorud::Queue_Push_Withed(w, Types::No_Name, lib);
    EXPECT_EQ(Vidorud::Queue_Length(), 2) << round;
    std::vector<int32_t> indexes;
    for (Vidorud::Queue_Take(found, file, unit, index); found;
         Vidorud::Queue_Take(found, file, unit, index)) {
      EXPECT_EQ(file, w);
      indexes.push_back(index);
    }
    EXPECT_EQ(indexes, (std::vector<int32_t>{0, 2})) << round;
  }

  struct Index_Case {
    const char* Text;
    int32_t Index;
  };
  // Only digits between a tilde and the extension count, so "a~.ali" and "3.ali" give 0.
  for (const Index_Case& c : std::initializer_list<Index_Case>{{"prog~2.ali", 2},
                                                               {"prog.ali", 0},
                                                               {"a~.ali", 0},
                                                               {"~3", 0},
                                                               {"3.ali", 0},
                                                               {"x~12.o", 12}})
    EXPECT_EQ(Vidorud::Unit_Index_Of_File_Name(Namet::Find_Name_For_Text(c.Text)), c.Index)
        << c.Text;
  EXPECT_EQ(Vidorud::Installation_Prefix("bin/tool"), "/");
  EXPECT_EQ(Vidorud::Installation_Prefix("/usr/bin/"), "/usr/");
  // The bin directory is matched whatever its case, but as a whole name: sbin below gives "".
  EXPECT_EQ(Vidorud::Installation_Prefix("/opt/x/Bin/vornmake"), "/opt/x/");
  EXPECT_EQ(Vidorud::Installation_Prefix("/opt/x/sbin/vornmake"), "");
  EXPECT_EQ(Vidorud::Installation_Prefix("tool"), "");
  std::string s = "-Iinc";
  auto no_fail = [](std::string_view) { ADD_FAILURE(); };
  Vidorud::Make_Relative_Path_Absolute(s, "/p", no_fail, false, false, false);
  EXPECT_EQ(s, "-I/p/inc");
  // A runtime name without a separator stays as it is; "rt/x" has one and gets the parent.
  s = "--RTS=sjlj";
  Vidorud::Make_Relative_Path_Absolute(s, "/p", no_fail, false, false, true);
  EXPECT_EQ(s, "--RTS=sjlj");
  s = "--RTS=rt/x";
  Vidorud::Make_Relative_Path_Absolute(s, "/p", no_fail, false, false, true);
  EXPECT_EQ(s, "--RTS=/p/rt/x");
}

}  // namespace
