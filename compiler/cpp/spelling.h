// Tokens as text: spelling a token into a buffer or the spelling pool,
// printing it, comparing two tokens, and whether two adjacent tokens need
// a space between them so that their text lexes the same again.
#pragma once

#include <cstddef>
#include <cstdio>

struct preproc_reader;
struct preproc_token;

namespace symtab {
struct ident_node;
}

namespace spelling {

// Writes the ten-character UCN form (\U and eight lower-case hexadecimal
// digits) of the UTF-8 character at IN; the bytes it took.
size_t utf8_to_ucn(unsigned char* out, const unsigned char* in);
// An identifier's bytes with every character of 0x80 and above as a UCN.
unsigned char* spell_identifier_ucns(unsigned char* out, const symtab::ident_node* node);
// The most bytes spell_token writes for TOKEN.
size_t token_spelling_bound(const preproc_token* token);
// Spells TOKEN at OUT (no NUL); FOR_STRING keeps an identifier's source
// spelling.  The end of what was written.
unsigned char* spell_token(preproc_reader* reader, const preproc_token* token, unsigned char* out,
                           bool for_string);
// The NUL-terminated spelling in the spelling pool.
unsigned char* token_spelling_text(preproc_reader* reader, const preproc_token* token);
// The text naming a token of KIND with FLAGS.
const char* token_kind_text(int kind, unsigned flags);
bool token_is_name(const preproc_token* token, const char* text);
bool tokens_equivalent(const preproc_token* a, const preproc_token* b);
bool tokens_need_space(preproc_reader* reader, const preproc_token* first,
                       const preproc_token* second);
void print_token(const preproc_token* token, FILE* stream);

}  // namespace spelling
