// Patch facts in their JSON form: the compact writing against golden texts,
// the reading rules and the refusals.
#include <gtest/gtest.h>

#include "core/mpq/facts_json.h"

namespace tarnwick::core::mpq {
namespace {

// Tests the JSON form of Facts. facts_to_json writes a compact text, checked against exact golden
// strings, with print keys as sixteen lower-case hex digits, row keys in numeric order and empty
// optional members left out, and facts_from_json reads that text back to equal Facts. The reader
// also takes forms the writer never emits and refuses bad documents with fixed messages, compared
// here without their position through refusal. write_facts_json writes through a JsonWriter whose
// sink may fail, and the sink's first error is what comes back.
const Print LISTFILE{0xFD657910, 0x4E9B98A7};
const Print MODEL{0x00000001, 0x0000000A};
const Print SKIN{0xABCDEF01, 0x23456789};

// Reads a whole document; the error text without its position.
std::string refusal(std::string_view text) {
  const auto facts = facts_from_json(text);
  // A fixed marker for success lets each case compare one string.
  if (facts) return "(read)";
  return facts.error().message;
}

// Fills each of the six top-level members so one golden text covers every branch of the writer.
Facts full_facts() {
  Facts f;
  f.files[LISTFILE] = File{FileKind::other, false};
  f.files[MODEL] = File{FileKind::models, false};
  f.files[SKIN] = File{FileKind::models, true};
  f.names[MODEL] = "Creature\\Wolf\\Wolf.m2";
  f.names[LISTFILE] = "tab\there\x01 \u00e9\"q\"";
  // Row 10 is given before row 9, yet the text has "9" first: keys follow their numeric value.
  f.tables.creature_model_data = {{10, "Creature\\Wolf\\Wolf.mdx"}, {9, "a/b.m2"}};
  f.tables.creature_display_info[7] = CreatureDisplay{10, {"WolfSkin", "", "WolfGrey"}};
  f.tables.item_display_info[3] =
      ItemDisplay{{"Helm.mdx", ""}, {"HelmTex", ""}, {"INV_Helm", ""}, {"", "", "", "Chest", "", "", "", ""}};
  f.tables.spell_visual_effect_name[1] = "Spells\\Fire.mdx";
  // The largest 32-bit id must survive as a decimal key.
  f.prints.spell_visual_effect_name[4294967295u] = SKIN;
  f.models[MODEL] = ModelNeeds{{SKIN, LISTFILE}};
  f.models[SKIN] = ModelUnloadable{"MD21"};
  f.problems = {"x.m2: claims 300 skins"};
  return f;
}

// File keys are in print order, and "deleted" appears only on the file whose flag is true.
const std::string FULL_JSON =
    "{\"files\":{\"000000010000000a\":{\"kind\":\"models\"},\"abcdef0123456789\":{\"kind\":\"models\",\"deleted\":true},"
    "\"fd6579104e9b98a7\":{\"kind\":\"other\"}},"
    "\"names\":{\"000000010000000a\":\"Creature\\\\Wolf\\\\Wolf.m2\","
    "\"fd6579104e9b98a7\":\"tab\\there\\u0001 \u00e9\\\"q\\\"\"},"
    "\"tables\":{\"creature_model_data\":{\"9\":\"a/b.m2\",\"10\":\"Creature\\\\Wolf\\\\Wolf.mdx\"},"
    "\"creature_display_info\":{\"7\":{\"model\":10,\"textures\":[\"WolfSkin\",\"\",\"WolfGrey\"]}},"
    "\"item_display_info\":{\"3\":{\"models\":[\"Helm.mdx\",\"\"],\"model_textures\":[\"HelmTex\",\"\"],"
    "\"icons\":[\"INV_Helm\",\"\"],\"components\":[\"\",\"\",\"\",\"Chest\",\"\",\"\",\"\",\"\"]}},"
    "\"spell_visual_effect_name\":{\"1\":\"Spells\\\\Fire.mdx\"}},"
    "\"prints\":{\"spell_visual_effect_name\":{\"4294967295\":\"abcdef0123456789\"}},"
    "\"models\":{\"000000010000000a\":[\"abcdef0123456789\",\"fd6579104e9b98a7\"],"
    "\"abcdef0123456789\":{\"unloadable\":\"MD21\"}},"
    "\"problems\":[\"x.m2: claims 300 skins\"]}";

TEST(FactsJson, WritesCompactGoldenTextAndReadsItBack) {
  // An empty Facts still writes files, names and tables; prints, models and problems are left out
  // when empty.
  EXPECT_EQ(facts_to_json(Facts{}), "{\"files\":{},\"names\":{},\"tables\":{}}");
  EXPECT_EQ(facts_to_json(full_facts()), FULL_JSON);
  const auto back = facts_from_json(FULL_JSON);
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(*back, full_facts());
  // Empty Needs: an empty array, read back as Needs.
  Facts empty_needs;
  // A model with no needs is written as [] and read back as Needs, not as some other form of
  // Model.
  empty_needs.models[MODEL] = ModelNeeds{};
  EXPECT_EQ(facts_to_json(empty_needs), "{\"files\":{},\"names\":{},\"tables\":{},\"models\":{\"000000010000000a\":[]}}");
  EXPECT_EQ(facts_from_json(facts_to_json(empty_needs)).value(), empty_needs);
}

TEST(FactsJson, AnOutputErrorComesBackUnchanged) {
  std::string written;
  JsonWriter out(
      [&](std::string_view piece) -> Result<void> {
        // The sink takes the first piece and fails on every later one.
        if (!written.empty()) return std::unexpected(Error::io("facts.json", std::make_error_code(std::errc::no_space_on_device)));
        written.append(piece);
        return {};
      },
      64);
  const auto result = write_facts_json(out, full_facts());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, std::make_error_code(std::errc::no_space_on_device));
  // What was written is an unchanged prefix of the golden text, and writing stopped at the
  // failure.
  EXPECT_EQ(written, FULL_JSON.substr(0, written.size()));  // the first piece only
}

TEST(FactsJson, ReadsTheOtherFormsTheWriterNeverEmits) {
  // Members in any order with whitespace, upper-case print keys, "deleted"
  // false, unknown members at every level, a repeated map key (the later
  // wins), defaulted members left out, records as arrays, kinds as objects.
  const std::string text =
      " { \"names\" : { \"FD6579104E9B98A7\" : \"(listfile)\" } ,\n"
      "   \"extra\": [{\"deep\": [1, {\"x\": null}]}],\n"
      "   \"files\": { \"fd6579104e9b98a7\": {\"kind\": \"tables\", \"deleted\": false, \"why\": 1},\n"
      "                \"FD6579104E9B98A7\": [{\"other\": null}],\n"
      "                \"000000010000000a\": [\"models\", true] },\n"
      "   \"tables\": [{\"9\": \"a\"}, {\"7\": [10, [\"x\", \"y\", \"z\"]]}],\n"
      "   \"models\": {\"000000010000000a\": {\"unloadable\": \"version 256\", \"note\": 5}} } ";
  const auto facts = facts_from_json(text);
  ASSERT_TRUE(facts) << facts.error().text();
  EXPECT_EQ(facts->files.at(LISTFILE), (File{FileKind::other, false}));
  EXPECT_EQ(facts->files.at(MODEL), (File{FileKind::models, true}));
  EXPECT_EQ(facts->names.at(LISTFILE), "(listfile)");
  EXPECT_EQ(facts->tables.creature_model_data, (TextRows{{9, "a"}}));
  EXPECT_EQ(facts->tables.creature_display_info.at(7), (CreatureDisplay{10, {"x", "y", "z"}}));
  EXPECT_EQ(facts->models.at(MODEL), Model(ModelUnloadable{"version 256"}));
  EXPECT_TRUE(facts->problems.empty());
  EXPECT_TRUE(facts->prints.empty());
  // A file whose "deleted" is false is written back without it.
  EXPECT_EQ(facts_to_json(*facts),
            "{\"files\":{\"000000010000000a\":{\"kind\":\"models\",\"deleted\":true},\"fd6579104e9b98a7\":{\"kind\":"
            "\"other\"}},\"names\":{\"fd6579104e9b98a7\":\"(listfile)\"},\"tables\":{\"creature_model_data\":{\"9\":\"a\"},"
            "\"creature_display_info\":{\"7\":{\"model\":10,\"textures\":[\"x\",\"y\",\"z\"]}}},\"models\":{"
            "\"000000010000000a\":{\"unloadable\":\"version 256\"}}}");
  // The array form of the whole record, with its defaulted tail left off.
  EXPECT_EQ(refusal("[{}, {}]"), "(read)");
}

TEST(FactsJson, Refusals) {
  // Each helper wraps one fragment in the smallest document that reaches the rule under test.
  const auto files = [](std::string_view file) { return "{\"files\":{" + std::string(file) + "},\"names\":{}}"; };
  const auto row = [](std::string_view key) {
    return "{\"files\":{},\"names\":{},\"tables\":{\"creature_model_data\":{\"" + std::string(key) + "\":\"a\"}}}";
  };
  const auto model = [](std::string_view value) {
    return "{\"files\":{},\"names\":{},\"models\":{\"000000010000000a\":" + std::string(value) + "}}";
  };
  const auto textures = [](std::string_view list) {
    return "{\"files\":{},\"names\":{},\"tables\":{\"creature_display_info\":{\"1\":{\"model\":1,\"textures\":" +
           std::string(list) + "}}}}";
  };
  // Every Model that fits neither form, needs or unloadable, gets this one message.
  const std::string untagged = "data did not match any variant of untagged enum Model";
  const struct {
    std::string text;
    std::string refusal;
  } cases[] = {
      {"{\"names\":{}}", "missing field `files`"},
      {"{\"files\":{}}", "missing field `names`"},
      {"{\"files\":{},\"names\":{},\"names\":{}}", "duplicate field `names`"},
      {files("\"fd6579104e9b98a\":{\"kind\":\"other\"}"), "fd6579104e9b98a is not sixteen hexadecimal digits"},
      {files("\"fd6579104e9b98a70\":{\"kind\":\"other\"}"), "fd6579104e9b98a70 is not sixteen hexadecimal digits"},
      {files("\"+d6579104e9b98a7\":{\"kind\":\"other\"}"), "+d6579104e9b98a7 is not sixteen hexadecimal digits"},
      {files("\"fd6579104e9b98ag\":{\"kind\":\"other\"}"), "fd6579104e9b98ag is not sixteen hexadecimal digits"},
      {files("\"fd6579104e9b98a7\":{\"kind\":\"Tables\"}"),
       "unknown variant `Tables`, expected one of `tables`, `models`, `textures`, `sounds`, `interface`, `world`, "
       "`other`"},
      {files("\"fd6579104e9b98a7\":{\"kind\":{\"tables\":1}}"), "invalid type: integer `1`, expected unit"},
      {files("\"fd6579104e9b98a7\":{\"kind\":{\"tables\":null,\"x\":null}}"), "expected value"},
      {files("\"fd6579104e9b98a7\":{\"kind\":null}"), "expected value"},
      {files("\"fd6579104e9b98a7\":{}"), "missing field `kind`"},
      {files("\"fd6579104e9b98a7\":{\"kind\":\"other\",\"deleted\":null}"), "invalid type: null, expected a boolean"},
      {files("\"fd6579104e9b98a7\":[]"), "invalid length 0, expected struct File with 2 elements"},
      {files("\"fd6579104e9b98a7\":5"), "invalid type: integer `5`, expected struct File"},
      {row("09"), "invalid number"},
      {row("+9"), "invalid value: expected key to be a number in quotes"},
      {row("-1"), "invalid value: integer `-1`, expected u32"},
      {row("9.0"), "invalid type: floating point `9.0`, expected u32"},
      {row("4294967296"), "invalid value: integer `4294967296`, expected u32"},
      {row("9 "), "invalid value: expected key to be a number in quotes"},
      {model("{}"), untagged},
      {model("null"), untagged},
      {model("[\"000000010000000a\",5]"), untagged},
      {model("{\"unloadable\":\"a\",\"unloadable\":\"b\"}"), untagged},
      {model("[\"x\"]"), untagged},
      {model("[[[1]"), "expected `,` or `]`"},
      {textures("[\"a\",\"b\"]"), "invalid length 2, expected an array of length 3"},
      {textures("[\"a\",\"b\",\"c\",\"d\"]"), "trailing characters"},
      {"{\"files\":{},\"names\":{},\"tables\":{\"creature_display_info\":{\"1\":[1]}}}",
       "invalid length 1, expected struct CreatureDisplay with 2 elements"},
      {"{\"files\":{},\"names\":{},\"tables\":{\"item_display_info\":{\"1\":{\"models\":[\"\",\"\"]}}}}",
       "missing field `model_textures`"},
      {"{\"files\":{},\"names\":{},\"prints\":{\"item_display_info\":{\"1\":\"00\"}}}",
       "00 is not sixteen hexadecimal digits"},
      {"{\"files\":{},\"names\":{},\"problems\":[null]}", "invalid type: null, expected a string"},
      {"{\"files\":{},\"names\":{},\"tables\":[]}x", "trailing characters"},
      {"[{}]", "invalid length 1, expected struct Facts with 6 elements"},
      {"true", "invalid type: boolean `true`, expected struct Facts"},
  };
  // The position is stripped by refusal, so only the message is compared.
  for (const auto& c : cases) EXPECT_EQ(refusal(c.text), c.refusal) << c.text;
  // An "unloadable" beside other members reads.
  EXPECT_EQ(refusal(model("{\"x\":[],\"unloadable\":\"MD21\"}")), "(read)");
}

TEST(FactsJson, MapsAndPrintsEdgeCases) {
  // Two entries for one print: the second stays.
  const auto twice = facts_from_json(
      "{\"files\":{\"fd6579104e9b98a7\":{\"kind\":\"other\"},\"FD6579104E9B98A7\":{\"kind\":\"sounds\"}},\"names\":{}}");
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->files.size(), 1u);
  EXPECT_EQ(twice->files.at(LISTFILE).kind, FileKind::sounds);
  // Row 9 before row 10; "prints" left out with all maps empty.
  Facts rows;
  // Given 10 before 9; the text lists 9 first and leaves "prints" out because all its maps are
  // empty.
  rows.tables.game_object_display_info = {{10, "b"}, {9, "a"}};
  EXPECT_EQ(facts_to_json(rows),
            "{\"files\":{},\"names\":{},\"tables\":{\"game_object_display_info\":{\"9\":\"a\",\"10\":\"b\"}}}");
  // A Needs list is kept as given, repeats and order included.
  const auto kept = facts_from_json(
      "{\"files\":{},\"names\":{},\"models\":{\"000000010000000a\":[\"fd6579104e9b98a7\",\"000000010000000a\","
      "\"FD6579104E9B98A7\"]}}");
  ASSERT_TRUE(kept);
  // Repeats and both spellings of one print stay in the list, in the order given.
  EXPECT_EQ(kept->models.at(MODEL), Model(ModelNeeds{{LISTFILE, MODEL, LISTFILE}}));
}

}  // namespace
}  // namespace tarnwick::core::mpq
