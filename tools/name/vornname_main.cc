#include "core/program.h"
#include "tools/name/vornname.h"

int main(int argc, char** argv, char** envp) {
  return Program::Run(argc, argv, envp, Vornname::Initialize_Units, Vornname::Vornname);
}
