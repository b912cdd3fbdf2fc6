/*
 * Hands out preprocessing tokens from a chain of token runs that doubles as the push-back buffer.
 * current_token is the next slot and lookahead the number of tokens from there on that are already
 * lexed; reading replays those before it asks the lexer for more. Backing up moves the position
 * back and raises lookahead by the same amount, so peeking is reading followed by backing up. At
 * the start of a line the reader also runs directives and recognizes module control lines, which
 * it tests by reading ahead and putting tokens back.
 */
#include "compiler/cpp/token-stream.h"

#include "compiler/cpp/directive-core.h"
#include "compiler/cpp/errors.h"
#include "compiler/cpp/internal-error.h"
#include "compiler/cpp/lex.h"
#include "compiler/cpp/macro-expand.h"
#include "compiler/cpp/macro-record.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/symtab.h"

namespace token_stream {

namespace {

lex::lexer_state& state(preproc_reader* reader) { return reader->lexer; }

preproc_token* next_slot(preproc_reader* reader) {
  lex::lexer_state& s = state(reader);
  if (s.current_token == s.current_run->end) {
    s.current_run = lex::next_token_run(s.current_run);
    s.current_token = s.current_run->first;
  }
  return s.current_token;
}

bool has_module_mark(const preproc_token* token) {
  return token->kind == lex::CPP_NAME && (token->val.ident.node->flags & symtab::NODE_MODULE);
}

void leave_control_line(preproc_reader* reader) {
  lex::lexer_state& s = state(reader);
  s.in_deferred_pragma = false;
  s.angled_headers = false;
  s.save_comments = !reader->options.drop_comments;
}

// Backs up the tokens read after the keyword, the last one being LAST.
void back_up(preproc_reader* reader, uint32_t count, const preproc_token* last) {
  if (count == 0) return;
  _cpp_backup_tokens(reader, count);
  // The position has moved back over the end token too, but leaving it out of lookahead makes the
  // lexer produce it anew: two tokens ending in CPP_PRAGMA_EOL leave one to replay.
  if (last->kind == lex::CPP_PRAGMA_EOL) state(reader).lookahead--;
}

// A line whose first token K carries the module-keyword mark.
const preproc_token* module_control_line(preproc_reader* reader, const preproc_token* k) {
  lex::lexer_state& s = state(reader);
  const reader::reader_options& o = reader->options;
  s.in_deferred_pragma = true;
  s.pragma_allows_expansion = true;
  s.save_comments = false;
  s.directive_line = k->location;
  const preproc_token* first = k;
  preproc_token* keywords[2] = {const_cast<preproc_token*>(k), nullptr};
  int keyword_count = 1;
  uint32_t read = 0;
  const bool after_export = k->val.ident.node == reader->module_keyword_nodes[0].keyword;
  if (after_export) {
    const preproc_token* next = lex::lex_one_token(reader);
    ++read;
    if (!has_module_mark(next)) {
      s.in_deferred_pragma = false;
      s.save_comments = !o.drop_comments;
      back_up(reader, 1, next);
      return first;
    }
    k = next;
    keywords[keyword_count++] = const_cast<preproc_token*>(k);
  }
  const symtab::ident_node* node = k->val.ident.node;
  const preproc_token* next = nullptr;
  bool qualifies = false;
  uint32_t kind = 0;
  const bool is_import = node == reader->module_keyword_nodes[2].keyword;
  const bool is_hidden_import = node == reader->module_keyword_nodes[3].keyword;
  if (is_import || is_hidden_import) {
    // Set before the next token is lexed, so that a name in angle brackets can come back as one
    // CPP_HEADER_NAME.
    s.angled_headers = true;
    next = lex::lex_one_token(reader);
    ++read;
    qualifies = next->kind == lex::CPP_COLON || next->kind == lex::CPP_NAME ||
                next->kind == lex::CPP_LESS || next->kind == lex::CPP_HEADER_NAME ||
                (next->kind == lex::CPP_STRING && next->val.str.text[0] != 'R');
    // An import starts from 2, with 0x10 added for the hidden keyword or preprocessed input, and 1
    // more after the prefix keyword: 3 for a prefixed import in ordinary source. A module line has
    // 0 or 1.
    kind = (is_hidden_import || o.input_preprocessed) ? 0x12 : 2;
    if (after_export) kind += 1;
  } else if (node == reader->module_keyword_nodes[1].keyword) {
    next = lex::lex_one_token(reader);
    ++read;
    qualifies = next->kind == lex::CPP_NAME || next->kind == lex::CPP_COLON ||
                next->kind == lex::CPP_SEMICOLON;
    kind = after_export ? 1 : 0;
    const line_map::ordinary_map* map = line_map::last_ordinary_map(reader->line_maps);
    if (qualifies && map != nullptr && map->includer != 0)
      errors::preproc_error_at(reader, errors::level_error, k->location,
                               "module control-line cannot be in included file");
  }
  if (!qualifies) {
    leave_control_line(reader);
    // An end-of-line token belongs to the mode just left. If it was the one token read, nothing is
    // put back; after a prefix keyword, back_up replays the second keyword and leaves the end
    // token out.
    if (next != nullptr && next->kind == lex::CPP_PRAGMA_EOL && !after_export) --read;
    back_up(reader, read, next != nullptr ? next : k);
    return first;
  }
  if (o.input_preprocessed) {
    s.prevent_expansion++;
    s.pragma_allows_expansion = false;
  }
  // This must run before the nodes are replaced below, since it asks whether the original names
  // are macros. A function-like macro is tolerated, with NO_EXPAND set on the keyword; an
  // object-like one is an error.
  for (int i = 0; i < keyword_count; ++i) {
    preproc_token* keyword = keywords[i];
    keyword->flags |= lex::NO_EXPAND;
    symtab::ident_node* id = keyword->val.ident.node;
    if (symtab::node_is_macro(id) && !(id->flags & symtab::NODE_CONDITIONAL)) {
      id->flags |= symtab::NODE_USED;
      const bool function_like = id->kind == symtab::NODE_USER_MACRO &&
                                 id->value.macro != nullptr &&
                                 (id->value.macro->flags & symtab::MACRO_FUNCTION_LIKE) != 0;
      if (!function_like)
        errors::preproc_error_at(reader, errors::level_error, keyword->location,
                                 "module control-line \"%s\" cannot be an object-like macro",
                                 id->spelling);
    }
  }
  symtab::ident_node* replacement = (is_import || is_hidden_import)
                                        ? reader->module_keyword_nodes[2].with_blank
                                        : reader->module_keyword_nodes[1].with_blank;
  const_cast<preproc_token*>(k)->val.ident.node = replacement;
  if (after_export)
    const_cast<preproc_token*>(first)->val.ident.node = reader->module_keyword_nodes[0].with_blank;
  s.module_directive_kind = kind;
  // The tokens after the first keyword are read again.
  back_up(reader, read, next);
  return first;
}

}  // namespace

void _cpp_backup_tokens(preproc_reader* reader, uint32_t count) {
  lex::lexer_state& s = state(reader);
  s.lookahead += count;
  while (count-- > 0) {
    // At a run's first slot, step to the end of the previous run; the decrement below then lands
    // on its last slot. Without a previous run there is nothing to back up to, and the check
    // fails.
    if (s.current_token == s.current_run->first) {
      CPP_CHECK(s.current_run->chain_prev != nullptr, "_cpp_backup_tokens");
      s.current_run = s.current_run->chain_prev;
      s.current_token = s.current_run->end;
    }
    s.current_token--;
  }
}

const preproc_token* _cpp_lex_token(preproc_reader* reader) {
  lex::lexer_state& s = state(reader);
  for (;;) {
    // A line's tokens are kept until the next line starts; on a long line
    // whose earlier tokens nothing can read again (no lookahead, nothing
    // kept, no directive, no arguments being collected, no expansion under
    // way) the lexer goes back to its first run once a second one is full,
    // so that it holds at most two runs of the line however long it is.
    if (s.current_token == s.current_run->end && s.current_run != &s.base_run &&
        s.current_run->chain_prev == &s.base_run && s.lookahead == 0 && s.keep_tokens == 0 &&
        s.in_directive == 0 && !s.in_deferred_pragma && s.collecting_args == lex::collecting_none &&
        reader->expansion.current->previous == nullptr && !reader->plain_paths) {
      s.current_run = &s.base_run;
      s.current_token = s.base_run.first;
    }
    next_slot(reader);
    CPP_CHECK(s.current_token >= s.current_run->first && s.current_token < s.current_run->end,
              "_cpp_lex_token");
    const preproc_token* result;
    if (s.lookahead != 0) {
      s.lookahead--;
      result = s.current_token++;
    } else {
      result = lex::lex_one_token(reader);
    }
    if (result->flags & lex::BOL) {
      // While an opening parenthesis is being sought, the # is returned unprocessed; it keeps its
      // BOL flag, so it can be handled when it is read again.
      if (result->kind == lex::CPP_HASH && s.collecting_args != lex::collecting_open_paren) {
        if (directives::process_directive_line(reader, (result->flags & lex::PREV_WHITE) != 0)) {
          // A padding result means that the directive left nothing to deliver, so read on.
          if (s.directive_result.kind == lex::CPP_PADDING) continue;
          result = &s.directive_result;
        }
      } else if (s.in_deferred_pragma) {
        result = &s.directive_result;
      } else if (has_module_mark(result) && !s.skipping &&
                 s.collecting_args == lex::collecting_none) {
        result = module_control_line(reader, result);
      }
      if (reader->callbacks.on_line_change != nullptr && !s.skipping)
        reader->callbacks.on_line_change(reader, result, s.collecting_args);
    }
    // Comes before the test of skipping, so that directives inside a skipped group still get their
    // tokens.
    if (s.in_directive != 0 || s.in_deferred_pragma) return result;
    if (result->kind == lex::CPP_EOF) return result;
    if (!s.skipping) {
      // A token outside the conditionals: the file is not guarded.
      reader->directive.guard_state_valid = false;
      return result;
    }
  }
}

const preproc_token* peek_token_ahead(preproc_reader* reader, uint32_t index) {
  lex::lexer_state& s = state(reader);
  // Keeps _cpp_lex_token from going back to the first run, where new tokens would overwrite those
  // that are to be backed up.
  s.keep_tokens++;
  auto saved = reader->callbacks.on_line_change;
  // Silenced while peeking; a token at the start of a line reports the change when it is replayed.
  reader->callbacks.on_line_change = nullptr;
  uint32_t count = 0;
  const preproc_token* token = nullptr;
  while (count <= index) {
    token = _cpp_lex_token(reader);
    ++count;
    if (token->kind == lex::CPP_EOF || token->kind == lex::CPP_PRAGMA) {
      // directive_result lies outside the runs. Copied into a slot, it takes up a place like the
      // others, so that backing up by the count lands on the right token and the replay finds it.
      if (token == &s.directive_result) {
        preproc_token* slot = next_slot(reader);
        *slot = *token;
        s.current_token++;
        token = slot;
      }
      break;
    }
  }
  _cpp_backup_tokens(reader, count);
  s.keep_tokens--;
  reader->callbacks.on_line_change = saved;
  return token;
}

preproc_token* make_temporary_token(preproc_reader* reader) {
  lex::lexer_state& s = state(reader);
  if (s.current_token == s.current_run->end) {
    s.current_run = lex::next_token_run(s.current_run);
    s.current_token = s.current_run->first;
  }
  // Shift the lookahead tokens one place up, across into the next run
  // when this one is full.
  if (s.lookahead != 0) {
    // With two lookahead tokens at slots 5 and 6, the walk starts at slot 7; they move to 6 and 7,
    // and slot 5 becomes free.
    lex::token_block* run = s.current_run;
    preproc_token* slot = s.current_token + s.lookahead;
    // Walk to the slot one past the last lookahead token.
    while (slot >= run->end) {
      const long over = slot - run->end;
      run = lex::next_token_run(run);
      slot = run->first + over;
    }
    lex::token_block* from_run = run;
    preproc_token* to = slot;
    // Copy from the top down, so that no token is overwritten before it has moved.
    for (uint32_t i = 0; i < s.lookahead; ++i) {
      preproc_token* from = to - 1;
      lex::token_block* source_run = from_run;
      if (to == from_run->first) {
        source_run = from_run->chain_prev;
        from = source_run->end - 1;
      }
      *to = *from;
      to = from;
      from_run = source_run;
    }
  }
  preproc_token* result = s.current_token++;
  // The new token takes the location of the slot before it, across a run boundary if need be, or 0
  // when there is none. Its kind and value are left to the caller.
  result->location =
      result == s.current_run->first
          ? (s.current_run->chain_prev != nullptr ? (s.current_run->chain_prev->end - 1)->location
                                                  : 0)
          : result[-1].location;
  result->flags = 0;
  return result;
}

}  // namespace token_stream
