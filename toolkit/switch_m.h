// Compiler switch normalisation: splits a compiler switch into its
// normalised components, one setting per component ("-vornwae" holds
// "-vornwa" and "-vornwe"; "-Wall" stands for "-vornwa" and "-Wall"), so that
// the switches of two compilations can be compared component by component.
// Every distinct component text is stored once for the whole run and shared.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace Switch::M {

// A switch list: elements 1 to Last of the latest call are valid (element I
// is Elements[I - 1]).  The texts live until the process ends.
struct Switch_List {
  std::vector<std::string_view> Elements;
  std::string_view Element(int32_t index) const { return Elements[static_cast<size_t>(index - 1)]; }
};

void Initialize();

// Last := 0, then the components of Switch are appended from element 1 on;
// Last = 0 means that the switch takes no part in the comparison.
void Expand_Compiler_Switches(std::string_view Switch, Switch_List& Switches, int32_t& Last);

// The components of Switch as a new list (empty when there are none).
std::vector<std::string_view> Expanded_Compiler_Switches(std::string_view Switch);

// Appends the stored copy of Text (made on first use) as element Last + 1.
void Add_Switch_Component(std::string_view Text, Switch_List& Switches, int32_t& Last);

// The number of distinct component texts stored so far.
int32_t Normalized_Switch_Count();

}  // namespace Switch::M
