/*
 * Sets up compiler support, then lets Program::Run drive the preprocessor tool.
 */
#include "compiler/diagnostics/start-up.h"
#include "core/program.h"
#include "tools/prep/vprep.h"

int main(int argc, char** argv, char** envp) {
  compiler_support::initialize();
  return Program::Run(argc, argv, envp, VPrep::Initialize_Units, VPrep::Vornprep);
}
