// The one buffered line writer of every program: the current line is built in
// a fixed buffer and written out at each line end, with trailing blanks
// removed, to standard output, standard error, another descriptor or a hook.
#pragma once

#include <cstdint>
#include <string_view>

namespace Output {

inline constexpr int32_t Buffer_Max = 32'767;  // text positions 1 .. Buffer_Max

// Receives exactly the piece that would have been written, line feed included.
using Output_Hook = void (*)(std::string_view piece);

struct Saved_Output_Line {
  char Buffer[Buffer_Max + 1];
  int32_t Next_Col;
  int32_t Indentation;
};

void Initialize();

// Writing.
void Put_String(std::string_view text);
void Put_Char(char c);
void Put_Line_End();
void Put_Line_End_Keep_Blanks();
void Put_String_Line(std::string_view text);
void Put_Spaces(int32_t count);
void Put_Int(int32_t value);
void Put_Long_Int(int64_t value);

// Destinations.
void Select_Standard_Output();
void Select_Error_Output();
void Select_Output_Descriptor(int fd);
int Current_Destination();
void Push_Destination();
void Pop_Destination();
void Set_Output_Hook(Output_Hook hook);
void Clear_Output_Hook();
void Flush_Buffer();

// Line editing and layout.
int32_t Output_Column();
char Last_Char();
void Delete_Last_Char();
void Delete_Last_Char_If(char c);
void Increase_Indent();
void Decrease_Indent();
int32_t Indentation();
void Save_Output_Line(Saved_Output_Line& saved);
void Restore_Output_Line(const Saved_Output_Line& saved);

// Debugging writers: each writes one value on standard error, ends the line,
// and returns to the previous destination.
void Debug_Put_String(std::string_view text);
void Debug_Put_Char(char c);
void Debug_Put_Int(int32_t value);
void Debug_Put_Bool(bool value);
void Debug_Put_Labeled_String(std::string_view label, std::string_view text);
void Debug_Put_Labeled_Char(std::string_view label, char c);
void Debug_Put_Labeled_Int(std::string_view label, int32_t value);
void Debug_Put_Labeled_Bool(std::string_view label, bool value);

}  // namespace Output
