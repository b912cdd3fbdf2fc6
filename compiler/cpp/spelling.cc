/*
 * Turns tokens into text by the category that token_kind_table gives their kind: operators from a
 * table, identifiers from their node, literals from their stored bytes. A caller of spell_token
 * first makes room with token_spelling_bound, as token_spelling_text does for the pool, while
 * print_token writes the same forms straight to a stream. Bytes of 0x80 and above in identifiers
 * pass through utf8_to_ucn, so each such character becomes ten ASCII characters. The comparisons
 * and the spacing test work on the kinds, flags and first characters of two tokens.
 */
#include "compiler/cpp/spelling.h"

#include <cstdlib>
#include <cstring>

#include "compiler/cpp/buffers.h"
#include "compiler/cpp/errors.h"
#include "compiler/cpp/internal-error.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/symtab.h"
#include "compiler/cpp/token.h"

namespace spelling {
namespace {

// ASCII only: a dollar sign or a byte of 0x80 and above doesn't count.
inline bool is_idchar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

lex::token_category category_of(int kind) { return lex::token_kind_table[kind].category; }

// The text the token prints or spells as, for the kinds of the operator
// category.
const char* operator_text(const preproc_token* token) {
  // The flag is looked at first, since the table's text for the kind would lose the digraph: %:
  // has to come out as %: again.
  if (token->flags & lex::DIGRAPH) return lex::digraph_spelling(token->kind);
  return lex::token_kind_table[token->kind].text;
}

}  // namespace

// The set bits below the top bit of the lead byte give the number of bytes that follow, and each
// of those adds six bits. For C3 A9 there is one: 0x03 shifted left by six, with 0x29 added, is
// 0xE9, written as \U000000e9. OUT needs room for ten characters and gets no NUL.
size_t utf8_to_ucn(unsigned char* out, const unsigned char* in) {
  const unsigned char lead = *in;
  int continuation = 0;
  // The count stops at 5, so a lead byte of 0xFF is also taken as the six-byte form.
  for (unsigned char mask = 0x40; (lead & mask) && continuation < 5; mask >>= 1) ++continuation;
  // The six-byte form: a value of 32 bits written from a universal
  // character name keeps its two top bits in the lead byte.
  uint32_t code_point = continuation == 5 ? lead & 0x03 : lead & (0x3F >> continuation);
  for (int i = 1; i <= continuation; ++i) {
    CPP_CHECK((in[i] & 0xC0) == 0x80, "utf8_to_ucn");
    code_point = (code_point << 6) | (in[i] & 0x3F);
  }
  static const char digits[] = "0123456789abcdef";
  *out++ = '\\';
  *out++ = 'U';
  // Leading zeros are kept, so the result has a fixed length that callers step over with a plain
  // 10.
  for (int shift = 28; shift >= 0; shift -= 4) *out++ = digits[(code_point >> shift) & 15];
  return static_cast<size_t>(continuation) + 1;
}

unsigned char* spell_identifier_ucns(unsigned char* out, const symtab::ident_node* node) {
  const unsigned char* p = node->spelling;
  const unsigned char* end = p + node->length;
  while (p < end) {
    if (*p >= 0x80) {
      // The two pointers move by different amounts: P by the bytes the character took, OUT by ten.
      p += utf8_to_ucn(out, p);
      out += 10;
    } else {
      *out++ = *p++;
    }
  }
  return out;
}

size_t token_spelling_bound(const preproc_token* token) {
  switch (category_of(token->kind)) {
    case lex::category_identifier:
      // Ten for each source byte is more than enough: the three bytes of x and a two-byte
      // character allow 30, and the spelling takes 11.
      return 10 * static_cast<size_t>(token->val.ident.node->length);
    case lex::category_literal:
      return token->val.str.length;
    default:
      // This doesn't cover an operator spelled as a name, which token_spelling_text and
      // line_as_text allow for on their own.
      return 6;
  }
}

unsigned char* spell_token(preproc_reader* reader, const preproc_token* token, unsigned char* out,
                           bool for_string) {
  switch (category_of(token->kind)) {
    case lex::category_operator:
      // A named operator falls through to the identifier case and keeps its name, so "and" isn't
      // turned into "&&". The digraph flag wins when both are set.
      if (!(token->flags & lex::NAMED_OP) || token->flags & lex::DIGRAPH) {
        const char* text = operator_text(token);
        // A few characters: copied as they are scanned.
        while (*text != '\0') *out++ = static_cast<unsigned char>(*text++);
        return out;
      }
      [[fallthrough]];
    case lex::category_identifier:
      // The spelling node holds the bytes as the source wrote them, so they are copied without
      // UCNs.
      if (for_string) {
        const symtab::ident_node* node = token->val.ident.spelling;
        std::memcpy(out, node->spelling, node->length);
        return out + node->length;
      }
      return spell_identifier_ucns(out, token->val.ident.node);
    case lex::category_literal:
      std::memcpy(out, token->val.str.text, token->val.str.length);
      return out + token->val.str.length;
    default:
      // Nothing is written and OUT comes back unchanged, so the caller ends up with an empty
      // spelling beside the internal error.
      errors::preproc_error(reader, errors::level_ice, "unspellable token %s",
                            lex::token_kind_table[token->kind].text);
      return out;
  }
}

unsigned char* token_spelling_text(preproc_reader* reader, const preproc_token* token) {
  size_t room = token_spelling_bound(token) + 1;
  // 7 is the 6 an operator is otherwise allowed, and the NUL.
  if (category_of(token->kind) == lex::category_operator && (token->flags & lex::NAMED_OP))
    room = 10 * static_cast<size_t>(token->val.ident.node->length) + 7;
  unsigned char* text = buffers::spelling_alloc(reader, room);
  *spell_token(reader, token, text, false) = '\0';
  return text;
}

// Works from kind and flags alone, for callers with no token at hand. For kinds without a fixed
// spelling the result is the table's name of the kind, such as "NAME" for CPP_NAME.
const char* token_kind_text(int kind, unsigned flags) {
  if (flags & lex::DIGRAPH) return lex::digraph_spelling(kind);
  if (flags & lex::NAMED_OP) return reader::named_operator_spelling(kind);
  return lex::token_kind_table[kind].text;
}

bool token_is_name(const preproc_token* token, const char* text) {
  // Named operators have an operator kind, so "and" in C++ is not a name here.
  if (token->kind != lex::CPP_NAME) return false;
  const symtab::ident_node* node = token->val.ident.node;
  return std::strlen(text) == node->length && std::memcmp(node->spelling, text, node->length) == 0;
}

bool tokens_equivalent(const preproc_token* a, const preproc_token* b) {
  // All flags count, PREV_WHITE among them, so the same word with and without a space before it is
  // not equivalent.
  if (a->kind != b->kind || a->flags != b->flags) return false;
  switch (category_of(a->kind)) {
    case lex::category_literal:
      return a->val.str.length == b->val.str.length &&
             std::memcmp(a->val.str.text, b->val.str.text, a->val.str.length) == 0;
    case lex::category_identifier:
      // Nodes are compared by address, not by their bytes. The second test tells apart two source
      // spellings of one identifier.
      return a->val.ident.node == b->val.ident.node &&
             a->val.ident.spelling == b->val.ident.spelling;
    case lex::category_none:
      if (a->kind == lex::CPP_MACRO_ARG)
        return a->val.macro_arg.index == b->val.macro_arg.index &&
               a->val.macro_arg.spelling == b->val.macro_arg.spelling;
      return true;
    default:
      if (a->kind == lex::CPP_PASTE) return a->val.token_number == b->val.token_number;
      return true;
  }
}

bool tokens_need_space(preproc_reader* reader, const preproc_token* first,
                       const preproc_token* second) {
  int a = first->kind;
  int b = second->kind;
  // An operator spelled as a name runs into its neighbours as an identifier does, so it is judged
  // as one. It then leaves C at -1, which matches no character below.
  if (first->flags & lex::NAMED_OP) a = lex::CPP_NAME;
  if (second->flags & lex::NAMED_OP) b = lex::CPP_NAME;
  int c = -1;
  if (category_of(b) == lex::category_operator)
    c = static_cast<unsigned char>(operator_text(second)[0]);
  const reader::reader_options& o = reader->options;
  // Relies on the order of the kinds: those up to CPP_LSHIFT can be extended by '='. CPP_DEREF
  // lies beyond, so "->" before "=" needs no space. Since C is just the first character, "+"
  // before "==" is caught as well.
  if (a <= lex::CPP_LSHIFT && c == '=') return true;
  switch (a) {
    case lex::CPP_GREATER:
    case lex::CPP_LESS_EQ:
      return c == '>';
    case lex::CPP_LESS:
      // Without the space these would read as "<<" or as the digraphs "<%" and "<:".
      return c == '<' || c == '%' || c == ':';
    case lex::CPP_PLUS:
      return c == '+';
    case lex::CPP_MINUS:
      return c == '-' || c == '>';
    case lex::CPP_DIV:
      return c == '/' || c == '*';
    case lex::CPP_MOD:
    case lex::CPP_COLON:
      return c == ':' || c == '>';
    case lex::CPP_AND:
      return c == '&';
    case lex::CPP_OR:
      return c == '|';
    case lex::CPP_HASH:
      return c == '#' || c == '%';
    case lex::CPP_DEREF:
      return c == '*';
    case lex::CPP_DOT:
      return c == '.' || c == '%' || b == lex::CPP_NUMBER;
    case lex::CPP_NAME:
    case lex::CPP_PRAGMA: {
      // A name directly before a quote could be read as the literal's prefix, as in L"x".
      if (b == lex::CPP_NAME || b == lex::CPP_CHAR || b == lex::CPP_STRING) return true;
      // A number that starts with a digit runs on into the name whatever
      // follows the digit ("x" then "1.5" would read back as "x1" ".5").
      return b == lex::CPP_NUMBER && second->val.str.length > 0 &&
             is_idchar(second->val.str.text[0]);
    }
    case lex::CPP_NUMBER:
      // The first number's last character isn't examined, so "1" before "+" gets a space although
      // a sign joins a number only after an exponent letter.
      return b == lex::CPP_NUMBER || b == lex::CPP_NAME || b == lex::CPP_CHAR || c == '.' ||
             c == '+' || c == '-';
    case lex::CPP_OTHER:
      // A backslash before a name such as u00e9 could be read as a universal character name.
      if (first->val.str.text[0] == '\\' && b == lex::CPP_NAME) return true;
      return o.objc_mode && first->val.str.text[0] == '@' &&
             (b == lex::CPP_NAME || b == lex::CPP_STRING);
    case lex::CPP_STRING:
    case lex::CPP_WSTRING:
    case lex::CPP_STRING16:
    case lex::CPP_STRING32:
    case lex::CPP_UTF8STRING: {
      // With user-defined suffixes a name right after the closing quote would become part of the
      // literal. A second literal matters only if it begins with a letter or underscore, as u8"x"
      // does; one that begins with a quote is left alone.
      if (!o.user_literal_suffixes) return false;
      if (b == lex::CPP_NAME) return true;
      if (category_of(second->kind) != lex::category_literal) return false;
      const unsigned char ch = second->val.str.text[0];
      return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_';
    }
    default:
      return false;
  }
}

void print_token(const preproc_token* token, FILE* stream) {
  switch (category_of(token->kind)) {
    case lex::category_operator:
      if (!(token->flags & lex::NAMED_OP) || (token->flags & lex::DIGRAPH)) {
        std::fputs(operator_text(token), stream);
        return;
      }
      [[fallthrough]];
    case lex::category_identifier: {
      const symtab::ident_node* node = token->val.ident.node;
      for (uint32_t i = 0; i < node->length;) {
        if (node->spelling[i] >= 0x80) {
          unsigned char ucn[10];
          i += static_cast<uint32_t>(utf8_to_ucn(ucn, node->spelling + i));
          std::fwrite(ucn, 1, 10, stream);
        } else {
          std::fputc(node->spelling[i++], stream);
        }
      }
      return;
    }
    case lex::category_literal:
      // The text of a header name is stored without delimiters, and double quotes are put around
      // it here; spell_token adds none.
      if (token->kind == lex::CPP_HEADER_NAME) std::fputc('"', stream);
      std::fwrite(token->val.str.text, 1, token->val.str.length, stream);
      if (token->kind == lex::CPP_HEADER_NAME) std::fputc('"', stream);
      return;
    default:
      // Kinds without a spelling print nothing, and with no reader at hand there is no error,
      // unlike in spell_token.
      return;
  }
}

}  // namespace spelling
