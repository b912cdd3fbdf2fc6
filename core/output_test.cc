/*
 * Checks the line writer through the pieces it hands out: each piece is recorded by a hook, so a
 * test sees both the text and where it was split. Two tests use real descriptors instead, one to
 * show the return from hook to pipe and one to reach a full disk. The writer's state is global, so
 * the fixture resets it before and after each test.
 */
#include "core/output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/types.h"

namespace {

// Global because the hook is a plain function pointer and cannot carry a test's own data.
std::vector<std::string> Pieces;
void Capture(std::string_view piece) { Pieces.emplace_back(piece); }

class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Initialize clears the hook, so it must come before the hook is set.
    Output::Initialize();
    Pieces.clear();
    Output::Set_Output_Hook(Capture);
  }
  void TearDown() override { Output::Initialize(); }
};

TEST_F(OutputTest, TrailingBlanksAreRemovedAtLineEnd) {
  Output::Put_String("abc   \n");
  ASSERT_EQ(Pieces, std::vector<std::string>{"abc\n"});
}

TEST_F(OutputTest, EmptyLineAndIndentation) {
  Output::Put_Line_End();
  for (int i = 0; i < 2; ++i) Output::Increase_Indent();
  Output::Put_Line_End();
  Output::Put_String_Line("x");
  ASSERT_EQ(Pieces, (std::vector<std::string>{"\n", "\n", "      x\n"}));
}

TEST_F(OutputTest, KeepBlanksVariant) {
  Output::Put_String("a  ");
  Output::Put_Line_End_Keep_Blanks();
  ASSERT_EQ(Pieces, std::vector<std::string>{"a  \n"});
}

TEST_F(OutputTest, LongLineIsWrittenInFullPieces) {
  // The first 32767 characters fill the buffer and are flushed by the next one; the other 33 leave
  // with the line end.
  Output::Put_String(std::string(32'800, 'y'));
  Output::Put_Line_End();
  ASSERT_EQ(Pieces.size(), 2u);
  EXPECT_EQ(Pieces[0], std::string(32'767, 'y'));
  EXPECT_EQ(Pieces[1], std::string(33, 'y') + "\n");
}

TEST_F(OutputTest, IntegerImages) {
  Output::Put_Int(INT32_MIN);
  Output::Put_Char(' ');
  Output::Put_Int(0);
  Output::Put_Char(' ');
  Output::Put_Long_Int(INT64_MIN);
  Output::Put_Line_End();
  ASSERT_EQ(Pieces, std::vector<std::string>{"-2147483648 0 -9223372036854775808\n"});
}

TEST_F(OutputTest, IndentationWrapsModulo40) {
  Output::Decrease_Indent();
  EXPECT_EQ(Output::Indentation(), 37);
  Output::Initialize();
  for (int i = 0; i < 13; ++i) Output::Increase_Indent();
  EXPECT_EQ(Output::Indentation(), 39);
  Output::Increase_Indent();
  EXPECT_EQ(Output::Indentation(), 2);
}

TEST_F(OutputTest, DestinationStackHoldsThree) {
  Output::Push_Destination();
  Output::Push_Destination();
  Output::Push_Destination();
  // The check comes before the store, so the refused push leaves three entries for the three pops
  // below.
  EXPECT_THROW(Output::Push_Destination(), Types::Ada_Exception);
  Output::Pop_Destination();
  Output::Pop_Destination();
  Output::Pop_Destination();
  EXPECT_THROW(Output::Pop_Destination(), Types::Ada_Exception);
}

TEST_F(OutputTest, HookThenDescriptorAgain) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The hook still receives the first line, although the pipe is already selected.
  Output::Select_Output_Descriptor(fds[1]);
  Output::Put_String_Line("to hook");
  Output::Clear_Output_Hook();
  Output::Put_String("to pipe");
  Output::Select_Standard_Output();  // flushes the half line without a line end
  char buf[64] = {};
  ssize_t n = read(fds[0], buf, sizeof buf);
  close(fds[0]);
  close(fds[1]);
  EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "to pipe");
  EXPECT_EQ(Pieces, std::vector<std::string>{"to hook\n"});
}

TEST_F(OutputTest, LineEditing) {
  EXPECT_EQ(Output::Last_Char(), '\0');
  Output::Put_String("ab;");
  Output::Delete_Last_Char_If(',');
  EXPECT_EQ(Output::Last_Char(), ';');
  Output::Delete_Last_Char_If(';');
  // The column is that of the next character, so "ab" gives 3.
  EXPECT_EQ(Output::Output_Column(), 3);
  Output::Saved_Output_Line saved;
  Output::Save_Output_Line(saved);
  Output::Put_String_Line("other");
  Output::Restore_Output_Line(saved);
  Output::Put_Line_End();
  EXPECT_EQ(Pieces, (std::vector<std::string>{"other\n", "ab\n"}));
}

TEST(OutputDeathTest, DiskFullEndsWithStatus2) {
  EXPECT_EXIT(
      {
        Output::Initialize();
        int fd = open("/dev/full", O_WRONLY);
        dup2(fd, 1);
        Output::Put_String_Line("some text");
      },
      ::testing::ExitedWithCode(2), "^fatal error: disk full\n$");
}

}  // namespace
