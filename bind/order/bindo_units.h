// The unit records that take part in the graph-based elaboration order and
// the invocation signatures of their constructs.
#pragma once

#include <cstdint>
#include <vector>

#include "libinfo/ali.h"

namespace Bindo {

// Sized for the units table; emptied.
void Prepare_Unit_Sets();
// Every unit record except those of a stand-alone library's interface, and
// the signatures of their invocation constructs.
void Collect_Units();
void Release_Unit_Sets();

bool Is_Unit_To_Elaborate(ALI::U_Id unit);
bool Is_Signature_To_Elaborate(ALI::IS_Id signature);
int32_t Number_Of_Elaborable_Units();
int32_t Number_Of_Units();  // the last index of the units table
// The collected units, in increasing unit order.
const std::vector<ALI::U_Id>& Units_To_Elaborate();
// Beside each of these, the ranges of its unit record's withs, invocation
// constructs and invocation relations (each empty when its first is 0 or
// its last lies below its first), copied out of the large unit records.
struct Unit_Ranges {
  ALI::With_Index First_With;
  ALI::With_Index Last_With;
  ALI::IC_Id First_Construct;
  ALI::IC_Id Last_Construct;
  ALI::IR_Id First_Relation;
  ALI::IR_Id Last_Relation;
};
const std::vector<Unit_Ranges>& Ranges_To_Elaborate();
// Lets go of the ranges once the graphs are built (the rest of the sets
// stays).
void Release_Unit_Ranges();
// The number of with lines, invocation constructs and invocation relations
// of the collected units.
int32_t Number_Of_Collected_Withs();
int32_t Number_Of_Collected_Constructs();
int32_t Number_Of_Collected_Relations();

inline ALI::U_Id Spec_Unit_Of(ALI::U_Id unit) { return unit + 1; }
inline ALI::U_Id Body_Unit_Of(ALI::U_Id unit) { return unit - 1; }
// The unit that the name names, 0 when none was read.
ALI::U_Id Unit_Of_Name(Types::Unit_Name_Id name);

}  // namespace Bindo
