// Built-in macros: identifiers whose expansion the preprocessor computes
// where they are used (the line and the file, the date and the time, a
// counter, the include depth and the __has_* queries).  Their nodes are
// marked with a built-in kind when the reader's tables are set up; this
// unit makes the text of each and turns that text into the one token the
// expansion reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "compiler/cpp/line-map.h"

struct preproc_reader;
struct preproc_token;

namespace symtab {
struct ident_node;
}

namespace builtins {

// The built-in kinds a node holds in its value.
enum builtin_kind : uint32_t {
  BT_LINE = 0,
  BT_DATE = 1,
  BT_FILE = 2,
  BT_FILE_NAME = 3,
  BT_BASE_FILE = 4,
  BT_INCLUDE_LEVEL = 5,
  BT_TIME = 6,
  BT_STDC = 7,
  BT_PRAGMA = 8,
  BT_TIMESTAMP = 9,
  BT_COUNTER = 10,
  BT_HAS_ATTRIBUTE = 11,  // __has_attribute and __has_cpp_attribute
  BT_HAS_STD_ATTRIBUTE = 12,
  BT_HAS_BUILTIN = 13,
  BT_HAS_INCLUDE = 14,
  BT_HAS_INCLUDE_NEXT = 15,
  BT_HAS_FEATURE = 16,
  BT_HAS_EXTENSION = 17,
  builtin_kind_count = 18,
};

// What the reader keeps for the built-ins.
struct builtin_state {
  // The quoted date and time texts, made once a reader (in the spelling
  // pool); null until first needed.
  const unsigned char* date_text;
  const unsigned char* time_text;
  // The next value of __COUNTER__.
  uint32_t counter;
};

// How the build time was determined (build_time_answer::kind).
enum build_time_kind : int {
  build_time_undetermined = 0,
  build_time_fixed = -1,    // the client's epoch, broken down in UTC
  build_time_current = -2,  // the clock, broken down in local time
  build_time_unknown = -3,  // errno tells why
};

struct build_time_answer {
  time_t value;
  int kind;  // a build_time_kind
};

// The text NODE expands to, the invocation ending at LOCATION: a
// NUL-terminated text in the reader's spelling pool.  __has_include and
// __has_include_next read their operand from the token stream.
const unsigned char* _cpp_builtin_macro_text(preproc_reader* reader, symtab::ident_node* node,
                                             line_map::location_t location);

// Expands NODE, whose name lies at LOCATION and whose invocation ends at
// END_LOCATION: 0 when the name stays an ordinary token (_Pragma inside a
// directive or while arguments are pre-expanded, or until the pragmas'
// unit installs the operator), 1 when one token was pushed for the
// expansion to read next, or when _Pragma ran.
int expand_builtin_macro(preproc_reader* reader, symtab::ident_node* node,
                         line_map::location_t location, line_map::location_t end_location);

// The time __DATE__ and __TIME__ stand for, determined once a reader; an
// unknown time puts back the errno that made it so.
build_time_answer build_time(preproc_reader* reader);

// Copies LENGTH bytes of TEXT to DESTINATION as the inside of a string
// literal (a backslash before '"' and '\\', a newline as "\n"); the end
// of what was written.  DESTINATION needs room for 2 x LENGTH bytes.
unsigned char* escape_into_string(unsigned char* destination, const unsigned char* text,
                                  size_t length);

}  // namespace builtins
