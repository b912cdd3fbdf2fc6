// The checksum of a text already read agrees with the checksum scanner's
// checksum of the file, whatever the text holds.
#include "standin/host.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/support.h"

namespace {

TEST(StandinHost, TextChecksumIsTheFileChecksum) {
  Standin_Host::Initialize();
  Test_Support::Temp_Dir dir;
  const std::string texts[] = {
      "",
      "package P is\nend P;\n",
      "package P is end P;",  // no line end at the end
      "package P is\r\n   X : Integer := 16#FF#;\r\nend P;\r\n",
      "\xEF\xBB\xBFpackage P is\nend P;\n",  // a byte-order mark
      "package P is\n\tS : constant String := \"a -- b\"\"c\";\nend P; -- comment\n",
      "package P is\n   W : Wide_String := \"\xC3\xA9t\xC3\xA9\";\nend P;\n",
      std::string("package P is\n   Z : Character := '") + '\x1A' + "';\nend P;\n",
      "package P is\n   R : constant := 1.5E+3;\n   I : constant := 1_000;\nend P;\n\n\n",
  };
  int n = 0;
  for (const std::string& text : texts) {
    std::string path = dir / ("t" + std::to_string(n++) + ".ads");
    Test_Support::Write_File(path, text);
    EXPECT_EQ(Standin_Host::Text_Checksum(text), Standin_Host::Source_Checksum(path)) << text;
  }
}

}  // namespace
