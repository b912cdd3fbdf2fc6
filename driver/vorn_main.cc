/*
 * Prepares compiler support, then has Program::Run carry the driver's set-up and main procedure.
 */
#include "compiler/diagnostics/start-up.h"
#include "core/program.h"
#include "driver/vorncmd.h"

int main(int argc, char** argv, char** envp) {
  compiler_support::initialize();
  return Program::Run(argc, argv, envp, Vorncmd::Initialize_Units, Vorncmd::Vorncmd);
}
