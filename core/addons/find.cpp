/*
 * Finds addon folders in a tree and the names they install under, without writing anything.
 * find_addon_folders walks breadth first and stops descending at each folder whose chosen .toc
 * names an addon. For each addon found that way, collect_nested_folders then searches depth first
 * for folders whose .toc lists the outer addon as a dependency and that the outer addon's .toc and
 * .xml files do not reference by path; those become addons of their own. LoadTexts reads the outer
 * addon's files once and indexes them so each nested candidate can be answered without a new walk;
 * it falls back to parent_loads_folder when links or unwalkable folders make the walk depend on
 * the skipped folder. list_found_addons turns the result into preview lines with a location
 * relative to the root.
 */
#include "core/addons/find.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>

#include "core/client_folder.h"
#include "core/regular_file.h"
#include "core/text.h"

namespace tarnwick::core {

namespace fs = std::filesystem;

namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

using Dir = std::unique_ptr<DIR, int (*)(DIR*)>;

struct Listed {
  // The entry name exactly as readdir returned it, with no conversion.
  std::string name;  // raw bytes
  // True only for a real directory; a link to a directory stays false here.
  bool plain_folder = false;
};

// The folder's entries, classified by their own attributes (links are not followed).
Result<std::vector<Listed>> list_entries(const fs::path& folder) {
  Dir dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return std::unexpected(Error::io(folder, last_error()));
  std::vector<Listed> out;
  for (;;) {
    // readdir returns null both at the end and on an error, so errno is cleared first to tell the
    // two apart.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return std::unexpected(Error::io(folder, last_error()));
      break;
    }
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    bool is_dir = entry->d_type == DT_DIR;
    // Some filesystems report no type; lstat then classifies the entry without following a link.
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st {};
      is_dir = ::lstat((folder / std::string(name)).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    out.push_back({std::string(name), is_dir});
  }
  return out;
}

// "<stem>.toc", the extension in any ASCII case, the stem not empty.
std::optional<std::string> toc_stem(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // A leading dot means an empty stem, so ".toc" is rejected. "Foo.TOC" gives "Foo" and "a.b.toc"
  // gives "a.b".
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  if (lower_ascii(name.substr(dot + 1)) != "toc") return std::nullopt;
  return std::string(name.substr(0, dot));
}

bool is_xml_name(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && dot != 0 && lower_ascii(name.substr(dot + 1)) == "xml";
}

// "a/b/" names the same folder as "a/b".
fs::path without_trailing_separator(const fs::path& path) {
  // "a/b/" has an empty filename, so its parent "a/b" is used instead; "/" has no relative path
  // and is left as it is.
  if (!path.has_filename() && path.has_relative_path()) return path.parent_path();
  return path;
}

std::string last_component_text(const fs::path& path) {
  const fs::path name = without_trailing_separator(path).filename();
  // The name of "/" is empty, which gives an empty text.
  return name.empty() ? std::string() : lossy_utf8(name.native());
}

bool lists_name(const std::vector<std::string>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& n) { return equal_ignoring_ascii_case(n, name); });
}

// Every file whose name ends in ".xml" in the tree under `folder`, links to
// folders followed (each folder entered once), `skip` not entered.
Result<void> collect_xml_files(const fs::path& folder, const fs::path& skip, std::set<std::pair<dev_t, ino_t>>& seen,
                               std::vector<fs::path>& out, bool& met_link) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return std::unexpected(Error::io(folder, last_error()));
  // Folders are keyed by device and inode, so a folder reached a second time through a link is not
  // walked again and link loops end.
  if (!seen.insert({st.st_dev, st.st_ino}).second) return {};
  auto entries = list_entries(folder);
  if (!entries) return std::unexpected(entries.error());
  // Sorting by name bytes fixes the walk order, and the first-mention rule in loads_through
  // depends on that order.
  std::sort(entries->begin(), entries->end(), [](const Listed& a, const Listed& b) { return a.name < b.name; });
  for (const Listed& entry : *entries) {
    const fs::path path = folder / entry.name;
    struct stat target {};
    // stat follows links, so a link to a folder is descended into like a folder.
    const bool folder_like = entry.plain_folder || (::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode));
    if (folder_like) {
      // The skipped folder is compared before recursing, so none of the nested folder's own files
      // are searched.
      if (path == skip) continue;
      if (!entry.plain_folder) met_link = true;
      // met_link stays set for the whole walk once any linked folder is entered.
      if (auto r = collect_xml_files(path, skip, seen, out, met_link); !r) return r;
    } else if (is_xml_name(entry.name)) {
      out.push_back(path);
    }
  }
  return {};
}

bool has_separator(std::string_view text) { return text.find_first_of("\\/") != std::string_view::npos; }

// The outer addon's files a nested folder may be loaded through (its own .toc
// files, then every .xml file of its tree in walk order), each read once for
// all the nested candidates. Texts are kept lowered, and each piece of text
// that ends at a '/' or '\' is indexed by the files holding it.
struct LoadTexts {
  struct File {
    fs::path path;
    std::optional<Error> unreadable;
    std::string text;
  };
  std::vector<File> files;
  // Maps each run of lowered text that ends just before a '/' or '\' to the indices of the files
  // containing it. For example, `file="libs\x.lua"` contributes the key `file="libs`.
  std::unordered_map<std::string, std::vector<std::size_t>> pieces;
  // The tree holds links to folders, or a folder that can't be walked: which
  // files a walk meets then depends on the folder it skips, so each answer
  // is worked out on its own.
  bool walk_each_time = false;
};

LoadTexts read_load_texts(const FoundFolder& outer) {
  LoadTexts out;
  std::vector<fs::path> paths;
  bool met_link = false;
  std::set<std::pair<dev_t, ino_t>> seen;
  auto examined = examine_folder(outer.path);
  // On any walk failure or link, the cached paths are not used and every candidate is answered by
  // its own walk.
  if (!examined || !collect_xml_files(outer.path, fs::path(), seen, paths, met_link) || met_link) {
    out.walk_each_time = true;
    return out;
  }
  std::vector<fs::path> tocs;
  for (const TocCandidate& c : examined->candidates) tocs.push_back(c.path);
  // The .toc files go first and the .xml files follow in walk order, the same order
  // parent_loads_folder reads them in.
  paths.insert(paths.begin(), tocs.begin(), tocs.end());
  for (fs::path& path : paths) {
    LoadTexts::File file{std::move(path), std::nullopt, {}};
    auto content = read_regular_file(file.path);
    // An unreadable file keeps its error and an empty text, so loads_through reports it only when
    // the walk would reach it before any mention.
    if (!content) file.unreadable = std::move(content.error());
    else file.text = lower_unicode(lossy_utf8(*content));
    const std::size_t index = out.files.size();
    std::size_t start = 0;
    for (std::size_t at = file.text.find_first_of("\\/"); at != std::string::npos;
         at = file.text.find_first_of("\\/", at + 1)) {
      auto& holders = out.pieces[file.text.substr(start, at - start)];
      // Files are added in index order, so each holder list stays ascending and the back check is
      // enough to avoid duplicates.
      if (holders.empty() || holders.back() != index) holders.push_back(index);
      start = at + 1;
    }
    out.files.push_back(std::move(file));
  }
  return out;
}

bool lies_under(const fs::path& file, const fs::path& folder) {
  const std::string& f = file.native();
  const std::string& d = folder.native();
  // The character after the prefix must be '/', so "a/bc" does not count as lying under "a/b".
  return f.size() > d.size() && f.starts_with(d) && f[d.size()] == '/';
}

// The answer of a walk that skips `nested`: the first file met, in walk
// order, that is unreadable or mentions the name.
Result<bool> loads_through(const LoadTexts& texts, const std::string& name, const fs::path& nested) {
  constexpr std::size_t none = SIZE_MAX;
  std::size_t mention = none;
  // Index keys never contain a separator, so a name that has one cannot match a key, and the texts
  // are searched directly.
  if (has_separator(name)) {
    const std::string with_backslash = name + "\\";
    const std::string with_slash = name + "/";
    for (std::size_t i = 0; i < texts.files.size() && mention == none; ++i) {
      const std::string& text = texts.files[i].text;
      if ((text.find(with_backslash) != std::string::npos || text.find(with_slash) != std::string::npos) &&
          !lies_under(texts.files[i].path, nested))
        mention = i;
    }
  } else {
    // The name followed by a separator: a piece that ends with the name.
    for (const auto& [piece, holders] : texts.pieces) {
      // A key ends with the name exactly when the name is followed by a separator in that text.
      // For example, key `file="sub` matches the name "sub".
      if (!piece.ends_with(name)) continue;
      for (const std::size_t i : holders) {
        // Holder lists ascend, so once an index reaches the best mention found so far, no later
        // holder can be earlier.
        if (i >= mention) break;
        // The walk that skips the nested folder never reads files under it, so they cannot count
        // as a mention.
        if (!lies_under(texts.files[i].path, nested)) {
          mention = i;
          break;
        }
      }
    }
  }
  // This matches the direct walk, which fails on the first unreadable file it reaches before
  // finding a mention.
  for (std::size_t i = 0; i < texts.files.size() && i < mention; ++i)
    if (texts.files[i].unreadable && !lies_under(texts.files[i].path, nested))
      return std::unexpected(*texts.files[i].unreadable);
  return mention != none;
}

}  // namespace

std::string component_text(const fs::path& component) {
  const std::string& native = component.native();
  // The root component "/" is shown as a backslash; "." and ".." pass through without the lossy
  // UTF-8 conversion.
  if (native == "/") return "\\";
  if (native == ".") return ".";
  if (native == "..") return "..";
  return lossy_utf8(native);
}

Result<ExaminedFolder> examine_folder(const fs::path& folder) {
  auto entries = list_entries(folder);
  if (!entries) return std::unexpected(entries.error());
  ExaminedFolder out;
  for (const Listed& entry : *entries) {
    if (entry.plain_folder) {
      // Dot-folders and "__MACOSX" are never searched as subfolders.
      if (entry.name.starts_with('.') || entry.name == "__MACOSX") continue;
      out.subfolders.push_back(folder / entry.name);
    } else if (auto stem = toc_stem(entry.name)) {
      out.candidates.push_back({lossy_utf8(*stem), folder / entry.name});
    }
  }
  // Subfolders are ordered by their last component's bytes, which keeps both walks deterministic.
  std::sort(out.subfolders.begin(), out.subfolders.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });
  return out;
}

std::optional<TocCandidate> choose_toc(const fs::path& folder, std::vector<TocCandidate> candidates) {
  if (candidates.empty()) return std::nullopt;
  std::sort(candidates.begin(), candidates.end(), [](const TocCandidate& a, const TocCandidate& b) {
    // Candidates with stems "Foo_TBC" and "Foo" sort as "Foo" first, so the shortest stem is the
    // final fallback.
    if (a.stem.size() != b.stem.size()) return a.stem.size() < b.stem.size();
    return a.stem < b.stem;
  });
  const std::string folder_name = last_component_text(folder);
  for (TocCandidate& c : candidates)
    if (equal_ignoring_ascii_case(c.stem, folder_name)) return std::move(c);
  for (TocCandidate& c : candidates) {
    auto content = read_regular_file(c.path);
    // Candidates that cannot be read are passed over here and remain eligible only for the
    // shortest-stem fallback.
    if (content && parse_toc(*content).interface == 30300u) return std::move(c);
  }
  return std::move(candidates.front());
}

bool push_found_folder(std::vector<FoundFolder>& list, FoundFolder folder) {
  // The first folder under a name stays; a later one with the same name in any ASCII case is
  // dropped and reported as false.
  for (const FoundFolder& listed : list)
    if (equal_ignoring_ascii_case(listed.name, folder.name)) return false;
  list.push_back(std::move(folder));
  return true;
}

Result<bool> parent_loads_folder(const FoundFolder& outer, const fs::path& nested) {
  // The name is lowered the same way as the texts it is compared with.
  const std::string name = lower_unicode(last_component_text(nested));
  const std::string with_backslash = name + "\\";
  const std::string with_slash = name + "/";
  auto examined = examine_folder(outer.path);
  if (!examined) return std::unexpected(examined.error());
  std::vector<fs::path> files;
  for (const TocCandidate& c : examined->candidates) files.push_back(c.path);
  std::set<std::pair<dev_t, ino_t>> seen;
  bool met_link = false;
  // The nested folder is passed as the folder to skip, so its own files are never searched for the
  // mention.
  if (auto r = collect_xml_files(outer.path, nested, seen, files, met_link); !r) return std::unexpected(r.error());
  for (const fs::path& file : files) {
    auto content = read_regular_file(file);
    if (!content) return std::unexpected(content.error());
    const std::string text = lower_unicode(lossy_utf8(*content));
    if (text.find(with_backslash) != std::string::npos || text.find(with_slash) != std::string::npos) return true;
  }
  return false;
}

Result<void> collect_nested_folders(const FoundFolder& outer, std::vector<FoundFolder>& list) {
  // An outer addon whose folder already carries its addon name is not searched for nested addons.
  if (equal_ignoring_ascii_case(last_component_text(outer.path), outer.name)) return {};
  auto top = examine_folder(outer.path);
  if (!top) return std::unexpected(top.error());
  // This is filled on the first candidate that depends on the outer addon and reused for the rest
  // of this outer folder.
  std::optional<LoadTexts> texts;  // read when the first candidate needs them
  // Depth first: a folder's own subfolders before its later siblings.
  std::vector<fs::path> stack(top->subfolders.rbegin(), top->subfolders.rend());
  while (!stack.empty()) {
    const fs::path folder = std::move(stack.back());
    stack.pop_back();
    auto examined = examine_folder(folder);
    if (!examined) return std::unexpected(examined.error());
    auto chosen = choose_toc(folder, std::move(examined->candidates));
    if (!chosen) {
      // A folder with no .toc is only a container, so its subfolders are searched next, ahead of
      // its siblings.
      stack.insert(stack.end(), examined->subfolders.rbegin(), examined->subfolders.rend());
      continue;
    }
    auto content = read_regular_file(chosen->path);
    if (!content) return std::unexpected(content.error());
    // A folder with a .toc that does not depend on the outer addon is skipped together with its
    // whole subtree.
    if (!lists_name(parse_toc(*content).dependencies, outer.name)) continue;
    if (!texts) texts = read_load_texts(outer);
    auto loads = texts->walk_each_time
                     ? parent_loads_folder(outer, folder)
                     : loads_through(*texts, lower_unicode(last_component_text(folder)), folder);
    if (!loads) return std::unexpected(loads.error());
    // A folder the outer addon loads by path belongs to the outer addon, and its subtree is not
    // searched further.
    if (*loads) continue;
    FoundFolder nested{folder, chosen->stem, chosen->path};
    // Each newly accepted nested addon is searched for addons nested inside it. A duplicate name
    // stops that branch.
    if (push_found_folder(list, nested))
      if (auto r = collect_nested_folders(nested, list); !r) return r;
  }
  return {};
}

Result<std::vector<FoundFolder>> find_addon_folders(const fs::path& root) {
  std::vector<FoundFolder> found;
  std::vector<fs::path> level{root};
  while (!level.empty()) {
    std::vector<fs::path> next;
    for (const fs::path& folder : level) {
      auto examined = examine_folder(folder);
      if (!examined) return std::unexpected(examined.error());
      if (auto chosen = choose_toc(folder, std::move(examined->candidates))) {
        // A later folder with the same name is dropped, so shallower folders, and earlier ones at
        // the same depth, keep the name.
        push_found_folder(found, FoundFolder{folder, chosen->stem, chosen->path});
      } else {
        next.insert(next.end(), examined->subfolders.begin(), examined->subfolders.end());
      }
    }
    level = std::move(next);
  }
  // Only the addons found by the breadth-first pass start a nested search; deeper ones are reached
  // through recursion.
  const std::size_t first_phase = found.size();
  for (std::size_t i = 0; i < first_phase; ++i) {
    // The entry is copied because the call appends to found, which can reallocate and invalidate a
    // reference into it.
    const FoundFolder outer = found[i];
    if (auto r = collect_nested_folders(outer, found); !r) return std::unexpected(r.error());
  }
  return found;
}

Result<std::vector<FoundAddon>> list_found_addons(const fs::path& root) {
  auto found = find_addon_folders(root);
  if (!found) return std::unexpected(found.error());
  if (found->empty()) return std::unexpected(Error::no_addon());
  std::vector<FoundAddon> out;
  for (const FoundFolder& folder : *found) {
    auto content = read_regular_file(folder.toc);
    if (!content) return std::unexpected(content.error());
    FoundAddon line{folder.name, {}, parse_toc(*content)};
    const fs::path base = without_trailing_separator(root);
    // root_end stops short of base.end() when the folder does not lie lexically under the root,
    // and the full path text is used instead.
    const auto [root_end, path_at] = std::mismatch(base.begin(), base.end(), folder.path.begin(), folder.path.end());
    if (root_end != base.end()) {
      line.location = path_text(folder.path);
    } else if (path_at == folder.path.end()) {
      // The found folder is the root itself, so the location is the root's own name.
      line.location = last_component_text(root);
    } else {
      for (auto it = path_at; it != folder.path.end(); ++it) {
        // Empty components from trailing separators are skipped. For example, root "/x/pick" and
        // folder "/x/pick/A/B" give "A/B".
        if (it->empty()) continue;
        if (!line.location.empty()) line.location += "/";
        line.location += component_text(*it);
      }
    }
    out.push_back(std::move(line));
  }
  return out;
}

}  // namespace tarnwick::core
