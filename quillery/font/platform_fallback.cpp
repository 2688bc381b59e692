/*
 * Supplies the platform's fallback family lists: a fixed list of common families, an empty
 * excluded list, and families per script. Han text picks a CJK family by locale, kana, Hangul,
 * Bopomofo and Arabic have fixed lists, and every other script is looked up in a table pairing one
 * script code with one family. Every answer is a span over static storage, so callers may keep it
 * for the life of the process.
 */
#include "quillery/font/platform_fallback.h"

#include <array>
#include <cctype>
#include <string>

namespace quillery {
namespace {

using namespace std::string_view_literals;

// Tried in this order by the walk's common stage, after the script families.
constexpr std::array kCommon = {"Noto Sans"sv, "Noto Color Emoji"sv, "Noto Sans Symbols"sv, "Noto Sans Symbols2"sv,
                                "DejaVu Sans"sv};

// One static list per family, so that every answer is a span of static names.
#define QUILLERY_FAMILY(var, ...) constexpr std::array var = {__VA_ARGS__};
// Each use defines a static array of names; han_families and for_script return spans over these
// arrays.
QUILLERY_FAMILY(kCjkSc, "Noto Sans CJK SC"sv)
QUILLERY_FAMILY(kCjkTc, "Noto Sans CJK TC"sv)
QUILLERY_FAMILY(kCjkHk, "Noto Sans CJK HK"sv)
QUILLERY_FAMILY(kCjkJp, "Noto Sans CJK JP"sv)
QUILLERY_FAMILY(kCjkKr, "Noto Sans CJK KR"sv)
QUILLERY_FAMILY(kArabic, "Noto Sans Arabic"sv, "Noto Naskh Arabic"sv)
#undef QUILLERY_FAMILY

struct Entry {
  UScriptCode script;
  // Refers to a static literal, so a one-element span over this member stays valid.
  std::string_view family;
};

// Scripts that Noto Sans itself doesn't cover, with the family that does.
// (Latin, Greek and Cyrillic are in Noto Sans; Han, Arabic and the Japanese
// and Korean scripts are handled separately.)
constexpr Entry kScripts[] = {
    {USCRIPT_ADLAM, "Noto Sans Adlam"},
    {USCRIPT_AHOM, "Noto Serif Ahom"},
    {USCRIPT_ANATOLIAN_HIEROGLYPHS, "Noto Sans Anatolian Hieroglyphs"},
    {USCRIPT_ARMENIAN, "Noto Sans Armenian"},
    {USCRIPT_AVESTAN, "Noto Sans Avestan"},
    {USCRIPT_BALINESE, "Noto Sans Balinese"},
    {USCRIPT_BAMUM, "Noto Sans Bamum"},
    {USCRIPT_BASSA_VAH, "Noto Sans Bassa Vah"},
    {USCRIPT_BATAK, "Noto Sans Batak"},
    {USCRIPT_BENGALI, "Noto Sans Bengali"},
    {USCRIPT_BHAIKSUKI, "Noto Sans Bhaiksuki"},
    {USCRIPT_BRAHMI, "Noto Sans Brahmi"},
    {USCRIPT_BRAILLE, "Noto Sans Symbols2"},
    {USCRIPT_BUGINESE, "Noto Sans Buginese"},
    {USCRIPT_BUHID, "Noto Sans Buhid"},
    {USCRIPT_CANADIAN_ABORIGINAL, "Noto Sans Canadian Aboriginal"},
    {USCRIPT_CARIAN, "Noto Sans Carian"},
    {USCRIPT_CAUCASIAN_ALBANIAN, "Noto Sans Caucasian Albanian"},
    {USCRIPT_CHAKMA, "Noto Sans Chakma"},
    {USCRIPT_CHAM, "Noto Sans Cham"},
    {USCRIPT_CHEROKEE, "Noto Sans Cherokee"},
    {USCRIPT_COPTIC, "Noto Sans Coptic"},
    {USCRIPT_CUNEIFORM, "Noto Sans Cuneiform"},
    {USCRIPT_CYPRIOT, "Noto Sans Cypriot"},
    {USCRIPT_DESERET, "Noto Sans Deseret"},
    {USCRIPT_DEVANAGARI, "Noto Sans Devanagari"},
    {USCRIPT_DOGRA, "Noto Serif Dogra"},
    {USCRIPT_DUPLOYAN, "Noto Sans Duployan"},
    {USCRIPT_EGYPTIAN_HIEROGLYPHS, "Noto Sans Egyptian Hieroglyphs"},
    {USCRIPT_ELBASAN, "Noto Sans Elbasan"},
    {USCRIPT_ELYMAIC, "Noto Sans Elymaic"},
    {USCRIPT_ETHIOPIC, "Noto Sans Ethiopic"},
    {USCRIPT_GEORGIAN, "Noto Sans Georgian"},
    {USCRIPT_GLAGOLITIC, "Noto Sans Glagolitic"},
    {USCRIPT_GOTHIC, "Noto Sans Gothic"},
    {USCRIPT_GRANTHA, "Noto Sans Grantha"},
    {USCRIPT_GUJARATI, "Noto Sans Gujarati"},
    {USCRIPT_GUNJALA_GONDI, "Noto Sans Gunjala Gondi"},
    {USCRIPT_GURMUKHI, "Noto Sans Gurmukhi"},
    {USCRIPT_HANIFI_ROHINGYA, "Noto Sans Hanifi Rohingya"},
    {USCRIPT_HANUNOO, "Noto Sans Hanunoo"},
    {USCRIPT_HATRAN, "Noto Sans Hatran"},
    {USCRIPT_HEBREW, "Noto Sans Hebrew"},
    {USCRIPT_IMPERIAL_ARAMAIC, "Noto Sans Imperial Aramaic"},
    {USCRIPT_INSCRIPTIONAL_PAHLAVI, "Noto Sans Inscriptional Pahlavi"},
    {USCRIPT_INSCRIPTIONAL_PARTHIAN, "Noto Sans Inscriptional Parthian"},
    {USCRIPT_JAVANESE, "Noto Sans Javanese"},
    {USCRIPT_KAITHI, "Noto Sans Kaithi"},
    {USCRIPT_KANNADA, "Noto Sans Kannada"},
    {USCRIPT_KAYAH_LI, "Noto Sans Kayah Li"},
    {USCRIPT_KHAROSHTHI, "Noto Sans Kharoshthi"},
    {USCRIPT_KHMER, "Noto Sans Khmer"},
    {USCRIPT_KHOJKI, "Noto Sans Khojki"},
    {USCRIPT_KHUDAWADI, "Noto Sans Khudawadi"},
    {USCRIPT_LAO, "Noto Sans Lao"},
    {USCRIPT_LANNA, "Noto Sans Tai Tham"},
    {USCRIPT_LEPCHA, "Noto Sans Lepcha"},
    {USCRIPT_LIMBU, "Noto Sans Limbu"},
    {USCRIPT_LINEAR_A, "Noto Sans Linear A"},
    {USCRIPT_LINEAR_B, "Noto Sans Linear B"},
    {USCRIPT_LISU, "Noto Sans Lisu"},
    {USCRIPT_LYCIAN, "Noto Sans Lycian"},
    {USCRIPT_LYDIAN, "Noto Sans Lydian"},
    {USCRIPT_MAHAJANI, "Noto Sans Mahajani"},
    {USCRIPT_MALAYALAM, "Noto Sans Malayalam"},
    {USCRIPT_MANDAIC, "Noto Sans Mandaic"},
    {USCRIPT_MANICHAEAN, "Noto Sans Manichaean"},
    {USCRIPT_MARCHEN, "Noto Sans Marchen"},
    {USCRIPT_MASARAM_GONDI, "Noto Sans Masaram Gondi"},
    {USCRIPT_MEDEFAIDRIN, "Noto Sans Medefaidrin"},
    {USCRIPT_MEITEI_MAYEK, "Noto Sans Meetei Mayek"},
    {USCRIPT_MENDE, "Noto Sans Mende Kikakui"},
    {USCRIPT_MEROITIC_CURSIVE, "Noto Sans Meroitic"},
    {USCRIPT_MEROITIC_HIEROGLYPHS, "Noto Sans Meroitic"},
    {USCRIPT_MIAO, "Noto Sans Miao"},
    {USCRIPT_MODI, "Noto Sans Modi"},
    {USCRIPT_MONGOLIAN, "Noto Sans Mongolian"},
    {USCRIPT_MRO, "Noto Sans Mro"},
    {USCRIPT_MULTANI, "Noto Sans Multani"},
    {USCRIPT_MYANMAR, "Noto Sans Myanmar"},
    {USCRIPT_NABATAEAN, "Noto Sans Nabataean"},
    {USCRIPT_NEW_TAI_LUE, "Noto Sans New Tai Lue"},
    {USCRIPT_NEWA, "Noto Sans Newa"},
    {USCRIPT_NKO, "Noto Sans NKo"},
    {USCRIPT_NUSHU, "Noto Sans Nushu"},
    {USCRIPT_NYIAKENG_PUACHUE_HMONG, "Noto Serif Hmong Nyiakeng"},
    {USCRIPT_OGHAM, "Noto Sans Ogham"},
    {USCRIPT_OL_CHIKI, "Noto Sans Ol Chiki"},
    {USCRIPT_OLD_HUNGARIAN, "Noto Sans Old Hungarian"},
    {USCRIPT_OLD_ITALIC, "Noto Sans Old Italic"},
    {USCRIPT_OLD_NORTH_ARABIAN, "Noto Sans Old North Arabian"},
    {USCRIPT_OLD_PERMIC, "Noto Sans Old Permic"},
    {USCRIPT_OLD_PERSIAN, "Noto Sans Old Persian"},
    {USCRIPT_OLD_SOGDIAN, "Noto Sans Old Sogdian"},
    {USCRIPT_OLD_SOUTH_ARABIAN, "Noto Sans Old South Arabian"},
    {USCRIPT_ORKHON, "Noto Sans Old Turkic"},
    {USCRIPT_ORIYA, "Noto Sans Oriya"},
    {USCRIPT_OSAGE, "Noto Sans Osage"},
    {USCRIPT_OSMANYA, "Noto Sans Osmanya"},
    {USCRIPT_PAHAWH_HMONG, "Noto Sans Pahawh Hmong"},
    {USCRIPT_PALMYRENE, "Noto Sans Palmyrene"},
    {USCRIPT_PAU_CIN_HAU, "Noto Sans Pau Cin Hau"},
    {USCRIPT_PHAGS_PA, "Noto Sans PhagsPa"},
    {USCRIPT_PHOENICIAN, "Noto Sans Phoenician"},
    {USCRIPT_PSALTER_PAHLAVI, "Noto Sans Psalter Pahlavi"},
    {USCRIPT_REJANG, "Noto Sans Rejang"},
    {USCRIPT_RUNIC, "Noto Sans Runic"},
    {USCRIPT_SAMARITAN, "Noto Sans Samaritan"},
    {USCRIPT_SAURASHTRA, "Noto Sans Saurashtra"},
    {USCRIPT_SHARADA, "Noto Sans Sharada"},
    {USCRIPT_SHAVIAN, "Noto Sans Shavian"},
    {USCRIPT_SIDDHAM, "Noto Sans Siddham"},
    {USCRIPT_SIGN_WRITING, "Noto Sans SignWriting"},
    {USCRIPT_SINHALA, "Noto Sans Sinhala"},
    {USCRIPT_SOGDIAN, "Noto Sans Sogdian"},
    {USCRIPT_SORA_SOMPENG, "Noto Sans Sora Sompeng"},
    {USCRIPT_SOYOMBO, "Noto Sans Soyombo"},
    {USCRIPT_SUNDANESE, "Noto Sans Sundanese"},
    {USCRIPT_SYLOTI_NAGRI, "Noto Sans Syloti Nagri"},
    {USCRIPT_SYRIAC, "Noto Sans Syriac"},
    {USCRIPT_TAGALOG, "Noto Sans Tagalog"},
    {USCRIPT_TAGBANWA, "Noto Sans Tagbanwa"},
    {USCRIPT_TAI_LE, "Noto Sans Tai Le"},
    {USCRIPT_TAI_VIET, "Noto Sans Tai Viet"},
    {USCRIPT_TAKRI, "Noto Sans Takri"},
    {USCRIPT_TAMIL, "Noto Sans Tamil"},
    {USCRIPT_TANGUT, "Noto Serif Tangut"},
    {USCRIPT_TELUGU, "Noto Sans Telugu"},
    {USCRIPT_THAANA, "Noto Sans Thaana"},
    {USCRIPT_THAI, "Noto Sans Thai"},
    {USCRIPT_TIBETAN, "Noto Serif Tibetan"},
    {USCRIPT_TIFINAGH, "Noto Sans Tifinagh"},
    {USCRIPT_TIRHUTA, "Noto Sans Tirhuta"},
    {USCRIPT_UGARITIC, "Noto Sans Ugaritic"},
    {USCRIPT_VAI, "Noto Sans Vai"},
    {USCRIPT_WANCHO, "Noto Sans Wancho"},
    {USCRIPT_WARANG_CITI, "Noto Sans Warang Citi"},
    {USCRIPT_YEZIDI, "Noto Serif Yezidi"},
    {USCRIPT_YI, "Noto Sans Yi"},
    {USCRIPT_ZANABAZAR_SQUARE, "Noto Sans Zanabazar Square"},
};

// ASCII lowercasing; the unsigned char cast keeps bytes above 127 from reaching tolower as
// negative values.
std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The CJK family for Han text under a locale: by language, then by region
// or script subtag for Chinese.
std::span<const std::string_view> han_families(std::string_view locale) {
  // Lowercasing the whole tag first makes every subtag comparison below case-insensitive.
  const std::string tag = lower(locale);
  const std::string_view t = tag;
  // Everything before the first hyphen, or the whole tag when there is none; an empty locale
  // matches no language and gets the Simplified list.
  const std::string_view language = t.substr(0, t.find('-'));
  if (language == "ja") return kCjkJp;
  if (language == "ko") return kCjkKr;
  if (language == "zh") {
    // Tests each subtag that follows a hyphen, so the language itself is never tested: in
    // "zh-hant-tw" the candidates are "hant" and "tw".
    auto has_subtag = [&](std::string_view sub) {
      std::size_t pos = 0;
      while ((pos = t.find('-', pos)) != std::string_view::npos) {
        ++pos;
        if (t.substr(pos, t.find('-', pos) - pos) == sub) return true;
      }
      return false;
    };
    // Hong Kong and Macau are checked before the Traditional subtags, so "zh-Hant-HK" gives the HK
    // family.
    if (has_subtag("hk") || has_subtag("mo")) return kCjkHk;
    // "zh-TW" and "zh-Hant" give the Traditional family; plain "zh", "zh-CN" and other Chinese
    // tags fall through.
    if (has_subtag("tw") || has_subtag("hant")) return kCjkTc;
  }
  // Also the answer for every other language, such as "en-US" or "fr".
  return kCjkSc;
}

std::span<const std::string_view> common() { return kCommon; }
// No family is left out of the walk's last stage on this platform.
std::span<const std::string_view> excluded() { return {}; }

std::span<const std::string_view> for_script(Script script, std::string_view locale) {
  const UScriptCode code = script_to_icu(script);
  // Decided before the table: Han by the locale, kana and Hangul by fixed lists whatever the
  // locale, Bopomofo by the Traditional list.
  switch (code) {
    case USCRIPT_HAN: return han_families(locale);
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA: return kCjkJp;
    case USCRIPT_HANGUL: return kCjkKr;
    case USCRIPT_BOPOMOFO: return kCjkTc;
    case USCRIPT_ARABIC: return kArabic;
    default: break;
  }
  // Linear search that stops at the first entry for the code; a hit gives a span of exactly one
  // name.
  for (const Entry& e : kScripts)
    if (e.script == code) return {&e.family, 1};
  // An unlisted script, Latin, Greek and Cyrillic included, gets no families, and the walk goes on
  // to its next script or the common families.
  return {};
}

}  // namespace

// Bundles the three stateless lookups as plain function pointers.
PlatformFallback linux_fallback() { return PlatformFallback{&common, &excluded, &for_script}; }

}  // namespace quillery
