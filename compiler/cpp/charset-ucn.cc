/*
 * Turns universal character names and UTF-8 sequences into code points and decides whether they
 * may stand in an identifier. _cpp_valid_ucn consumes one escape, takes its value from hexadecimal
 * digits or from a search of the packed name tree, and checks the value for its context. Outside
 * literals the character then goes through identifier_char_validity, which consults the range
 * table and updates the normalization state that the caller carries from one character to the
 * next. read_utf8_identifier_char does the same for characters written directly. Once an
 * identifier is accepted, intern_ucn_identifier decodes its spelling again to look it up in UTF-8
 * form.
 */
#include "compiler/cpp/charset-ucn.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "compiler/cpp/charset.h"
#include "compiler/cpp/errors.h"
#include "compiler/cpp/identifiers.h"
#include "compiler/cpp/internal-error.h"
#include "compiler/cpp/lexer-state.h"
#include "compiler/cpp/reader.h"
#include "core/util.h"
#include "core/util_ctype.h"

namespace charset {

namespace {

// An entry covers the characters after the previous entry's end up to and including its own, so no
// start is stored and the table must be in ascending order of end.
struct ucn_range {
  uint16_t flags;
  uint8_t combining_class;
  uint32_t end;
};

// For each character that may compose with the one before it, the
// characters it composes with, in composition_firsts.
struct composition_entry {
  uint32_t second;
  // The slice of composition_firsts from first_index for count entries; it must be sorted, because
  // composes searches it by halving.
  uint16_t first_index;
  uint16_t count;
};

#include "compiler/cpp/charset-ucn_tables.inc"

// The bits fall into two groups. The first seven tell which standard admits a character and, with
// the digit, not_first and not_start bits, that it can't come first under that standard. The rest
// describe normalization: identifier_char_validity tests context, nfkc, nfc and identifier_normal
// in that order and stops at the first one set.
enum : uint16_t {
  flag_c99 = 0x001,
  flag_c99_digit = 0x002,
  flag_cxx98 = 0x004,
  flag_c11 = 0x008,
  flag_c11_not_first = 0x010,
  flag_xid = 0x020,
  flag_xid_not_start = 0x040,
  flag_identifier_normal = 0x080,
  flag_nfc = 0x100,
  flag_nfkc = 0x200,
  flag_context = 0x400,
};

// Values of the name tree that stand for the algorithmic prefixes.
enum : uint32_t {
  // These lie among the surrogates, which have no character names, so they can't be mistaken for
  // the value of an ordinary name.
  algorithmic_hangul = 0xD800,
  algorithmic_first = 0xD800,
  algorithmic_last = 0xD805,
};

constexpr uint32_t hangul_first = 0xAC00;
constexpr uint32_t hangul_last = 0xD7A3;
// The product 19 * 21 * 28 is 11172, the number of syllables from 0xAC00 to 0xD7A3. The 28
// includes the case without a final consonant.
constexpr int jamo_l_count = 19, jamo_v_count = 21, jamo_t_count = 28;

// Finds the first range whose end is not below C. A value beyond the last range fails the check,
// so callers must filter out anything above 0x10FFFF first.
const ucn_range& range_of(uint32_t c) {
  const ucn_range* end = ucn_range_table + ucn_range_count;
  const ucn_range* found = std::lower_bound(
      ucn_range_table, end, c, [](const ucn_range& r, uint32_t v) { return r.end < v; });
  CPP_CHECK(found != end, "identifier_char_validity");
  return *found;
}

bool is_hex_digit(unsigned char c) {
  return Util::hex_digit_value_table[c] != Util::hex_digit_none;
}

bool is_identifier_byte(unsigned char c) {
  return Util::has_class(c, Util::class_identifier_start | Util::class_digit);
}

bool is_alnum(unsigned char c) {
  return Util::has_class(c, Util::class_upper | Util::class_lower | Util::class_digit);
}

// Whether PREVIOUS and C compose under NFC; HAS_ENTRY tells whether C
// composes with anything.
bool composes(uint32_t previous, uint32_t c, bool* has_entry) {
  const composition_entry* end = composition_table + composition_count;
  const composition_entry* found =
      std::lower_bound(composition_table, end, c,
                       [](const composition_entry& e, uint32_t v) { return e.second < v; });
  *has_entry = found != end && found->second == c;
  // HAS_ENTRY is set before this return, so the caller can tell a character that composes with
  // nothing from one that merely doesn't compose with PREVIOUS.
  if (!*has_entry) return false;
  const uint32_t* first = composition_firsts + found->first_index;
  return std::binary_search(first, first + found->count, previous);
}

// The UTF-8 bytes of C (up to 6) into OUT; their count.
size_t encode_utf8_char(uint32_t c, unsigned char* out) {
  if (c < 0x80) {
    out[0] = static_cast<unsigned char>(c);
    return 1;
  }
  size_t n;
  if (c < 0x800)
    n = 2;
  else if (c < 0x10000)
    n = 3;
  else if (c < 0x200000)
    n = 4;
  else if (c < 0x4000000)
    n = 5;
  else
    n = 6;
  static const unsigned char lead[7] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
  // Fills from the last byte back, six bits at a time; what is left fits beside the lead bits. For
  // 0xE9, n is 2: the last byte is 0x80 | 0x29 = A9, the remaining 3 goes into C0 | 3 = C3.
  for (size_t i = n - 1; i > 0; --i) {
    out[i] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    c >>= 6;
  }
  out[0] = static_cast<unsigned char>(lead[n] | c);
  return n;
}

// The name tree: one node.
struct name_node {
  // Points into a shared table and has no terminator of its own; always use it with key_length.
  const char* key;
  size_t key_length;
  int32_t value;  // -1 without one
  bool last;
  size_t children;  // offset of the first child, 0 without children
  size_t next;      // offset of the next sibling, 0 at the end of the list
};

// Decodes the variable-length record at offset AT: a key, an optional three-byte value and an
// optional offset to the children. Siblings follow one another directly, so the place where the
// record ends is also where the next sibling starts.
name_node read_node(size_t at) {
  const unsigned char* p = unicode_name_tree + at;
  name_node node{};
  // The characters of single-character keys, by their code less 32.
  static constexpr char single_keys[] =
      " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_";
  // The top bit marks a one-character key whose index is in the low six bits. Otherwise those bits
  // are the key's length, and two more bytes give its place in the word table, low byte first.
  if (p[0] & 0x80) {
    node.key = &single_keys[p[0] & 0x3F];
    node.key_length = 1;
    ++p;
  } else {
    node.key_length = p[0] & 0x3F;
    node.key = unicode_name_words + (p[1] | (p[2] << 8));
    p += 3;
  }
  const bool has_value = (unicode_name_tree[at] & 0x40) != 0;
  // A node without a value always has children, so only a value's third byte needs a bit to say
  // whether they exist.
  bool has_children = true;
  node.value = -1;
  if (has_value) {
    // The value has 21 bits, enough for any code point; the third byte gives five of them, which
    // leaves its upper bits for the two flags.
    node.value = static_cast<int32_t>(p[0] | (p[1] << 8) | ((p[2] & 0x1F) << 16));
    node.last = (p[2] & 0x40) != 0;
    has_children = (p[2] & 0x80) != 0;
    p += 3;
  }
  if (has_children) {
    // The offset comes seven bits per byte, lowest first, with the top bit set while more bytes
    // follow: 0x85 0x01 is 5 + 128 = 133. It counts from the byte after the offset itself.
    size_t offset = 0;
    int shift = 0;
    while (true) {
      offset |= static_cast<size_t>(*p & 0x7F) << shift;
      shift += 7;
      if ((*p++ & 0x80) == 0) break;
    }
    node.children = static_cast<size_t>(p - unicode_name_tree) + offset;
  }
  size_t next = static_cast<size_t>(p - unicode_name_tree);
  // Only a node with a value has a bit for the end of the list. After a node without one, a 0xFF
  // byte marks the end instead.
  if (node.last || (!has_value && unicode_name_tree[next] == 0xFF)) next = 0;
  node.next = next;
  return node;
}

struct algorithmic_range {
  uint32_t first, last;
};

// The ranges of the five hexadecimal prefixes, in the order of their
// values 0xD801 to 0xD805.
const algorithmic_range hex_ranges_cjk[] = {
    {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0x20000, 0x2A6DF}, {0x2A700, 0x2B739},
    {0x2B740, 0x2B81D}, {0x2B820, 0x2CEA1}, {0x2CEB0, 0x2EBE0}, {0x2EBF0, 0x2EE5D},
    {0x30000, 0x3134A}, {0x31350, 0x323AF}};
const algorithmic_range hex_ranges_tangut[] = {{0x17000, 0x187F7}, {0x18D00, 0x18D08}};
const algorithmic_range hex_ranges_khitan[] = {{0x18B00, 0x18CD5}};
const algorithmic_range hex_ranges_nushu[] = {{0x1B170, 0x1B2FB}};
const algorithmic_range hex_ranges_compatibility[] = {
    {0xF900, 0xFA6D}, {0xFA70, 0xFAD9}, {0x2F800, 0x2FA1D}};

struct hex_prefix {
  const algorithmic_range* ranges;
  size_t count;
};
// Indexed by the tree value less 0xD801, so the order must stay in step with the values in the
// tree.
const hex_prefix hex_prefixes[] = {
    {hex_ranges_cjk, std::size(hex_ranges_cjk)},
    {hex_ranges_tangut, std::size(hex_ranges_tangut)},
    {hex_ranges_khitan, std::size(hex_ranges_khitan)},
    {hex_ranges_nushu, std::size(hex_ranges_nushu)},
    {hex_ranges_compatibility, std::size(hex_ranges_compatibility)},
};

// Appends TEXT to the canonical name being assembled.
void append_canonical(loose_match_state* loose, const char* text, size_t length) {
  // An exact lookup passes null and needs no canonical name.
  if (loose == nullptr) return;
  // Text beyond the maximum is cut off, which keeps the length in range; the terminator needs one
  // byte more than max_unicode_name_length.
  const size_t room = max_unicode_name_length - loose->length;
  const size_t n = std::min(room, length);
  std::memcpy(loose->canonical_name + loose->length, text, n);
  loose->length += n;
  loose->canonical_name[loose->length] = '\0';
}

// The algorithmic name after prefix VALUE: REST (N bytes, folded when
// LOOSE) names the code point, or -1.
int32_t algorithmic_name(uint32_t value, const char* rest, size_t n, loose_match_state* loose) {
  // A syllable name is an initial, a vowel and a final run together, so each part takes the
  // longest jamo name that fits at this point: GG wins over G. The rest of the name must be used
  // up after the three parts.
  if (value == algorithmic_hangul) {
    int parts[3];
    const int counts[3] = {jamo_l_count, jamo_v_count, jamo_t_count};
    const int bases[3] = {0, jamo_l_count, jamo_l_count + jamo_v_count};
    size_t at = 0;
    for (int part = 0; part < 3; ++part) {
      int best = -1;
      size_t best_length = 0;
      for (int i = 0; i < counts[part]; ++i) {
        const char* jamo = hangul_jamo_names[bases[part] + i];
        const size_t length = std::strlen(jamo);
        // The length test comes first and keeps the comparison inside REST. An empty jamo name
        // matches at length 0 and stands until a longer one is found, which covers a silent
        // initial or a missing final.
        if (length <= n - at && std::memcmp(rest + at, jamo, length) == 0 &&
            (best < 0 || length > best_length)) {
          best = i;
          best_length = length;
        }
      }
      if (best < 0) return -1;
      parts[part] = best;
      at += best_length;
    }
    if (at != n) return -1;
    // Appended only once the whole name has matched, so a failed attempt adds nothing to the
    // canonical name.
    for (int part = 0; part < 3; ++part) {
      const char* jamo = hangul_jamo_names[bases[part] + parts[part]];
      append_canonical(loose, jamo, std::strlen(jamo));
    }
    // Each initial spans 21 * 28 = 588 syllables and each vowel 28. GAG has parts 0, 0 and 1 and
    // gives 0xAC01.
    return static_cast<int32_t>(hangul_first + parts[0] * 588 + parts[1] * 28 + parts[2]);
  }
  if (n != 4 && n != 5) return -1;
  uint32_t code = 0;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(rest[i]);
    // Lower-case digits are refused. Under loose matching the name has already been folded to
    // upper case, so this bites only in an exact lookup.
    if (!is_hex_digit(c) || Util::has_class(c, Util::class_lower)) return -1;
    code = code * 16 + Util::hex_digit_value_table[c];
  }
  // 0xD802 selects entry 1, for instance. 0xD800 was handled above, so the index can't go below
  // zero.
  const hex_prefix& prefix = hex_prefixes[value - algorithmic_first - 1];
  for (size_t i = 0; i < prefix.count; ++i)
    if (code >= prefix.ranges[i].first && code <= prefix.ranges[i].last) {
      append_canonical(loose, rest, n);
      return static_cast<int32_t>(code);
    }
  return -1;
}

// Walks down the tree without going back: the keys in a list are in ascending order, and once a
// key matches, only that node's children are searched. Returns -1 when nothing matches.
int32_t exact_lookup(const char* name, size_t length) {
  size_t at = 0;
  while (true) {
    const name_node node = read_node(at);
    const size_t common = std::min(length, node.key_length);
    const int order = std::memcmp(name, node.key, common);
    // The wanted key would have come before this one, so the remaining siblings needn't be read.
    if (order < 0) return -1;
    if (order > 0) {
      if (node.next == 0) return -1;
      at = node.next;
      continue;
    }
    // The name ends inside the key, as a mere prefix of longer names.
    if (length < node.key_length) return -1;
    name += node.key_length;
    length -= node.key_length;
    // The prefix alone names no character; what follows it must be the hexadecimal digits or the
    // syllable.
    if (node.value >= static_cast<int32_t>(algorithmic_first) &&
        node.value <= static_cast<int32_t>(algorithmic_last))
      return length == 0
                 ? -1
                 : algorithmic_name(static_cast<uint32_t>(node.value), name, length, nullptr);
    // Still -1 when the node is only a branching point and no name ends here.
    if (length == 0) return node.value;
    if (node.children == 0) return -1;
    at = node.children;
  }
}

// Loose matching: NAME is folded; the keys are folded as they are read.
// PREVIOUS is the last character of the canonical name so far; PENDING
// tells that it is a hyphen after a letter or digit, which is medial (and
// ignored) when a letter or digit follows.
int32_t loose_lookup(size_t list, const char* name, size_t length, char previous, bool pending,
                     loose_match_state* loose) {
  // Blanks and medial hyphens of the keys are skipped, so the order of siblings says nothing about
  // a match. Each sibling is tried in turn and its children searched recursively, going on with
  // the next one when that fails.
  for (size_t at = list;;) {
    const name_node node = read_node(at);
    // Remembered so that a branch that fails can take back what it appended to the canonical name.
    const size_t saved_length = loose->length;
    size_t used = 0;
    char last = previous;
    bool hyphen = pending;
    bool matched = true;
    for (size_t i = 0; i < node.key_length && matched; ++i) {
      const char k = node.key[i];
      // The hyphen's fate is settled by the character after it. Before a letter or digit it is
      // medial and is already gone from the folded name; before anything else the name must still
      // hold it. The question can stay open across a node boundary, which is what PENDING carries.
      if (hyphen) {
        hyphen = false;
        if (!is_alnum(static_cast<unsigned char>(k))) {
          if (used == length || name[used] != '-') {
            matched = false;
            break;
          }
          ++used;
        }
      }
      // A blank uses up nothing from the name but is remembered in last, so a hyphen after it
      // isn't medial. In TIBETAN MARK TSA -PHRU the hyphen must therefore be present in the name.
      if (k == ' ') {
        last = k;
      } else if (k == '-' && is_alnum(static_cast<unsigned char>(last))) {
        hyphen = true;
        last = k;
      } else if (used == length || name[used] != k) {
        matched = false;
      } else {
        ++used;
        last = k;
      }
    }
    if (matched) {
      // The key is appended as stored, with its blanks and hyphens, so the result is the proper
      // spelling however the name was written.
      append_canonical(loose, node.key, node.key_length);
      const char* rest = name + used;
      size_t rest_length = length - used;
      int32_t found = -1;
      if (node.value >= static_cast<int32_t>(algorithmic_first) &&
          node.value <= static_cast<int32_t>(algorithmic_last)) {
        if (rest_length != 0)
          found = algorithmic_name(static_cast<uint32_t>(node.value), rest, rest_length, loose);
      } else if (node.children != 0 && (found = loose_lookup(node.children, rest, rest_length, last,
                                                             hyphen, loose)) >= 0) {
      } else if (node.value >= 0 &&
                 (rest_length == 0 || (hyphen && rest_length == 1 && rest[0] == '-'))) {
        // Reached only after the children have failed. The name must be used up, except for one
        // trailing hyphen that the key also ends in, since folding keeps a hyphen with nothing
        // after it.
        found = node.value;
      }
      if (found >= 0) return found;
    }
    // Undoes this node's part, and anything its children added, before the next sibling.
    loose->length = saved_length;
    loose->canonical_name[saved_length] = '\0';
    if (node.next == 0) return -1;
    at = node.next;
  }
}

// NAME folded for loose matching: upper case, without blanks, '_' and
// medial hyphens.  The folded length, or max + 1 when too long.
size_t fold_name(const char* name, size_t length, char* out) {
  size_t n = 0;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == ' ' || c == '_') continue;
    // The neighbours are taken from the original text, not from what has been written, so a blank
    // beside the hyphen keeps it. For example "latin small-letter a" folds to LATINSMALLLETTERA.
    if (c == '-' && i > 0 && i + 1 < length && is_alnum(static_cast<unsigned char>(name[i - 1])) &&
        is_alnum(static_cast<unsigned char>(name[i + 1])))
      continue;
    // OUT is filled up to the maximum and no terminator is written; the result above the maximum
    // is the sign that the name didn't fit.
    if (n == max_unicode_name_length) return max_unicode_name_length + 1;
    out[n++] = Util::has_class(c, Util::class_lower) ? static_cast<char>(c - 'a' + 'A')
                                                     : static_cast<char>(c);
  }
  return n;
}

bool skipping_group(preproc_reader* reader) { return reader->lexer.skipping; }

}  // namespace

// Returns the current location and moves on to the next one. Past the limit the walker stands
// still, so later characters share one location.
line_map::location_t next_literal_location(literal_location_walker* walker) {
  const line_map::location_t result = walker->current;
  if (walker->current <= 0x60000000) walker->current += walker->step;
  return result;
}

// Call this once for each source byte consumed. A missed or extra call shifts the ranges of
// everything after it in the literal.
void extend_char_range(line_map::source_span* range, literal_location_walker* walker) {
  CPP_CHECK(range != nullptr, "extend_char_range");
  range->finish = next_literal_location(walker);
}

const char* ucn_tables_version() { return ucn_unicode_version; }

// Returns 3 for a character that can start an identifier, 2 for one that can only continue it and
// 0 for the rest. ASCII is answered from the character classes, where '_' counts as 2.
int codepoint_xid_property(uint32_t c) {
  if (c < 0x80) {
    if (Util::has_class(static_cast<unsigned char>(c), Util::class_upper | Util::class_lower))
      return 3;
    if (Util::has_class(static_cast<unsigned char>(c), Util::class_digit) || c == '_') return 2;
    return 0;
  }
  // Keeps values without a range away from range_of, whose check they would fail.
  if (c > 0x10FFFF) return 0;
  const uint16_t flags = range_of(c).flags;
  if ((flags & flag_xid) == 0) return 0;
  return (flags & flag_xid_not_start) ? 2 : 3;
}

// Returns 0 for a character not allowed in identifiers, 1 for one allowed anywhere and 2 for one
// allowed except at the start. STATE changes only when the character is allowed. C must not exceed
// 0x10FFFF.
int identifier_char_validity(preproc_reader* reader, uint32_t c, normalization_state* state) {
  const reader::reader_options& options = reader->options;
  const ucn_range& range = range_of(c);
  // Without pedantic warnings it is enough that any one of the standards admits the character.
  // With them, the first matching option in the chain below narrows the choice to a single
  // standard.
  uint16_t mask = flag_c99 | flag_cxx98 | flag_c11 | flag_xid;
  if (options.pedantic_warnings) {
    if (options.xid_ucn_ranges)
      mask = flag_xid;
    else if (options.c11_ucn_ranges)
      mask = flag_c11;
    else if (options.c99_semantics)
      mask = flag_c99;
  }
  if ((range.flags & mask) == 0) return 0;

  const uint16_t flags = range.flags;
  const uint8_t combining = range.combining_class;
  // Marks must come in ascending order of combining class. U+0301 (class 230) followed by U+0323
  // (class 220) is out of order, so the identifier isn't normalized.
  if (combining != 0 && combining < state->previous_class) {
    state->level = normalized_none;
  } else if (flags & flag_context) {
    const uint32_t previous = state->previous;
    // A vowel jamo after an initial jamo would compose into a syllable, so the pair isn't in
    // composed form.
    if (c >= 0x1161 && c <= 0x1175) {
      if (previous >= 0x1100 && previous <= 0x1112)
        state->level = std::max<int32_t>(state->level, normalized_identifier);
    } else if (c >= 0x11A8 && c <= 0x11C2) {
      // A final jamo composes only with a syllable that has none yet, which is one whose distance
      // from 0xAC00 is a multiple of 28. U+AC00 before U+11A8 qualifies and U+AC01 does not.
      if (previous >= hangul_first && previous <= hangul_last &&
          (previous - hangul_first) % 28 == 0)
        state->level = std::max<int32_t>(state->level, normalized_identifier);
    } else {
      bool has_entry;
      // Anything else marked as depending on context should be in the composition table; a
      // character without an entry means that the tables disagree, hence the internal error.
      if (composes(previous, c, &has_entry))
        state->level = normalized_none;
      else if (!has_entry)
        errors::preproc_error(reader, errors::level_ice, "Character %x might not be NFKC",
                              static_cast<unsigned>(c));
    }
  } else if (flags & flag_nfkc) {
  } else if (flags & flag_nfc) {
    // Taking the maximum keeps an earlier, worse level from being lowered by a harmless character.
    // A character with the nfkc bit leaves the level alone.
    state->level = std::max<int32_t>(state->level, normalized_c);
  } else if (flags & flag_identifier_normal) {
    state->level = std::max<int32_t>(state->level, normalized_identifier);
  } else {
    state->level = normalized_none;
  }
  // Only a character of class 0 becomes the previous one, so a composition is tested against the
  // base character even when other marks stand between.
  if (combining == 0) state->previous = c;
  state->previous_class = combining;

  // Uses the same order of options as the mask above, so the position rule comes from the standard
  // that admitted the character.
  if (options.pedantic_warnings) {
    if (options.xid_ucn_ranges) return (flags & flag_xid_not_start) ? 2 : 1;
    if (options.c11_ucn_ranges) return (flags & flag_c11_not_first) ? 2 : 1;
    if (options.c99_semantics) return (flags & flag_c99_digit) ? 2 : 1;
    return 1;
  }
  // One standard that lets the character come first is enough, even if the others don't.
  const bool may_start = ((flags & flag_c99) && !(flags & flag_c99_digit)) ||
                         (flags & flag_cxx98) ||
                         ((flags & flag_c11) && !(flags & flag_c11_not_first)) ||
                         ((flags & flag_xid) && !(flags & flag_xid_not_start));
  return may_start ? 1 : 2;
}

// Null LOOSE asks for the exact spelling. Otherwise the name is folded and the canonical spelling
// is left in LOOSE. Both ways return -1 when there is no such name.
int32_t lookup_unicode_name(const char* name, size_t length, loose_match_state* loose) {
  if (loose == nullptr) return exact_lookup(name, length);
  char folded[max_unicode_name_length + 1];
  const size_t n = fold_name(name, length, folded);
  loose->length = 0;
  loose->canonical_name[0] = '\0';
  // A name that folds to nothing, such as one of blanks only, is turned away before the search.
  if (n > max_unicode_name_length || n == 0) return -1;
  // The blank passed as the previous character makes a hyphen at the very start of a key count as
  // not medial.
  return loose_lookup(0, folded, n, ' ', false, loose);
}

// The loose search with its one exception settled. CANONICAL is always set, to the empty string
// when nothing was found.
int32_t _cpp_uname2c_uax44_lm2(const char* name, size_t length,
                               char (&canonical)[max_unicode_name_length + 1]) {
  loose_match_state loose;
  int32_t result = lookup_unicode_name(name, length, &loose);
  // Folding drops the hyphen of O-E, so both vowels fold to the same text and the search can't
  // tell them apart. The original spelling has to decide.
  if (result == 0x1180 || result == 0x116C) {
    // The hyphen of HANGUL JUNGSEONG O-E is significant: only a name whose
    // last letter follows a hyphen names it.
    const char* last = nullptr;
    const char* before = nullptr;
    for (size_t i = 0; i < length; ++i) {
      const char c = name[i];
      if (c == ' ' || c == '_') continue;
      if (Util::has_class(static_cast<unsigned char>(c),
                          Util::class_upper | Util::class_lower | Util::class_digit)) {
        // Keeps the nonblank character just ahead of the last letter. For "O-E" it ends as the
        // hyphen, for "OE" as the O.
        before = last;
        last = name + i;
      } else {
        last = name + i;
      }
    }
    CPP_CHECK(last != nullptr && (*last == 'E' || *last == 'e'), "_cpp_uname2c_uax44_lm2");
    const bool hyphen = before != nullptr && *before == '-';
    if (hyphen) {
      result = 0x1180;
      std::strcpy(loose.canonical_name, "HANGUL JUNGSEONG O-E");
    } else {
      result = 0x116C;
      std::strcpy(loose.canonical_name, "HANGUL JUNGSEONG OE");
    }
  }
  std::strcpy(canonical, result < 0 ? "" : loose.canonical_name);
  return result;
}

// On entry *POSITION is just past the letter, with the backslash and letter still readable before
// it. False means that the text is no escape after all: *POSITION is unchanged and the code point
// is 0. That happens only outside literals; in a literal, bad input is reported and still gives
// true with a substitute value. RANGE must not be null when WALKER is given.
bool _cpp_valid_ucn(preproc_reader* reader, const unsigned char** position,
                    const unsigned char* limit, int identifier_position, normalization_state* state,
                    uint32_t* code_point, line_map::source_span* range,
                    literal_location_walker* walker) {
  reader::reader_options& options = reader->options;
  const unsigned char* str = *position;
  const unsigned char* const base = str - 2;
  const unsigned char letter = str[-1];
  const bool in_literal_text = identifier_position == in_literal;
  // Measured at each call, so a message quotes exactly what has been consumed so far.
  auto escape_length = [&] { return static_cast<int>(str - base); };

  if (!options.cxx_mode && !options.c99_semantics)
    errors::preproc_error(reader, errors::level_warning,
                          "universal character names are only valid in C++ and C99");
  else if (!options.cxx_mode && options.c99_semantics && options.warn_c90_c99_compat > 0)
    errors::preproc_error(reader, errors::level_warning,
                          "C99's universal character names are incompatible with C90");
  else if (in_literal_text && options.warn_traditional_c)
    errors::preproc_warning(reader, 6, "the meaning of '\\%c' is different in traditional C",
                            static_cast<int>(letter));

  const bool braces_allowed =
      in_literal_text || options.delimited_escape_sequences || !options.strict_iso;
  int length = 4;
  bool delimited = false;
  bool named = false;
  if (letter == 'u') {
    if (str < limit && *str == '{' && braces_allowed) {
      delimited = true;
      ++str;
      if (walker) extend_char_range(range, walker);
    }
  } else if (letter == 'U') {
    length = 8;
  } else if (letter == 'N') {
    if (str < limit && *str == '{') {
      if (!braces_allowed) {
        *code_point = 0;
        return false;
      }
      named = true;
      ++str;
      if (walker) extend_char_range(range, walker);
    } else if (!in_literal_text) {
      *code_point = 0;
      return false;
    } else {
      errors::preproc_error(reader, errors::level_error, "'\\N' not followed by '{'");
    }
  } else {
    errors::preproc_error(reader, errors::level_ice, "In _cpp_valid_ucn but not a UCN");
  }

  uint32_t result = 0;
  if (named) {
    const unsigned char* name = str;
    // Cleared by a lower-case letter or '_', which no exact name contains. Such a name skips the
    // exact search and can only lead to a suggestion.
    bool strict = true;
    while (str < limit && (is_identifier_byte(*str) || *str == ' ' || *str == '-')) {
      if (Util::has_class(*str, Util::class_lower) || *str == '_') strict = false;
      ++str;
      if (walker) extend_char_range(range, walker);
    }
    const size_t name_length = static_cast<size_t>(str - name);
    if (str == limit || *str != '}') {
      if (!in_literal_text) {
        errors::preproc_warning(
            reader, 30, "'\\N{' not terminated with '}' after %.*s; treating it as separate tokens",
            escape_length(), base);
        *code_point = 0;
        return false;
      }
      errors::preproc_error(reader, errors::level_error,
                            "'\\N{' not terminated with '}' after %.*s", escape_length(), base);
      result = 1;
    } else if (name_length == 0) {
      if (!in_literal_text) {
        errors::preproc_warning(
            reader, 30,
            "empty named universal character escape sequence; treating it as separate tokens");
        *code_point = 0;
        return false;
      }
      errors::preproc_error(reader, errors::level_error,
                            "empty named universal character escape sequence");
      ++str;
      if (walker) extend_char_range(range, walker);
      // 0x40 passes the check for low values below in C as well, so the one mistake isn't reported
      // twice.
      result = 0x40;
    } else {
      int32_t found = -1;
      if (in_literal_text || strict) {
        if (!options.delimited_escape_sequences && options.pedantic_warnings)
          errors::preproc_error(reader, errors::level_pedwarn,
                                "named universal character escapes are only valid in C++23");
        // A name longer than the maximum can't be in the tree.
        if (strict && name_length <= max_unicode_name_length)
          found = lookup_unicode_name(reinterpret_cast<const char*>(name), name_length, nullptr);
      }
      if (found < 0) {
        // Outside literals, an unknown name is an error only if it is spelled strictly and the
        // language has these escapes; otherwise it gets a warning and the text is split into
        // separate tokens.
        const bool as_error = in_literal_text || (strict && options.delimited_escape_sequences);
        if (as_error)
          errors::preproc_error(reader, errors::level_error,
                                "\\N{%.*s} is not a valid universal character",
                                static_cast<int>(name_length), name);
        else
          errors::preproc_warning(
              reader, 30,
              "\\N{%.*s} is not a valid universal character; treating it as separate tokens",
              static_cast<int>(name_length), name);
        char canonical[max_unicode_name_length + 1];
        // Searched again loosely, just to offer the proper spelling. In a literal the character
        // found this way is also used as the value, after the error.
        found = _cpp_uname2c_uax44_lm2(reinterpret_cast<const char*>(name), name_length, canonical);
        if (found >= 0 && (in_literal_text || strict))
          errors::preproc_error(reader, errors::level_note, "did you mean \\N{%s}?", canonical);
        if (!as_error && !in_literal_text) {
          *code_point = 0;
          return false;
        }
        // A letter that is valid in identifiers and above the low-value check, so no further
        // message follows.
        if (found < 0) found = 0xC0;
      }
      result = static_cast<uint32_t>(found);
      ++str;
      if (walker) extend_char_range(range, walker);
    }
  } else {
    bool overflow = false;
    int digits = 0;
    int significant = 0;
    while (str < limit && is_hex_digit(*str) && (delimited || digits < length)) {
      const uint32_t value = Util::hex_digit_value_table[*str];
      ++str;
      ++digits;
      if (walker) extend_char_range(range, walker);
      if (delimited) {
        if (significant == 8) {
          overflow = true;
        } else {
          result = (result << 4) | value;
          if (result != 0) ++significant;
        }
      } else {
        result = (result << 4) | value;
      }
    }
    // The top bit makes the surrogate check below reject the value, whatever the digits were.
    if (overflow) result |= 0x80000000;
    if (!delimited && digits < length) {
      if (!in_literal_text) {
        *code_point = 0;
        // Too few digits outside a literal: the backslash isn't part of the identifier, and no
        // message is given here.
        return false;
      }
      errors::preproc_error(reader, errors::level_error, "incomplete universal character name %.*s",
                            escape_length(), base);
      *code_point = 1;
      *position = str;
      return true;
    }
    if (delimited) {
      if (str == limit || *str != '}') {
        if (!in_literal_text) {
          errors::preproc_warning(
              reader, 30,
              "'\\u{' not terminated with '}' after %.*s; treating it as separate tokens",
              escape_length(), base);
          *code_point = 0;
          return false;
        }
        errors::preproc_error(reader, errors::level_error,
                              "'\\u{' not terminated with '}' after %.*s", escape_length(), base);
        *code_point = 1;
        *position = str;
        // Returns at once with the substitute 1, so the value checks below don't add a second
        // message.
        return true;
      }
      if (digits == 0) {
        if (!in_literal_text) {
          errors::preproc_warning(
              reader, 30, "empty delimited escape sequence; treating it as separate tokens");
          *code_point = 0;
          return false;
        }
        errors::preproc_error(reader, errors::level_error, "empty delimited escape sequence");
        // The closing brace is consumed even though the escape is empty, so that it doesn't show
        // up as text in the literal.
        ++str;
        if (walker) extend_char_range(range, walker);
        *code_point = 0;
        *position = str;
        return true;
      }
      if (!options.delimited_escape_sequences && options.pedantic_warnings)
        errors::preproc_error(reader, errors::level_pedwarn,
                              "delimited escape sequences are only valid in C++23");
      ++str;
      if (walker) extend_char_range(range, walker);
    }
  }
  *position = str;

  // C admits only '$', '@' and '`' below 0xA0. C++ lets any such value stand in a literal, while
  // in an identifier it still has to pass the usual check.
  if (result < 0xA0) {
    if (!options.cxx_mode && result != 0x24 && result != 0x40 && result != 0x60) {
      errors::preproc_error(reader, errors::level_error, "%.*s is not a valid universal character",
                            escape_length(), base);
      result = 1;
    } else if (!in_literal_text && result == '$' && options.dollars_in_identifiers) {
      // Reported once per reader, because the option is switched off here, and not at all in a
      // skipped group.
      if (options.warn_dollar_identifiers && !skipping_group(reader)) {
        options.warn_dollar_identifiers = false;
        errors::preproc_error(reader, errors::level_pedwarn, "'$' in identifier or number");
      }
      // '$' doesn't go through identifier_char_validity, so the state is advanced by hand for the
      // next character's checks.
      state->previous = '$';
      state->previous_class = 0;
    } else if (!in_literal_text) {
      if (identifier_char_validity(reader, result, state) == 0)
        errors::preproc_error(reader, errors::level_error,
                              "universal character %.*s is not valid in an identifier",
                              escape_length(), base);
    }
  } else if ((result & 0x80000000) || (result >= 0xD800 && result <= 0xDFFF)) {
    errors::preproc_error(reader, errors::level_error, "%.*s is not a valid universal character",
                          escape_length(), base);
    result = 1;
  } else if (in_literal_text) {
    // A value past the last code point is only complained about in a literal, and goes on to the
    // caller unchanged.
    if (result > 0x10FFFF && (!options.cxx_mode || options.language >= reader::cxx20_extended))
      errors::preproc_error(reader, errors::level_pedwarn, "%.*s is outside the UCS codespace",
                            escape_length(), base);
  } else if (result >= 0x110000) {
    errors::preproc_error(reader, errors::level_error,
                          "universal character %.*s is not valid in an identifier", escape_length(),
                          base);
  } else {
    // An invalid character is reported but still consumed and returned, which keeps the identifier
    // in one piece. Validity 2 matters only at the start.
    const int validity = identifier_char_validity(reader, result, state);
    if (validity == 0)
      errors::preproc_error(reader, errors::level_error,
                            "universal character %.*s is not valid in an identifier",
                            escape_length(), base);
    else if (validity == 2 && identifier_position == identifier_start)
      errors::preproc_error(reader, errors::level_error,
                            "universal character %.*s is not valid at the start of an identifier",
                            escape_length(), base);
  }
  *code_point = result;
  return true;
}

// Reads one UTF-8 character and, outside literals, checks it as part of an identifier. At the
// limit or on a malformed sequence it returns false with *POSITION untouched.
bool read_utf8_identifier_char(preproc_reader* reader, const unsigned char** position,
                               const unsigned char* limit, int identifier_position,
                               normalization_state* state, uint32_t* code_point) {
  const unsigned char* start = *position;
  uint32_t c;
  size_t bytes;
  if (start >= limit || !decode_utf8_char(start, static_cast<size_t>(limit - start), c, bytes)) {
    *code_point = 0;
    return false;
  }
  *code_point = c;
  *position = start + bytes;
  if (identifier_position == in_literal) return true;
  // Values past 0x10FFFF have to be caught here, since the table lookup requires a smaller one.
  const int validity = c >= 0x110000 ? 0 : identifier_char_validity(reader, c, state);
  if (validity == 0) {
    // In C the character is given back and ends the identifier without a message. C++ reports it
    // and keeps it in the identifier.
    if (!reader->options.cxx_mode) {
      *position = start;
      *code_point = 0;
      return false;
    }
    errors::preproc_error(reader, errors::level_error,
                          "extended character %.*s is not valid in an identifier",
                          static_cast<int>(bytes), start);
  } else if (validity == 2 && identifier_position == identifier_start) {
    errors::preproc_error(reader, errors::level_error,
                          "extended character %.*s is not valid at the start of an identifier",
                          static_cast<int>(bytes), start);
  }
  return true;
}

symtab::ident_node* intern_ucn_identifier(preproc_reader* reader, const unsigned char* spelling,
                                          uint32_t length) {
  unsigned char* buffer = static_cast<unsigned char*>(Util::checked_malloc(length + 24));
  size_t out = 0;
  const unsigned char* end = spelling + length;
  for (const unsigned char* p = spelling; p < end;) {
    // Anything that doesn't begin an escape is copied byte by byte, including UTF-8 sequences.
    if (*p != '\\' || p + 1 >= end || (p[1] != 'u' && p[1] != 'U' && p[1] != 'N')) {
      buffer[out++] = *p++;
      continue;
    }
    const unsigned char letter = p[1];
    p += 2;
    uint32_t value = 0;
    if (letter == 'N' || (letter == 'u' && p < end && *p == '{')) {
      const unsigned char* text = ++p;
      while (p < end && *p != '}') ++p;
      if (letter == 'N') {
        const int32_t found = lookup_unicode_name(reinterpret_cast<const char*>(text),
                                                  static_cast<size_t>(p - text), nullptr);
        value = found < 0 ? 1 : static_cast<uint32_t>(found);
      } else {
        // Each byte up to the brace is taken as a hexadecimal digit without a test, which holds
        // once _cpp_valid_ucn has passed the escape.
        for (const unsigned char* d = text; d < p; ++d)
          value = (value << 4) | Util::hex_digit_value_table[*d];
      }
      if (p < end) ++p;
    } else {
      for (int n = letter == 'u' ? 4 : 8; n > 0 && p < end; --n, ++p)
        value = (value << 4) | Util::hex_digit_value_table[*p];
    }
    unsigned char utf8[6];
    const size_t n = value == '$' ? (utf8[0] = '$', 1) : encode_utf8_char(value, utf8);
    if (out + n > length) {
      errno = E2BIG;
      errors::preproc_errno_error(reader, errors::level_error,
                                  "converting UCN to source character set");
      break;
    }
    std::memcpy(buffer + out, utf8, n);
    out += n;
  }
  symtab::ident_node* node =
      identifiers::lookup_identifier(reader->tables, buffer, static_cast<uint32_t>(out));
  std::free(buffer);
  return node;
}

}  // namespace charset
