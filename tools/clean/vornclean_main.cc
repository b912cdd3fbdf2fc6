#include "core/program.h"
#include "tools/clean/clean.h"

int main(int argc, char** argv, char** envp) {
  return Program::Run(argc, argv, envp, Clean::Initialize_Units, Clean::Vornclean);
}
