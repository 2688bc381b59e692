/*
 * Builders for the mods tests: make_mod, make_release and make_marker set only the id and name,
 * the version, url and files, or the version and url. Every other field stays default-constructed,
 * so each test sets just what it checks.
 */
#pragma once
// Small builders of mods list records for the mods tests.
#include <string>
#include <vector>

#include "core/clients/marker.h"
#include "core/mods/list.h"

namespace tarnwick::core::mods {

inline Mod make_mod(std::string id, std::string name) {
  Mod mod;
  mod.id = std::move(id);
  mod.name = std::move(name);
  return mod;
}

inline Release make_release(std::string version, std::string url, std::vector<FilePair> files = {}) {
  Release release;
  release.version = std::move(version);
  release.url = std::move(url);
  release.files = std::move(files);
  return release;
}

inline ModMarker make_marker(std::string version, std::string url) {
  ModMarker marker;
  marker.version = std::move(version);
  marker.url = std::move(url);
  return marker;
}

}  // namespace tarnwick::core::mods
