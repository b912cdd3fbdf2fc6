#include "bind/bindgen.h"

#include "bind/bind_env.h"

namespace Bindgen {

void Initialize() { Bind_Env::Initialize(); }

// Not written yet: the generator comes with the binder's second step.
void Generate_Main_Source(std::string_view, const Bindo::Elaboration_Order&) {}

}  // namespace Bindgen
