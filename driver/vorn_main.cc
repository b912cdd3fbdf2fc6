#include "core/program.h"
#include "driver/vorncmd.h"

int main(int argc, char** argv, char** envp) {
  return Program::Run(argc, argv, envp, Vorncmd::Initialize_Units, Vorncmd::Vorncmd);
}
