#include "core/program.h"
#include "link/vornlink.h"

int main(int argc, char** argv, char** envp) {
  return Program::Run(argc, argv, envp, Vornlink::Initialize_Units, Vornlink::Vornlink);
}
