/*
 * Initializes compiler support first, then lets Program::Run take the command line, the unit
 * initializer and the tool procedure.
 */
#include "compiler/diagnostics/start-up.h"
#include "core/program.h"
#include "tools/chop/vornchop.h"

int main(int argc, char** argv, char** envp) {
  compiler_support::initialize();
  return Program::Run(argc, argv, envp, Vornchop::Initialize_Units, Vornchop::Vornchop);
}
