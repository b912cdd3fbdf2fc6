/*
 * Restarts message posting by clearing the shared Erroutc state before Errout sets up its own.
 */
#include "tree/tree_messages.h"

namespace Tree_Messages {

void Initialize() {
  Erroutc::Reset_Error_Table();
  Errout::Forget_Message_Chain();
  // These two are references to Erroutc's counters.
  Error_Count = 0;
  Serious_Error_Count = 0;
  Erroutc::Warning_Count = Erroutc::Warning_Info_Count = Erroutc::Info_Count = 0;
  Erroutc::Check_Count = Erroutc::Warnings_As_Errors_Count = 0;
  Errout::Initialize();
}

}  // namespace Tree_Messages
