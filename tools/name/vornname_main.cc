/*
 * Initialises compiler_support first, then lets Program::Run drive vornname's units and main
 * procedure.
 */
#include "compiler/diagnostics/start-up.h"
#include "core/program.h"
#include "tools/name/vornname.h"

int main(int argc, char** argv, char** envp) {
  compiler_support::initialize();
  return Program::Run(argc, argv, envp, Vornname::Initialize_Units, Vornname::Vornname);
}
