#include "core/program.h"
#include "tools/chop/vornchop.h"

int main(int argc, char** argv, char** envp) {
  return Program::Run(argc, argv, envp, Vornchop::Initialize_Units, Vornchop::Vornchop);
}
