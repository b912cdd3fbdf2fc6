// The yardstick of the start-up benchmark: a C++ program that does nothing
// but write one line, linked as the tools are (statically).
#include <cstdio>

int main() {
  std::fputs("TRIVIAL 1.0\n", stdout);
  return 0;
}
