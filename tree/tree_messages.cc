#include "tree/tree_messages.h"

#include <string>

#include "core/err_vars.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/table.h"
#include "core/warnsw.h"
#include "source/errutil.h"

namespace Tree_Messages {

namespace {
constinit Tables::Table<Posted_Message, 1, 20, 100> Messages{"Tree_Messages"};

void Record(std::string_view text, Types::Source_Ptr location, Types::Source_Ptr insertion) {
  Messages.Add_Item({Namet::Find_Name_For_Text(text), location, insertion});
  if (insertion != Types::No_Location) Err_Vars::Insert_Location = insertion;
  Errutil::Post_Message_At(text, location);
}
}  // namespace

Types::Source_Ptr Version_Pragma_Location = Types::No_Location;

void Initialize() {
  Messages.Reset_Table();
  Error_Count = 0;
  Serious_Error_Count = 0;
  Erroutc::Forget_Chain();
  Version_Pragma_Location = Types::No_Location;
}

void Post_Ada_2022_Feature_Error(std::string_view text, Types::Source_Ptr location) {
  if (Opt::Language_Version_In_Force > Opt::Ada_2012) return;
  std::string message(text);
  message += " is an Ada 2022 feature";
  Record(message, location, Types::No_Location);
  if (Version_Pragma_Location == Types::No_Location)
    Record("\\unit must be compiled with -vorn2022 switch", location, Types::No_Location);
  else
    Record("\\incompatible with Ada version set#", location, Version_Pragma_Location);
  if (Opt::Front_End_Mode == Opt::Generate_Code) Opt::Front_End_Mode = Opt::Check_Semantics;
  // With no code generated, references cannot be judged any more.
  Warnsw::Set_Warning(Warnsw::Check_Unreferenced, false);
  Warnsw::Set_Warning(Warnsw::Check_Unreferenced_Formals, false);
}

int32_t Posted_Count() { return Messages.Last_Index(); }

Posted_Message Posted(int32_t index) {
  Types::Internal_Check(index >= 1 && index <= Messages.Last_Index(),
                        "tree_messages.cc: message index out of range");
  return Messages[index];
}

}  // namespace Tree_Messages
