// The tree start-up of the programs that carry the tree, on its own: the
// core, source and tree units initialised in unit order, then one line.
#include <cstdio>

#include "core/core_units.h"
#include "core/program.h"
#include "source/source_units.h"
#include "tree/tree_units.h"

namespace {
void Initialize_Units() {
  Core_Units::Initialize();
  Source_Units::Initialize();
  Tree_Units::Initialize();
}
int Probe() {
  std::fputs("TREE-STARTUP 1.0\n", stdout);
  return 0;
}
}  // namespace

int main(int argc, char** argv, char** envp) {
  return Program::Run(argc, argv, envp, Initialize_Units, Probe);
}
