/*
 * Sets up compiler support, then hands Program::Run the unit initializer and Vornlink's main
 * routine.
 */
#include "compiler/diagnostics/start-up.h"
#include "core/program.h"
#include "link/vornlink.h"

int main(int argc, char** argv, char** envp) {
  compiler_support::initialize();
  return Program::Run(argc, argv, envp, Vornlink::Initialize_Units, Vornlink::Vornlink);
}
