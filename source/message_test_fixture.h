// A fixture for the message units' tests: every unit they read initialised,
// sources written to a fresh directory and loaded with their lines known,
// and the output captured apart for standard output and standard error.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/csets.h"
#include "core/debug.h"
#include "core/err_vars.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/output.h"
#include "core/stylesw.h"
#include "core/warnsw.h"
#include "core/widechar.h"
#include "source/erroutc.h"
#include "source/errutil.h"
#include "source/message_test_setup.h"
#include "source/scans.h"
#include "source/sinput.h"
#include "source/stringt.h"
#include "source/uintp.h"
#include "tests/support/support.h"

namespace Message_Testing {

inline std::string Out;  // standard output
inline std::string Err;  // standard error
inline void Capture(std::string_view piece) {
  (Output::Current_Destination() == 2 ? Err : Out) += piece;
}

class Message_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Initialize_Message_Units();
    Errutil::Reset_Tool_Messages();
    Temp.emplace("message-test");
    Dir = Temp->Path();
    ASSERT_FALSE(Dir.empty());
    Out.clear();
    Err.clear();
    Output::Set_Output_Hook(Capture);
  }
  void TearDown() override {
    Sinput::Clear_Source_Files();
    Output::Initialize();
    Opt::Initialize();
    Debug::Initialize();
    Stylesw::Initialize();
    Temp.reset();
  }

  // Writes and loads a source, passing its line ends as a scanner does; it
  // becomes the scanned source.
  Types::Source_Index Load(std::string_view text, const std::string& name = "a.adb") {
    std::string path = Dir + "/" + name;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    Types::Source_Index s = Sinput::C::Load_File(path);
    EXPECT_NE(s, Sinput::No_Source);
    Sinput::Scanned_Source = s;
    Sinput::Scanned_Text = Sinput::Text_Of(s);
    Types::Source_Ptr p = Sinput::Scanned_Text.First;
    while (p < Sinput::Scanned_Text.Last) {
      unsigned char c = Sinput::Char_At(Sinput::Scanned_Text, p);
      if (c == '\n' || c == '\r' || c == 0x0B || c == 0x0C) {
        bool ended = false;
        Sinput::Skip_Line_End(p, ended);
      } else {
        ++p;
      }
    }
    return s;
  }

  // The location of the first occurrence of Needle in the scanned text.
  static Types::Source_Ptr At(std::string_view needle, size_t skip = 0) {
    const Sinput::Source_Buffer& t = Sinput::Scanned_Text;
    std::string_view text(t.Chars, static_cast<size_t>(t.Last - t.First + 1));
    size_t k = text.find(needle);
    for (size_t i = 0; i < skip; ++i) k = text.find(needle, k + 1);
    EXPECT_NE(k, std::string_view::npos) << needle;
    return t.First + static_cast<Types::Source_Ptr>(k);
  }

  // The texts of the messages of the chain, in chain order.
  static std::vector<std::string> Chain() {
    std::vector<std::string> texts;
    for (Erroutc::Message_Id m = Erroutc::First_Posted; m != 0; m = Erroutc::Error[m].Next)
      if (!Erroutc::Error[m].Deleted) texts.emplace_back(Erroutc::Message_Text(m));
    return texts;
  }

  std::optional<Test_Support::Temp_Dir> Temp;
  std::string Dir;
};

}  // namespace Message_Testing
