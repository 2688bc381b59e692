// The JSON record layer: syntax errors with their positions, the record rules
// in object and array form, depth limits, skipped values and the writer.
#include <gtest/gtest.h>

#include <functional>

#include "core/json_read.h"
#include "core/json_write.h"

namespace tarnwick::core {
namespace {

// A small record in the shape of a list document: two required members and a
// defaulted one.
struct Doc {
  // Read as an unsigned 32-bit number: the error cases show that -1, 2.0 and 4294967296 are each
  // rejected with their own message, and that 1e400 fails before any type check.
  std::uint32_t version = 0;
  std::vector<std::string> items;
  // Keeps "none" when the member is absent because its entry in DOC_FIELDS is not required. This
  // holds in both object form and array form.
  std::string tag = "none";
};

// Each entry's position is the index that read_record passes to the callback. When the record
// closes, a required member that was never seen is reported as "missing field". For example, "{}"
// gives column 2, at the closing brace.
constexpr JsonField DOC_FIELDS[] = {{"version", true}, {"items", true}, {"tag", false}};
// The first text appears in invalid type messages ("expected struct Doc"). The second appears when
// the array form is too short: "[2]" gives "invalid length 1, expected struct Doc with 3
// elements".
constexpr JsonRecord DOC{"struct Doc", "struct Doc with 3 elements", DOC_FIELDS};

JsonStatus read_doc(JsonReader& r, Doc& doc) {
  // read_record calls this once for each member it reads, passing the member's index. Object
  // members can come in any order. In array form, element n gets index n. Duplicate and unknown
  // names are handled before the callback is reached.
  return r.read_record(DOC, [&](std::size_t field) -> JsonStatus {
    switch (field) {
      case 0: return r.read_u32(doc.version);
      // emplace_back appends an empty string, and read_string fills it in place, so the vector
      // ends up with one entry per array element, in document order.
      case 1: return r.read_array("a sequence", [&] { return r.read_string(doc.items.emplace_back()); });
      // Only index 2 reaches this branch, because DOC_FIELDS has three entries.
      default: return r.read_string(doc.tag);
    }
  });
}

// The document read whole: the record, then nothing but whitespace.
std::expected<Doc, std::string> doc_from(std::string_view text) {
  // A column counts the characters consumed on the line so far. In the case list, "" fails at
  // column 0, "   " at column 3, and the stray x after a 24-character record at column 26.
  JsonReader r(text);
  Doc doc;
  if (auto s = read_doc(r, doc); !s) return std::unexpected(s.error().text());
  // finish accepts only trailing whitespace. Without this call, "{...} x" would read successfully.
  if (auto s = r.finish(); !s) return std::unexpected(s.error().text());
  return doc;
}

std::string doc_error(std::string_view text) {
  auto doc = doc_from(text);
  // "(read)" stands in for success, so every case in the table is compared as a single string.
  return doc ? "(read)" : doc.error();
}

TEST(JsonRead, SyntaxAndRecordErrorsWithPositions) {
  // A leading byte order mark is not skipped. The reader fails at its first byte with "expected
  // value".
  const std::string bom = "\xEF\xBB\xBF{}";
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"{}", "missing field `version` at line 1 column 2"},
      {"{\n  \"version\": 2\n}", "missing field `items` at line 3 column 1"},
      {bom, "expected value at line 1 column 1"},
      {"{\"version\":2,\"items\":[]} x", "trailing characters at line 1 column 26"},
      {"{\"version\":2,}", "trailing comma at line 1 column 14"},
      {"{\"version\":2,\"items\":[\"a\",]}", "trailing comma at line 1 column 27"},
      {"[2,[],\"t\",]", "trailing comma at line 1 column 11"},
      {"[2,[],\"t\",3]", "trailing characters at line 1 column 11"},
      {"[2]", "invalid length 1, expected struct Doc with 3 elements at line 1 column 3"},
      {"\"x\"", "invalid type: string \"x\", expected struct Doc at line 1 column 3"},
      {"null", "invalid type: null, expected struct Doc at line 1 column 4"},
      {"{\"version\":\"2\"}", "invalid type: string \"2\", expected u32 at line 1 column 14"},
      {"{\"version\":-1}", "invalid value: integer `-1`, expected u32 at line 1 column 13"},
      {"{\"version\":2.0}", "invalid type: floating point `2.0`, expected u32 at line 1 column 14"},
      {"{\"version\":4294967296}", "invalid value: integer `4294967296`, expected u32 at line 1 column 21"},
      {"{\"version\":1e400}", "number out of range at line 1 column 16"},
      {"{\"version\":01}", "invalid number at line 1 column 13"},
      {"{\"version\":1.}", "invalid number at line 1 column 14"},
      {"{\"version\":nul}", "expected ident at line 1 column 15"},
      {"{\"version\":true}", "invalid type: boolean `true`, expected u32 at line 1 column 15"},
      {"{\"version\":[1]}", "invalid type: sequence, expected u32 at line 1 column 11"},
      {"{\"version\":2,\"version\":2}", "duplicate field `version` at line 1 column 22"},
      {"{\"version\" 2}", "expected `:` at line 1 column 12"},
      {"{\"version\":2 \"items\":[]}", "expected `,` or `}` at line 1 column 14"},
      {"{\"version\":2,\"items\":[\"a\" \"b\"]}", "expected `,` or `]` at line 1 column 27"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"version\":2", "EOF while parsing an object at line 1 column 12"},
      {"{\"version\":2,\"items\":[", "EOF while parsing a list at line 1 column 22"},
      {"{\"vers", "EOF while parsing a string at line 1 column 6"},
      {"{\"\\x\":1}", "invalid escape at line 1 column 4"},
      {"{\"a\tb\":1}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 4"},
      {"{\"items\":[\"\\udc00\"]}", "lone leading surrogate in hex escape at line 1 column 17"},
      {"{\"items\":[\"\\ud800x\"]}", "unexpected end of hex escape at line 1 column 18"},
      {"{\"items\":[\"\\ud800\\u0041\"]}", "lone leading surrogate in hex escape at line 1 column 23"},
      {"{\"items\":[\"\\u12\"]}", "invalid escape at line 1 column 17"},
      {"{\"items\":[\"\xff\"]}", "invalid unicode code point at line 1 column 13"},
      {"{\"items\":[null]}", "invalid type: null, expected a string at line 1 column 14"},
      {"{\"items\":{}}", "invalid type: map, expected a sequence at line 1 column 9"},
      {"{\"x\":[1,],\"version\":2}", "expected value at line 1 column 9"},
      {"{\"x\":{\"a\" 1}}", "expected `:` at line 1 column 11"},
      {"{\"x\":[1 2]}", "expected `,` or `]` at line 1 column 9"},
  };
  // Streaming the input after the comparison makes any failing case name its own text.
  for (const auto& c : cases) EXPECT_EQ(doc_error(c.text), c.error) << c.text;
}

TEST(JsonRead, RecordFormsAndDefaults) {
  // Object form, with members out of order and whitespace and a newline around them.
  const auto object = doc_from(" {\"tag\":\"t\", \"items\":[\"a\",\"b\"],\n\"version\":2} ");
  ASSERT_TRUE(object) << object.error();
  EXPECT_EQ(object->version, 2u);
  EXPECT_EQ(object->items, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(object->tag, "t");
  // Unknown members are skipped whatever they hold; the defaulted member
  // keeps its default when left out, in either form.
  const auto skipped = doc_from("{\"version\":3,\"x\":{\"y\":[1,2.5e3,null,true,\"\\u00e9\"]},\"items\":[]}");
  ASSERT_TRUE(skipped) << skipped.error();
  EXPECT_EQ(skipped->version, 3u);
  EXPECT_EQ(skipped->tag, "none");
  // Array form with the optional third element left out. The escaped surrogate pair joins into one
  // code point, and é is decoded to its UTF-8 bytes.
  const auto array = doc_from("[2, [\"\\u00e9\\ud83d\\ude00\"]]");
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(array->items, (std::vector<std::string>{"\u00e9\U0001F600"}));
  EXPECT_EQ(array->tag, "none");
}

// Nested arrays read as values (not skipped) `depth` deep.
std::string nested_error(std::size_t depth) {
  // For depth 3 the text is "[[[]]]". The innermost array is empty, so its callback never runs.
  const std::string text = std::string(depth, '[') + std::string(depth, ']');
  JsonReader r(text);
  // The std::function lets the lambda name itself. Each array element is read by a further
  // read_array call, so every level counts toward the depth limit.
  std::function<JsonStatus()> nested = [&] { return r.read_array("a sequence", nested); };
  auto s = nested();
  // finish runs only after a successful read, so it cannot hide the depth error.
  if (s) s = r.finish();
  return s ? "(read)" : s.error().text();
}

TEST(JsonRead, DepthLimitAppliesToReadValuesOnly) {
  EXPECT_EQ(nested_error(127), "(read)");
  // 127 levels read. The 128th '[' fails, at column 128.
  EXPECT_EQ(nested_error(128), "recursion limit exceeded at line 1 column 128");
  // A record counts as a level: items at depth 2.
  constexpr std::size_t DEEP = 100000;
  const std::string deep = "{\"x\":" + std::string(DEEP, '[') + "{\"a\":" + std::string(DEEP, '{') +
                           std::string(DEEP, '}') + "}" + std::string(DEEP, ']') + ",\"version\":1,\"items\":[]}";
  // Not a valid object nest ({ without keys): the skip reports where.
  EXPECT_EQ(doc_error(deep), "key must be a string at line 1 column " + std::to_string(5 + DEEP + 6 + 1));
  const std::string skipped =
      "{\"x\":" + std::string(DEEP, '[') + std::string(DEEP, ']') + ",\"version\":1,\"items\":[]}";
  // The same depth skipped cleanly leaves the document readable.
  EXPECT_EQ(doc_error(skipped), "(read)");
}

TEST(JsonRead, SharedStringReaders) {
  JsonReader a("\"x\\n\"");
  EXPECT_EQ(read_json_string(a).value(), "x\n");
  JsonReader b("null");
  EXPECT_EQ(read_json_string(b).error().text(), "invalid type: null, expected a string at line 1 column 4");
  JsonReader c("null");
  // read_json_optional_string turns null into nullopt instead of reporting a type error.
  EXPECT_EQ(read_json_optional_string(c).value(), std::nullopt);
  JsonReader d(" \"y\"");
  EXPECT_EQ(read_json_optional_string(d).value(), std::optional<std::string>("y"));
  JsonReader e("5");
  // An integer is reported at column 1, where the number ends.
  EXPECT_EQ(read_json_optional_string(e).error().text(), "invalid type: integer `5`, expected a string at line 1 column 1");
}

TEST(JsonWrite, CompactWithTheProgramsEscapes) {
  JsonWriter w;
  w.begin_object();
  w.key("a\"b");
  w.string("q\"\\\b\t\n\f\r\x01\x1f/\u00e9\x7f");
  w.key("n");
  w.begin_array();
  w.number(0);
  w.number(18446744073709551615ull);
  w.boolean(true);
  w.null();
  w.begin_object();
  w.end_object();
  w.end_array();
  w.end_object();
  EXPECT_EQ(w.text(),
            "{\"a\\\"b\":\"q\\\"\\\\\\b\\t\\n\\f\\r\\u0001\\u001f/\u00e9\x7f\",\"n\":[0,18446744073709551615,true,null,{}]}");
  // With no sink, finish succeeds once the text is complete.
  EXPECT_TRUE(w.finish());
}

TEST(JsonWrite, SinkReceivesPiecesAndItsFirstErrorEndsTheWriting) {
  std::string got;
  int calls = 0;
  JsonWriter w(
      [&](std::string_view piece) -> Result<void> {
        ++calls;
        got.append(piece);
        // The sink fails on its second piece. After that, no further piece is passed on, and
        // finish returns this error as its source.
        if (calls == 2) return std::unexpected(Error::io("out", "disk full"));
        return {};
      },
      8);
  w.begin_array();
  for (int i = 0; i < 10; ++i) w.string("abcdef");
  w.end_array();
  const auto done = w.finish();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().source->text, "disk full");
  EXPECT_EQ(calls, 2);
  // Only the first two pieces arrived: the opening bracket with one string, then a comma with the
  // next string.
  EXPECT_EQ(got, "[\"abcdef\",\"abcdef\"");
}

}  // namespace
}  // namespace tarnwick::core
