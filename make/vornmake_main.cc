#include "core/program.h"
#include "make/make.h"

int main(int argc, char** argv, char** envp) {
  return Program::Run(argc, argv, envp, Make::Initialize_Units, Make::Vornmake);
}
