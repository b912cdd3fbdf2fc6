#include "core/opt.h"

namespace Opt {

int32_t Table_Size_Factor = 1;

void Initialize() { Table_Size_Factor = 1; }

}  // namespace Opt
