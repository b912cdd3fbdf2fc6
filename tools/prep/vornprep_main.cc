#include "core/program.h"
#include "tools/prep/vprep.h"

int main(int argc, char** argv, char** envp) {
  return Program::Run(argc, argv, envp, VPrep::Initialize_Units, VPrep::Vornprep);
}
