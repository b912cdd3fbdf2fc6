/*
 * Starts the compiler support, then runs Vornkr under Program::Run and returns its status.
 */
#include "compiler/diagnostics/start-up.h"
#include "core/program.h"
#include "tools/krunch/vornkr.h"

int main(int argc, char** argv, char** envp) {
  compiler_support::initialize();
  return Program::Run(argc, argv, envp, Vornkr::Initialize_Units, Vornkr::Vornkr);
}
