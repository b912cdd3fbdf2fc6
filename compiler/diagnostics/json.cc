/*
 * Builds and prints a tree of JSON values in which containers own their children, so deleting the
 * root frees the whole tree. An object keeps its members in a hash table for lookup and their keys
 * in a vector for order, and printing walks the vector and looks up each value. Values print
 * themselves recursively through a shared printer, whose indentation each container raises before
 * its children and lowers again afterwards. Keys and string values go through the same escaping
 * routine.
 */
#include "compiler/diagnostics/json.h"

#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "compiler/diagnostics/diagnostic.h"
#include "core/util.h"
#include "core/util_hash.h"

namespace json {

using pretty_print::pw_end_line;
using pretty_print::pw_put_char;
using pretty_print::pw_put_indentation;
using pretty_print::pw_put_text;

namespace {

constexpr uint64_t initial_member_slots = 13;

// Compact output gets ", "; formatted output starts a new line at the current indentation, so the
// caller must have set that before the first separator.
void put_separator(pp_writer* printer, bool formatted) {
  pw_put_char(printer, ',');
  if (formatted) {
    pw_end_line(printer);
    pw_put_indentation(printer);
  } else {
    pw_put_char(printer, ' ');
  }
}

}  // namespace

uint32_t member_descriptor::hash(const member_slot& slot) { return Util::hash_c_string(slot.key); }

bool member_descriptor::equal(const member_slot& slot, const char* key) {
  return std::strcmp(slot.key, key) == 0;
}

void json_value::write_to_stream(FILE* stream, bool formatted) const {
  pp_writer printer;
  pretty_print::pw_init(&printer, 0);
  // The stream must be set before the flush, which has to come before the printer is destroyed.
  printer.buffer->stream = stream;
  print(&printer, formatted);
  pretty_print::pw_flush_if_requested(&printer);
  pretty_print::pw_destroy(&printer);
}

json_object::json_object() { hash_table::hash_table_create(members_, initial_member_slots); }

json_object::~json_object() {
  for (uint64_t i = 0; i < members_.size; ++i) {
    member_slot& slot = members_.entries[i];
    // Empty and deleted slots hold marker values in place of a key, so they must be skipped before
    // anything is freed.
    if (!hash_table::hash_table_live<member_descriptor>(slot)) continue;
    std::free(slot.key);
    delete slot.value;
  }
  // The vector borrows the key strings that the loop has just freed, so only its own storage is
  // released.
  vec::vec_release(key_order_);
  hash_table::hash_table_release(members_);
}

void json_object::set(const char* key, json_value* value) {
  ICE_CHECK(key != nullptr && value != nullptr, "set");
  const uint32_t hash = Util::hash_c_string(key);
  member_slot* slot = hash_table::hash_table_find_slot(members_, key, hash, true);
  // A slot made by this lookup still has a null key. Otherwise the member exists and keeps its key
  // string, so key_order_ needs no change: setting a, b and then a again prints a first, with its
  // new value.
  if (slot->key != nullptr) {
    delete slot->value;
    slot->value = value;
    return;
  }
  slot->key = Util::checked_strdup(key);
  slot->value = value;
  // The pointer to the slot's own copy is stored. The string stays where it is even if the table
  // moves its slots.
  vec::vec_push(key_order_, static_cast<const char*>(slot->key));
}

json_value* json_object::get(const char* key) const {
  ICE_CHECK(key != nullptr, "get");
  // Without the insert flag an absent key gives null and adds no slot.
  member_slot* slot =
      hash_table::hash_table_find_slot(members_, key, Util::hash_c_string(key), false);
  return slot != nullptr ? slot->value : nullptr;
}

void json_object::set_text_member(const char* key, const char* text) { set(key, string(text)); }

void json_object::set_integer_member(const char* key, int64_t value) {
  set(key, new json_integer(value));
}

void json_object::set_float_member(const char* key, double value) {
  set(key, new json_float(value));
}

void json_object::set_bool_member(const char* key, bool flag) { set(key, new json_literal(flag)); }

void json_object::print(pp_writer* printer, bool formatted) const {
  pw_put_char(printer, '{');
  if (formatted) ++printer->indentation;
  const uint32_t count = vec::vec_length(key_order_);
  for (uint32_t i = 0; i < count; ++i) {
    if (i > 0) put_separator(printer, formatted);
    const char* key = (*key_order_)[i];
    const json_value* value = get(key);
    const uint64_t key_length = std::strlen(key);
    print_json_string(printer, key, key_length);
    pw_put_text(printer, ": ");
    if (formatted) {
      // The 4 counts two quotes, the colon and the blank. For the key "ab" the shift is 6, so the
      // lines of a nested value start below its own first character, not below the key.
      const int shift = static_cast<int>(key_length) + 4;
      printer->indentation += shift;
      value->print(printer, true);
      printer->indentation -= shift;
    } else {
      value->print(printer, false);
    }
  }
  if (formatted) --printer->indentation;
  pw_put_char(printer, '}');
}

json_array::~json_array() {
  const uint32_t count = vec::vec_length(elements_);
  for (uint32_t i = 0; i < count; ++i) delete (*elements_)[i];
  vec::vec_release(elements_);
}

void json_array::append(json_value* value) {
  ICE_CHECK(value != nullptr, "append");
  vec::vec_push(elements_, value);
}

void json_array::print(pp_writer* printer, bool formatted) const {
  pw_put_char(printer, '[');
  // One column for the bracket, so later elements line up under the first.
  if (formatted) ++printer->indentation;
  const uint32_t count = vec::vec_length(elements_);
  for (uint32_t i = 0; i < count; ++i) {
    if (i > 0) put_separator(printer, formatted);
    (*elements_)[i]->print(printer, formatted);
  }
  if (formatted) --printer->indentation;
  pw_put_char(printer, ']');
}

void json_integer::print(pp_writer* printer, bool) const {
  char text[1024];
  std::snprintf(text, sizeof text, "%" PRId64, value_);
  pw_put_text(printer, text);
}

// JSON has no infinities and no NaN: those print as null.
void json_float::print(pp_writer* printer, bool) const {
  if (!std::isfinite(value_)) {
    pw_put_text(printer, "null");
    return;
  }
  char text[1024];
  // This format keeps six significant digits: 0.1234567 prints as 0.123457.
  std::snprintf(text, sizeof text, "%g", value_);
  pw_put_text(printer, text);
}

json_string::json_string(const char* text) {
  ICE_CHECK(text != nullptr, "string");
  text_ = Util::checked_strdup(text);
  length_ = std::strlen(text);
}

json_string::json_string(const char* buffer, uint64_t length) {
  ICE_CHECK(buffer != nullptr, "string");
  // An empty text still gets one byte, so that the request is never for zero bytes.
  text_ = static_cast<char*>(Util::checked_malloc(length > 0 ? length : 1));
  std::memcpy(text_, buffer, length);
  length_ = length;
}

json_string::~json_string() { std::free(text_); }

void json_string::print(pp_writer* printer, bool) const {
  // The stored length is passed on, so a NUL byte inside the text is printed as an escape and does
  // not end it.
  print_json_string(printer, text_, length_);
}

void json_literal::print(pp_writer* printer, bool) const {
  switch (kind_) {
    case kind_true:
      pw_put_text(printer, "true");
      break;
    case kind_false:
      pw_put_text(printer, "false");
      break;
    case kind_null:
      pw_put_text(printer, "null");
      break;
    // The constructor takes a kind number unchecked, so one that is not a literal is caught here.
    default:
      ICE_FAIL("print");
  }
}

json_string* string(const char* text) { return new json_string(text); }

json_string* string(const char* buffer, uint64_t length) { return new json_string(buffer, length); }

void print_json_string(pp_writer* printer, const char* bytes, uint64_t length) {
  pw_put_char(printer, '"');
  for (uint64_t i = 0; i < length; ++i) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the test for control
    // characters below. As unsigned values they are copied through unchanged, which keeps UTF-8
    // sequences whole.
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    switch (c) {
      case '\b':
        pw_put_text(printer, "\\b");
        break;
      case '\t':
        pw_put_text(printer, "\\t");
        break;
      case '\n':
        pw_put_text(printer, "\\n");
        break;
      case '\f':
        pw_put_text(printer, "\\f");
        break;
      case '\r':
        pw_put_text(printer, "\\r");
        break;
      case '"':
        pw_put_text(printer, "\\\"");
        break;
      case '\\':
        pw_put_text(printer, "\\\\");
        break;
      default:
        if (c < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          pw_put_text(printer, escape);
        } else {
          pw_put_char(printer, static_cast<char>(c));
        }
    }
  }
  pw_put_char(printer, '"');
}

}  // namespace json
