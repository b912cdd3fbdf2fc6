#include "core/program.h"
#include "tools/krunch/vornkr.h"

int main(int argc, char** argv, char** envp) {
  return Program::Run(argc, argv, envp, Vornkr::Initialize_Units, Vornkr::Vornkr);
}
