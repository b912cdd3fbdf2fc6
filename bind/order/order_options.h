// The options the elaboration order reads, in one record below the binder:
// the binder fills it from its command line just before it asks for the
// order; the order's tests and benchmarks set it themselves.
#pragma once

#include <string>

namespace Bindo {

struct Order_Options {
  bool Legacy_Order_Requested = false;         // "-H"
  bool Pessimistic_Elaboration_Order = false;  // "-p"
  std::string Force_Elab_Order_File;           // "-f<file>"; empty when absent
  bool Elab_Dependency_Output = false;         // "-e"
  bool Elab_Order_Output = false;              // "-l"
  bool List_Closure = false;                   // "-R"
  bool List_Closure_All = false;               // "-Ra"
  bool Zero_Formatting = false;                // "-Z"
};

// The options of the order being computed.
extern Order_Options Order_Opt;

}  // namespace Bindo
