/*
 * Builds the records that the load-order and conflict reports show. list_unmet_needs walks the
 * load order's unmet needs and keeps those whose candidates some set-aside archive holds
 * undeleted. It names each one through describe_file, which names both the owner and the wanted
 * file with file_name_for_print. That naming tries a given name first, then the display tables by
 * hash, then each loaded archive's facts, then further facts. Broken-need records are sorted
 * stably and compared field by field.
 */
#include "core/mpq/findings.h"

#include <algorithm>

#include "core/mpq/inspect.h"
#include "core/mpq/needs.h"
#include "core/text.h"

namespace tarnwick::core::mpq {
namespace {

// True when any candidate print is among the facts' files and that entry is not marked deleted; an
// empty span gives false.
bool holds_undeleted(const Facts& facts, std::span<const Print> candidates) {
  for (const Print print : candidates) {
    const auto found = facts.files.find(print);
    if (found != facts.files.end() && !found->second.deleted) return true;
  }
  return false;
}

std::optional<std::string> name_in(const Facts& facts, Print print) {
  const auto found = facts.names.find(print);
  if (found == facts.names.end()) return std::nullopt;
  return found->second;
}

// Orders by archive, owner print and wanted print only, so records that differ just in provider or
// names keep their input order under stable_sort.
bool findings_less(const BrokenNeed& a, const BrokenNeed& b) {
  if (a.archive != b.archive) return a.archive < b.archive;
  if (a.owner.print != b.owner.print) return a.owner.print < b.owner.print;
  return a.wanted.print < b.wanted.print;
}

}  // namespace

std::vector<UnmetNeed> list_unmet_needs(const LoadOrder& order, std::span<const SetAsideArchive> set_aside) {
  std::vector<UnmetNeed> findings;
  // With nothing set aside no need can have a holder, so the load order is not walked.
  if (set_aside.empty()) return findings;
  for (const Need& need : order.needs) {
    if (need.met) continue;
    std::vector<std::string> holders;
    for (const auto& archive : set_aside) {
      // An archive without facts can't be checked, so it is skipped.
      if (archive.facts && holds_undeleted(*archive.facts, need.candidates)) holders.push_back(archive.name);
    }
    if (holders.empty()) continue;
    UnmetNeed finding = describe_file(order.archives, need);
    finding.holders = std::move(holders);
    findings.push_back(std::move(finding));
  }
  return findings;
}

UnmetNeed describe_file(std::span<const LoadedArchive> archives, const Need& need) {
  UnmetNeed out;
  const Print wanted = need.candidates.empty() ? Print{} : need.candidates.front();
  out.wanted = file_name_for_print(archives, wanted, std::nullopt, {}, std::nullopt);
  // The need's own name is used only when nothing named the first candidate, and its kind then
  // comes from that name.
  if (!out.wanted.name && need.name) {
    out.wanted.name = need.name;
    out.wanted.kind = classify_file(*need.name);
  }
  if (need.place < archives.size()) out.archive = archives[need.place].path;
  // The owner's fallback kind is tables for a display table owner and models for every other owner
  // kind.
  out.owner = file_name_for_print(
      archives, need.owner,
      need.owner_name ? std::optional<std::string_view>(*need.owner_name) : std::nullopt, {},
      need.owner_kind == OwnerKind::DisplayTable ? FileKind::tables : FileKind::models);
  return out;
}

NamedFile file_name_for_print(std::span<const LoadedArchive> archives, Print print,
                              std::optional<std::string_view> name, std::span<const SharedFacts> further,
                              std::optional<FileKind> kind) {
  NamedFile out;
  out.print = print;
  if (name) {
    out.name = std::string(*name);
  } else {
    // Hashing each display table name and comparing it to the print names tables even when no
    // archive lists them.
    for (const auto table : DISPLAY_TABLE_NAMES) {
      if (hash_mpq_name(table) == print) {
        out.name = std::string(table);
        break;
      }
    }
  }
  if (!out.name) out.name = name_in_archives(archives, print);
  // Further facts are tried in order until one names the print; null entries are skipped.
  for (std::size_t i = 0; !out.name && i < further.size(); ++i) {
    if (further[i]) out.name = name_in(*further[i], print);
  }
  out.kind = out.name ? classify_file(*out.name) : kind.value_or(FileKind::other);
  return out;
}

std::optional<std::string> name_in_archives(std::span<const LoadedArchive> archives, Print print) {
  for (const auto& archive : archives) {
    if (!archive.facts) continue;
    if (auto name = name_in(*archive.facts, print)) return name;
  }
  return std::nullopt;
}

std::string path_key(std::string_view path) {
  std::string key = lower_ascii(path);
  std::replace(key.begin(), key.end(), '\\', '/');
  return key;
}

OverriddenFile make_finding(std::span<const LoadedArchive> archives, Print print, std::span<const SharedFacts> further,
                            const File& file, std::string_view first, std::string_view second) {
  return OverriddenFile{std::string(first), std::string(second),
                        file_name_for_print(archives, print, std::nullopt, further, file.kind)};
}

void sort_findings(std::vector<BrokenNeed>& findings) {
  std::stable_sort(findings.begin(), findings.end(), findings_less);
}

bool same_finding(const BrokenNeed& a, const BrokenNeed& b) {
  // Unlike findings_less, this also compares provider and the full names and kinds.
  return a.archive == b.archive && a.provider == b.provider && a.owner == b.owner && a.wanted == b.wanted;
}

}  // namespace tarnwick::core::mpq
