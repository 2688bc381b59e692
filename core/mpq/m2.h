#pragma once
// The game's models ("MD20", version 264) and their skin files ("SKIN"): which
// files a model needs (its skins, its separate animation files and the
// textures it uses), each as a print. Only the header and the arrays needed
// are read, each through a ranged read, and every array is bounded first.
#include <cstdint>
#include <expected>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/mpq/archive.h"
#include "core/mpq/file.h"
#include "core/mpq/entry_index.h"
#include "core/mpq/hash.h"

namespace tarnwick::core::mpq {

// The files the model needs, ascending and without repeats.
struct ModelNeeds {
  std::vector<Print> prints;
  bool operator==(const ModelNeeds&) const = default;
};
// Why the model can't be read: its first four bytes as text, or "version {}".
struct ModelUnloadable {
  std::string reason;
  bool operator==(const ModelUnloadable&) const = default;
};
// A damaged model: the message that goes after its name in the problems.
struct ModelProblem {
  std::string message;
};
using ModelOutcome = std::variant<ModelNeeds, ModelUnloadable, ModelProblem>;

// Reads the model `name` of `size` bytes (its block's file size). Problems of
// its texture usage are added to `problems` as "{name}: {message}" and don't
// stop the model; other damage comes back as a ModelProblem.
ModelOutcome read_model(const ArchiveAccess& archive, const EntryIndex& index, std::string_view name, std::uint32_t size,
                        Problems& problems);

// Which texture indices the model's skins, particle emitters and ribbons use.
struct NoUsage {};
using TextureUsage = std::variant<NoUsage, std::set<std::uint16_t>, std::string>;
TextureUsage read_texture_usage(const ArchiveAccess& archive, const EntryIndex& index, std::string_view name,
                                std::uint32_t skin_count);

// The bytes of `name` from `start`, `length` at most (fewer when the file ends
// earlier), or "can't be read: {}".
std::expected<std::vector<std::uint8_t>, std::string> read_file_range(const ArchiveAccess& archive, std::string_view name,
                                                                      std::uint64_t start, std::uint64_t length);

// Passes when count <= limit and the array ends inside the model.
std::expected<void, std::string> check_m2_array(std::uint64_t model_size, std::uint32_t count, std::uint32_t offset,
                                                std::uint64_t element_size, std::uint32_t limit,
                                                std::string_view word);

// Skin k of a model: Foo.m2 gives Foo00.skin, Foo01.skin ... Foo100.skin.
std::string skin_name(std::string_view model, std::uint32_t k);
// An animation file: Foo.m2, sequence 60 variation 0 gives Foo0060-00.anim.
std::string animation_name(std::string_view model, std::uint32_t id, std::uint32_t variation);

void add_problem(Problems& problems, std::string_view file, std::string_view message);

}  // namespace tarnwick::core::mpq
