#include "core/debug.h"

#include <cstring>

namespace Debug {

Debug_Flag_Set Plain;
Debug_Flag_Set Dotted;
Debug_Flag_Set Underscore;

void Initialize() {
  std::memset(&Plain, 0, sizeof Plain);
  std::memset(&Dotted, 0, sizeof Dotted);
  std::memset(&Underscore, 0, sizeof Underscore);
}

}  // namespace Debug
