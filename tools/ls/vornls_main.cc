/*
 * Initializes compiler support first, then exits with whatever status Program::Run returns.
 */
#include "compiler/diagnostics/start-up.h"
#include "core/program.h"
#include "tools/ls/vornls.h"

int main(int argc, char** argv, char** envp) {
  compiler_support::initialize();
  return Program::Run(argc, argv, envp, Vornls::Initialize_Units, Vornls::Vornls);
}
