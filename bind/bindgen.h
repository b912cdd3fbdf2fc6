// The generator of the main program: writes "b~<main>.ads" and
// "b~<main>.adb" (or the "-o" name) for the closure in the library tables,
// elaborating the units in the given order.
#pragma once

#include <string_view>

#include "bind/order/bindo.h"

namespace Bindgen {

// Start-up: empties the generator's tables and the bind environment; runs
// once, before the command line is scanned.
void Initialize();

// MAIN_FILE_NAME is the "-o" name, or empty for the default names.
void Generate_Main_Source(std::string_view main_file_name, const Bindo::Elaboration_Order& order);

}  // namespace Bindgen
