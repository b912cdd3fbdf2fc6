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
template <Field_Kind K> struct Value_Of { using Type = int32_t; };
template <> struct Value_Of<Atree::Flag_Field> { using Type = bool; };
template <> struct Value_Of<Atree::Convention_Id_Field> { using Type = Snames::Convention_Id; };
template <> struct Value_Of<Atree::Component_Alignment_Kind_Field> { using Type = Component_Alignment_Kind; };
template <> struct Value_Of<Atree::Small_Paren_Count_Type_Field> { using Type = uint8_t; };
template <Field_Kind K> using Value = typename Value_Of<K>::Type;

// The raw bits of a field of N (Offset in units of the field's size); a node
// beyond the last reads as zero.
template <Field_Kind K, int32_t Offset>
inline uint32_t Load(Node_Id n) {
  constexpr int32_t bits = Atree::Field_Bits(K);
  if constexpr (bits == 32) {
    return Atree::Slot_Value(n, Offset);
  } else {
    constexpr int32_t bit = Offset * bits;
    constexpr uint32_t mask = (1u << bits) - 1;
    return (Atree::Slot_Value(n, bit / 32) >> (bit % 32)) & mask;
  }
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
