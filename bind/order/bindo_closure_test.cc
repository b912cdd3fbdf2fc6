// Generated partitions, their orders checked against their library files
// directly: every unit after the units it withs, specs before bodies, the
// bodies of Elaborate withs and the whole closures of Elaborate_All withs
// before the withing unit.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bind/order/bindo_test_support.h"
#include "bind/order/bindo_units.h"

namespace {

using Bindo_Test::Unit_Line;

class Generated : public Bindo_Test::Order_Test {
 protected:
  // Units 0 .. count-1; each withs only units made before it.
  void Generate(int count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<bool> has_spec(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
      std::string name = "u" + std::to_string(k);
      int shape = static_cast<int>(random() % 10);  // 0-1 spec only, 2 body only, else both
      bool spec = shape != 2, body = shape >= 2;
      has_spec[static_cast<size_t>(k)] = spec;
      auto withs = [&]() {
        std::vector<std::string> list;
        int n = k == 0 ? 0 : static_cast<int>(random() % 5);
        for (int i = 0; i < n; ++i) {
          int j = static_cast<int>(random() % static_cast<unsigned>(k));
          if (!has_spec[static_cast<size_t>(j)]) continue;
          std::string w = "u" + std::to_string(j);
          std::string line = w + "%s " + w + ".ads " + w + ".ali";
          int pragma = static_cast<int>(random() % 8);
          if (pragma == 0) line += " E";
          if (pragma == 1) line += " EA";
          list.push_back(line);
        }
        return list;
      };
      std::vector<Unit_Line> units;
      if (body) units.push_back({name + "%b", name + ".adb", "", withs()});
      if (spec)
        units.push_back({name + "%s", name + ".ads", random() % 6 == 0 ? "EB" : "", withs()});
      Read(name + ".ali", units);
    }
  }

  // The unit records a unit record depends on: its withs (through the
  // withed unit's name), with the body for Elaborate and the closure for
  // Elaborate_All.
  void Check(const Bindo::Elaboration_Order& order) {
    std::map<ALI::U_Id, size_t> place;
    for (size_t i = 0; i < order.size(); ++i) {
      EXPECT_TRUE(place.emplace(order[i], i).second) << "unit twice in the order";
    }
    ASSERT_EQ(place.size(), static_cast<size_t>(ALI::Units_Last_Used()));
    auto before = [&](ALI::U_Id first, ALI::U_Id then, const char* why) {
      EXPECT_LT(place.at(first), place.at(then))
          << Namet::Name_Text(ALI::Unit[first].Full_Unit_Name) << " before "
          << Namet::Name_Text(ALI::Unit[then].Full_Unit_Name) << " (" << why << ")";
    };
    auto body_of = [](ALI::U_Id spec) {
      return ALI::Unit[spec].Part == ALI::Is_Spec ? Bindo::Body_Unit_Of(spec) : 0;
    };
    for (ALI::U_Id u = 1; u <= ALI::Units_Last_Used(); ++u) {
      const ALI::Unit_Entry& e = ALI::Unit[u];
      if (e.Part == ALI::Is_Body) before(Bindo::Spec_Unit_Of(u), u, "spec before body");
      for (ALI::With_Index w = e.First_With_Index; w != 0 && w <= e.Last_With_Index; ++w) {
        const ALI::With_Entry& with = ALI::Withs[w];
        ALI::U_Id withed = Bindo::Unit_Of_Name(with.Withed_Unit);
        ASSERT_NE(withed, 0);
        before(withed, u, "with");
        if (with.Elaborate && body_of(withed) != 0) before(body_of(withed), u, "Elaborate");
        if (!with.Elaborate_All) continue;
        std::set<ALI::U_Id> closure;
        std::vector<ALI::U_Id> work{withed};
        while (!work.empty()) {
          ALI::U_Id x = work.back();
          work.pop_back();
          if (!closure.insert(x).second) continue;
          if (body_of(x) != 0) work.push_back(body_of(x));
          const ALI::Unit_Entry& xe = ALI::Unit[x];
          for (ALI::With_Index v = xe.First_With_Index; v != 0 && v <= xe.Last_With_Index; ++v)
            work.push_back(Bindo::Unit_Of_Name(ALI::Withs[v].Withed_Unit));
        }
        for (ALI::U_Id x : closure) before(x, u, "Elaborate_All closure");
      }
    }
  }
};

TEST_F(Generated, OrdersKeepEveryDependency) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TearDown();
    SetUp();
    Generate(120, seed);
    Bindo::Elaboration_Order order;
    ASSERT_TRUE(Bind(order)) << Bindo_Test::Err();
    Check(order);
    // The traced search of every set member chooses alike.
    std::string first = Names(order);
    Debug::Store_Underscore_Debug_Flag('T', true);
    Bindo::Elaboration_Order traced;
    ASSERT_TRUE(Bind(traced));
    EXPECT_EQ(Names(traced), first);
  }
}

TEST_F(Generated, DeepChainsNeedNoDeepStack) {
  // Each unit withs the one before it: the searches run 50,000 deep.
  const int count = 50'000;
  for (int k = 0; k < count; ++k) {
    std::string name = "c" + std::to_string(k);
    std::vector<std::string> withs;
    if (k > 0) {
      std::string w = "c" + std::to_string(k - 1);
      withs.push_back(w + "%s " + w + ".ads " + w + ".ali");
    }
    Read(name + ".ali", {{name + "%s", name + ".ads", "", withs}});
  }
  Bindo::Elaboration_Order order;
  ASSERT_TRUE(Bind(order));
  ASSERT_EQ(order.size(), static_cast<size_t>(count));
  for (size_t i = 0; i < order.size(); ++i)
    ASSERT_EQ(Namet::Name_Text(ALI::Unit[order[i]].Full_Unit_Name), "c" + std::to_string(i) + "%s");
}

TEST_F(Generated, DeepCycleSearchNeedsNoDeepStack) {
  // One long circle: each spec withs the next, the last withs the first.
  const int count = 20'000;
  for (int k = 0; k < count; ++k) {
    std::string name = "r" + std::to_string(k);
    std::string w = "r" + std::to_string((k + 1) % count);
    Read(name + ".ali", {{name + "%s", name + ".ads", "", {w + "%s " + w + ".ads " + w + ".ali"}}});
  }
  Bindo::Elaboration_Order order;
  EXPECT_FALSE(Bind(order));
  EXPECT_EQ(Binderr::Binder_Error_Count(), 1);
  EXPECT_NE(Bindo_Test::Err().find("error: Elaboration circularity detected\n"), std::string::npos);
}

}  // namespace
