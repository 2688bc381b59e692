#pragma once
// A fixture client for the export and import tests: a catalog addon with two
// folders, a hand-installed addon, an addon without saved settings, and
// account-wide and per-character saved settings files.
#include <filesystem>
#include <string>

#include "core/addons/marker.h"
#include "core/addons/scan.h"
#include "tests/core/addons_support.h"

namespace tarnwick::test {

inline const core::Marker BAGNON_MARKER{"github", "Bagnon", "https://github.com/tullamods/Bagnon/archive/main.zip"};

inline void add_addon(const fs::path& client, const std::string& folder, const std::string& title) {
  write_file(client / "Interface/AddOns" / folder / (folder + ".toc"),
             "## Interface: 30300\n" + (title.empty() ? std::string() : "## Title: " + title + "\n") + "main.lua\n");
  write_file(client / "Interface/AddOns" / folder / "main.lua", "-- " + folder + "\n");
}

// The client's files; returns its scan.
inline core::AddonScan make_fixture_client(const fs::path& client) {
  add_addon(client, "Bagnon", "Bagnon |cff00ff00Bags|r");
  add_addon(client, "Bagnon_Config", "Bagnon Config");
  add_addon(client, "DBM-Core", "Deadly Boss Mods");
  add_addon(client, "Quiet", "");
  for (const char* folder : {"Bagnon", "Bagnon_Config"}) {
    if (!core::write_addon_marker(client / "Interface/AddOns" / folder, BAGNON_MARKER)) throw std::runtime_error("marker");
  }
  write_file(client / "WTF/Account/ME/SavedVariables/Bagnon.lua", "BagnonDB = { bags = 4 }\n");
  write_file(client / "WTF/Account/ME/SavedVariables/Bagnon.lua.bak", "BagnonDB = { bags = 3 }\n");
  write_file(client / "WTF/Account/ME/Icecrown/Thrall/SavedVariables/Bagnon_Config.lua", "BagnonConfig = {}\n");
  write_file(client / "WTF/Account/ME/SavedVariables/DBM-Core.lua", std::string(20000, 'x') + "\n");
  write_file(client / "WTF/Account/ME/SavedVariables/Forgotten.lua", "-- no addon\n");
  write_file(client / "WTF/Config.wtf", "SET locale \"enUS\"\n");
  auto scan = core::scan_addons(client);
  if (!scan) throw std::runtime_error("scan");
  return std::move(*scan);
}

}  // namespace tarnwick::test
