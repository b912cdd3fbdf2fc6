// The bind environment: the key/value pairs given to the binder with
// "-V<key>=<value>", which the generated main program hands to the run
// time.  Keys and values are names of the name table; storing a key again
// replaces its value.
#pragma once

#include <string_view>
#include <vector>

#include "core/types.h"

namespace Bind_Env {

inline constexpr size_t Max_Text_Length = 255;

struct Pair {
  Types::Name_Id Key;
  Types::Name_Id Value;
};

// Empties the table; called once at start-up.
void Initialize();

// Called by the switch scanner for each "-V": fails (status 4) with
// 'bind environment key "<key>" too long' or 'bind environment value
// "<value>" too long' past 255 characters (the key is tested first);
// otherwise enters both texts in the name table and stores the pair.
void Store_Bind_Environment_Pair(std::string_view key, std::string_view value);

// Stores or replaces.
void Set_Bind_Environment_Value(Types::Name_Id key, Types::Name_Id value);

// The value stored for KEY, or No_Name.
Types::Name_Id Bind_Environment_Value(Types::Name_Id key);

// Every pair in the order the generated program lists them.
std::vector<Pair> Bind_Environment_Pairs();

}  // namespace Bind_Env
