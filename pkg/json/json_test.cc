/*
 * Compares exact output text, so a stray space, a wrong escape or a misplaced comma fails a test.
 * The string cases go through AppendString; the writer cases drive one Writer through a whole
 * document and read str() after the outermost object is closed.
 */
#include "pkg/json/json.h"

#include <gtest/gtest.h>

namespace json {
namespace {

std::string Encoded(std::string_view s) {
  std::string out;
  AppendString(&out, s);
  return out;
}

TEST(AppendStringTest, EscapesLikeGo) {
  const struct {
    // A std::string can hold the NUL in the control-character row, whose explicit length of 5
    // keeps the bytes after it.
    std::string in, want;
  } cases[] = {
      {"", R"("")"},
      {"ex/app", R"("ex/app")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\n\r\t", R"("\n\r\t")"},
      {std::string("\x00\x01\b\f\x1f", 5), R"("\u0000\u0001\u0008\u000c\u001f")"},
      {"<a>&", R"("\u003ca\u003e\u0026")"},
      {"\x7f/'", "\"\x7f/'\""},  // DEL and the slash stay
      {"\u2028\u2029", R"("\u2028\u2029")"},
      {"\u00e9\U0001F600\u2027", "\"\u00e9\U0001F600\u2027\""},
      // Every byte outside a valid sequence becomes U+FFFD on its own.
      {"\xff\xc3(", R"("\ufffd\ufffd(")"},
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},       // surrogate
      {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},  // > U+10FFFF
      {"\xc0\x80\xe0\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd\ufffd")"},  // overlong
      {"\xe2\x80", R"("\ufffd\ufffd")"},                 // truncated
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encoded(c.in), c.want) << c.want;
  }
}

TEST(AppendStringTest, AppendsToExistingText) {
  std::string out = "x:";
  AppendString(&out, "y");
  EXPECT_EQ(out, R"(x:"y")");
}

TEST(WriterTest, WritesArtifactLine) {
  Writer w;
  w.BeginObject();
  w.Key("packages");
  w.BeginArray();
  w.String("ex/app");
  w.String("ex/app/internal/util");
  w.EndArray();
  w.Key("dependencies");
  w.BeginObject();
  // The first key of a nested object takes no comma although the outer object already has members,
  // since that state is kept per open container.
  w.Key("ex/app");
  w.BeginArray();
  w.String("dep/x");
  w.EndArray();
  w.Key("ex/app/cmd/tool");
  w.BeginArray();
  w.String("ex/app");
  w.EndArray();
  w.Key("ex/app/internal/util");
  w.BeginArray();
  w.EndArray();
  w.EndObject();
  w.Key("tests");
  w.BeginObject();
  w.Key("ex/app");
  w.BeginArray();
  w.String("dep/y");
  w.EndArray();
  w.EndObject();
  w.Key("main");
  w.BeginObject();
  w.Key("ex/app/cmd/tool/main.go");
  w.BeginArray();
  w.String("ex/app");
  w.EndArray();
  w.EndObject();
  w.EndObject();
  EXPECT_EQ(w.str(),
            R"({"packages":["ex/app","ex/app/internal/util"],"dependencies":{"ex/app":["dep/x"],"ex/app/cmd/tool":["ex/app"],"ex/app/internal/util":[]},"tests":{"ex/app":["dep/y"]},"main":{"ex/app/cmd/tool/main.go":["ex/app"]}})");
}

TEST(WriterTest, EmptyContainersNullAndEscapedKeys) {
  Writer w;
  w.BeginObject();
  w.Key("packages");
  w.Null();
  w.Key("a<b&c");
  w.BeginObject();
  w.EndObject();
  w.Key("flags");
  w.BeginArray();
  w.Bool(true);
  w.Bool(false);
  w.EndArray();
  w.Key("on");
  w.Bool(true);
  w.Key("list");
  w.BeginArray();
  w.Null();
  // A nested container is itself a member: it needs a comma after the null, and the object after
  // it needs another.
  w.BeginArray();
  w.EndArray();
  w.BeginObject();
  w.EndObject();
  w.EndArray();
  w.EndObject();
  EXPECT_EQ(w.str(),
            R"({"packages":null,"a\u003cb\u0026c":{},"flags":[true,false],"on":true,"list":[null,[],{}]})");
}

}  // namespace
}  // namespace json
