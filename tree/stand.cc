/*
 * Defines the single store of Standard entities and its reset to zero.
 */
#include "tree/stand.h"

namespace Stand {

Standard_Entity_Store Standard_Entities{};

void Initialize() { Standard_Entities = Standard_Entity_Store{}; }

}  // namespace Stand
