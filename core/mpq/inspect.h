#pragma once
// Turning one open MPQ archive into its patch facts: which files it holds and
// of what kind, which it deletes, the names it knows for them, the rows of six
// display tables and what each of its models needs. It never fails: whatever
// can't be read becomes one line of the facts' problems.
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "core/error.h"
#include "core/locale.h"
#include "core/mpq/facts.h"
#include "core/mpq/file.h"

namespace tarnwick::core::mpq {

// The kind of a file by the extension of its base name (ASCII case ignored).
FileKind classify_file(std::string_view name);

// Reads the archive's file list, its six display tables and each model it
// names, each read counted through the access. `extra_names` only add
// candidate names; they never add files.
Facts inspect_archive(const ArchiveAccess& archive, std::span<const std::string> extra_names = {});

// For an archive the game ships (its path relative to the client folder):
// the rows of five tables become their row prints, only creature_model_data
// stays in the tables and models are dropped. Other archives' facts come back
// unchanged.
Facts slim_stock_facts(std::string_view path, Facts facts, Locale locale);

// A release file that could not be opened in its download, named as the
// release lists it (`names`: name in the download to name in the release).
Error not_in_release_error(const std::map<std::string, std::string>& names, std::string_view file,
                           std::error_code error);

}  // namespace tarnwick::core::mpq
