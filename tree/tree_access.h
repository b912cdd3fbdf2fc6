// The typed field accessors of nodes and entities, produced from the field
// lines of tree_fields.def: one getter and one setter template a family, with
// the field's place, check and value conventions as template arguments.
#pragma once

#include <cstdint>

#include "core/snames.h"
#include "core/types.h"
#include "tree/atree.h"
#include "tree/tree_tables.h"

namespace Tree_Access {

using Atree::Field_Kind;
using Types::Node_Id;

enum Component_Alignment_Kind : uint8_t {
  Calign_Default = 0,
  Calign_Component_Size = 1,
  Calign_Component_Size_4 = 2,
  Calign_Storage_Unit = 3,
};

// The accessor value of a field kind.
template <Field_Kind K>
struct Value_Of {
  using Type = int32_t;
};
template <>
struct Value_Of<Atree::Flag_Field> {
  using Type = bool;
};
template <>
struct Value_Of<Atree::Convention_Id_Field> {
  using Type = Snames::Convention_Id;
};
template <>
struct Value_Of<Atree::Component_Alignment_Kind_Field> {
  using Type = Component_Alignment_Kind;
};
template <>
struct Value_Of<Atree::Small_Paren_Count_Type_Field> {
  using Type = uint8_t;
};
template <Field_Kind K>
using Value = typename Value_Of<K>::Type;

// The header entry of N, or null for a node beyond the last (which reads
// as zero).
inline bool Exists(Node_Id n) {
  return static_cast<uint32_t>(n) <= static_cast<uint32_t>(Atree::Node_Offsets.Last_Index());
}
inline const Atree::Node_Header_Entry* Entry_Of(Node_Id n) {
  if (static_cast<uint32_t>(n) > static_cast<uint32_t>(Atree::Node_Offsets.Last_Index()))
    return nullptr;
  return &Atree::Node_Offsets[n];
}

// Slot SLOT of the node of ENTRY; the slot index, computed in 64 bits, must
// lie inside the Slots table.  The checked 64-bit index is the one used for
// the load, so that it folds into the address (no second, 32-bit index).
template <int32_t Slot>
inline uint32_t Slot_Of(const Atree::Node_Header_Entry& entry) {
  if constexpr (Slot <= 2) {
    return entry.Header_Slots[Slot];
  } else {
    const int64_t index = int64_t{entry.Slots_Base} + Slot;
    constexpr int64_t low = decltype(Atree::Slots)::Low;
    if (static_cast<uint64_t>(index - low) >= static_cast<uint64_t>(Atree::Slots.Count()))
      Atree::Fail_Store_Check(__LINE__);
    return Atree::Slots.Data()[index - low];
  }
}

// The raw bits of a field (Offset in units of the field's size).
template <Field_Kind K, int32_t Offset>
inline uint32_t Load_From(const Atree::Node_Header_Entry& entry) {
  constexpr int32_t bits = Atree::Field_Bits(K);
  if constexpr (bits == 32) {
    return Slot_Of<Offset>(entry);
  } else {
    constexpr int32_t bit = Offset * bits;
    constexpr uint32_t mask = (1u << bits) - 1;
    return (Slot_Of<bit / 32>(entry) >> (bit % 32)) & mask;
  }
}
template <Field_Kind K, int32_t Offset>
inline uint32_t Load(Node_Id n) {
  return Exists(n) ? Load_From<K, Offset>(Atree::Node_Offsets[n]) : 0;
}

// Membership of a kind in a constant set: the word is chosen by
// comparisons, so the test reads no table.
struct Kind_Range {
  int32_t First, Last;  // Last < First when the set is no single range
};
template <typename Set>
constexpr Kind_Range Single_Range(const Set& s, int32_t count) {
  int32_t first = -1, last = -2;
  for (int32_t k = 0; k < count; ++k) {
    if (!s.Contains(static_cast<uint32_t>(k))) continue;
    if (first < 0)
      first = k;
    else if (last != k - 1)
      return {0, -1};
    last = k;
  }
  return first < 0 ? Kind_Range{0, -1} : Kind_Range{first, last};
}

template <Sinfo::Nodes::Node_Kind_Set S>
inline bool In_Node_Kinds(uint32_t k) {
  constexpr Kind_Range r = Single_Range(S, 256);
  if constexpr (r.Last >= r.First)
    return k - static_cast<uint32_t>(r.First) <= static_cast<uint32_t>(r.Last - r.First);
  uint64_t w = k < 64 ? S.Words[0] : k < 128 ? S.Words[1] : k < 192 ? S.Words[2] : S.Words[3];
  return k < 256 && ((w >> (k & 63)) & 1) != 0;
}
template <Einfo::Entities::Entity_Kind_Set S>
inline bool In_Entity_Kinds(uint32_t k) {
  constexpr Kind_Range r = Single_Range(S, 128);
  if constexpr (r.Last >= r.First)
    return k - static_cast<uint32_t>(r.First) <= static_cast<uint32_t>(r.Last - r.First);
  uint64_t w = k < 64 ? S.Words[0] : S.Words[1];
  return k < 128 && ((w >> (k & 63)) & 1) != 0;
}

template <Field_Kind K, int32_t Offset>
inline void Store(Node_Id n, uint32_t raw) {
  constexpr int32_t bits = Atree::Field_Bits(K);
  if constexpr (bits == 32) {
    Atree::Slot_Word(n, Offset) = raw;
  } else {
    constexpr int32_t bit = Offset * bits;
    constexpr uint32_t mask = ((1u << bits) - 1) << (bit % 32);
    uint32_t& word = Atree::Slot_Word(n, bit / 32);
    word = (word & ~mask) | ((raw << (bit % 32)) & mask);
  }
}

// The getter's view of the stored bits: a stored 0 reads as No_Element_List
// for element lists and as No_Uint for Uint fields.
template <Field_Kind K>
inline Value<K> From_Raw(uint32_t raw) {
  if constexpr (K == Atree::Flag_Field) {
    return raw != 0;
  } else if constexpr (K == Atree::Elist_Id_Field) {
    return raw == 0 ? Atree::No_Element_List : static_cast<int32_t>(raw);
  } else if constexpr (K == Atree::Uint_Field) {
    return raw == 0 ? Types::No_Uint : static_cast<int32_t>(raw);
  } else {
    return static_cast<Value<K>>(raw);
  }
}

template <Field_Kind K>
inline uint32_t To_Raw(Value<K> v) {
  return static_cast<uint32_t>(v);
}

}  // namespace Tree_Access
