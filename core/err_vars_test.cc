/*
 * Fills the insertion slots, shifts them and checks what moved, then tries the text limit and the
 * reset on the same globals.
 */
#include "core/err_vars.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ErrVarsTest, InsertionsMoveDown) {
  using namespace Err_Vars;
  Initialize();
  EXPECT_EQ(Insert_Name_1, Types::No_Name);
  EXPECT_EQ(Insert_Uint_1, Types::No_Uint);
  // Names 3 to 5 stay No_Name, so a 6 in slot 5 after the shift can only come from slot 6.
  Insert_Name_1 = 1, Insert_Name_2 = 2, Insert_Name_6 = 6;
  Shift_Names();
  EXPECT_EQ(Insert_Name_1, 2);
  EXPECT_EQ(Insert_Name_5, 6);
  EXPECT_EQ(Insert_Name_6, 6);  // the last one keeps its value
  Insert_File_1 = 1, Insert_File_2 = 2, Insert_File_3 = 3;
  Shift_Files();
  EXPECT_EQ(Insert_File_1, 2);
  EXPECT_EQ(Insert_File_2, 3);
  Set_Insert_String(std::string(5000, 'q'));
  EXPECT_EQ(Insert_String_View(), std::string(Insert_String_Max, 'q'));
  Initialize();
  EXPECT_EQ(Insert_Name_6, Types::No_Name);
  EXPECT_TRUE(Insert_String_View().empty());
}

}  // namespace
