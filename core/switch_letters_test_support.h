// The fixture of the style and warning decoders' tests: options and
// settings at their defaults, and the output writer's lines captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/opt.h"
#include "core/output.h"
#include "core/stylesw.h"
#include "core/warnsw.h"

namespace Switch_Letters_Test {

inline std::vector<std::string> Pieces;
inline void Capture(std::string_view piece) { Pieces.emplace_back(piece); }

class Fixture : public ::testing::Test {
 protected:
  static void Reset_Units() {
    Output::Initialize();
    Opt::Initialize();
    Stylesw::Initialize();
    Warnsw::Initialize();
  }
  void SetUp() override {
    Reset_Units();
    Pieces.clear();
    Output::Set_Output_Hook(Capture);
  }
  void TearDown() override { Reset_Units(); }
};

}  // namespace Switch_Letters_Test
