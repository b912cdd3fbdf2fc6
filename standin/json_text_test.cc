#include "standin/json_text.h"

#include <gtest/gtest.h>

namespace {

TEST(StandinJson, ArgumentsBecomeValidJsonStrings) {
  struct Case {
    std::string_view Text, Json;
  };
  const Case cases[] = {
      {"-c", "\"-c\""},
      {"say \"hi\" \\ now", "\"say \\\"hi\\\" \\\\ now\""},
      {std::string_view("a\0b\n\x1f\x7f", 6), "\"a\\u0000b\\u000a\\u001f\\u007f\""},
      // Well-formed UTF-8 of two, three and four bytes stays as it is.
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
      // A Latin-1 byte, a cut sequence, an overlong form, a surrogate and a
      // code beyond U+10FFFF: each byte escaped on its own.
      {"x\xE9y", "\"x\\u00e9y\""},
      {"\xE2\x82", "\"\\u00e2\\u0082\""},
      {"\xC0\x80", "\"\\u00c0\\u0080\""},
      {"\xED\xA0\x80", "\"\\u00ed\\u00a0\\u0080\""},
      {"\xF4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\""},
  };
  for (const Case& c : cases) EXPECT_EQ(Standin_Json::String(c.Text), c.Json) << c.Json;
}

}  // namespace
