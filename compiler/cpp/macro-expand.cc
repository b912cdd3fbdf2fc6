/*
 * Feeds the preprocessor its next token after macro expansion, from a stack of token contexts
 * whose base stands for the lexer. Expanding a macro pushes its replacement as a new context;
 * reading drains the topmost one, pops it when empty and goes on below, so results are rescanned
 * for more macros. While a macro's context is on the stack its name is disabled, and popping lifts
 * that once the context beneath belongs to another macro. Pasting takes tokens from the current
 * context and pushes the joined one back. The helpers for token buffers keep a token array and an
 * optional array of virtual locations in step until a push hands both to a context.
 */
#include "compiler/cpp/macro-expand.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "compiler/cpp/buffers.h"
#include "compiler/cpp/errors.h"
#include "compiler/cpp/internal-error.h"
#include "compiler/cpp/lex.h"
#include "compiler/cpp/macro-args.h"
#include "compiler/cpp/macro.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/spelling.h"
#include "compiler/cpp/symtab.h"
#include "compiler/cpp/token-stream.h"
#include "compiler/cpp/traditional.h"
#include "core/util.h"

namespace macro_expand {

namespace {

expansion_state& state(preproc_reader* reader) { return reader->expansion; }

// Frees the popped contexts kept above CONTEXT.
void free_contexts_above(expansion_context* context) {
  // Cuts the chain first, so that CONTEXT never points at freed memory.
  expansion_context* above = context->next;
  context->next = nullptr;
  while (above != nullptr) {
    expansion_context* next = above->next;
    std::free(above);
    above = next;
  }
}
const expansion_state& state(const preproc_reader* reader) { return reader->expansion; }

// A new context above the current one, made current.
expansion_context* push_context(preproc_reader* reader, uint8_t form, buffers::pool_block* buffer) {
  expansion_state& e = state(reader);
  // A context left linked by an earlier pop is reused here. Its token range and owner still hold
  // old values, so the caller must set both; the fields below and argument_end are reset on each
  // push.
  expansion_context* context = e.current->next;
  if (context == nullptr) {
    context = static_cast<expansion_context*>(Util::checked_calloc(1, sizeof(expansion_context)));
    context->previous = e.current;
    e.current->next = context;
  }
  e.current = context;
  context->form = form;
  context->buffer = buffer;
  context->argument_end = 0;
  return context;
}

// Null means "the macro being read now". The push functions call this before push_context, because
// afterwards the current context would be the new one, whose owner is not yet set.
symtab::ident_node* macro_or_current(preproc_reader* reader, symtab::ident_node* macro) {
  return macro != nullptr ? macro : macro_of_context(state(reader).current);
}

// A range pushed with a count of zero is at its end at once, so it is popped without yielding a
// token.
bool reached_end_of_context(const expansion_context* context) {
  switch (context->form) {
    case value_tokens:
      return context->first.token == context->last.token;
    case pointer_tokens:
    case tracked_tokens:
      return context->first.pointer == context->last.pointer;
    default:
      CPP_FAIL("reached_end_of_context");
  }
}

// The next token of a macro context that still has one, with its virtual
// location.
const preproc_token* consume_context_token(expansion_context* context,
                                           line_map::location_t* location) {
  const preproc_token* token;
  switch (context->form) {
    case value_tokens:
      token = context->first.token++;
      *location = token->location;
      break;
    case pointer_tokens:
      token = *context->first.pointer++;
      *location = token->location;
      break;
    case tracked_tokens:
      // The token and location cursors move together; _cpp_backup_tokens has to step both back for
      // the same reason.
      token = *context->first.pointer++;
      *location = *context->owner.tracked->current++;
      break;
    default:
      CPP_FAIL("reached_end_of_context");
  }
  return token;
}

}  // namespace

// The token INDEX places ahead in the contexts and then in the lexer,
// consuming nothing.
const preproc_token* peek_token(preproc_reader* reader, uint32_t index) {
  // Walks down from the innermost context and takes from INDEX what each one still holds. With
  // index 3 and 2 tokens left on top, the search goes on with index 1 in the context below. The
  // base holds no tokens itself, so what remains of INDEX goes to the lexer.
  for (const expansion_context* c = state(reader).current; c->previous != nullptr;
       c = c->previous) {
    uint32_t remaining = 0;
    if (c->form == value_tokens)
      remaining = static_cast<uint32_t>(c->last.token - c->first.token);
    else
      remaining = static_cast<uint32_t>(c->last.pointer - c->first.pointer);
    if (index < remaining)
      return c->form == value_tokens ? c->first.token + index : c->first.pointer[index];
    index -= remaining;
    // An end-of-argument token not yet delivered counts as one place after the context's tokens,
    // just as next_expanded_token will return it. In state 2 it has been read and no longer
    // counts.
    if (c->argument_end == 1) {
      if (index == 0) return &reader->end_argument_template;
      --index;
    }
  }
  return token_stream::peek_token_ahead(reader, index);
}

namespace {

// A temporary copy of TOKEN with the no-expand flag.
const preproc_token* no_expand_copy(preproc_reader* reader, const preproc_token* token) {
  // TOKEN may belong to a macro definition that other expansions share, so the flag goes on a copy
  // and not on the original.
  preproc_token* copy = token_stream::make_temporary_token(reader);
  copy->kind = token->kind;
  copy->flags = static_cast<uint16_t>(token->flags | lex::NO_EXPAND);
  copy->val = token->val;
  copy->location = token->location;
  return copy;
}

// The token after the keyword of a module import line that names a header
// unit: a header-name token holding the unit's path.
const preproc_token* header_unit_name(preproc_reader* reader, const preproc_token* token) {
  lex::lexer_state& s = reader->lexer;
  const auto find_header_unit = reader->callbacks.find_header_unit;
  if (find_header_unit == nullptr) return token;
  s.angled_headers = false;
  // The low four bits of module_directive_kind are a countdown that has reached zero by now; bits
  // above them mean that the name is used as written, without asking the callback.
  const bool search = (s.module_directive_kind & ~15u) == 0;
  // Ends the countdown, so that later tokens of the line are not taken for a header name, even
  // when this one is returned unchanged below.
  s.module_directive_kind = 0;
  const bool angle = token->kind != lex::CPP_STRING;
  std::string name;
  if (token->kind == lex::CPP_HEADER_NAME ||
      (token->kind == lex::CPP_STRING && token->val.str.text[0] != 'R')) {
    // Both delimiters must be there before they are cut off: a spelling of 5 characters such as
    // "a.h" in its quotes leaves the 3 of a.h, while a length below 2 would wrap around in the
    // subtraction.
    if (token->val.str.length < 2) return token;
    name.assign(reinterpret_cast<const char*>(token->val.str.text) + 1, token->val.str.length - 2);
  } else {
    return token;
  }
  const line_map::location_t location = token->location;
  const uint16_t flags = token->flags;
  std::string found = name;
  if (search) {
    // When the callback finds nothing the path becomes empty, and an empty path gets no "./"
    // below.
    const char* path = find_header_unit(reader, name.c_str(), angle, location);
    found = path != nullptr ? path : "";
  }
  // Marks a path that is neither absolute nor begins with "./". So "foo.h" becomes "./foo.h" and
  // "../x" becomes "./../x", while "/x" and "./x" stay as they are.
  const bool dot = found.empty()     ? false
                   : found[0] == '.' ? found.size() < 2 || found[1] != '/'
                                     : found[0] != '/';
  if (dot) found.insert(0, "./");
  preproc_token* result = token_stream::make_temporary_token(reader);
  result->kind = lex::CPP_HEADER_NAME;
  result->flags = flags;
  result->location = location;
  // The token outlives the local string, so its text has to be copied into the pool.
  result->val.str.text = buffers::copy_to_spelling_pool(
      reader, reinterpret_cast<const unsigned char*>(found.data()), found.size());
  result->val.str.length = static_cast<uint32_t>(found.size());
  return result;
}

}  // namespace

// Starts an empty stack whose zeroed bottom context has no previous one and so acts as a base. The
// old current context is returned for leave_fresh_context, which must receive it to bring the old
// stack back.
void* enter_fresh_context(preproc_reader* reader) {
  expansion_context* saved = state(reader).current;
  state(reader).current =
      static_cast<expansion_context*>(Util::checked_calloc(1, sizeof(expansion_context)));
  return saved;
}

void leave_fresh_context(preproc_reader* reader, void* saved) {
  pop_all_contexts(reader);
  free_contexts_above(state(reader).current);
  // This base came from the heap in enter_fresh_context, unlike the one embedded in the expansion
  // state, so it is freed here once everything above it is gone.
  std::free(state(reader).current);
  state(reader).current = static_cast<expansion_context*>(saved);
}

void init_expansion_state(preproc_reader* reader) {
  expansion_state& e = state(reader);
  e = expansion_state{};
  // Current points into the state object itself, so the state must not be moved to another address
  // while it is in use.
  e.current = &e.base;
  e.max_pre_expansion_depth = default_max_pre_expansion_depth;
}

void release_expansion_state(preproc_reader* reader) {
  expansion_state& e = state(reader);
  // Current is null after a first release, which makes a second call harmless. The base is part of
  // the state and is not freed.
  if (e.current == nullptr) return;
  pop_all_contexts(reader);
  free_contexts_above(e.current);
  e.current = nullptr;
}

// The form says which owner member is valid: a tracked context reaches its macro through the
// location record, the others hold it directly. The base belongs to no macro.
symtab::ident_node* macro_of_context(const expansion_context* context) {
  if (context == nullptr || context->previous == nullptr) return nullptr;
  if (context->form == tracked_tokens)
    return context->owner.tracked != nullptr ? context->owner.tracked->macro : nullptr;
  return context->owner.macro;
}

bool in_macro_expansion(const preproc_reader* reader) {
  return state(reader).about_to_expand || macro_of_context(state(reader).current) != nullptr;
}

bool current_context_tracked(const preproc_reader* reader) {
  return state(reader).current->form == tracked_tokens &&
         state(reader).current->previous != nullptr;
}

// The context gets no buffer, so popping it frees no tokens; the array at FIRST must last until
// the context is gone.
void push_value_tokens(preproc_reader* reader, symtab::ident_node* macro,
                       const preproc_token* first, uint32_t count) {
  macro = macro_or_current(reader, macro);
  expansion_context* context = push_context(reader, value_tokens, nullptr);
  context->owner.macro = macro;
  context->first.token = first;
  context->last.token = first + count;
}

// Takes over BUFFER, which is released when the context is popped. BUFFER may be null if the
// pointer array is kept alive elsewhere.
void push_pointer_tokens(preproc_reader* reader, symtab::ident_node* macro,
                         buffers::pool_block* buffer, const preproc_token** first, uint32_t count) {
  macro = macro_or_current(reader, macro);
  expansion_context* context = push_context(reader, pointer_tokens, buffer);
  context->owner.macro = macro;
  context->first.pointer = first;
  context->last.pointer = first + count;
}

// Takes over BUFFER, and with it LOCATIONS: the pop frees the location array only if the context
// has a buffer. With a null BUFFER the array stays with the caller and must outlive the context.
void push_tracked_tokens(preproc_reader* reader, symtab::ident_node* macro,
                         buffers::pool_block* buffer, line_map::location_t* locations,
                         const preproc_token** first, uint32_t count) {
  macro = macro_or_current(reader, macro);
  auto* tracked =
      static_cast<tracked_token_locations*>(Util::checked_malloc(sizeof(tracked_token_locations)));
  tracked->macro = macro;
  tracked->locations = locations;
  tracked->current = locations;
  expansion_context* context = push_context(reader, tracked_tokens, buffer);
  context->owner.tracked = tracked;
  context->first.pointer = first;
  context->last.pointer = first + count;
}

// Unlike the other pushes this one needs a real MACRO, since it disables it right away; popping
// the context enables it again.
void push_macro_text(preproc_reader* reader, symtab::ident_node* macro, const unsigned char* text,
                     size_t length) {
  expansion_context* context = push_context(reader, value_tokens, nullptr);
  context->owner.macro = macro;
  context->first.text = text;
  context->last.text = text + length;
  macro->flags |= symtab::NODE_DISABLED;
}

void _cpp_pop_context(preproc_reader* reader) {
  expansion_state& e = state(reader);
  expansion_context* context = e.current;
  // The base has no context beneath it to return to, so it must never be popped.
  CPP_CHECK(context->previous != nullptr, "_cpp_pop_context");
  symtab::ident_node* macro = nullptr;
  if (context->form == tracked_tokens) {
    tracked_token_locations* tracked = context->owner.tracked;
    if (tracked != nullptr) {
      macro = tracked->macro;
      if (context->buffer != nullptr) std::free(tracked->locations);
      std::free(tracked);
    }
  } else {
    macro = context->owner.macro;
  }
  // A macro can own several contexts in a row, as when a pasted token is pushed above the
  // replacement list it came from. Popping the upper one finds the same macro beneath and leaves
  // it disabled; enabling it there would let the rest of its own replacement expand it again.
  if (macro != nullptr && macro_of_context(context->previous) != macro)
    macro->flags &= ~symtab::NODE_DISABLED;
  // The outermost expansion is over when the context beneath is the base, which is the one without
  // a previous context.
  if (macro != nullptr && macro == e.top_most_macro && context->previous->previous == nullptr)
    e.top_most_macro = nullptr;
  buffers::release_pool_blocks(reader, context->buffer);
  // The structure may be reused by the next push, so it must not keep a pointer to released
  // blocks.
  context->buffer = nullptr;
  e.current = context->previous;
  // The popped context stays linked above the new current one, for the
  // next push (one allocation less for each expansion); free_contexts_above
  // frees such contexts when the stack is let go.
  if (reader->plain_paths) {
    // Unlinks the context before it is freed, since push_context would otherwise reuse it through
    // this pointer.
    e.current->next = nullptr;
    free_contexts_above(context);
    std::free(context);
  }
}

void pop_all_contexts(preproc_reader* reader) {
  while (state(reader).current->previous != nullptr) _cpp_pop_context(reader);
}

// At the base the lexer steps back by COUNT; inside a context just one token can be returned, and
// it must have been read from that same context, because no check against the start of the range
// is made.
void _cpp_backup_tokens(preproc_reader* reader, uint32_t count) {
  expansion_context* context = state(reader).current;
  if (context->previous == nullptr) {
    token_stream::_cpp_backup_tokens(reader, count);
    return;
  }
  CPP_CHECK(count == 1, "_cpp_backup_tokens");
  // The last token read was the end-of-argument marker, not one from the range. Making it pending
  // again (2 back to 1) is enough, and moving the cursor would repeat the argument's last token as
  // well.
  if (context->argument_end == 2) {
    context->argument_end = 1;
    return;
  }
  switch (context->form) {
    case value_tokens:
      context->first.token--;
      break;
    case pointer_tokens:
      context->first.pointer--;
      break;
    case tracked_tokens:
      CPP_CHECK(context->owner.tracked != nullptr, "_cpp_backup_tokens");
      context->first.pointer--;
      context->owner.tracked->current--;
      break;
    default:
      CPP_FAIL("_cpp_backup_tokens");
  }
}

const preproc_token* make_padding(preproc_reader* reader, const preproc_token* source) {
  preproc_token* padding = token_stream::make_temporary_token(reader);
  padding->kind = lex::CPP_PADDING;
  padding->flags = 0;
  padding->val.source = source;
  return padding;
}

namespace {

// The padding for the white space before the macro name SOURCE of an
// expansion, SOURCE having come from a context of MACRO (null outside
// macros; taken before the expansion, which may pop that context).  A
// name from a definition takes its definition's padding, the same for
// every expansion, where one from the temporary tokens each would pile
// up on a long line.
const preproc_token* padding_before_expansion(preproc_reader* reader,
                                              const symtab::ident_node* macro,
                                              const preproc_token* source) {
  if (reader->plain_paths || macro == nullptr || macro->kind != symtab::NODE_USER_MACRO ||
      macro->value.macro == nullptr)
    return make_padding(reader, source);
  symtab::macro_definition* definition = macro->value.macro;
  const preproc_token* const tokens = definition->tokens;
  const uint32_t count = tokens != nullptr ? definition->token_count : 0;
  // SOURCE may point outside the definition's array, where the built-in < gives no dependable
  // order; std::less orders all pointers.
  const std::less<const preproc_token*> before;
  if (count == 0 || before(source, tokens) || !before(source, tokens + count))
    return make_padding(reader, source);
  // Built once, on the first use of a name from this definition, as an array parallel to its
  // tokens: the name at tokens + 2 gets paddings[2]. Later expansions only look it up.
  if (definition->paddings == nullptr) {
    auto* paddings = static_cast<preproc_token*>(
        macro::definition_storage(reader, static_cast<size_t>(count) * sizeof(preproc_token)));
    for (uint32_t i = 0; i < count; ++i) {
      paddings[i] = preproc_token{};
      paddings[i].kind = lex::CPP_PADDING;
      paddings[i].location = tokens[i].location;
      paddings[i].val.source = &tokens[i];
    }
    definition->paddings = paddings;
  }
  return &definition->paddings[source - tokens];
}

}  // namespace

// The token may be shared, so a copy takes its place. Only PASTE_LEFT comes from MODEL; the other
// flags, the value and the location stay those of the token.
void set_paste_flag_like(preproc_reader* reader, const preproc_token** token,
                         const preproc_token* model) {
  preproc_token* copy = token_stream::make_temporary_token(reader);
  copy->kind = (*token)->kind;
  copy->val = (*token)->val;
  copy->location = (*token)->location;
  copy->flags = static_cast<uint16_t>(((*token)->flags & ~lex::PASTE_LEFT) |
                                      (model->flags & lex::PASTE_LEFT));
  *token = copy;
}

// COUNT is a fixed capacity, as nothing here grows the buffer. A null LOCATIONS asks for no
// location array. The caller owns both results until it hands them to a push.
buffers::pool_block* new_token_buffer(preproc_reader* reader, uint32_t count,
                                      line_map::location_t** locations) {
  buffers::pool_block* buffer =
      buffers::acquire_pool_block(reader, static_cast<size_t>(count) * sizeof(preproc_token*));
  if (locations != nullptr)
    *locations = static_cast<line_map::location_t*>(
        Util::checked_malloc(static_cast<size_t>(count) * sizeof(line_map::location_t)));
  return buffer;
}

void tokens_buff_add_token(preproc_reader* reader, buffers::pool_block* buffer,
                           line_map::location_t* locations, const preproc_token* token,
                           line_map::location_t virtual_location,
                           line_map::location_t definition_location, const line_map::macro_map* map,
                           uint32_t index) {
  CPP_CHECK(buffer->fill + sizeof(preproc_token*) <= buffer->end, "tokens_buff_add_token");
  // Taken from the fill pointer before it moves, so a token and its location land at the same
  // position in their two arrays.
  const uint32_t position = token_buffer_count(buffer);
  if (locations != nullptr) {
    // With a macro map, the location stored is the one the map assigns to entry INDEX. Without a
    // map, or past its last entry, the location passed in is stored as it is.
    if (map != nullptr && index < map->token_count)
      virtual_location = line_map::set_macro_token_locations(reader->line_maps, map, index,
                                                             virtual_location, definition_location);
    locations[position] = virtual_location;
  }
  std::memcpy(buffer->fill, &token, sizeof token);
  buffer->fill += sizeof token;
}

void tokens_buff_remove_last_token(buffers::pool_block* buffer) {
  // The location array needs no change: the next token added gets the same position and overwrites
  // the old entry. An empty buffer is left alone.
  if (buffer->fill > buffer->start) buffer->fill -= sizeof(preproc_token*);
}

preproc_token* lex_token_from_text(preproc_reader* reader, const unsigned char* text, size_t length,
                                   bool* whole) {
  lex::lexer_state& s = reader->lexer;
  // The newline takes the first of the 17 extra bytes and the other 16 stay zero. The copy is
  // needed because the caller's text has no newline at its end.
  auto* copy = static_cast<unsigned char*>(Util::checked_calloc(length + 17, 1));
  std::memcpy(copy, text, length);
  copy[length] = '\n';
  buffers::input_buffer* buffer = buffers::push_input_buffer(reader, copy, length, true);
  buffer->owned_storage = copy;
  buffers::prepare_line(reader);
  // Inside a directive the lexer never reads past this buffer's line.
  const uint8_t in_directive = s.in_directive;
  if (in_directive == 0) s.in_directive = 1;
  preproc_token* temporary = token_stream::make_temporary_token(reader);
  s.current_token = temporary;
  preproc_token* token = lex::lex_one_token(reader);
  // Restored before returning on the single path out. The check that follows needs the buffer, so
  // it comes before the pop; it holds when one token used up the text: "+" and "+" lex as "++",
  // but "+" and "x" stop after one character.
  s.in_directive = in_directive;
  *whole = buffer->position == buffer->text_end;
  buffers::pop_input_buffer(reader);
  return token;
}

// Joins two tokens by writing both spellings into one text and lexing that. On success LEFT
// becomes the new token. On failure it becomes a copy of the old left token, and the caller has to
// put RIGHT back.
bool paste_token_pair(preproc_reader* reader, line_map::location_t location,
                      const preproc_token** left, const preproc_token* right) {
  const preproc_token* lhs = *left;
  // Two bytes more than both bounds, which leaves room for the blank that may be put between the
  // spellings.
  const size_t room =
      spelling::token_spelling_bound(lhs) + spelling::token_spelling_bound(right) + 2;
  auto* text = static_cast<unsigned char*>(Util::checked_malloc(room));
  unsigned char* end = spelling::spell_token(reader, lhs, text, true);
  const size_t left_length = static_cast<size_t>(end - text);
  // A blank keeps "/" and a following "/" or "*" from starting a comment.
  if (lhs->kind == lex::CPP_DIV && right->kind != lex::CPP_EQ) *end++ = ' ';
  const unsigned char* right_start = end;
  // Padding stands for an empty operand and adds nothing, so the left token is simply lexed again
  // from its own spelling.
  if (right->kind != lex::CPP_PADDING) end = spelling::spell_token(reader, right, end, true);
  const size_t right_length = static_cast<size_t>(end - right_start);
  bool whole = false;
  preproc_token* result =
      lex_token_from_text(reader, text, static_cast<size_t>(end - text), &whole);
  if (!whole) {
    preproc_token* copy = token_stream::make_temporary_token(reader);
    copy->kind = lhs->kind;
    copy->val = lhs->val;
    // Without clearing the flag, the token would ask to be pasted again when it is next read.
    copy->flags = static_cast<uint16_t>(lhs->flags & ~lex::PASTE_LEFT);
    copy->location = result->location;
    *left = copy;
    if (reader->options.language != reader::assembler)
      errors::preproc_error_at(reader, errors::level_error, location,
                               "pasting \"%.*s\" and \"%.*s\" does not give a valid preprocessing "
                               "token",
                               static_cast<int>(left_length), text, static_cast<int>(right_length),
                               right_start);
    // The error above prints from this text, so it can be freed only now; its %.*s lengths are
    // needed as the text has no terminating zero.
    std::free(text);
    return false;
  }
  std::free(text);
  // The new token stands where the left one stood and so keeps its leading white space. PASTE_LEFT
  // is not carried over; paste_all_tokens reads it from the right token instead.
  result->flags = static_cast<uint16_t>(result->flags |
                                        (lhs->flags & (lex::PREV_WHITE | lex::PREV_FALLTHROUGH)));
  *left = result;
  return true;
}

// Handles a whole chain at once. For a ## b ## c, LEFT is a; b still has PASTE_LEFT, so ab is
// pasted with c, and c without the flag ends the loop. The result is pushed as a context of its
// own and rescanned from there.
void paste_all_tokens(preproc_reader* reader, const preproc_token* left) {
  expansion_context* context = state(reader).current;
  CPP_CHECK(macro_of_context(context) != nullptr && (left->flags & lex::PASTE_LEFT),
            "paste_all_tokens");
  const bool tracked = context->form == tracked_tokens;
  // The left token was just consumed: its virtual location is the one
  // before the current.
  const line_map::location_t location =
      tracked ? context->owner.tracked->current[-1] : state(reader).invocation_location;
  const preproc_token* result = left;
  const preproc_token* right;
  do {
    line_map::location_t ignored = 0;
    if (reached_end_of_context(context)) break;
    right = consume_context_token(context, &ignored);
    if (right->kind == lex::CPP_PADDING)
      CPP_CHECK(!(right->flags & lex::PASTE_LEFT), "paste_all_tokens");
    if (!paste_token_pair(reader, location, &result, right)) {
      // The right token was consumed but not used; it goes back to its context and is read after
      // the left one.
      _cpp_backup_tokens(reader, 1);
      break;
    }
  } while (right->flags & lex::PASTE_LEFT);
  if (tracked) {
    // A tracked context is followed by a tracked one, so the result keeps the left operand's
    // virtual location. The null macro makes the new context belong to the current macro, which
    // thus stays disabled during the rescan.
    line_map::location_t* locations = nullptr;
    buffers::pool_block* buffer = new_token_buffer(reader, 1, &locations);
    tokens_buff_add_token(reader, buffer, locations, result, location, 0, nullptr, 0);
    push_tracked_tokens(reader, nullptr, buffer, locations, token_buffer_tokens(buffer), 1);
  } else {
    push_value_tokens(reader, nullptr, result, 1);
  }
}

// Each turn takes one token from the top of the stack and either returns it or changes the stack
// and tries again. Outside directives, entering a macro, leaving a context and pasting each return
// a padding token first, and the real token comes with the next call; in directives that padding
// is skipped.
const preproc_token* next_expanded_token(preproc_reader* reader, line_map::location_t* location) {
  expansion_state& e = state(reader);
  lex::lexer_state& s = reader->lexer;
  const bool saved_about_to_expand = e.about_to_expand;
  line_map::location_t virtual_location = 0;
  const preproc_token* result;
  for (;;) {
    expansion_context* context = e.current;
    if (context->previous == nullptr) {
      result = token_stream::_cpp_lex_token(reader);
      virtual_location = result->location;
    } else if (!reached_end_of_context(context)) {
      result = consume_context_token(context, &virtual_location);
      if (result->flags & lex::PASTE_LEFT) {
        paste_all_tokens(reader, result);
        if (s.in_directive != 0) continue;
        result = make_padding(reader, result);
        break;
      }
    } else if (context->argument_end == 1) {
      // The marker is delivered once: state 2 makes the next visit find the context finished and
      // pop it.
      context->argument_end = 2;
      result = &reader->end_argument_template;
      virtual_location = context->argument_end_location;
    } else {
      if (macro_of_context(context) != nullptr) ++line_map::macros_expanded_count;
      _cpp_pop_context(reader);
      if (s.in_directive != 0) continue;
      result = &reader->padding_template;
      break;
    }

    if (s.in_directive != 0 && result->kind == lex::CPP_COMMENT) continue;
    if (result->kind != lex::CPP_NAME || (result->flags & lex::NO_EXPAND)) break;
    symtab::ident_node* node = result->val.ident.node;
    if (!symtab::node_is_macro(node)) break;
    // The macro is known but its definition may still have to be loaded. If loading gives nothing,
    // the name is returned as an ordinary token.
    if (node->kind == symtab::NODE_USER_MACRO && node->value.macro == nullptr &&
        !(node->flags & symtab::NODE_USED) &&
        macro::load_deferred_macro_definition(reader, node, result->location) == nullptr)
      break;
    // A name met inside its own expansion must stay unexpanded for good. With "#define f f + 1"
    // the inner f is marked here, so that it does not expand later, when the macro is enabled
    // again.
    if (node->flags & symtab::NODE_DISABLED) {
      result = no_expand_copy(reader, result);
      break;
    }
    // Set only for the outermost macro; nested expansions keep its location, which stands for all
    // their tokens when tracking is off.
    if (!in_macro_expansion(reader)) {
      e.invocation_location = result->location;
      e.top_most_macro = node;
    }
    if (s.prevent_expansion != 0) break;
    // Read before the expansion, which may pop this context.
    const symtab::ident_node* from_macro = macro_of_context(context);
    int entered = 0;
    if (node->flags & symtab::NODE_CONDITIONAL) {
      auto confirm = reader->callbacks.confirm_macro_expansion;
      if (confirm == nullptr) break;
      const preproc_token* peeked = peek_token(reader, 0);
      // The callback may read ahead and consume white space, so its presence is noted beforehand
      // and padding is pushed back below if the name turns out not to be a macro here.
      const bool white = peeked->kind == lex::CPP_PADDING || (peeked->flags & lex::PREV_WHITE);
      const preproc_token* named = confirm(reader, const_cast<preproc_token*>(result));
      if (named != nullptr && named->kind == lex::CPP_NAME) {
        entered = macro_args::enter_macro_expansion(reader, named->val.ident.node, result,
                                                    virtual_location);
      } else {
        if (white) {
          const preproc_token* following = peek_token(reader, 0);
          if (following->kind != lex::CPP_PADDING && !(following->flags & lex::PREV_WHITE))
            push_value_tokens(reader, nullptr, make_padding(reader, following), 1);
        }
        break;
      }
    } else {
      entered = macro_args::enter_macro_expansion(reader, node, result, virtual_location);
    }
    if (entered == 0) break;
    if (s.in_directive != 0 || entered == 2) continue;
    result = padding_before_expansion(reader, from_macro, result);
    break;
  }

  if (location != nullptr) {
    // Paths that return padding leave the virtual location at zero, so the token's own location
    // stands in.
    if (virtual_location == 0) virtual_location = result->location;
    *location = virtual_location;
    // Without tracking, a token from a macro context is reported at the place where the outermost
    // macro was invoked.
    if (reader->options.macro_expansion_tracking == 0 && macro_of_context(e.current) != nullptr)
      *location = e.invocation_location;
    if (reader->options.traditional_mode && s.in_directive != 0) *location = s.directive_line;
  }
  e.about_to_expand = saved_about_to_expand;

  if (s.module_directive_kind != 0 && s.collecting_args == lex::collecting_none &&
      result->kind != lex::CPP_PADDING && result->kind != lex::CPP_COMMENT) {
    // Counts down the tokens that matter; padding, comments and tokens read while arguments are
    // collected do not count. A value of 2 makes the second token the header name. A value of 17
    // drops to 16 at the first, whose upper bit then tells header_unit_name not to search.
    --s.module_directive_kind;
    if ((s.module_directive_kind & 15u) == 0) result = header_unit_name(reader, result);
  }
  return result;
}

const preproc_token* expanded_token(preproc_reader* reader) {
  return next_expanded_token(reader, nullptr);
}

const preproc_token* expanded_token_with_location(preproc_reader* reader,
                                                  line_map::location_t* location) {
  return next_expanded_token(reader, location);
}

const expansion_context* current_macro_context(const preproc_reader* reader) {
  const expansion_context* context = state(reader).current;
  return context->previous == nullptr ? nullptr : context;
}

bool macro_defined_in_system_header(preproc_reader* reader) {
  const symtab::ident_node* macro = macro_of_context(state(reader).current);
  if (macro == nullptr) return false;
  // A built-in macro has no definition whose flag could be asked, so it counts as a system one.
  if (macro->kind == symtab::NODE_BUILTIN_MACRO) return true;
  if (macro->kind != symtab::NODE_USER_MACRO || macro->value.macro == nullptr) return false;
  return (macro->value.macro->flags & symtab::MACRO_IN_SYSTEM_HEADER) != 0;
}

void scan_without_output(preproc_reader* reader) {
  lex::lexer_state& s = reader->lexer;
  expansion_state& e = state(reader);
  if (s.buffers.top != nullptr) s.buffers.top->stop_at_end = 1;
  // These are counters and not flags, so a scan may run inside another; both must be lowered again
  // after the loop.
  e.discarding_output++;
  s.prevent_expansion++;
  if (reader->options.traditional_mode) {
    // The body is empty because the lines are read only for their effect on the reader's state.
    while (traditional::read_logical_line_traditional(reader)) {
    }
  } else {
    for (;;) {
      // With prevent_expansion raised, macro names come back as plain tokens, and they are dropped
      // until the end of input.
      const preproc_token* token = next_expanded_token(reader, nullptr);
      if (token->kind == lex::CPP_EOF) break;
    }
  }
  e.discarding_output--;
  s.prevent_expansion--;
}

}  // namespace macro_expand
