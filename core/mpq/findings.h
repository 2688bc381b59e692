#pragma once
// Naming what a load order's needs and a release's conflicts concern: the
// unmet needs that an archive set aside could meet, a file named from its
// print alone, the key that compares paths without regard to case or slash,
// and the order and equality of the conflict report's records.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/mpq/facts.h"
#include "core/mpq/load_order.h"

namespace tarnwick::core::mpq {

struct NamedFile {
  std::optional<std::string> name;
  Print print;
  FileKind kind = FileKind::other;  // of the name when there is one
  bool operator==(const NamedFile&) const = default;
};

// A need no loaded archive meets that archives set aside could meet.
struct UnmetNeed {
  std::string archive;  // the loaded archive whose file has the need
  NamedFile owner;
  NamedFile wanted;
  std::vector<std::string> holders;  // the set-aside archives that hold it
  bool operator==(const UnmetNeed&) const = default;
};

// A need a mod release would break (built by the conflict report).
struct BrokenNeed {
  std::string archive;
  std::string provider;
  NamedFile owner;
  NamedFile wanted;
};

struct OverriddenFile {
  std::string first;
  std::string second;
  NamedFile file;
};

// An archive the game doesn't load (backed up, switched off, misnamed).
struct SetAsideArchive {
  std::string name;
  SharedFacts facts;
};

std::vector<UnmetNeed> list_unmet_needs(const LoadOrder& order, std::span<const SetAsideArchive> set_aside);
// The archive, owner and wanted file of a need (holders left empty).
UnmetNeed describe_file(std::span<const LoadedArchive> archives, const Need& need);
// A given name; else a display table's name; else the first name the
// archives (in load order), then `further` facts, give the print. With a name
// the kind is that of the name; without, `kind` or other.
NamedFile file_name_for_print(std::span<const LoadedArchive> archives, Print print,
                              std::optional<std::string_view> name, std::span<const SharedFacts> further,
                              std::optional<FileKind> kind);
std::optional<std::string> name_in_archives(std::span<const LoadedArchive> archives, Print print);
// '\' to '/', ASCII letters to lower case.
std::string path_key(std::string_view path);
OverriddenFile make_finding(std::span<const LoadedArchive> archives, Print print, std::span<const SharedFacts> further,
                            const File& file, std::string_view first, std::string_view second);
// Stable, by archive (bytewise), the owner's print, the wanted print.
void sort_findings(std::vector<BrokenNeed>& findings);
bool same_finding(const BrokenNeed& a, const BrokenNeed& b);

}  // namespace tarnwick::core::mpq
