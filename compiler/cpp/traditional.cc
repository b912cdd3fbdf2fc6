/*
 * Preprocesses text in traditional mode by copying characters, not tokens, into one growing output
 * buffer. scan_logical_line handles text, directives and macro bodies alike: a macro's replacement
 * is pushed as a text context ending in a newline, and reading that newline pops it. A directive
 * other than #define has its scanned line laid over the input buffer for the standard lexer, and
 * the overlay has to be taken off afterwards. Definitions are stored as text, cut into blocks at
 * their parameters. The buffer and contexts live in the reader's traditional state, so one scan
 * overwrites the last one's output.
 */
#include "compiler/cpp/traditional.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/cpp/buffers.h"
#include "compiler/cpp/builtins.h"
#include "compiler/cpp/directive-core.h"
#include "compiler/cpp/errors.h"
#include "compiler/cpp/identifiers.h"
#include "compiler/cpp/internal-error.h"
#include "compiler/cpp/lexer-state.h"
#include "compiler/cpp/macro.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/symtab.h"
#include "core/util.h"

namespace traditional {

// Both bounds apply to one logical line: scan_logical_line zeroes the counters when it starts a
// line. By default a line may push 4194304 replacement texts, or 1073741824 bytes of them, before
// its remaining names stay as written.
uint32_t expansion_limit = 1u << 22;
size_t expansion_byte_limit = size_t{1} << 30;

namespace {

// Function-like macros nested this deep in their own expansion recurse.
constexpr size_t recursion_depth = 20;
// Built-in invocations may nest their argument scans this deep; past it
// the line counts as having reached the expansion limit.
constexpr uint32_t builtin_nesting_limit = 200;

// Lexing states of a logical line.
enum scan_state {
  // Names are expanded in this state and in state_after_name. The other states copy them as they
  // stand, so an argument, the operand of defined and an assertion are collected unexpanded.
  state_none = 0,
  state_after_name = 1,  // after a function-like macro's name, waiting for '('
  state_arguments = 2,
  state_defined = 3,
  state_defined_open = 4,
  state_hash = 5,  // '#' in a #if expression: an assertion
  state_predicate = 6,
  state_answer = 7,
};

traditional_state& state(preproc_reader* reader) { return reader->traditional; }
const traditional_state& state(const preproc_reader* reader) { return reader->traditional; }
lex::lexer_state& lexer(preproc_reader* reader) { return reader->lexer; }

// A NUL counts as a blank here, so it ends neither the line nor the wait for a macro's opening
// parenthesis.
inline bool is_hspace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\0';
}
inline bool is_space(unsigned char c) { return is_hspace(c) || c == '\n' || c == '\r'; }
inline bool is_letter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_ident_start(const preproc_reader* reader, unsigned char c) {
  return is_letter(c) || (c == '$' && reader->options.dollars_in_identifiers);
}
bool is_ident_char(const preproc_reader* reader, unsigned char c) {
  return is_ident_start(reader, c) || is_digit(c);
}

inline uint32_t macro_kind(const symtab::macro_definition* m) {
  return m->flags & symtab::MACRO_KIND_MASK;
}
inline bool function_like(const symtab::macro_definition* m) {
  return (m->flags & symtab::MACRO_FUNCTION_LIKE) != 0;
}

// The function-like built-ins: the __has_ family.
bool builtin_function_like(const symtab::ident_node* node) {
  // Built-ins with a code from 11 to 15 wait for an argument list; the others are replaced as soon
  // as their name is read.
  return node->kind == symtab::NODE_BUILTIN_MACRO && node->value.builtin >= 11 &&
         node->value.builtin <= 15;
}
bool node_function_like(const symtab::ident_node* node) {
  if (node->kind == symtab::NODE_BUILTIN_MACRO) return builtin_function_like(node);
  return node->value.macro != nullptr && function_like(node->value.macro);
}

// ---------------------------------------------------------------------------
// The output buffer.

// Makes room for N more characters (and a sentinel with readable bytes
// after it, for a directive's overlay).
void reserve(preproc_reader* reader, size_t n) {
  // Growing may move the buffer, so places in it are kept as offsets or read again after a call.
  // The 17 spare bytes are the newline and 16 zeros that push_overlay writes. A first call with N
  // of 0 allocates 17 * 3 / 2 + 32 = 57 bytes.
  traditional_state& s = state(reader);
  const size_t used = static_cast<size_t>(s.out_cursor - s.out_start);
  const size_t room = static_cast<size_t>(s.out_limit - s.out_cursor);
  if (s.out_start != nullptr && room >= n + 17) return;
  const size_t size = (used + n + 17) * 3 / 2 + 32;
  s.out_start = static_cast<unsigned char*>(Util::checked_realloc(s.out_start, size));
  s.out_cursor = s.out_start + used;
  s.out_limit = s.out_start + size;
}

inline void put(preproc_reader* reader, unsigned char c) {
  traditional_state& s = state(reader);
  // 18 is this character plus the 17 spare bytes, so the space an overlay needs is still free
  // after the character is stored.
  if (s.out_limit - s.out_cursor < 18) reserve(reader, 1);
  *s.out_cursor++ = c;
}

// TEXT must not point into the output buffer, since making room may move that buffer before the
// copy.
void put_text(preproc_reader* reader, const unsigned char* text, size_t n) {
  reserve(reader, n);
  std::memcpy(state(reader).out_cursor, text, n);
  state(reader).out_cursor += n;
}

size_t out_offset(const preproc_reader* reader) {
  return static_cast<size_t>(state(reader).out_cursor - state(reader).out_start);
}

// ---------------------------------------------------------------------------
// Replacement blocks.

struct block_view {
  const unsigned char* text;
  uint32_t length;
  uint16_t index;  // 0 for the last block
};

// A block is a 4-byte length, a 2-byte index and the text, rounded up to a multiple of 8. Two
// characters take (2 + 13) & ~7 = 8 bytes, three take 16.
inline size_t block_size(size_t length) { return (length + 13) & ~size_t{7}; }

void append_block(std::string& blocks, const unsigned char* text, uint32_t length, uint16_t index) {
  const size_t at = blocks.size();
  blocks.resize(at + block_size(length), '\0');
  std::memcpy(&blocks[at], &length, 4);
  std::memcpy(&blocks[at + 4], &index, 2);
  if (length != 0) std::memcpy(&blocks[at + 6], text, length);
}

// The blocks stored from P on, up to the last one or END.
void read_blocks(const unsigned char* p, const unsigned char* end, std::vector<block_view>& out) {
  while (p + 6 <= end) {
    block_view b;
    // The header fields are copied out, not read through a cast pointer, because the bytes may
    // come from a string with no alignment promised for them. The view keeps a pointer into that
    // storage, which has to outlive it.
    std::memcpy(&b.length, p, 4);
    std::memcpy(&b.index, p + 4, 2);
    b.text = p + 6;
    out.push_back(b);
    if (b.index == 0) return;
    p += block_size(b.length);
  }
  // Storage that ends without a block of index 0 gets an empty one here, so loops that stop at the
  // last block still find it.
  out.push_back({p, 0, 0});
}

// The blocks of a definition with parameters.  A traditional one keeps
// them; a text one (from the command line) is split at its parameters'
// names, the pieces kept in SCRATCH.
void decode_blocks(const symtab::macro_definition* m, std::vector<block_view>& out,
                   std::string& scratch) {
  out.clear();
  // For this kind token_count is the size of all blocks in bytes, headers and padding included,
  // and not a number of tokens.
  if (macro_kind(m) == 2) {
    read_blocks(m->replacement_text, m->replacement_text + m->token_count, out);
    return;
  }
  const unsigned char* text = m->replacement_text;
  const size_t length = text != nullptr ? m->token_count : 0;
  scratch.clear();
  // Start of the text not yet stored. With parameters a and b, the text a+b1+b gives an empty
  // piece before parameter 1, the piece +b1+ before parameter 2 and an empty last piece.
  size_t piece = 0;
  size_t i = 0;
  auto letter = [](unsigned char c) { return is_letter(c) || c == '$'; };
  while (i < length) {
    const unsigned char c = text[i];
    // A run that starts with a digit is passed over whole, so the x in 1x is not taken for a
    // parameter.
    if (is_digit(c)) {
      while (i < length && (letter(text[i]) || is_digit(text[i]))) ++i;
      continue;
    }
    if (!letter(c)) {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < length && (letter(text[i]) || is_digit(text[i]))) ++i;
    for (uint16_t p = 0; p < m->parameter_count; ++p) {
      const symtab::ident_node* name = m->parameters[p];
      if (name->length == i - start && std::memcmp(name->spelling, text + start, i - start) == 0) {
        append_block(scratch, text + piece, static_cast<uint32_t>(start - piece),
                     static_cast<uint16_t>(p + 1));
        // The next piece starts behind the name, which is not stored itself; the block's index
        // stands in its place.
        piece = i;
        break;
      }
    }
  }
  append_block(scratch, text + piece, static_cast<uint32_t>(length - piece), 0);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(scratch.data());
  // The views are taken after the last append, because a growing SCRATCH may move its characters.
  // The caller must leave SCRATCH unchanged for as long as it uses OUT.
  read_blocks(p, p + scratch.size(), out);
}

// The replacement of a definition without parameters as text, with its
// length.
const unsigned char* plain_replacement(const symtab::macro_definition* m, size_t* length) {
  *length = m->replacement_text != nullptr ? m->token_count : 0;
  // Callers copy from the result without testing it, so a definition with no text yields an empty
  // string and a length of 0.
  return m->replacement_text != nullptr ? m->replacement_text
                                        : reinterpret_cast<const unsigned char*>("");
}

// ---------------------------------------------------------------------------
// Contexts of replacement text.

bool at_base(preproc_reader* reader) {
  // The base is not always depth 0: expand_builtin_invocation raises it to the current depth, so
  // that its nested scan ends with its own text and leaves the contexts below alone.
  return state(reader).context_count == state(reader).base_depth;
}

// TEXT has to end with a newline counted in LENGTH, because that is where scan_logical_line pops
// the context. BLOCK is the pool storage to release at that point, or null when the text belongs
// to the definition.
void push_text_context(preproc_reader* reader, symtab::ident_node* node, const unsigned char* text,
                       size_t length, buffers::pool_block* block) {
  traditional_state& s = state(reader);
  if (s.context_count == s.context_capacity) {
    s.context_capacity = s.context_capacity * 2 + 8;
    s.contexts = static_cast<text_context*>(
        Util::checked_realloc(s.contexts, s.context_capacity * sizeof(text_context)));
  }
  s.contexts[s.context_count++] = {node, text, text + length, block};
  s.expansions++;
  s.expanded_bytes += length;
  // The flag stays set until the context is popped, and is what is_recursive_text_macro looks at
  // first.
  if (node != nullptr) node->flags |= symtab::NODE_DISABLED;
}

void pop_text_context(preproc_reader* reader) {
  traditional_state& s = state(reader);
  CPP_CHECK(s.context_count > s.base_depth, "_cpp_pop_context");
  text_context& c = s.contexts[--s.context_count];
  // If the context just below belongs to the same macro, its text is still being read and the
  // macro stays disabled.
  if (c.node != nullptr && (s.context_count == 0 || s.contexts[s.context_count - 1].node != c.node))
    c.node->flags &= ~symtab::NODE_DISABLED;
  if (c.block != nullptr) buffers::release_pool_blocks(reader, c.block);
}

// A copy of TEXT followed by a newline in a pool block of the context's.
void push_copied_text(preproc_reader* reader, symtab::ident_node* node, const unsigned char* text,
                      size_t length) {
  buffers::pool_block* block = buffers::acquire_pool_block(reader, length + 1);
  if (length != 0) std::memcpy(block->start, text, length);
  block->start[length] = '\n';
  push_text_context(reader, node, block->start, length + 1, block);
}

// The text of built-in NODE, pushed with a newline.
void push_builtin_text(preproc_reader* reader, symtab::ident_node* node,
                       const unsigned char* text) {
  // A built-in that yields null is replaced by nothing; the pushed context then holds just its
  // newline.
  if (text == nullptr) text = reinterpret_cast<const unsigned char*>("");
  push_copied_text(reader, node, text, std::strlen(reinterpret_cast<const char*>(text)));
}

// A user macro's replacement as text, for macros not defined in this
// mode: the text of a -D definition, or the spelling of lexed tokens.
const unsigned char* foreign_replacement(preproc_reader* reader, symtab::ident_node* node,
                                         size_t* length) {
  const symtab::macro_definition* m = node->value.macro;
  // Without tokens the definition came as text and can be used directly. Otherwise its spelling is
  // produced first and the part before the replacement is cut off.
  if (m->tokens == nullptr) return plain_replacement(m, length);
  const unsigned char* text = macro::macro_definition_text(reader, node);
  if (text == nullptr) {
    *length = 0;
    return reinterpret_cast<const unsigned char*>("");
  }
  // The name is skipped by its length, a parameter list up to its closing parenthesis, and then
  // one blank. From F(a, b) a+b this leaves a+b; looking for the parenthesis first keeps a blank
  // inside the list from being taken for the separator.
  const unsigned char* p = text + node->length;
  if (function_like(m))
    while (*p != '\0' && *p != ')') ++p;
  while (*p != '\0' && *p != ' ') ++p;
  if (*p == ' ') ++p;
  *length = std::strlen(reinterpret_cast<const char*>(p));
  return p;
}

void push_text_replacement(preproc_reader* reader, symtab::ident_node* node) {
  if (node->kind == symtab::NODE_BUILTIN_MACRO) {
    push_builtin_text(
        reader, node,
        state(reader).builtin_macro_text(reader, node, reader->line_maps->top_line_location));
    return;
  }
  // Reached for object-like macros and for function-like ones without parameters, so a definition
  // of kind 2 holds plain text here and no blocks.
  symtab::macro_definition* m = node->value.macro;
  m->flags |= symtab::MACRO_USED;
  size_t length = 0;
  const unsigned char* text = macro_kind(m) == 2 ? plain_replacement(m, &length)
                                                 : foreign_replacement(reader, node, &length);
  if (macro_kind(m) == 2)
    // The definition's text is followed by its newline.
    push_text_context(reader, node, text, length + 1, nullptr);
  else
    push_copied_text(reader, node, text, length);
}

// Whether the line may push another replacement text.
bool expansion_allowed(preproc_reader* reader) {
  // The checks are made before a push, so the counters can pass their bounds by one replacement. A
  // refusal leaves the name in the output as ordinary text and is reported once for the line.
  traditional_state& s = state(reader);
  if (s.expansions < expansion_limit && s.expanded_bytes < expansion_byte_limit &&
      s.builtin_depth < builtin_nesting_limit)
    return true;
  if (!s.expansion_limit_reported)
    errors::preproc_error(reader, errors::level_error,
                          "macro expansion limit exceeded in this line; its remaining macros are "
                          "not expanded");
  s.expansion_limit_reported = true;
  return false;
}

// An object-like macro met inside its own replacement is refused at once, since it could not end.
// A function-like one may appear again, because its argument can change from one level to the
// next; it is refused when it also owns a context far enough down the stack.
bool is_recursive_text_macro(preproc_reader* reader, symtab::ident_node* node) {
  bool recursive = (node->flags & symtab::NODE_DISABLED) != 0;
  if (recursive && node_function_like(node)) {
    const traditional_state& s = state(reader);
    recursive = false;
    size_t depth = 0;
    for (uint32_t i = s.context_count; i > 0; --i) {
      ++depth;
      // Depth counts contexts of all macros from the top. With a limit of 20, the macro has to own
      // the 21st context or a deeper one to be refused.
      if (s.contexts[i - 1].node == node && depth > recursion_depth) {
        recursive = true;
        break;
      }
    }
  }
  if (recursive)
    errors::preproc_error(reader, errors::level_error,
                          "detected recursion whilst expanding macro \"%s\"", node->spelling);
  return recursive;
}

// ---------------------------------------------------------------------------
// Comments, white space and identifiers.

// The comment whose '*' is at P ('/' already copied): the position after
// it (at the newline when it does not end).
const unsigned char* copy_text_comment(preproc_reader* reader, const unsigned char* p,
                                       bool in_define) {
  std::string comment;  // from the '*' to the end
  bool unterminated = false;
  // Replacement text and overlaid text have no further lines, so there a comment ends at the
  // newline at the latest. The other branch reads on through the input buffer's next lines.
  if (!at_base(reader) || lexer(reader).traditional_overlay) {
    const unsigned char* q = p + 1;
    for (;;) {
      if (*q == '\n') {
        unterminated = true;
        break;
      }
      if (*q == '*' && q[1] == '/') {
        q += 2;
        break;
      }
      ++q;
    }
    comment.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(q - p));
    if (unterminated) errors::preproc_error(reader, errors::level_error, "unterminated comment");
    p = q;
  } else {
    buffers::input_buffer* buffer = lexer(reader).buffers.top;
    // Kept because reading on changes the current line, while an unterminated comment is reported
    // where it began.
    const line_map::location_t start_line = reader->line_maps->top_line_location;
    const unsigned char* q = p + 1;
    comment += '*';
    for (;;) {
      const unsigned char c = *q;
      if (c == '*' && q[1] == '/') {
        comment += "*/";
        q += 2;
        break;
      }
      if (c == '\n') {
        // The position is stored first because the call receives just the reader and has no other
        // way to see how far the scan has come.
        buffer->position = const_cast<unsigned char*>(q);
        buffers::_cpp_process_line_notes(reader, true);
        // No line is left in this buffer. The scan stays on the newline, so the caller still sees
        // the end of the line.
        if (buffer->next_line_start >= buffer->text_end) {
          unterminated = true;
          break;
        }
        comment += '\n';
        buffers::prepare_line(reader);
        buffers::start_next_line(
            reader, static_cast<uint32_t>(buffer->next_line_start - buffer->line_start));
        // The next line has its own start, so the local pointer is taken again from the buffer.
        q = buffer->position;
        continue;
      }
      if (c == '/' && q[1] == '*' && reader->options.warn_comment_nesting) {
        buffer->position = const_cast<unsigned char*>(q + 1);
        errors::preproc_warning_with_line(
            reader, errors::reason_comments, reader->line_maps->top_line_location,
            static_cast<unsigned>(q + 1 - buffer->line_start), "\"/*\" within comment");
      }
      comment += static_cast<char>(c);
      ++q;
    }
    buffer->position = const_cast<unsigned char*>(q);
    if (!unterminated) buffers::_cpp_process_line_notes(reader, true);
    if (unterminated)
      errors::preproc_error_with_line(reader, errors::level_error, start_line, 0,
                                      "unterminated comment");
    p = q;
  }
  traditional_state& s = state(reader);
  const bool in_directive = lexer(reader).in_directive != 0;
  if (in_directive && !in_define) {
    s.out_cursor[-1] = ' ';
  } else if (in_directive ? reader->options.drop_comments_in_macros
                          : reader->options.drop_comments) {
    s.out_cursor--;
  } else {
    // The copy in the output is closed, so the comment does not swallow the text that follows it.
    if (unterminated) comment += "*/";
    put_text(reader, reinterpret_cast<const unsigned char*>(comment.data()), comment.size());
  }
  return p;
}

const unsigned char* skip_text_whitespace(preproc_reader* reader, const unsigned char* p,
                                          bool skip_comments) {
  for (;;) {
    const unsigned char c = *p;
    if (is_hspace(c)) {
      put(reader, c);
      ++p;
    } else if (skip_comments && c == '/' && p[1] == '*') {
      // copy_text_comment expects the slash in the output already, since it overwrites or removes
      // that character.
      put(reader, '/');
      p = copy_text_comment(reader, p + 1, false);
    } else {
      return p;
    }
  }
}

// The identifier starting at P: copied to the output, its node looked up
// (entered when new); *END is set after it.
symtab::ident_node* lex_text_identifier(preproc_reader* reader, const unsigned char* p,
                                        const unsigned char** end) {
  // P is passed by value and *END is written after the copy, so a caller may pass the address of
  // the same variable it passes as P.
  const unsigned char* q = p;
  while (is_ident_char(reader, *q)) ++q;
  put_text(reader, p, static_cast<size_t>(q - p));
  *end = q;
  return identifiers::lookup_identifier(reader->tables, p, static_cast<uint32_t>(q - p));
}

// ---------------------------------------------------------------------------
// Definitions being read.

struct definition_builder {
  symtab::macro_definition* macro;
  std::string blocks;  // the blocks so far, for a macro with parameters
};

// Stores the output as a block before parameter INDEX (0: the last one).
void save_replacement_block(preproc_reader* reader, definition_builder& d, uint16_t index) {
  // With parameters, the output since the last call becomes one block and the output is emptied
  // for the next. Index 0 then moves all blocks into the definition's storage. For f(a) defined as
  // a+1 these are an empty block of index 1 and +1 with index 0, 8 bytes each, so token_count is
  // 16.
  traditional_state& s = state(reader);
  const size_t n = out_offset(reader);
  if (d.macro->parameter_count != 0) {
    append_block(d.blocks, s.out_start, static_cast<uint32_t>(n), index);
    s.out_cursor = s.out_start;
    if (index == 0) {
      unsigned char* text =
          static_cast<unsigned char*>(macro::definition_storage(reader, d.blocks.size() + 1));
      std::memcpy(text, d.blocks.data(), d.blocks.size());
      text[d.blocks.size()] = '\0';
      d.macro->replacement_text = text;
      d.macro->token_count = static_cast<uint32_t>(d.blocks.size());
    }
    return;
  }
  unsigned char* text = static_cast<unsigned char*>(macro::definition_storage(reader, n + 2));
  if (n != 0) std::memcpy(text, s.out_start, n);
  // The newline lets push_text_replacement push this text without copying it, and is not counted:
  // a body of ab is stored with a token_count of 2.
  text[n] = '\n';
  text[n + 1] = '\0';
  d.macro->replacement_text = text;
  d.macro->token_count = static_cast<uint32_t>(n);
}

// ---------------------------------------------------------------------------
// Invocations of function-like macros.

struct pending_invocation {
  symtab::ident_node* node = nullptr;
  size_t offset = 0;  // where the name starts in the output
  // Used to size the argument table; a built-in counts as having one parameter.
  uint32_t parameter_count = 0;
  uint32_t argument_count = 0;
  line_map::location_t line = 0;
  // Argument i spans arguments[i] to arguments[i + 1] - 1.
  std::vector<size_t> arguments;
};

// OFFSET lies just behind the separator. For f(ab,c) with the name at offset 0, the table becomes
// 0, 3, 5, and the lengths come out as 3 - 0 - 1 = 2 and 5 - 3 - 1 = 1. Surplus arguments are
// counted for the error message but not stored.
void save_argument(pending_invocation& f, size_t offset) {
  f.argument_count++;
  if (f.argument_count < f.arguments.size()) f.arguments[f.argument_count] = offset;
}

bool check_argument_count(preproc_reader* reader, const symtab::macro_definition* m,
                          const symtab::ident_node* node, uint32_t count) {
  const uint32_t parameters = m->parameter_count;
  if (count == parameters) return true;
  const reader::reader_options& o = reader->options;
  // A variadic macro may lack its last argument altogether, which draws at most a pedantic
  // warning; replace_arguments_and_push then treats the argument as empty.
  if (count + 1 == parameters && (m->flags & symtab::MACRO_VARIADIC)) {
    if (o.pedantic_warnings && !(m->flags & symtab::MACRO_IN_SYSTEM_HEADER) && !o.va_opt_support)
      errors::preproc_pedantic_warning(
          reader, errors::reason_pedantic,
          o.cxx_mode
              ? "ISO C++11 requires at least one argument for the \"...\" in a variadic macro"
              : "ISO C99 requires at least one argument for the \"...\" in a variadic macro");
    return true;
  }
  if (count < parameters)
    errors::preproc_error(reader, errors::level_error,
                          "macro \"%s\" requires %u arguments, but only %u given", node->spelling,
                          parameters, count);
  else
    errors::preproc_error(reader, errors::level_error,
                          "macro \"%s\" passed %u arguments, but takes just %u", node->spelling,
                          count, parameters);
  // The temporary definition that scan_logical_line builds for a built-in has location 0 and so
  // gets no note.
  if (m->definition_location > 2)
    errors::preproc_error_at(reader, errors::level_note, m->definition_location,
                             "macro \"%s\" defined here", node->spelling);
  return false;
}

// Pushes the replacement of F's macro with the arguments (in the output)
// substituted.
void replace_arguments_and_push(preproc_reader* reader, const pending_invocation& f) {
  symtab::ident_node* node = f.node;
  symtab::macro_definition* m = node->value.macro;
  if (m->parameter_count == 0) {
    push_text_replacement(reader, node);
    return;
  }
  std::vector<block_view> blocks;
  std::string scratch;
  if (macro_kind(m) != 2 && m->tokens != nullptr) {
    // A lexed definition: its spelled text split as a command-line one.
    size_t length = 0;
    const unsigned char* text = foreign_replacement(reader, node, &length);
    // The copy takes the spelled text in place of the tokens, so decode_blocks splits it by name
    // while the macro itself stays unchanged.
    symtab::macro_definition copy = *m;
    const std::string owned(reinterpret_cast<const char*>(text), length);
    copy.tokens = nullptr;
    copy.replacement_text = reinterpret_cast<const unsigned char*>(owned.c_str());
    copy.token_count = static_cast<uint32_t>(length);
    decode_blocks(&copy, blocks, scratch);
    // The pieces live in SCRATCH, not in OWNED: OWNED may go.
  } else {
    decode_blocks(m, blocks, scratch);
  }
  // The pointer can be held because nothing below this line calls put or reserve. The new text
  // goes to a pool block, as the arguments still lie in the output.
  const unsigned char* const out = state(reader).out_start;
  // An omitted variadic argument is empty.
  auto argument_length = [&f](uint16_t index) -> size_t {
    // The subtraction leaves out the comma or parenthesis that ended the argument.
    if (index > f.argument_count) return 0;
    return f.arguments[index] - f.arguments[index - 1] - 1;
  };
  // Each block reserves its text, twice its argument (every character of
  // it may be escaped) and one more.
  size_t size = 1;
  for (const block_view& b : blocks) {
    size += b.length + 1;
    if (b.index != 0) size += 2 * argument_length(b.index);
  }
  buffers::pool_block* pool = buffers::acquire_pool_block(reader, size);
  unsigned char* p = pool->start;
  bool in_string = false;
  for (const block_view& b : blocks) {
    // The state carries over from block to block, because a parameter inside a string literal cuts
    // the literal in two.
    for (uint32_t i = 0; i < b.length; ++i)
      if (b.text[i] == '"') in_string = !in_string;
    std::memcpy(p, b.text, b.length);
    p += b.length;
    if (b.index == 0) break;
    const unsigned char* argument = out + f.arguments[b.index - 1];
    const size_t length = argument_length(b.index);
    // Outside a string the argument goes in as written. Macro names in it are expanded when the
    // scanner reads the pushed text.
    if (!in_string) {
      std::memcpy(p, argument, length);
      p += length;
      continue;
    }
    bool inner_string = false;
    for (size_t i = 0; i < length; ++i) {
      const unsigned char c = argument[i];
      if (c == '"') {
        if (i != 0 && argument[i - 1] != '\\') inner_string = !inner_string;
        *p++ = '\\';
      } else if (c == '\\' && inner_string) {
        *p++ = '\\';
      }
      *p++ = c;
    }
  }
  *p++ = '\n';
  CPP_CHECK(p <= pool->start + size, "replace_args_and_push");
  push_text_context(reader, node, pool->start, static_cast<size_t>(p - pool->start), pool);
}

bool scan_logical_line(preproc_reader* reader, definition_builder* macro, bool builtin_argument);

// The invocation of a function-like built-in whose arguments F collected:
// its argument is expanded on its own, then the built-in reads it and its
// text replaces the invocation.
void expand_builtin_invocation(preproc_reader* reader, const pending_invocation& f) {
  traditional_state& s = state(reader);
  lex::lexer_state& l = lexer(reader);
  buffers::input_buffer* buffer = l.buffers.top;
  // "(" + the argument with its ')' + a newline.
  const size_t argument_length = out_offset(reader) - f.arguments[0];
  // The argument is scanned once more.
  s.expanded_bytes += argument_length;
  unsigned char* text = buffers::spelling_alloc(reader, argument_length + 2 + 16);
  text[0] = '(';
  std::memcpy(text + 1, s.out_start + f.arguments[0], argument_length);
  text[argument_length + 1] = '\n';
  std::memset(text + argument_length + 2, 0, 16);

  // The top buffer is borrowed twice, first for the scan of the argument and then for the
  // built-in. All that is changed here is put back before the result is pushed.
  unsigned char* const saved_position = buffer->position;
  unsigned char* const saved_line_start = buffer->line_start;
  unsigned char* const saved_end = buffer->text_end;
  unsigned char* const saved_next_line = buffer->next_line_start;
  const uint8_t saved_exhausted = buffer->line_exhausted;
  const uint8_t saved_in_directive = l.in_directive;
  const uint32_t saved_base = s.base_depth;
  const bool saved_overlay = l.traditional_overlay;
  buffers::input_buffer* const saved_owner = s.overlay_owner;

  buffer->position = buffer->line_start = text;
  buffer->text_end = text + argument_length + 1;
  buffer->next_line_start = buffer->text_end + 1;
  buffer->line_exhausted = 0;
  // Marks the text as having no lines after it, which keeps copy_text_comment from reading on into
  // the input buffer.
  l.traditional_overlay = true;
  s.overlay_owner = buffer;
  // Makes the nested scan treat a leading '#' as text and turn comments into blanks.
  l.in_directive = 1;
  s.base_depth = s.context_count;
  // The raw argument has been copied to TEXT, so its expansion may overwrite it in the output.
  s.out_cursor = s.out_start + f.offset;
  ++s.builtin_depth;
  scan_logical_line(reader, nullptr, true);
  --s.builtin_depth;
  put(reader, '\n');
  // The built-in reads its operand from the expanded text.
  buffer->position = buffer->line_start = s.out_start + f.offset;
  buffer->text_end = s.out_cursor - 1;
  buffer->next_line_start = s.out_cursor;
  buffer->line_exhausted = 0;
  // The operand is expanded already; reading it must not expand it again.
  l.prevent_expansion++;
  const unsigned char* result = state(reader).builtin_macro_text(reader, f.node, f.line);
  l.prevent_expansion--;

  buffer->position = saved_position;
  buffer->line_start = saved_line_start;
  buffer->text_end = saved_end;
  buffer->next_line_start = saved_next_line;
  buffer->line_exhausted = saved_exhausted;
  l.in_directive = saved_in_directive;
  s.base_depth = saved_base;
  l.traditional_overlay = saved_overlay;
  s.overlay_owner = saved_owner;
  s.out_cursor = s.out_start + f.offset;
  // Pushed after the base depth is restored, so the context lies above the base and the outer scan
  // reads it next.
  push_builtin_text(reader, f.node, result);
}

// ---------------------------------------------------------------------------
// The scanner of logical lines.

// Copies the logical line at the top buffer's position (and the text it
// expands to) into the output, or, while MACRO is defined, into its
// blocks.  False when the line held a directive.
bool scan_logical_line(preproc_reader* reader, definition_builder* macro, bool builtin_argument) {
  traditional_state& s = state(reader);
  lex::lexer_state& l = lexer(reader);
  buffers::input_buffer* buffer = l.buffers.top;
  const unsigned char* cur = buffer->position;
  // The scan of a built-in's argument is part of the enclosing line: it keeps the output written
  // so far and goes on counting towards the same limits.
  if (!builtin_argument) {
    s.out_cursor = s.out_start;
    s.out_line = reader->line_maps->top_line_location;
    s.expansions = 0;
    s.expanded_bytes = 0;
    s.expansion_limit_reported = false;
  }
  // Makes sure a buffer exists even if the line turns out to be empty.
  reserve(reader, 0);
  const unsigned char* line_begin = cur;
  unsigned char quote = 0;
  uint32_t depth = 0;
  scan_state lex_state = state_none;
  bool header_ok = l.angled_headers;
  pending_invocation f;
  bool result = true;

  for (;;) {
    // Line notes belong to the input buffer's own text, so they are not looked at inside a
    // replacement or a built-in's argument.
    if (at_base(reader) && !builtin_argument &&
        buffer->line_notes[buffer->next_note].where <= cur) {
      buffer->position = const_cast<unsigned char*>(cur);
      buffers::_cpp_process_line_notes(reader, false);
    }
    const unsigned char c = *cur++;
    // The character is stored before it is examined; cases that must not keep it step the cursor
    // back.
    put(reader, c);
    switch (c) {
      case ' ':
      case '\t':
      case '\f':
      case '\v':
      case '\0':
        // Going round the loop here skips the code after the switch, so white space ends neither a
        // header name nor the wait for a parenthesis.
        continue;

      case '\n':
        // The newline closing a replacement is not output. Reading resumes at the position that
        // was saved in the buffer or the context below when the replacement was pushed.
        if (!at_base(reader)) {
          s.out_cursor--;
          pop_text_context(reader);
          cur = at_base(reader) ? buffer->position : s.contexts[s.context_count - 1].position;
          continue;
        }
        buffer->position = const_cast<unsigned char*>(cur);
        if (builtin_argument) {
          s.out_cursor--;
          goto done;
        }
        buffer->line_exhausted = 1;
        if (cur < buffer->text_end) buffers::start_next_line(reader, 0);
        // An invocation in ordinary text may run over several lines, so more are fetched until it
        // is settled. A directive ends with its line, whatever is still open.
        if ((lex_state == state_after_name || lex_state == state_arguments) &&
            l.in_directive == 0 && buffers::fetch_next_line_traditional(reader)) {
          buffer = l.buffers.top;
          // A name waiting for its '(' is not taken into a directive
          // line: the line ends before it, the name kept.
          if (lex_state == state_after_name && *buffer->position == '#') {
            s.out_cursor--;
            lex_state = state_none;
            goto done;
          }
          // Inside an argument the line break becomes a blank. After a bare name it stays in the
          // output, and goes away with the name if a parenthesis follows.
          if (lex_state == state_arguments) s.out_cursor[-1] = ' ';
          cur = line_begin = buffer->position;
          continue;
        }
        s.out_cursor--;
        goto done;

      case '<':
        // Where a header name is allowed, '>' becomes the closing quote, so names inside the
        // brackets are not expanded. Elsewhere '<' is an ordinary character.
        if (header_ok) quote = '>';
        break;
      case '>':
        if (c == quote) quote = 0;
        break;

      case '"':
      case '\'':
        // A quote of the other kind inside a literal changes nothing, so the apostrophe in "it's"
        // does not open one.
        if (c == quote)
          quote = 0;
        else if (quote == 0)
          quote = c;
        break;

      case '\\':
        if (*cur == '"' || *cur == '\'' || *cur == '\\') put(reader, *cur++);
        break;

      case '/':
        if (quote == 0 && *cur == '*') {
          if (at_base(reader)) buffer->position = const_cast<unsigned char*>(cur);
          cur = copy_text_comment(reader, cur, macro != nullptr);
          continue;
        }
        break;

      case '#':
        // The '#' has to be the very first character of the line: with a blank before it, it is
        // copied as text. The other conditions rule out replacement text and lines already inside
        // a directive.
        if (cur - 1 == line_begin && at_base(reader) && l.in_directive == 0) {
          cur = skip_text_whitespace(reader, cur, true);
          buffer->position = const_cast<unsigned char*>(cur);
          if (*cur == '\n') {
            // The null directive.
            buffer->position = const_cast<unsigned char*>(cur + 1);
            buffer->line_exhausted = 1;
            if (cur + 1 < buffer->text_end) buffers::start_next_line(reader, 0);
            result = false;
            goto done;
          }
          // In assembler source a '#' may mean something else, so the line is a directive just
          // when a known directive name follows. Otherwise it is copied as text.
          bool directive = reader->options.language != reader::assembler;
          if (!directive && is_ident_start(reader, *cur)) {
            const unsigned char* q = cur;
            while (is_ident_char(reader, *q)) ++q;
            const symtab::ident_node* node =
                identifiers::lookup_identifier(reader->tables, cur, static_cast<uint32_t>(q - cur));
            directive = node->is_directive;
          }
          if (directive) {
            directives::process_directive_line(reader, false);
            result = false;
            goto done;
          }
          break;
        }
        if (s.in_expression) {
          // Moves on with each part of an assertion: the name after '#' leads to state_predicate
          // and a parenthesis to state_answer, which lasts until the closing one. None of the
          // names on the way are expanded.
          lex_state = state_hash;
          continue;
        }
        break;

      case '(':
        if (quote == 0) {
          depth++;
          if (lex_state == state_after_name) {
            // Recursion is tested here and not at the name, because without a parenthesis the name
            // is no invocation and needs no error.
            if (is_recursive_text_macro(reader, f.node)) {
              lex_state = state_none;
            } else {
              lex_state = state_arguments;
              // Counting restarts at this parenthesis, whatever was open before it. The cursor
              // goes back to the start of the name, so the first argument begins there.
              depth = 1;
              s.out_cursor = s.out_start + f.offset;
              f.arguments[0] = f.offset;
              continue;
            }
          } else if (lex_state == state_predicate) {
            lex_state = state_answer;
            continue;
          } else if (lex_state == state_defined) {
            lex_state = state_defined_open;
            continue;
          }
        }
        break;

      case ',':
        // Deeper commas belong to the argument, so f((a,b),c) has two arguments.
        if (quote == 0 && depth == 1 && lex_state == state_arguments)
          save_argument(f, out_offset(reader));
        break;

      case ')':
        if (quote == 0) {
          if (depth > 0) depth--;
          if (lex_state == state_arguments && depth == 0) {
            lex_state = state_none;
            save_argument(f, out_offset(reader));
            if (f.node->kind == symtab::NODE_USER_MACRO) {
              symtab::macro_definition* m = f.node->value.macro;
              m->flags |= symtab::MACRO_USED;
              // Empty parentheses look like one empty argument: just the closing parenthesis was
              // stored, one character past the start. For a macro without parameters that counts
              // as none.
              if (f.argument_count == 1 && m->parameter_count == 0 &&
                  f.arguments[1] == f.arguments[0] + 1)
                f.argument_count = 0;
              if (check_argument_count(reader, m, f.node, f.argument_count)) {
                s.out_cursor = s.out_start + f.offset;
                // The place to resume has to be saved before the push, since the newline that ends
                // the new context reads it back.
                if (at_base(reader))
                  buffer->position = const_cast<unsigned char*>(cur);
                else
                  s.contexts[s.context_count - 1].position = cur;
                replace_arguments_and_push(reader, f);
                cur = s.contexts[s.context_count - 1].position;
                continue;
              }
            } else {
              // A built-in has no definition record, so one with a single parameter is made up to
              // share the argument check.
              symtab::macro_definition one{};
              one.parameter_count = 1;
              one.definition_location = 0;
              if (check_argument_count(reader, &one, f.node, f.argument_count) &&
                  expansion_allowed(reader)) {
                if (at_base(reader))
                  buffer->position = const_cast<unsigned char*>(cur);
                else
                  s.contexts[s.context_count - 1].position = cur;
                expand_builtin_invocation(reader, f);
                buffer = l.buffers.top;
                cur = s.contexts[s.context_count - 1].position;
                continue;
              }
            }
          } else if (lex_state == state_answer || lex_state == state_defined_open) {
            lex_state = state_none;
          }
        }
        break;

      default:
        // Inside quotes names are looked up while a macro is being defined, which lets a parameter
        // within a string literal of the body be found and replaced. Skipped lines are copied
        // without any lookup.
        if (is_ident_start(reader, c) && !l.skipping && (quote == 0 || macro != nullptr)) {
          // The first letter is already in the output and would appear twice, since
          // lex_text_identifier copies the whole name.
          s.out_cursor--;
          const size_t name_offset = out_offset(reader);
          symtab::ident_node* node = lex_text_identifier(reader, cur - 1, &cur);
          bool is_macro = symtab::node_is_macro(node);
          // If the definition cannot be completed, the name is treated as ordinary text; this also
          // ensures value.macro is usable below.
          if (is_macro && node->kind == symtab::NODE_USER_MACRO &&
              macro::complete_macro_definition(reader, node,
                                               reader->line_maps->top_line_location) == nullptr)
            is_macro = false;
          if (is_macro && node->kind == symtab::NODE_BUILTIN_MACRO &&
              state(reader).builtin_macro_text == nullptr)
            is_macro = false;
          const bool prevented = l.prevent_expansion != 0 || reader->expansion_prevented;
          if (is_macro && (lex_state == state_none || lex_state == state_after_name) &&
              !prevented && expansion_allowed(reader)) {
            // Set here as well as after the switch, because the paths that push a replacement skip
            // the code down there.
            reader->directive.guard_state_valid = false;
            if (!node_function_like(node)) {
              if (!is_recursive_text_macro(reader, node)) {
                s.out_cursor = s.out_start + name_offset;
                if (at_base(reader))
                  buffer->position = const_cast<unsigned char*>(cur);
                else
                  s.contexts[s.context_count - 1].position = cur;
                push_text_replacement(reader, node);
                lex_state = state_none;
                cur = s.contexts[s.context_count - 1].position;
                continue;
              }
            } else {
              // A new name takes the place of one still waiting, so in f g(1) the f stays in the
              // output as text.
              f = pending_invocation{};
              f.node = node;
              f.offset = name_offset;
              f.parameter_count =
                  node->kind == symtab::NODE_USER_MACRO ? node->value.macro->parameter_count : 1;
              // Room for the start of each argument, the end of the last one and one spare entry.
              f.arguments.assign(f.parameter_count + 2, 0);
              f.line = reader->line_maps->top_line_location;
              lex_state = state_after_name;
              continue;
            }
          } else if (macro != nullptr && node->kind == symtab::NODE_MACRO_ARGUMENT) {
            // The parameter's name is taken out of the output again, so that the block holds just
            // the text before it.
            s.out_cursor = s.out_start + name_offset;
            save_replacement_block(reader, *macro,
                                   static_cast<uint16_t>(node->value.argument_index));
            continue;
          } else if (lex_state == state_hash) {
            lex_state = state_predicate;
            continue;
          } else if (s.in_expression && node == reader->tables.n_defined) {
            lex_state = state_defined;
            continue;
          }
        }
        break;
    }

    // Anything but white space and comments ends a header name and the
    // file's chance of a single include guard.
    header_ok = false;
    if (l.in_directive == 0) reader->directive.guard_state_valid = false;
    // These states last across white space and comments only, so in defined X the name X is
    // skipped and expansion resumes behind it.
    if (lex_state == state_after_name || lex_state == state_defined || lex_state == state_hash ||
        lex_state == state_predicate)
      lex_state = state_none;
  }

done:
  // The error points at the line that held the macro's name, which may be several lines back.
  if (lex_state == state_arguments)
    errors::preproc_error_with_line(reader, errors::level_error, f.line, 0,
                                    "unterminated argument list invoking macro \"%s\"",
                                    f.node->spelling);
  return result;
}

// Makes NODE a parameter (index COUNT + 1) of the definition being read;
// false after "duplicate macro parameter".
struct saved_parameter {
  symtab::ident_node* node;
  decltype(symtab::ident_node::value) value;
  uint32_t kind;
};

bool save_parameter(preproc_reader* reader, std::vector<saved_parameter>& saved,
                    symtab::ident_node* node) {
  // Changing the kind does two jobs: a second appearance in the list is caught here, and
  // scan_logical_line recognises the name in the body. restore_parameters has to run on every way
  // out, or the name would lose its former meaning.
  if (node->kind == symtab::NODE_MACRO_ARGUMENT) {
    errors::preproc_error(reader, errors::level_error, "duplicate macro parameter \"%s\"",
                          node->spelling);
    return false;
  }
  saved.push_back({node, node->value, node->kind});
  node->kind = symtab::NODE_MACRO_ARGUMENT;
  // Indexes count from 1, because 0 marks the last block of a replacement.
  node->value.argument_index = static_cast<uint32_t>(saved.size());
  return true;
}

void restore_parameters(std::vector<saved_parameter>& saved) {
  for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
    it->node->kind = it->kind;
    it->node->value = it->value;
  }
  saved.clear();
}

// The parameter list whose '(' is at P: false after its error.  *END is
// set after the list.
bool scan_parameters(preproc_reader* reader, const unsigned char* p,
                     std::vector<saved_parameter>& saved, const unsigned char** end) {
  const unsigned char* cur = p + 1;
  bool ok = false;
  for (;;) {
    cur = skip_text_whitespace(reader, cur, true);
    if (is_ident_start(reader, *cur)) {
      symtab::ident_node* node = lex_text_identifier(reader, cur, &cur);
      if (!save_parameter(reader, saved, node)) break;
      cur = skip_text_whitespace(reader, cur, true);
      if (*cur == ',') {
        ++cur;
        continue;
      }
      ok = *cur == ')';
      break;
    }
    // An empty list is accepted, but not a comma with nothing behind it: in (a,) the list already
    // holds a name when the parenthesis comes.
    ok = *cur == ')' && saved.empty();
    break;
  }
  if (!ok)
    errors::preproc_error(reader, errors::level_error, "syntax error in macro parameter list");
  *end = cur + (*cur == ')' ? 1 : 0);
  return ok;
}

}  // namespace

void scan_traditional_directive(preproc_reader* reader) {
  traditional_state& s = state(reader);
  lex::lexer_state& l = lexer(reader);
  const directives::directive_entry* d = reader->directive.current;
  // A definition is left out because create_traditional_definition reads its parameters and body
  // straight from the input buffer.
  if (d != &directives::directive_row(directives::kind_define)) {
    const bool expand = d != nullptr && (d->flags & directives::expands_operands) != 0;
    const bool was_skipping = l.skipping;
    s.in_expression = expand && (d == &directives::directive_row(directives::kind_if) ||
                                 d == &directives::directive_row(directives::kind_elif));
    // The scanner ignores names in skipped lines, but an expression has to have its macros
    // expanded even when the directive stands in a skipped group.
    if (s.in_expression) l.skipping = false;
    if (!expand) l.prevent_expansion++;
    scan_logical_line(reader, nullptr, false);
    if (!expand) l.prevent_expansion--;
    l.skipping = was_skipping;
    // From here on the standard lexer reads the expanded line as if it were the input.
    push_overlay(reader, s.out_start, out_offset(reader));
  }
  // Left raised on return, since the text laid over the buffer has been through expansion once.
  l.prevent_expansion++;
}

void finish_traditional_directive(preproc_reader* reader) {
  traditional_state& s = state(reader);
  s.in_expression = false;
  if (reader->directive.current != &directives::directive_row(directives::kind_define)) {
    if (s.overlay_owner != nullptr) pop_overlay(reader);
    return;
  }
  // A definition that failed before its body leaves the rest of its line.
  buffers::input_buffer* buffer = reader->lexer.buffers.top;
  if (buffer != nullptr && !buffer->line_exhausted) scan_logical_line(reader, nullptr, false);
}

void init_traditional_state(preproc_reader* reader) {
  // Until this is set, scan_logical_line treats the names of built-ins as ordinary text.
  state(reader).builtin_macro_text = builtins::_cpp_builtin_macro_text;
}

void release_traditional_state(preproc_reader* reader) {
  traditional_state& s = state(reader);
  while (s.context_count > 0) {
    // pop_text_context insists on a context above the base, so the base is lowered to let the
    // stack empty completely.
    s.base_depth = 0;
    pop_text_context(reader);
  }
  std::free(s.contexts);
  std::free(s.out_start);
  s = traditional_state{};
}

bool read_logical_line_traditional(preproc_reader* reader) {
  lex::lexer_state& l = lexer(reader);
  for (;;) {
    // Read anew on each round, because a directive on the previous line may have changed which
    // buffer is on top.
    buffers::input_buffer* buffer = l.buffers.top;
    if (buffer == nullptr) return false;
    // False means that this buffer is used up, and it is popped before returning. Other buffers
    // may remain below it, so it need not be the end of all input.
    if (buffer->line_exhausted && !buffers::fetch_next_line_traditional(reader)) {
      if (l.buffers.top != nullptr) buffers::pop_input_buffer(reader);
      return false;
    }
    // Lines that held a directive and lines in a skipped group are consumed here without being
    // returned.
    if (scan_logical_line(reader, nullptr, false) && !l.skipping) return true;
  }
}

// The text belongs to the reader, has no terminator and is overwritten by the next scan.
const unsigned char* traditional_output(const preproc_reader* reader, size_t* length) {
  const traditional_state& s = state(reader);
  *length = static_cast<size_t>(s.out_cursor - s.out_start);
  return s.out_start != nullptr ? s.out_start : reinterpret_cast<const unsigned char*>("");
}

line_map::location_t traditional_output_line(const preproc_reader* reader) {
  return state(reader).out_line;
}

symtab::macro_definition* create_traditional_definition(preproc_reader* reader) {
  traditional_state& s = state(reader);
  lex::lexer_state& l = lexer(reader);
  buffers::input_buffer* buffer = l.buffers.top;
  const unsigned char* cur = buffer->position;
  s.out_cursor = s.out_start;
  std::vector<saved_parameter> saved;
  bool is_function_like = false;
  // The parenthesis has to follow the name directly: with a blank between them the list is part of
  // the replacement.
  if (*cur == '(') {
    is_function_like = true;
    const unsigned char* after = cur;
    const bool ok = scan_parameters(reader, cur, saved, &after);
    cur = after;
    if (!ok) {
      buffer->position = const_cast<unsigned char*>(cur);
      // The rest of the line is still consumed, without expansion, so the reader goes on with the
      // next line.
      l.prevent_expansion++;
      scan_logical_line(reader, nullptr, false);
      l.prevent_expansion--;
      restore_parameters(saved);
      return nullptr;
    }
  }
  symtab::macro_definition* m = macro::new_macro_definition(reader, l.directive_line);
  // Sets the kind that macro_kind reports as 2, which tells the readers of the definition to
  // expect traditional text or blocks.
  m->flags |= 2;
  if (is_function_like) m->flags |= symtab::MACRO_FUNCTION_LIKE;
  // Has to be set before the body is scanned, as save_replacement_block uses the count to choose
  // between blocks and plain text.
  m->parameter_count = static_cast<uint16_t>(saved.size());
  if (!saved.empty()) {
    m->parameters = static_cast<symtab::ident_node**>(
        macro::definition_storage(reader, saved.size() * sizeof(symtab::ident_node*)));
    for (size_t i = 0; i < saved.size(); ++i) m->parameters[i] = saved[i].node;
  }
  s.out_cursor = s.out_start;
  // Leading white space is dropped, since the scan below starts the output afresh. Comments are
  // skipped along with it unless they are to be kept in macros; then they are left for the scan.
  cur = skip_text_whitespace(reader, cur, reader->options.drop_comments_in_macros);
  buffer->position = const_cast<unsigned char*>(cur);
  definition_builder builder{m, {}};
  l.prevent_expansion++;
  scan_logical_line(reader, &builder, false);
  l.prevent_expansion--;
  // Not before the scan, which finds the parameters in the body by their changed kind.
  restore_parameters(saved);
  while (s.out_cursor > s.out_start && is_space(s.out_cursor[-1])) s.out_cursor--;
  save_replacement_block(reader, builder, 0);
  return m;
}

namespace {

// TEXT with every run of white space outside quotes made one blank; QUOTE
// carries the open quote from one piece to the next.
void canonical_text(std::string& out, const unsigned char* text, size_t length,
                    unsigned char& quote) {
  size_t i = 0;
  while (i < length) {
    const unsigned char c = text[i];
    // White space inside quotes is kept as written, so two bodies that differ in the blanks of a
    // string literal count as different.
    if (is_space(c) && quote == 0) {
      while (i < length && is_space(text[i])) ++i;
      out += ' ';
      continue;
    }
    if (c == '\'' || c == '"') {
      if (quote == 0)
        quote = c;
      else if (quote == c)
        quote = 0;
    }
    out += static_cast<char>(c);
    ++i;
  }
}

}  // namespace

bool traditional_expansions_differ(const symtab::macro_definition* a,
                                   const symtab::macro_definition* b) {
  std::string text_a, text_b;
  unsigned char quote_a = 0, quote_b = 0;
  // Just A's count is tested, so the caller must have made sure that both definitions have the
  // same number of parameters.
  if (a->parameter_count == 0) {
    size_t length_a = 0, length_b = 0;
    const unsigned char* pa = plain_replacement(a, &length_a);
    const unsigned char* pb = plain_replacement(b, &length_b);
    canonical_text(text_a, pa, length_a, quote_a);
    canonical_text(text_b, pb, length_b, quote_b);
    return text_a != text_b;
  }
  std::vector<block_view> blocks_a, blocks_b;
  std::string scratch_a, scratch_b;
  decode_blocks(a, blocks_a, scratch_a);
  decode_blocks(b, blocks_b, scratch_b);
  for (size_t i = 0; i < blocks_a.size() && i < blocks_b.size(); ++i) {
    // Parameters are compared by position, not by name: f(a) defined as a+1 and f(b) defined as
    // b+1 do not differ. Both last blocks being equal ends the comparison.
    if (blocks_a[i].index != blocks_b[i].index) return true;
    text_a.clear();
    text_b.clear();
    canonical_text(text_a, blocks_a[i].text, blocks_a[i].length, quote_a);
    canonical_text(text_b, blocks_b[i].text, blocks_b[i].length, quote_b);
    if (text_a != text_b) return true;
    if (blocks_a[i].index == 0) return false;
  }
  return true;
}

size_t traditional_replacement_length(const symtab::macro_definition* macro) {
  if (macro->parameter_count == 0) return macro->token_count;
  std::vector<block_view> blocks;
  std::string scratch;
  decode_blocks(macro, blocks, scratch);
  size_t length = 0;
  for (const block_view& b : blocks) {
    length += b.length;
    // Adds back the names that the blocks leave out. For f(a) defined as a+1 the result is 0 + 1 +
    // 2 = 3.
    if (b.index != 0) length += macro->parameters[b.index - 1]->length;
  }
  return length;
}

// DESTINATION needs room for traditional_replacement_length characters. The result points behind
// the last one, and no terminator is written.
unsigned char* copy_traditional_replacement(const symtab::macro_definition* macro,
                                            unsigned char* destination) {
  if (macro->parameter_count == 0) {
    size_t length = 0;
    const unsigned char* text = plain_replacement(macro, &length);
    std::memcpy(destination, text, length);
    return destination + length;
  }
  std::vector<block_view> blocks;
  std::string scratch;
  decode_blocks(macro, blocks, scratch);
  for (const block_view& b : blocks) {
    std::memcpy(destination, b.text, b.length);
    destination += b.length;
    if (b.index != 0) {
      const symtab::ident_node* name = macro->parameters[b.index - 1];
      std::memcpy(destination, name->spelling, name->length);
      destination += name->length;
    }
  }
  return destination;
}

void push_overlay(preproc_reader* reader, unsigned char* text, size_t length) {
  traditional_state& s = state(reader);
  buffers::input_buffer* buffer = reader->lexer.buffers.top;
  // The standard lexer reads the text up to its newline.
  reserve(reader, 0);
  // The scanner keeps 17 bytes free behind its output, so reserve does not move the buffer and
  // TEXT stays valid. Text from elsewhere has to bring its own newline.
  if (text == s.out_start) {
    s.out_start[length] = '\n';
    std::memset(s.out_start + length + 1, 0, 16);
  }
  // There is one set of saved fields, so an overlay must be popped before the next is pushed.
  s.saved_position = buffer->position;
  s.saved_end = buffer->text_end;
  s.saved_next_line = buffer->next_line_start;
  s.overlay_owner = buffer;
  reader->lexer.traditional_overlay = true;
  buffer->line_exhausted = 0;
  buffer->position = buffer->line_start = text;
  buffer->text_end = text + length;
  // No line follows the overlaid text: a comment or literal left open in
  // it ends with it.
  buffer->next_line_start = text + length + 1;
}

void pop_overlay(preproc_reader* reader) {
  traditional_state& s = state(reader);
  buffers::input_buffer* buffer = s.overlay_owner;
  // With no overlay in place the call does nothing.
  if (buffer == nullptr) return;
  buffer->position = s.saved_position;
  buffer->text_end = s.saved_end;
  buffer->next_line_start = s.saved_next_line;
  // The directive has used up its line, so the next read has to fetch a new one.
  buffer->line_exhausted = 1;
  s.overlay_owner = nullptr;
  reader->lexer.traditional_overlay = false;
}

}  // namespace traditional
