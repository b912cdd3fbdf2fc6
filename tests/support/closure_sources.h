// A generated closure of Ada sources of realistic shape, which the tests and
// the benchmarks compile with the stand-in: COUNT packages "pk00000" ... with
// spec and body in groups of 30, each spec withing about five earlier
// packages of its own group and five of the first group (one with clause in
// ten under pragma Elaborate_All), so that every unit depends on some 40 to
// 60 sources whatever COUNT; each body calls the routine of the first
// package its spec withs; a main procedure "main.adb" withs the packages
// that no other package withs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace Closure_Sources {

inline std::string Package_Name(int k) {
  char name[16];
  std::snprintf(name, sizeof name, "pk%05d", k);
  return name;
}

// The earlier packages that package K withs, first to last.
inline std::vector<int> Withs_Of(int k) {
  constexpr int Group = 30;
  std::set<int> withs;
  uint32_t seed = static_cast<uint32_t>(k) * 2654435761u + 12345u;
  auto pick = [&](int first, int last) {
    for (int i = 0; i < 5 && last > first; ++i) {
      seed = seed * 1103515245u + 12345u;
      withs.insert(first + static_cast<int>((seed >> 8) % static_cast<uint32_t>(last - first)));
    }
  };
  const int group = k / Group;
  pick(group * Group, k);
  if (group > 0) pick(0, Group);
  return {withs.begin(), withs.end()};
}

inline void Write_File(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Writes the sources into DIR (an existing directory); returns the names
// of the sources written, the main's last.
inline std::vector<std::string> Write(const std::string& dir, int count) {
  std::vector<std::string> names;
  std::vector<bool> withed(static_cast<size_t>(count), false);
  for (int k = 0; k < count; ++k) {
    const std::string name = Package_Name(k);
    const std::vector<int> withs = Withs_Of(k);
    std::string spec;
    for (size_t i = 0; i < withs.size(); ++i) {
      const std::string other = Package_Name(withs[i]);
      spec += "with " + other + ";\n";
      if ((k + static_cast<int>(i)) % 10 == 0) spec += "pragma Elaborate_All (" + other + ");\n";
      withed[static_cast<size_t>(withs[i])] = true;
    }
    spec += "package " + name + " is\n   procedure Touch;\nend " + name + ";\n";
    std::string body = "package body " + name + " is\n   procedure Touch is\n   begin\n";
    body += withs.empty() ? "      null;\n" : "      " + Package_Name(withs[0]) + ".Touch;\n";
    body += "   end Touch;\nend " + name + ";\n";
    Write_File(dir + "/" + name + ".ads", spec);
    Write_File(dir + "/" + name + ".adb", body);
    names.push_back(name + ".ads");
    names.push_back(name + ".adb");
  }
  std::string main;
  for (int k = 0; k < count; ++k)
    if (!withed[static_cast<size_t>(k)]) main += "with " + Package_Name(k) + ";\n";
  main += "procedure Main is\nbegin\n   null;\nend Main;\n";
  Write_File(dir + "/main.adb", main);
  names.push_back("main.adb");
  return names;
}

}  // namespace Closure_Sources
