#include "compiler/cpp/macro.h"

#include <cstring>

#include "compiler/cpp/errors.h"
#include "compiler/cpp/reader.h"
#include "core/util.h"

namespace macro {

void* definition_storage(preproc_reader* reader, size_t bytes) {
  return Util::obstack_alloc(&reader->definition_storage, bytes);
}

symtab::macro_definition* new_macro_definition(preproc_reader* reader,
                                               line_map::location_t location) {
  auto* definition = static_cast<symtab::macro_definition*>(
      definition_storage(reader, sizeof(symtab::macro_definition)));
  std::memset(definition, 0, sizeof *definition);
  definition->definition_location = location;
  if (!reader->options.warn_unused_macros) definition->flags |= symtab::MACRO_USED;
  return definition;
}

const unsigned char* macro_definition_text(preproc_reader* reader, const symtab::ident_node* node) {
  const symtab::macro_definition* definition = node->value.macro;
  size_t length = 10 * node->length + 2;
  if (definition->flags & symtab::MACRO_FUNCTION_LIKE) {
    length += 4;
    for (unsigned i = 0; i < definition->parameter_count; ++i)
      length += definition->parameters[i]->length + 1;
  }
  length += definition->token_count;
  if (reader->macro_buffer_length < length) {
    reader->macro_buffer =
        static_cast<unsigned char*>(Util::checked_realloc(reader->macro_buffer, length));
    reader->macro_buffer_length = length;
  }
  unsigned char* out = reader->macro_buffer;
  auto put = [&out](const unsigned char* text, size_t n) {
    std::memcpy(out, text, n);
    out += n;
  };
  put(node->spelling, node->length);
  if (definition->flags & symtab::MACRO_FUNCTION_LIKE) {
    *out++ = '(';
    for (unsigned i = 0; i < definition->parameter_count; ++i) {
      const symtab::ident_node* parameter = definition->parameters[i];
      if (parameter != reader->tables.n_va_args) put(parameter->spelling, parameter->length);
      if (i + 1 < definition->parameter_count)
        *out++ = ',';
      else if (definition->flags & symtab::MACRO_VARIADIC)
        put(reinterpret_cast<const unsigned char*>("..."), 3);
    }
    *out++ = ')';
  }
  *out++ = ' ';
  if (definition->replacement_text != nullptr)
    put(definition->replacement_text, definition->token_count);
  *out = '\0';
  return reader->macro_buffer;
}

int report_unused_macro(preproc_reader* reader, symtab::ident_header* entry, void*) {
  auto* node = static_cast<symtab::ident_node*>(entry);
  if (node->kind != symtab::NODE_USER_MACRO) return 1;
  const symtab::macro_definition* definition = node->value.macro;
  if (definition == nullptr || (definition->flags & symtab::MACRO_USED)) return 1;
  const line_map::ordinary_map* map =
      line_map::ordinary_map_for_location(reader->line_maps, definition->definition_location);
  if (map != nullptr && map->includer == 0)
    errors::preproc_warning_with_line(reader, errors::reason_unused_macros,
                                      definition->definition_location, 0,
                                      "macro \"%s\" is not used", node->spelling);
  return 1;
}

void free_macro_definition(symtab::ident_node* node) {
  node->kind = symtab::NODE_PLAIN;
  node->value.macro = nullptr;
  node->flags &= ~(symtab::NODE_DISABLED | symtab::NODE_USED);
}

}  // namespace macro
