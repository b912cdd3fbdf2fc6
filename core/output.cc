/*
 * Collects characters into one line buffer and sends them on when a line ends, the buffer fills or
 * the destination changes. The writers all come down to Put_Char and the two line-end calls, then
 * Flush_Buffer adds the indentation and Write_Piece passes the piece to the hook or, without one,
 * to the current descriptor. A failed write ends the program. The buffer, indentation, destination
 * and hook are shared state without locking, so calls from several threads must not overlap.
 */
#include "core/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/atomic_file.h"
#include "core/file_services.h"
#include "core/types.h"

namespace Output {

namespace {

// Position 0 is unused so that positions match the 1-based columns; one more
// place than the text holds lets a line end always fit.
char Line_Buffer[Buffer_Max + 2];
// The place for the next character, from 1 for an empty line to Buffer_Max + 1 for a full one
// between calls.
int32_t Next_Col = 1;
int32_t Indent = 0;
int Destination = 1;
int Stack[3];
int32_t Stack_Count = 0;
Output_Hook Hook = nullptr;

bool Write_All(int fd, const char* data, size_t length) {
  return File_Services::Write(fd, data, length);
}

// The message is skipped when standard error is the destination, as that is where the write just
// failed. _Exit runs no exit handlers, so the temporary files are removed explicitly first.
[[noreturn]] void Disk_Full() {
  if (Destination != 2) {
    Destination = 2;
    Hook = nullptr;
    Next_Col = 1;
    static const char msg[] = "fatal error: disk full\n";
    Write_All(2, msg, sizeof msg - 1);
  }
  Atomic_File::Remove_Temporaries();
  std::_Exit(2);
}

void Write_Piece(const char* data, size_t len) {
  // A hook takes precedence over whatever descriptor is selected.
  if (Hook != nullptr) {
    Hook(std::string_view(data, len));
    return;
  }
  if (!Write_All(Destination, data, len)) Disk_Full();
}

void Put_Digits(uint64_t magnitude, bool negative) {
  char digits[24];
  int n = 0;
  // Digits come out lowest first and are put in reverse. The loop runs at least once, so that 0
  // gives "0".
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) Put_Char('-');
  while (n > 0) Put_Char(digits[--n]);
}

}  // namespace

// Text still in the buffer is dropped, not written.
void Initialize() {
  // The buffer's characters are read only below Next_Col, so they are left
  // as they are: filling the 32 KB would touch each of its pages at every
  // start of every program.
  Next_Col = 1;
  Indent = 0;
  Destination = 1;
  Stack_Count = 0;
  Hook = nullptr;
}

void Flush_Buffer() {
  int32_t len = Next_Col - 1;
  if (len == 0) return;
  const char* text = Line_Buffer + 1;
  // A lone line end gets no indentation, which would only be trailing blanks, and a piece too long
  // for it goes out as it is. Otherwise blanks and text form one piece: indentation 6 and "x\n"
  // give 8 characters in a single write.
  if (Indent == 0 || Indent + len > Buffer_Max - 1 || (len == 1 && text[0] == '\n')) {
    Write_Piece(text, static_cast<size_t>(len));
  } else {
    char piece[Buffer_Max + 64];
    std::memset(piece, ' ', static_cast<size_t>(Indent));
    std::memcpy(piece + Indent, text, static_cast<size_t>(len));
    Write_Piece(piece, static_cast<size_t>(Indent + len));
  }
  Next_Col = 1;
}

void Put_Char(char c) {
  if (Next_Col > Buffer_Max) Flush_Buffer();
  if (c == '\n') {
    Put_Line_End();
  } else {
    Line_Buffer[Next_Col++] = c;
  }
}

void Put_String(std::string_view text) {
  for (char c : text) Put_Char(c);
}

// For "abc" and three blanks, Next_Col is 7 and moves back to 4, where the line end is stored.
// Blanks already flushed cannot be taken back.
void Put_Line_End() {
  int32_t i = Next_Col;
  while (i > 1 && Line_Buffer[i - 1] == ' ') --i;
  Line_Buffer[i] = '\n';
  Next_Col = i + 1;
  Flush_Buffer();
}

void Put_Line_End_Keep_Blanks() {
  Line_Buffer[Next_Col] = '\n';
  ++Next_Col;
  Flush_Buffer();
}

void Put_String_Line(std::string_view text) {
  Put_String(text);
  Put_Line_End();
}

void Put_Spaces(int32_t count) {
  for (int32_t i = 0; i < count; ++i) Put_Char(' ');
}

void Put_Int(int32_t value) {
  // Negating in unsigned arithmetic avoids signed overflow: INT32_MIN gives the magnitude
  // 2147483648.
  Put_Digits(value < 0 ? 0u - static_cast<uint64_t>(static_cast<int64_t>(value))
                       : static_cast<uint64_t>(value),
             value < 0);
}

void Put_Long_Int(int64_t value) {
  Put_Digits(value < 0 ? 0ull - static_cast<uint64_t>(value) : static_cast<uint64_t>(value),
             value < 0);
}

void Select_Standard_Output() {
  // Pending text belongs to the old destination, so it must leave before the switch.
  Flush_Buffer();
  Destination = 1;
}

void Select_Error_Output() {
  Flush_Buffer();
  Destination = 2;
}

void Select_Output_Descriptor(int fd) {
  Flush_Buffer();
  Destination = fd;
}

int Current_Destination() { return Destination; }

void Push_Destination() {
  Types::Internal_Check(Stack_Count < 3, "output.cc: destination stack overflow");
  Stack[Stack_Count++] = Destination;
}

void Pop_Destination() {
  Types::Internal_Check(Stack_Count > 0, "output.cc: destination stack underflow");
  Flush_Buffer();
  Destination = Stack[--Stack_Count];
}

void Set_Output_Hook(Output_Hook hook) { Hook = hook; }
void Clear_Output_Hook() { Hook = nullptr; }

int32_t Output_Column() { return Next_Col; }

char Last_Char() { return Next_Col > 1 ? Line_Buffer[Next_Col - 1] : '\0'; }

void Delete_Last_Char() {
  if (Next_Col > 1) --Next_Col;
}

void Delete_Last_Char_If(char c) {
  if (Next_Col > 1 && Line_Buffer[Next_Col - 1] == c) --Next_Col;
}

void Increase_Indent() { Indent = (Indent + 3) % 40; }
// The remainder of a negative number is negative in C++, so 40 is added: from 0, -3 becomes 37.
void Decrease_Indent() { Indent = ((Indent - 3) % 40 + 40) % 40; }
int32_t Indentation() { return Indent; }

// Leaves an empty, unindented line for other text. Destination and hook are not saved.
void Save_Output_Line(Saved_Output_Line& saved) {
  std::memcpy(saved.Buffer, Line_Buffer + 1, Buffer_Max);
  saved.Next_Col = Next_Col;
  saved.Indentation = Indent;
  Next_Col = 1;
  Indent = 0;
}

// Any text pending at this point is overwritten without being written.
void Restore_Output_Line(const Saved_Output_Line& saved) {
  std::memcpy(Line_Buffer + 1, saved.Buffer, Buffer_Max);
  Next_Col = saved.Next_Col;
  Indent = saved.Indentation;
}

namespace {

template <typename F>
void On_Error_Output(F write) {
  Push_Destination();
  Select_Error_Output();
  write();
  Put_Line_End();
  Pop_Destination();
}

void Put_Quoted(char c) {
  Put_Char('\'');
  Put_Char(c);
  Put_Char('\'');
}

const char* Image(bool b) { return b ? "True" : "False"; }

template <typename F>
void Labeled(std::string_view label, F value) {
  // This push and the one in On_Error_Output take two of the three stack places, so a caller may
  // hold at most one.
  Push_Destination();
  Select_Error_Output();
  Put_String(label);
  Put_Char(' ');
  On_Error_Output(value);
  Pop_Destination();
}

}  // namespace

void Debug_Put_String(std::string_view text) {
  On_Error_Output([&] { Put_String(text); });
}
void Debug_Put_Char(char c) {
  On_Error_Output([&] { Put_Quoted(c); });
}
void Debug_Put_Int(int32_t value) {
  On_Error_Output([&] { Put_Int(value); });
}
void Debug_Put_Bool(bool value) {
  On_Error_Output([&] { Put_String(Image(value)); });
}

void Debug_Put_Labeled_String(std::string_view label, std::string_view text) {
  Labeled(label, [&] { Put_String(text); });
}
void Debug_Put_Labeled_Char(std::string_view label, char c) {
  Labeled(label, [&] { Put_Quoted(c); });
}
void Debug_Put_Labeled_Int(std::string_view label, int32_t value) {
  Labeled(label, [&] { Put_Int(value); });
}
void Debug_Put_Labeled_Bool(std::string_view label, bool value) {
  Labeled(label, [&] { Put_String(Image(value)); });
}

}  // namespace Output
