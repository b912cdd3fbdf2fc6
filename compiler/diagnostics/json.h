// A write-only tree of JSON values, printed compactly on one line or in an
// indented layout in which siblings line up under the first.
#pragma once

#include <cstdint>
#include <cstdio>

#include "compiler/diagnostics/hash-table.h"
#include "compiler/diagnostics/pretty-print.h"
#include "compiler/diagnostics/vec.h"

namespace json {

using pretty_print::pp_writer;

enum kind : uint32_t {
  kind_object = 0,
  kind_array = 1,
  kind_integer = 2,
  kind_float = 3,
  kind_string = 4,
  kind_true = 5,
  kind_false = 6,
  kind_null = 7,
};

class json_value {
 public:
  virtual ~json_value() = default;
  virtual uint32_t value_kind() const = 0;
  // Appends the value's text to PRINTER, indented when FORMATTED.
  virtual void print(pp_writer* printer, bool formatted) const = 0;

  // Writes the value to STREAM through a printer of its own, with no
  // newline after it.
  void write_to_stream(FILE* stream, bool formatted) const;
};

// A member slot: the key (null when empty, 1 when deleted) and the value.
struct member_slot {
  char* key;
  json_value* value;
};

struct member_descriptor {
  using slot_type = member_slot;
  using compare_type = const char*;
  static uint64_t key_word(const member_slot& slot) {
    return reinterpret_cast<uintptr_t>(slot.key);
  }
  static void set_key_word(member_slot& slot, uint64_t word) {
    slot.key = reinterpret_cast<char*>(static_cast<uintptr_t>(word));
  }
  static uint32_t hash(const member_slot& slot);
  static bool equal(const member_slot& slot, const char* key);
};

class json_object : public json_value {
 public:
  json_object();
  ~json_object() override;
  json_object(const json_object&) = delete;
  json_object& operator=(const json_object&) = delete;
  uint32_t value_kind() const override { return kind_object; }
  void print(pp_writer* printer, bool formatted) const override;

  // Takes VALUE; an existing member keeps its place and loses its value.
  void set(const char* key, json_value* value);
  // The member's value (still owned by the object), or null.
  json_value* get(const char* key) const;
  void set_text_member(const char* key, const char* text);
  void set_integer_member(const char* key, int64_t value);
  void set_float_member(const char* key, double value);
  void set_bool_member(const char* key, bool flag);

 private:
  mutable hash_table::typed_hash_table<member_descriptor> members_;
  vec::growable_vector<const char*>* key_order_ = nullptr;  // the members' own keys
};

class json_array : public json_value {
 public:
  json_array() = default;
  ~json_array() override;
  json_array(const json_array&) = delete;
  json_array& operator=(const json_array&) = delete;
  uint32_t value_kind() const override { return kind_array; }
  void print(pp_writer* printer, bool formatted) const override;

  // Takes VALUE and adds it at the end.
  void append(json_value* value);
  uint32_t length() const { return vec::vec_length(elements_); }

 private:
  vec::growable_vector<json_value*>* elements_ = nullptr;
};

class json_integer : public json_value {
 public:
  explicit json_integer(int64_t value) : value_(value) {}
  uint32_t value_kind() const override { return kind_integer; }
  void print(pp_writer* printer, bool formatted) const override;
  int64_t get() const { return value_; }

 private:
  int64_t value_;
};

class json_float : public json_value {
 public:
  explicit json_float(double value) : value_(value) {}
  uint32_t value_kind() const override { return kind_float; }
  void print(pp_writer* printer, bool formatted) const override;
  double get() const { return value_; }

 private:
  double value_;
};

class json_string : public json_value {
 public:
  // A copy of the NUL-terminated TEXT.
  explicit json_string(const char* text);
  // A copy of exactly LENGTH bytes of BUFFER.
  json_string(const char* buffer, uint64_t length);
  ~json_string() override;
  json_string(const json_string&) = delete;
  json_string& operator=(const json_string&) = delete;
  uint32_t value_kind() const override { return kind_string; }
  void print(pp_writer* printer, bool formatted) const override;
  const char* get_string() const { return text_; }
  uint64_t get_length() const { return length_; }

 private:
  char* text_;
  uint64_t length_;
};

class json_literal : public json_value {
 public:
  explicit json_literal(uint32_t literal_kind) : kind_(literal_kind) {}
  explicit json_literal(bool flag) : kind_(flag ? kind_true : kind_false) {}
  uint32_t value_kind() const override { return kind_; }
  void print(pp_writer* printer, bool formatted) const override;

 private:
  uint32_t kind_;
};

// A new string value copying TEXT, or LENGTH bytes of BUFFER.
json_string* string(const char* text);
json_string* string(const char* buffer, uint64_t length);

// Appends BYTES (LENGTH of them) to PRINTER as a quoted, escaped JSON
// string.
void print_json_string(pp_writer* printer, const char* bytes, uint64_t length);

}  // namespace json
