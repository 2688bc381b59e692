// Every patches- message formatted in English, Spanish and Catalan against
// the catalogue of the patch report's texts, selectors and plurals included.
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "src/i18n.h"

using namespace tarnwick;

namespace {

// One expected formatting per message id and argument set. Several rows share an id when a plural
// count or a selector argument picks a different text.
struct Row {
  const char* id;
  // No count means no "count" argument is passed at all. Plural rows use 1 and 2 to reach the
  // singular and plural forms.
  std::optional<double> count;
  const char* en;
  const char* es;
  const char* ca;
  // owned, own and problem feed selectors. The defaults give the "custom" or not-owned wording,
  // and rows override them. For example, patches-mod-problem at count 1 passes "missing" and gets
  // the "is missing" text.
  const char* owned = "no";
  const char* own = "no";
  const char* problem = "changed";
};

// Every row gets the same full argument map, with each string argument mapped to a distinct
// three-letter marker. The expected text then shows exactly which argument landed in which spot,
// and a message ignores the arguments it doesn't use. index 3 and total 9 render as "3 of 9", and
// more 3 as "and 3 more".
MessageArgs args_of(const Row& r) {
  MessageArgs args = {{"archive", std::string("arc")}, {"index", 3.0},       {"total", 9.0},
                      {"path", std::string("pth")},    {"error", std::string("err")}, {"first", std::string("fst")},
                      {"last", std::string("lst")},    {"names", std::string("nms")}, {"kinds", std::string("knd")},
                      {"name", std::string("nam")},    {"instead", std::string("ins")}, {"who", std::string("who")},
                      {"needed", std::string("ned")},  {"state", std::string("sta")}, {"files", std::string("fls")},
                      {"list", std::string("lis")},    {"more", 3.0},        {"owner", std::string("onr")},
                      {"wanted", std::string("wnt")},  {"tables", std::string("tbl")}, {"others", std::string("oth")},
                      {"owned", std::string(r.owned)}, {"own", std::string(r.own)}, {"problem", std::string(r.problem)}};
  // count goes in only when the row sets it. For example, patches-more at 2 renders "2 more" and
  // patches-would-break at 1 renders "one of".
  if (r.count) args.emplace_back("count", *r.count);
  return args;
}

// clang-format off
const Row ROWS[] = {
  {"patches-looking", {}, "Looking at this client's patches… Wait until it's done.",
   "Revisando los parches de este cliente… Espera a que termine.", "Examinant els pedaços d'aquest client… Espera que acabi."},
  {"patches-looking-at", {}, "Looking at this client's patches: arc, 3 of 9…",
   "Revisando los parches de este cliente: arc, 3 de 9…", "Examinant els pedaços d'aquest client: arc, 3 de 9…"},
  {"patches-looking-banner", {}, "Looking at this client's patches…", "Revisando los parches de este cliente…",
   "Examinant els pedaços d'aquest client…"},
  {"patches-could-not-look", {}, "Could not look at the patches of pth: err",
   "No se pudieron revisar los parches de pth: err", "No s'han pogut examinar els pedaços de pth: err"},
  {"patches-list-and", {}, "fst and lst", "fst y lst", "fst i lst"},
  {"patches-more", 2, "2 more", "2 más", "2 més"},
  {"patches-twins", {},
   "nms differ only in case. Windows would allow only one of them, and the game may load either: rename one, or remove it.",
   "nms solo se diferencian en mayúsculas y minúsculas. Windows solo admitiría uno de ellos, y el juego puede cargar cualquiera: cambia el nombre de uno o quítalo.",
   "nms només es diferencien per les majúscules i minúscules. Windows només en permetria un, i el joc pot carregar qualsevol dels dos: canvia el nom d'un, o treu-lo."},
  {"patches-unmet-owner", {}, "The knd of “nam”", "En “nam” hay knd que", "Els fitxers de “nam” (knd)"},
  {"patches-unmet-custom", {}, "Your custom arc's knd", "En tu arc personalizado hay knd que",
   "Els fitxers (knd) del teu arc personalitzat"},
  {"patches-backed-up", {}, "it is backed up as ins", "está guardado como copia de seguridad con el nombre ins",
   "s'ha desat com a còpia de seguretat amb el nom ins"},
  {"patches-switched-off", {}, "it is switched off as ins", "está desactivado con el nombre ins",
   "està desactivat amb el nom ins"},
  {"patches-never-looked-at", {}, "the game never looks at a name like that",
   "el juego nunca lee un archivo con un nombre así", "el joc no té mai en compte un nom així"},
  {"patches-unmet", {}, "who need ned, which isn't loaded: sta.", "who necesitan ned, que no se carga: sta.",
   "who necessiten ned, que no es carrega: sta."},
  {"patches-unreadable", {}, "pth couldn't be read, so what it changes is unknown.",
   "No se pudo leer pth, así que no se sabe qué cambia.", "No s'ha pogut llegir pth, així que no se sap què canvia."},
  {"patches-mod-problem", 1, "“nam”'s fls is missing: Repair, under Mods, puts it back.",
   "A “nam” le falta fls: Reparar, en Mods, lo restaura.", "A “nam” li falta fls: el botó Repara, a Mods, el torna a posar.",
   "no", "no", "missing"},
  {"patches-mod-problem", 2, "“nam”'s fls are not as released: Repair, under Mods, puts them back.",
   "fls de “nam” no están como en la versión publicada: Reparar, en Mods, los restaura.",
   "fls de “nam” no són com es van publicar: el botó Repara, a Mods, els torna a posar."},
  {"patches-kind-table", 1, "table", "tabla", "taula"},
  {"patches-kind-table", 2, "tables", "tablas", "taules"},
  {"patches-kind-model", 1, "model", "modelo", "model"},
  {"patches-kind-model", 2, "models", "modelos", "models"},
  {"patches-kind-texture", 1, "texture", "textura", "textura"},
  {"patches-kind-texture", 2, "textures", "texturas", "textures"},
  {"patches-kind-sound", 1, "sound", "sonido", "so"},
  {"patches-kind-sound", 2, "sounds", "sonidos", "sons"},
  {"patches-kind-interface", 1, "interface file", "archivo de interfaz", "fitxer d'interfície"},
  {"patches-kind-interface", 2, "interface files", "archivos de interfaz", "fitxers d'interfície"},
  {"patches-kind-world", 1, "world file", "archivo del mundo", "fitxer del món"},
  {"patches-kind-world", 2, "world files", "archivos del mundo", "fitxers del món"},
  {"patches-kind-other", 1, "file", "archivo", "fitxer"},
  {"patches-kind-other", 2, "files", "archivos", "fitxers"},
  {"patches-count-table", 1, "1 table", "1 tabla", "1 taula"},
  {"patches-count-table", 2, "2 tables", "2 tablas", "2 taules"},
  {"patches-count-model", 1, "1 model", "1 modelo", "1 model"},
  {"patches-count-model", 2, "2 models", "2 modelos", "2 models"},
  {"patches-count-texture", 1, "1 texture", "1 textura", "1 textura"},
  {"patches-count-texture", 2, "2 textures", "2 texturas", "2 textures"},
  {"patches-count-sound", 1, "1 sound", "1 sonido", "1 so"},
  {"patches-count-sound", 2, "2 sounds", "2 sonidos", "2 sons"},
  {"patches-count-interface", 1, "1 interface file", "1 archivo de interfaz", "1 fitxer d'interfície"},
  {"patches-count-interface", 2, "2 interface files", "2 archivos de interfaz", "2 fitxers d'interfície"},
  {"patches-count-world", 1, "1 world file", "1 archivo del mundo", "1 fitxer del món"},
  {"patches-count-world", 2, "2 world files", "2 archivos del mundo", "2 fitxers del món"},
  {"patches-count-other", 1, "1 file", "1 archivo", "1 fitxer"},
  {"patches-count-other", 2, "2 files", "2 archivos", "2 fitxers"},
  {"patches-few", {}, "lis and 3 more", "lis y 3 más", "lis i 3 més"},
  {"patches-would-break", 1, "This mod would break one of your patches.", "Este mod rompería uno de tus parches.",
   "Aquest mod trencaria un dels teus pedaços."},
  {"patches-would-break", 2, "This mod would break 2 of your patches.", "Este mod rompería 2 de tus parches.",
   "Aquest mod trencaria 2 dels teus pedaços."},
  {"patches-break", {}, "The knd of “onr” need what wnt has now, which this release leaves out.",
   "Los archivos de “onr” (knd) necesitan lo que wnt tiene ahora y esta versión deja fuera.",
   "Els fitxers de “onr” (knd) necessiten el que wnt té ara i que aquesta versió deixa fora.", "yes", "yes"},
  {"patches-break", {}, "Your custom arc's knd need wnt, which installing “nam” would override.",
   "Los archivos (knd) de tu arc personalizado necesitan wnt, que instalar “nam” sobrescribiría.",
   "Els fitxers (knd) del teu arc personalitzat necessiten wnt, que se sobreescriuria en instal·lar “nam”."},
  {"patches-overridden-tables", {}, "“onr”'s arc would override the tables “nam” brings: tbl.",
   "arc de “onr” sobrescribiría las tablas que trae “nam”: tbl.",
   "arc de “onr” sobreescriuria les taules que porta “nam”: tbl.", "yes"},
  {"patches-overridden-tables", {}, "arc would override the tables “nam” brings: tbl.",
   "arc sobrescribiría las tablas que trae “nam”: tbl.", "arc sobreescriuria les taules que porta “nam”: tbl."},
  {"patches-overridden-others", {}, "“onr”'s arc would override oth “nam” brings.",
   "arc de “onr” sobrescribiría oth que trae “nam”.", "arc de “onr” sobreescriuria oth que porta “nam”.", "yes"},
  {"patches-overridden-others", {}, "arc would override oth “nam” brings.", "arc sobrescribiría oth que trae “nam”.",
   "arc sobreescriuria oth que porta “nam”."},
  {"patches-overrides-tables", {}, "“onr”'s arc overrides the tables it brings: tbl.",
   "arc de “onr” sobrescribe las tablas que trae: tbl.", "arc de “onr” sobreescriu les taules que porta: tbl.", "yes"},
  {"patches-overrides-tables", {}, "arc overrides the tables it brings: tbl.", "arc sobrescribe las tablas que trae: tbl.",
   "arc sobreescriu les taules que porta: tbl."},
  {"patches-overrides-others", {}, "“onr”'s arc overrides oth it brings.", "arc de “onr” sobrescribe oth que trae.",
   "arc de “onr” sobreescriu oth que porta.", "yes"},
  {"patches-overrides-others", {}, "arc overrides oth it brings.", "arc sobrescribe oth que trae.",
   "arc sobreescriu oth que porta."},
  {"patches-replaces-tables", {}, "Installing “nam” would override the tables “onr” replaces: tbl.",
   "Instalar “nam” sobrescribiría las tablas que reemplaza “onr”: tbl.",
   "Instal·lar “nam” sobreescriuria les taules que substitueix “onr”: tbl.", "yes"},
  {"patches-replaces-tables", {}, "Installing “nam” would override the tables your custom arc replaces: tbl.",
   "Instalar “nam” sobrescribiría las tablas que reemplaza tu arc personalizado: tbl.",
   "Instal·lar “nam” sobreescriuria les taules que substitueix el teu arc personalitzat: tbl."},
  {"patches-replaces-others", {}, "Installing “nam” would override oth “onr” replaces.",
   "Instalar “nam” sobrescribiría oth que reemplaza “onr”.", "Instal·lar “nam” sobreescriuria oth que substitueix “onr”.",
   "yes"},
  {"patches-replaces-others", {}, "Installing “nam” would override oth your custom arc replaces.",
   "Instalar “nam” sobrescribiría oth que reemplaza tu arc personalizado.",
   "Instal·lar “nam” sobreescriuria oth que substitueix el teu arc personalitzat."},
};
// clang-format on

TEST(PatchesMessages, EveryMessageInEveryLanguage) {
  // A set, so ids repeated across rows and across the three languages count once. Adding or
  // dropping a message id changes the total checked below.
  std::set<std::string> ids;
  // apply_language changes the process-wide language, so every message_text_with call in this pass
  // formats in it.
  for (const char* language : {"en", "es", "ca"}) {
    apply_language(*fluent::parse_language_identifier(language));
    for (const Row& r : ROWS) {
      ids.insert(r.id);
      // Picks the column matching the current language.
      const std::string want = language == std::string("en") ? r.en : language == std::string("es") ? r.es : r.ca;
      // The id and language are streamed on failure because one id appears in several rows.
      EXPECT_EQ(message_text_with(r.id, args_of(r)), want) << language << " " << r.id;
    }
  }
  // The language is shared global state, so it is reset to English for the tests that run after
  // this one.
  apply_language(*fluent::parse_language_identifier("en"));
  // 38 distinct ids: the 15 single ones up to patches-mod-problem, 7 kinds, 7 counts, patches-few,
  // and 8 more from patches-would-break to patches-replaces-others.
  EXPECT_EQ(ids.size(), 38u);
}

}  // namespace
