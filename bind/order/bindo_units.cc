/*
 * Gathers in one pass over the units table the units that take part in the order, with their
 * ranges, totals and construct signatures, and then answers queries about them from file-level
 * tables. Prepare_Unit_Sets has to run before Collect_Units, because it sizes the flag tables that
 * Collect_Units indexes without growing them. The queries read this shared state until
 * Release_Unit_Sets empties it; the ranges may go earlier through Release_Unit_Ranges.
 */
#include "bind/order/bindo_units.h"

#include "bind/order/bindo_phases.h"
#include "core/namet.h"

namespace Bindo {

namespace {

std::vector<ALI::U_Id> Collected;
std::vector<Unit_Ranges> Collected_Ranges;  // beside Collected
int32_t Collected_Withs = 0;
int32_t Collected_Constructs = 0;
int32_t Collected_Relations = 0;
std::vector<bool> Collected_Flags;  // by unit
std::vector<bool> Signature_Flags;  // by signature

}  // namespace

void Prepare_Unit_Sets() {
  Collected.clear();
  Collected.reserve(static_cast<size_t>(ALI::Units_Last_Used()));
  Collected_Ranges.clear();
  Collected_Ranges.reserve(static_cast<size_t>(ALI::Units_Last_Used()));
  Collected_Withs = 0;
  Collected_Constructs = 0;
  Collected_Relations = 0;
  // One slot more than the last id lets an id serve directly as the index: 5 units give 6 slots,
  // and slot 0 stays false since ids start at 1.
  Collected_Flags.assign(static_cast<size_t>(ALI::Units_Last_Used()) + 1, false);
  Signature_Flags.assign(static_cast<size_t>(ALI::Invocation_Signatures.Last_Index()) + 1, false);
}

namespace {

// How many entries a unit's range FIRST .. LAST holds (FIRST 0: none).
int32_t Range_Length(int32_t first, int32_t last) {
  // Both ends count, so 4 .. 6 gives 3, while 4 .. 3 gives 0.
  return first != 0 && last >= first ? last - first + 1 : 0;
}

}  // namespace

void Collect_Units() {
  Phase_Start_Text(Unit_Collection);
  for (ALI::U_Id u = 1; u <= ALI::Units_Last_Used(); ++u) {
    const ALI::Unit_Entry& entry = ALI::Unit[u];
    // Skipped units keep a false flag and add nothing to the totals, yet Number_Of_Units still
    // counts them.
    if (entry.SAL_Interface) continue;
    Collected.push_back(u);
    Collected_Ranges.push_back({entry.First_With_Index, entry.Last_With_Index,
                                entry.First_Invocation_Construct, entry.Last_Invocation_Construct,
                                entry.First_Invocation_Relation, entry.Last_Invocation_Relation});
    Collected_Withs += Range_Length(entry.First_With_Index, entry.Last_With_Index);
    Collected_Constructs +=
        Range_Length(entry.First_Invocation_Construct, entry.Last_Invocation_Construct);
    Collected_Relations +=
        Range_Length(entry.First_Invocation_Relation, entry.Last_Invocation_Relation);
    Collected_Flags[static_cast<size_t>(u)] = true;
    // Without the test for 0, a unit that has no constructs would start reading at entry 0.
    for (ALI::IC_Id c = entry.First_Invocation_Construct;
         c != 0 && c <= entry.Last_Invocation_Construct; ++c) {
      ALI::IS_Id s = ALI::Invocation_Constructs[c].Signature;
      if (s > 0 && static_cast<size_t>(s) < Signature_Flags.size())
        Signature_Flags[static_cast<size_t>(s)] = true;
    }
  }
  Phase_End_Text(Unit_Collection);
}

void Release_Unit_Ranges() {
  // clear() alone keeps the storage allocated; shrink_to_fit() asks for it to be given back.
  Collected_Ranges.clear();
  Collected_Ranges.shrink_to_fit();
}

void Release_Unit_Sets() {
  Collected.clear();
  Collected.shrink_to_fit();
  Collected_Ranges.clear();
  Collected_Ranges.shrink_to_fit();
  Collected_Withs = 0;
  Collected_Constructs = 0;
  Collected_Relations = 0;
  Collected_Flags.clear();
  Signature_Flags.clear();
}

bool Is_Unit_To_Elaborate(ALI::U_Id unit) {
  // The size test also makes the answer false before the tables are prepared and after they are
  // released.
  return unit > 0 && static_cast<size_t>(unit) < Collected_Flags.size() &&
         Collected_Flags[static_cast<size_t>(unit)];
}

bool Is_Signature_To_Elaborate(ALI::IS_Id signature) {
  return signature > 0 && static_cast<size_t>(signature) < Signature_Flags.size() &&
         Signature_Flags[static_cast<size_t>(signature)];
}

int32_t Number_Of_Elaborable_Units() { return static_cast<int32_t>(Collected.size()); }
int32_t Number_Of_Units() { return ALI::Units_Last_Used(); }
const std::vector<ALI::U_Id>& Units_To_Elaborate() { return Collected; }
const std::vector<Unit_Ranges>& Ranges_To_Elaborate() { return Collected_Ranges; }
int32_t Number_Of_Collected_Withs() { return Collected_Withs; }
int32_t Number_Of_Collected_Constructs() { return Collected_Constructs; }
int32_t Number_Of_Collected_Relations() { return Collected_Relations; }

ALI::U_Id Unit_Of_Name(Types::Unit_Name_Id name) {
  if (name == Types::No_Name) return 0;
  // The name's integer slot is taken as a unit id only when it lies within the units table; other
  // values count as no unit.
  ALI::U_Id u = Namet::Name_Int_Info(name);
  return u > 0 && u <= ALI::Units_Last_Used() ? u : 0;
}

}  // namespace Bindo
