// The name table: every text that must last (identifiers, file names, unit
// names, paths) is entered once and referred to by its Name_Id.  Names are
// assembled in builders, most often the process-wide Shared_Name_Buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/types.h"

namespace Namet {

using Types::Name_Id;

// A bounded character buffer.  Positions are 0-based in Characters; the
// length is Current_Length.  Make local ones with Local_Name_Builder<N>.
class Name_Builder {
 public:
  Name_Builder(const Name_Builder&) = delete;
  Name_Builder& operator=(const Name_Builder&) = delete;

  const int32_t Max_Length;
  int32_t Current_Length = 0;
  char* const Characters;

  std::string_view Text() const { return {Characters, static_cast<size_t>(Current_Length)}; }
  void Clear() { Current_Length = 0; }

 protected:
  constexpr Name_Builder(int32_t max_length, char* storage)
      : Max_Length(max_length), Characters(storage) {}
};

template <int32_t N>
class Local_Name_Builder : public Name_Builder {
 public:
  Local_Name_Builder() : Name_Builder(N, Storage) {}

 private:
  char Storage[N];
};

inline constexpr int32_t Shared_Name_Buffer_Length = 131'064;  // 16#1FFF8#
extern Name_Builder& Shared_Name_Buffer;

void Initialize();  // Reset_Name_Table

// Lookup and entry.
Name_Id Find_Name(const Name_Builder& b);
Name_Id Find_Name_For_Text(std::string_view text);
Name_Id Enter_Name(const Name_Builder& b);
Name_Id Enter_Name_For_Text(std::string_view text);
void Reset_Name_Table();
bool Is_Valid_Name_Id(Name_Id id);
inline bool Name_Present(Name_Id id) { return id != Types::No_Name; }
int32_t Name_Length_Of(Name_Id id);
Name_Id Last_Name_Id();
int32_t Name_Count();

// The stored text of a valid name (a view into the table: valid until the
// next entry is made).
std::string_view Name_View(Name_Id id);

// Per-name information.
bool Name_Flag_1(Name_Id id);
bool Name_Flag_2(Name_Id id);
bool Name_Flag_3(Name_Id id);
void Set_Name_Flag_1(Name_Id id, bool value);
void Set_Name_Flag_2(Name_Id id, bool value);
void Set_Name_Flag_3(Name_Id id, bool value);
uint8_t Name_Byte_Info(Name_Id id);
void Set_Name_Byte_Info(Name_Id id, uint8_t value);
int32_t Name_Int_Info(Name_Id id);
void Set_Name_Int_Info(Name_Id id, int32_t value);

// Building texts: the *_To forms take a builder, the others the shared one.
void Append_Char_To(Name_Builder& b, char c);
void Append_Char(char c);
void Append_Text_To(Name_Builder& b, std::string_view text);
void Append_Text(std::string_view text);
void Append_Buffer_To(Name_Builder& b, const Name_Builder& other);
void Append_Nat_To(Name_Builder& b, int32_t value);
void Append_Nat(int32_t value);
void Append_Name(Name_Builder& b, Name_Id id);
void Append_Name_To_Shared_Buffer(Name_Id id);
void Load_Name(Name_Id id);  // Shared_Name_Buffer := the stored text
std::string Name_Text(Name_Id id);
std::string Buffer_Text(const Name_Builder& b);

// Writing through Output.
void Put_Name(Name_Id id);

}  // namespace Namet
