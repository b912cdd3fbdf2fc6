// The message catalogue of the diagnostics machinery and the locale facts
// that the printers read: the quote marks around quoted text, the locale's
// character set, and the display width of multibyte text.
#pragma once

namespace intl {

// The text domain and its directory.
inline constexpr const char* text_domain = "zql-14";
inline constexpr const char* locale_directory = "/usr/share/locale";

// "'" and "'" until the catalogue is set up.
extern const char* open_quote;
extern const char* close_quote;
// nl_langinfo(CODESET) once set up, else null; whether that is UTF-8.
extern const char* locale_charset;
extern bool locale_is_utf8;

// Takes the locale from the environment, binds the text domain and fills
// the values above.
void init_message_catalogue();

// Whether CODESET names UTF-8 ("utf-8" or "utf8", in any case).
bool codeset_is_utf8(const char* codeset);
// Sets the quote marks from the translations of the grave accent and the
// apostrophe: untranslated marks become an apostrophe pair, or U+2018 and
// U+2019 in a UTF-8 locale; a translated mark is kept.
void choose_quote_marks(const char* open_translation, const char* close_translation, bool is_utf8);

// The terminal columns that the multibyte TEXT occupies; 0 when it is not
// valid in the locale's encoding or holds a character without a width.
int text_display_width(const char* text);
// A new text of as many blanks as TEXT is wide; the caller frees it.
char* blank_of_text_width(const char* text);

}  // namespace intl
