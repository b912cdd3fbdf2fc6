/*
 * Keeps the bind environment in a chained hash table: Entries holds the pairs in order of first
 * insertion, and Heads gives the index of the newest entry in each chain. Text pairs are checked
 * for length, turned into name ids and passed to the id-based store, and lookups walk the same
 * chains. Heads indexes into Entries, so the two must be reset together.
 */
#include "bind/bind_env.h"

#include <array>
#include <string>

#include "core/namet.h"
#include "core/osint.h"

namespace Bind_Env {

namespace {

// 37 chains; a key's chain is its name id past No_Name modulo 36, so the
// last chain stays empty.  New keys go to the head of their chain.
constexpr int32_t Class_Count = 37;

struct Entry {
  Types::Name_Id Key;
  Types::Name_Id Value;
  int32_t Next;  // index in Entries, -1 at the end of the chain
};

// A head of 0 would mean Entries[0], so empty chains need -1.
constexpr std::array<int32_t, Class_Count> Empty_Heads() {
  std::array<int32_t, Class_Count> heads{};
  for (int32_t& h : heads) h = -1;
  return heads;
}

std::vector<Entry> Entries;
constinit std::array<int32_t, Class_Count> Heads = Empty_Heads();

// An id 40 past No_Name falls in chain 4. An id below No_Name would give a negative index into
// Heads.
int32_t Class_Of(Types::Name_Id key) {
  int64_t offset = static_cast<int64_t>(key) - static_cast<int64_t>(Types::No_Name);
  return static_cast<int32_t>(offset % (Class_Count - 1));
}

}  // namespace

void Initialize() {
  Entries.clear();
  Heads = Empty_Heads();
}

void Store_Bind_Environment_Pair(std::string_view key, std::string_view value) {
  if (key.size() > Max_Text_Length)
    Osint::Fail_Tool("bind environment key \"" + std::string(key) + "\" too long");
  if (value.size() > Max_Text_Length)
    Osint::Fail_Tool("bind environment value \"" + std::string(value) + "\" too long");
  Set_Bind_Environment_Value(Namet::Find_Name_For_Text(key), Namet::Find_Name_For_Text(value));
}

void Set_Bind_Environment_Value(Types::Name_Id key, Types::Name_Id value) {
  int32_t c = Class_Of(key);
  for (int32_t e = Heads[c]; e >= 0; e = Entries[e].Next) {
    if (Entries[e].Key == key) {
      // Replacing in place keeps the key's position in the listing.
      Entries[e].Value = value;
      return;
    }
  }
  // The new entry takes the old head as its Next before the head moves to it.
  Entries.push_back({key, value, Heads[c]});
  Heads[c] = static_cast<int32_t>(Entries.size() - 1);
}

Types::Name_Id Bind_Environment_Value(Types::Name_Id key) {
  for (int32_t e = Heads[Class_Of(key)]; e >= 0; e = Entries[e].Next)
    if (Entries[e].Key == key) return Entries[e].Value;
  return Types::No_Name;
}

std::vector<Pair> Bind_Environment_Pairs() {
  std::vector<Pair> pairs;
  for (int32_t c = 0; c < Class_Count; ++c)
    for (int32_t e = Heads[c]; e >= 0; e = Entries[e].Next)
      pairs.push_back({Entries[e].Key, Entries[e].Value});
  return pairs;
}

}  // namespace Bind_Env
