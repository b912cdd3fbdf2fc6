#include "bind/bindgen.h"

namespace Bindgen {

void Initialize() {}

// Not written yet: the generator comes with the binder's second step.
void Generate_Main_Source(std::string_view, const Bindo::Elaboration_Order&) {}

}  // namespace Bindgen
