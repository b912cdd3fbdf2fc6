/*
 * Starts the compiler support, then runs Clean under Program::Run, whose result becomes the exit
 * status.
 */
#include "compiler/diagnostics/start-up.h"
#include "core/program.h"
#include "tools/clean/clean.h"

int main(int argc, char** argv, char** envp) {
  compiler_support::initialize();
  return Program::Run(argc, argv, envp, Clean::Initialize_Units, Clean::Vornclean);
}
