// What the accepted binder switches set: the values behind the switches
// (their failures are end-to-end cases of vornbind_test.cc).
#include "bind/switch_b.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bind/bind_env.h"
#include "bind/bind_files.h"
#include "bind/bind_opt.h"
#include "bind/vornbind.h"
#include "core/debug.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/osint.h"
#include "core/widechar.h"
#include "libinfo/butil.h"

namespace {

// The options are process-wide variables, so SetUp resets every unit before each test and no test
// sees another's switches. Within one test nothing is reset between Scan calls: later switches act
// on what earlier ones left.
class SwitchBTest : public ::testing::Test {
 protected:
  void SetUp() override { Vornbind::Initialize_Units(); }

  static void Scan(const std::vector<std::string>& args) {
    for (const std::string& a : args) Switch_B::Scan_Binder_Argument(a);
  }
};

TEST_F(SwitchBTest, NumbersAndSizes) {
  // The suffix scales the number: 64 * 1024 is 65536 and 2 * 1048576 is 2097152. -T7 is stored
  // multiplied by 1000. Zero is a legal value for -Q and -u, and -u0 still turns measurement on.
  Scan({"-d64k", "-D2m", "-Q0", "-T7", "-u0", "-X255", "-m=5"});
  EXPECT_EQ(Bind_Opt::Default_Stack_Size, 65536);
  EXPECT_EQ(Bind_Opt::Default_Sec_Stack_Size, 2'097'152);
  EXPECT_EQ(Bind_Opt::Quantity_Of_Default_Size_Sec_Stacks, 0);
  EXPECT_EQ(Bind_Opt::Time_Slice_Value, 7000);
  EXPECT_TRUE(Bind_Opt::Dynamic_Stack_Measurement);
  EXPECT_EQ(Bind_Opt::Dynamic_Stack_Measurement_Array_Size, 0);
  EXPECT_EQ(Bind_Opt::Default_Exit_Status, 255);
  EXPECT_EQ(Opt::Maximum_Message_Count, 5);

  // Plain bytes, and the largest size that fits.
  Scan({"-d2047m"});
  // 2047 * 1048576 is 2146435072, just under the int32_t limit of 2147483647; 2048m would be
  // exactly 2^31 and no longer fit.
  EXPECT_EQ(Bind_Opt::Default_Stack_Size, 2047 * 1'048'576);
  Scan({"-d100"});
  EXPECT_EQ(Bind_Opt::Default_Stack_Size, 100);
}

TEST_F(SwitchBTest, MainFilesAndOutputName) {
  // A lone "-" counts as a file name, and ".ali" with nothing before it still gets the suffix. The
  // word after "-o" becomes the output name and must not turn up among the main files.
  Scan({"main", "main.ali", ".ali", "-", "-A", "x.txt", "-o", "out.adb"});
  std::vector<std::string> taken;
  // Taking the files keeps their order and the repeated main.ali, and moves the current index to
  // 5, which is checked below.
  while (Bind_Files::More_Main_ALI_Files()) {
    taken.push_back(Namet::Name_Text(Bind_Files::Next_Main_ALI_File()));
  }
  EXPECT_EQ(taken,
            (std::vector<std::string>{"main.ali", "main.ali", ".ali.ali", "-.ali", "x.txt.ali"}));
  EXPECT_TRUE(Bind_Opt::List_ALI_Files);
  EXPECT_EQ(Bind_Opt::ALI_List_File_Name, "");
  EXPECT_EQ(Bind_Opt::Output_File_Name, "out.adb");
  EXPECT_TRUE(Bind_Opt::Output_File_Name_Taken);

  // The generated names follow the file at the current index.
  EXPECT_EQ(Bind_Files::Current_Main_File_Index, 5);
  Bind_Files::Set_File_Index(1);
  EXPECT_EQ(Bind_Files::Current_Main_File_Index, 1);
}

TEST_F(SwitchBTest, LettersAndModes) {
  // Mode letters are stored in upper case while digits stay as they are, so "0a" becomes '0' and
  // 'A'.
  Scan({"-Sff"});
  EXPECT_EQ(Bind_Opt::Initialize_Scalars_Mode1, 'F');
  EXPECT_EQ(Bind_Opt::Initialize_Scalars_Mode2, 'F');
  Scan({"-S0a"});
  EXPECT_EQ(Bind_Opt::Initialize_Scalars_Mode1, '0');
  EXPECT_EQ(Bind_Opt::Initialize_Scalars_Mode2, 'A');
  Scan({"-Shi"});
  EXPECT_EQ(Bind_Opt::Initialize_Scalars_Mode1, 'H');
  EXPECT_EQ(Bind_Opt::Initialize_Scalars_Mode2, 'I');

  Scan({"-We"});
  EXPECT_EQ(Opt::Wide_Char_Method, Wide_Chars::Wide_Char_EUC);
  EXPECT_TRUE(Opt::Upper_Half_Is_Encoding);
  EXPECT_EQ(Bind_Opt::Wide_Character_Encoding_Letter, 'e');
  // The second -W replaces the first and must also clear Upper_Half_Is_Encoding, which -We had
  // set.
  Scan({"-Wb"});
  EXPECT_EQ(Opt::Wide_Char_Method, Wide_Chars::Wide_Char_Brackets);
  EXPECT_FALSE(Opt::Upper_Half_Is_Encoding);

  Scan({"-we"});
  EXPECT_EQ(Opt::Warnings_Handling, Opt::Treat_As_Error);
  Scan({"-ws"});
  EXPECT_EQ(Opt::Warnings_Handling, Opt::Suppress);

  // -Ra sets the plain closure flag as well as the "all" flag, and -g without a digit means level
  // 2.
  Scan({"-Es", "-Ra", "-g", "-i8"});
  EXPECT_EQ(Bind_Opt::Traceback_Mode, 's');
  EXPECT_TRUE(Bind_Opt::List_Closure);
  EXPECT_TRUE(Bind_Opt::List_Closure_All);
  EXPECT_EQ(Bind_Opt::Debug_Level, 2);
  EXPECT_EQ(Bind_Opt::Identifier_Character_Set, '8');

  Scan({"-v", "-b", "-x"});
  EXPECT_TRUE(Bind_Opt::Verbose_Mode);
  EXPECT_TRUE(Opt::Verbose_Reasons);
  EXPECT_TRUE(Opt::Brief_Binder_Messages);
  EXPECT_FALSE(Opt::Locate_Sources);
  // -s comes after -x here and turns Locate_Sources back on, so the order of the two matters.
  Scan({"-s"});
  EXPECT_TRUE(Opt::Locate_Sources);
  EXPECT_TRUE(Opt::All_Sources_Required);
}

TEST_F(SwitchBTest, DebugFlagsAndDevicePrefix) {
  // A dot or underscore applies to the letter right after it: "-d.x_y" sets dotted x and
  // underscore y but leaves plain x alone. A letter after -d selects a flag, where a digit would
  // start a stack size.
  Scan({"-da", "-d.x_y", "-di"});
  EXPECT_TRUE(Debug::Plain_Flag('a'));
  EXPECT_TRUE(Debug::Dotted_Flag('x'));
  EXPECT_TRUE(Debug::Underscore_Flag('y'));
  EXPECT_FALSE(Debug::Plain_Flag('x'));
  EXPECT_TRUE(Bind_Opt::Ignore_ALI_Errors);

  // Only the first '=' separates key from value, so k gets "a=b"; a key without '=' gets an empty
  // value.
  Scan({"-Vk=a=b", "-Vflag"});
  EXPECT_EQ(Namet::Name_Text(Bind_Env::Bind_Environment_Value(Namet::Find_Name_For_Text("k"))),
            "a=b");
  EXPECT_EQ(Namet::Name_Text(Bind_Env::Bind_Environment_Value(Namet::Find_Name_For_Text("flag"))),
            "");

  Scan({"-d_c=pre=fix"});
  EXPECT_TRUE(Bind_Opt::CUDA_Host_Mode);
  EXPECT_FALSE(Bind_Opt::CUDA_Device_Mode);
  EXPECT_EQ(Bind_Opt::CUDA_Device_Prefix, "pre=fix");
}

TEST_F(SwitchBTest, LibraryBuildAndRunTime) {
  // The test's own source serves as the order file because its path is known to exist.
  const std::string Forced_Order_File = VORN_SOURCE_DIR "/bind/switch_b_test.cc";
  Scan({"-Lxyz", "-Mentry", "-static", "-nostdlib", "-I-", "-F=map.txt",
        std::string("-f") + Forced_Order_File});
  EXPECT_TRUE(Bind_Opt::No_Main_Program);
  EXPECT_EQ(Bind_Opt::Library_Prefix, "xyz");
  // One -L switch sets the prefix and builds all three names from it. EXPECT_STREQ compares the
  // characters, not the pointers.
  EXPECT_STREQ(Opt::Ada_Init_Name, "xyzinit");
  EXPECT_STREQ(Opt::Ada_Final_Name, "xyzfinal");
  EXPECT_STREQ(Opt::Ada_Main_Name, "xyzmain");
  EXPECT_EQ(Bind_Opt::Main_Program_Name, "entry");
  EXPECT_TRUE(Bind_Opt::Static_Run_Time);
  EXPECT_FALSE(Bind_Opt::Shared_Run_Time);
  EXPECT_TRUE(Bind_Opt::No_Run_Time_Library_Options);
  // "-nostdlib" keeps the run time's object directory in the search path.
  EXPECT_FALSE(Opt::No_Standard_Object_Dirs);
  EXPECT_FALSE(Opt::Primary_Dir_Lookup);
  EXPECT_EQ(Bind_Opt::Mapping_File_Name, "map.txt");
  EXPECT_EQ(Butil::Forced_Order_File_Name, Forced_Order_File);
}

}  // namespace
