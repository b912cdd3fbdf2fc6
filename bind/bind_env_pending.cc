// The store of the bind environment ("-V<key>=<value>") until the generator
// keeps it with the rest of what it writes: the limits are checked and the
// pair is entered in the name table, the later value of a key replacing
// the earlier one.
#include <map>
#include <string>
#include <string_view>

#include "core/namet.h"
#include "core/osint.h"

namespace Bindgen {

void Store_Bind_Environment_Pair(std::string_view key, std::string_view value);

namespace {
std::map<Types::Name_Id, Types::Name_Id> Pending_Pairs;
constexpr size_t Max_Length = 255;
}  // namespace

void Store_Bind_Environment_Pair(std::string_view key, std::string_view value) {
  if (key.size() > Max_Length) {
    Osint::Fail_Tool("bind environment key \"" + std::string(key) + "\" too long");
  }
  if (value.size() > Max_Length) {
    Osint::Fail_Tool("bind environment value \"" + std::string(value) + "\" too long");
  }
  Pending_Pairs[Namet::Find_Name_For_Text(key)] = Namet::Find_Name_For_Text(value);
}

}  // namespace Bindgen
