/*
 * Sets up the message catalogue and measures multibyte text for layout. The locale is taken from
 * the environment first, because the translations and the character set both depend on it; the
 * quote marks are then chosen from those two. The results stay in namespace variables for later
 * readers.
 */
#include "compiler/diagnostics/intl.h"

#include <langinfo.h>
#include <libintl.h>
#include <strings.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "core/util.h"

namespace intl {

const char* open_quote = "'";
const char* close_quote = "'";
const char* locale_charset = nullptr;
bool locale_is_utf8 = false;

void init_message_catalogue() {
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  bindtextdomain(text_domain, locale_directory);
  textdomain(text_domain);
  const char* open_translation = gettext("`");
  const char* close_translation = gettext("'");
  locale_charset = nl_langinfo(CODESET);
  locale_is_utf8 = codeset_is_utf8(locale_charset);
  choose_quote_marks(open_translation, close_translation, locale_is_utf8);
}

bool codeset_is_utf8(const char* codeset) {
  return codeset != nullptr &&
         (strcasecmp(codeset, "utf-8") == 0 || strcasecmp(codeset, "utf8") == 0);
}

void choose_quote_marks(const char* open_translation, const char* close_translation, bool is_utf8) {
  open_quote = open_translation;
  close_quote = close_translation;
  // Both marks must be untranslated for the replacement. If one was translated the pair stays as
  // it is, even when the opening mark is still a grave accent.
  if (std::strcmp(open_quote, "`") == 0 && std::strcmp(close_quote, "'") == 0) {
    open_quote = "'";
    if (is_utf8) {
      open_quote = "\u2018";
      close_quote = "\u2019";
    }
  }
}

int text_display_width(const char* text) {
  // This pass just counts. The count leaves out the terminator, hence the extra element in the
  // allocation below.
  const size_t count = std::mbstowcs(nullptr, text, 0);
  if (count == static_cast<size_t>(-1)) return 0;
  wchar_t* wide = static_cast<wchar_t*>(Util::checked_malloc((count + 1) * sizeof(wchar_t)));
  std::mbstowcs(wide, text, count + 1);
  const int width = wcswidth(wide, count);
  std::free(wide);
  return width < 0 ? 0 : width;
}

char* blank_of_text_width(const char* text) {
  const int width = text_display_width(text);
  char* blanks = static_cast<char*>(Util::checked_malloc(static_cast<size_t>(width) + 1));
  std::memset(blanks, ' ', static_cast<size_t>(width));
  blanks[width] = '\0';
  return blanks;
}

}  // namespace intl
