/*
 * Keeps the one option object that the header's references alias, and switches its configuration
 * part between the registered settings and the fixed ones of internal units. Registration copies
 * the settings in force and must come before the first switch for a user unit. Initialize drops it
 * again.
 */
#include "core/opt.h"

namespace Opt {

constinit Option_State State;

namespace {

constinit Config_Switch_Set Registered;
constinit bool Config_Registered = false;

}  // namespace

Config_Switch_Set Save_Config_Switches() { return State.Config; }

void Restore_Config_Switches(const Config_Switch_Set& s) { State.Config = s; }

void Register_Config_Switches() {
  Registered = Save_Config_Switches();
  Config_Registered = true;
}

void Set_Config_Switches(bool internal_unit) {
  if (!internal_unit) {
    Types::Internal_Check(Config_Registered,
                          "opt.cc: Set_Config_Switches without registered settings");
    Restore_Config_Switches(Registered);
    return;
  }
  // The tool set's own units: the latest language and fixed policies.
  Language_Version_In_Force = Latest_Language_Version;
  Language_Version_Explicit = Latest_Language_Version;
  Version_Pragma_Node = Types::Empty;
  Check_Policy_List = Types::Empty;
  Default_Pool = Types::Empty;
  Assertions_Enabled = false;
  Assume_No_Invalid_Values = false;
  Check_Float_Overflow = false;
  Default_Scalar_Storage_Order = ' ';
  Dynamic_Elaboration_Checks = false;
  Optimize_Alignment = 'O';
  Overflow_Mode_General = 1;
  Overflow_Mode_Assertions = 1;
  Persistent_BSS_Mode = false;
  // Settings not assigned in this branch, such as Fast_Math and Koral_Mode, keep the values in
  // force before the call.
  Prefix_Exception_Messages = true;
  Uneval_Old = 'E';
  Use_Legacy_Size_Attribute = false;
  Validity_Checks_On = true;
}

void Initialize() {
  // Assigned in place, so the references bound to its fields stay valid.
  State = Option_State{};
  Registered = Config_Switch_Set{};
  Config_Registered = false;
}

}  // namespace Opt
