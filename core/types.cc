#include "core/types.h"

namespace Types {

void Raise(const char* name, std::string message) {
  throw Ada_Exception{name, std::move(message)};
}

}  // namespace Types
