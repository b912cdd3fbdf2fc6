#include "bind/vornbind.h"
#include "core/program.h"

int main(int argc, char** argv, char** envp) {
  return Program::Run(argc, argv, envp, Vornbind::Initialize_Units, Vornbind::Vornbind);
}
