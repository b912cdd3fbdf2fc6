/*
 * Initializes compiler support, then hands Program::Run the arguments, environment and Make's two
 * routines.
 */
#include "compiler/diagnostics/start-up.h"
#include "core/program.h"
#include "make/make.h"

int main(int argc, char** argv, char** envp) {
  compiler_support::initialize();
  return Program::Run(argc, argv, envp, Make::Initialize_Units, Make::Vornmake);
}
