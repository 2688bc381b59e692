/*
 * Tests the client-facts code: reading and setting the large-address-aware flag in the client's
 * executable, gathering size, locales, realmlist and origin from a client folder, checking the
 * torrent origin kept in the client marker, finding the torrent root, and deleting a language
 * folder. Setting the flag goes through links to the real file and only rewrites it when the bit
 * changes; FileState detects rewrites by inode, modification time and mode. Executables come from
 * build_exe in the PE fixture, and damaged copies are cut from its bytes to check that headerless
 * files are refused without being touched.
 */
#include "core/clients/facts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/client_folder.h"
#include "core/clients/marker.h"
#include "tests/core/client_tree.h"
#include "tests/core/pe_fixture.h"

namespace tarnwick::core {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// A replacement by rename gives the file a new inode and time, so two equal snapshots mean the
// file was not rewritten at all.
struct FileState {
  ino_t inode = 0;
  timespec modified{};
  mode_t mode = 0;
  bool operator==(const FileState& o) const {
    return inode == o.inode && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           mode == o.mode;
  }
};

FileState state_of(const fs::path& p) {
  struct stat st{};
  // EXPECT rather than ASSERT, because gtest's fatal assertions can't be used in a function that
  // returns a value.
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  return {st.st_ino, st.st_mtim, st.st_mode};
}

TEST(LargeAddressAware, SettingTheBitTwiceChangesTheFileOnce) {
  ClientTree t;
  const auto exe = t / "WoW.EXE";
  build_exe(exe, ExeSpec{});
  ASSERT_FALSE(HasFatalFailure());
  // Mode 0740 (owner rwx, group read) is set so the rewrite can be checked for keeping it.
  fs::permissions(exe, fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_read);
  EXPECT_EQ(read_client_facts(t.root())->large_address_aware, LargeAddressAware::Off);
  // The fixture's reader answers with the text "False" or "True", as a second opinion on the
  // bytes.
  EXPECT_EQ(pefile_large_address_aware(exe), "False");

  ASSERT_TRUE(set_large_address_aware(exe, true).has_value());
  EXPECT_EQ(pefile_large_address_aware(exe), "True");
  EXPECT_EQ(read_client_facts(t.root())->large_address_aware, LargeAddressAware::On);
  const FileState after_first = state_of(exe);
  EXPECT_EQ(after_first.mode & 07777, 0740u);
  // The temporary is named after the executable and is gone once the rename succeeds.
  EXPECT_FALSE(fs::exists(t / "WoW.EXE.partial"));

  ASSERT_TRUE(set_large_address_aware(exe, true).has_value());
  // The flag is already on, so the second call must leave inode, time and mode untouched.
  EXPECT_EQ(state_of(exe), after_first);  // nothing written

  ASSERT_TRUE(set_large_address_aware(exe, false).has_value());
  EXPECT_EQ(pefile_large_address_aware(exe), "False");
}

// A player's Wow.exe that is a link (relative, or a chain ending in an
// absolute one): the file it points at is edited, the links stay.
TEST(LargeAddressAware, EditsTheFileALinkPointsAt) {
  ClientTree t;
  const auto real = t / "builds/Wow-3.3.5a.exe";
  build_exe(real, ExeSpec{});
  ASSERT_FALSE(HasFatalFailure());
  // chained.exe → absolute.exe → the real build is a two-step chain whose last link is absolute;
  // Wow.exe is a single relative link.
  fs::create_symlink(real, t / "absolute.exe");
  fs::create_symlink("builds/Wow-3.3.5a.exe", t / "Wow.exe");
  fs::create_symlink("absolute.exe", t / "chained.exe");
  for (const char* name : {"Wow.exe", "chained.exe"}) {
    SCOPED_TRACE(name);
    const auto exe = t / name;
    ASSERT_TRUE(set_large_address_aware(exe, true).has_value());
    EXPECT_TRUE(fs::is_symlink(exe));
    EXPECT_TRUE(fs::is_symlink(t / "absolute.exe"));
    EXPECT_EQ(pefile_large_address_aware(real), "True");
    // The temporary sits beside the resolved file, so that is where a leftover would appear.
    EXPECT_FALSE(fs::exists(t / "builds/Wow-3.3.5a.exe.partial"));
    ASSERT_TRUE(set_large_address_aware(exe, false).has_value());
    EXPECT_EQ(pefile_large_address_aware(real), "False");
  }
  // The link's text is compared exactly, so the edit must not rewrite the link as an absolute or
  // resolved path.
  EXPECT_EQ(fs::read_symlink(t / "Wow.exe"), "builds/Wow-3.3.5a.exe");
}

TEST(LargeAddressAware, ReadsTheLinkersFlagAndRefusesFilesWithoutHeaders) {
  ClientTree t;
  // The third ExeSpec field makes the fixture build the executable with the flag already set.
  build_exe(t / "Wow.exe", ExeSpec{Version{3, 3, 5, 12340}, {}, true});
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(read_client_facts(t.root())->large_address_aware, LargeAddressAware::On);
  const std::string whole = read_all(t / "Wow.exe");
  // The 16-bit little-endian value at 0x3C (the low half of e_lfanew) gives the PE signature's
  // offset, which the damaged cases cut around.
  const std::uint32_t pe = static_cast<unsigned char>(whole[0x3C]) | static_cast<unsigned char>(whole[0x3D]) << 8;

  // Cutting at pe + 23 leaves the file one byte short of the 4-byte signature plus 20-byte file
  // header.
  const struct {
    const char* what;
    std::string bytes;
  } damaged[] = {
      {"shorter than 64 bytes", whole.substr(0, 63)},
      {"header cut short", whole.substr(0, pe + 23)},
      {"e_lfanew past the end", whole.substr(0, 0x3C) + le32(0x7FFFFFF0) + whole.substr(0x40)},
      {"no MZ", "ZM" + whole.substr(2)},
      {"no PE signature", whole.substr(0, pe) + "PF" + whole.substr(pe + 2)},
  };
  // Each damaged copy must read as Unknown, be refused with NoHeaders, and stay byte for byte as
  // written.
  for (const auto& d : damaged) {
    t.file("Wow.exe", d.bytes);
    EXPECT_EQ(read_client_facts(t.root())->large_address_aware, LargeAddressAware::Unknown) << d.what;
    const auto set = set_large_address_aware(t / "Wow.exe", true);
    ASSERT_FALSE(set.has_value()) << d.what;
    EXPECT_EQ(set.error().kind, ErrorKind::NoHeaders);
    EXPECT_EQ(read_all(t / "Wow.exe"), d.bytes) << d.what;
  }
  // A missing file is an Io error naming the path that was asked for.
  const auto missing = set_large_address_aware(t / "Gone.exe", true);
  EXPECT_EQ(missing.error().kind, ErrorKind::Io);
  EXPECT_EQ(missing.error().path, t / "Gone.exe");
}

TEST(ClientFacts, GathersSizeLocalesRealmlistAndOrigin) {
  ClientTree t;
  // Ten bytes can't hold PE headers, so the flag must read as Unknown.
  t.file("Wow.exe", std::string(10, 'w'));  // no headers: unknown memory flag
  t.file("DATA/common.MPQ", std::string(100, 'c'));
  t.file("DATA/ENGB/locale-enGB.MPQ", std::string(1000, 'l'));
  t.file("DATA/ENGB/realmlist.wtf", "set realmlist logon.example.org\r\n");
  t.folder("DATA/deDE");
  t.folder("big");
  t.file("big/inside", std::string(5000, 'b'));
  // The link points at "big", whose 5000 bytes are counted once through the real folder, plus the
  // link's own size.
  fs::create_directory_symlink(t / "big", t / "DATA/linked");  // counted as a link, not walked
  // Writing the marker creates .tarnwick.toml in the client folder, and its size is part of the
  // total.
  ASSERT_TRUE(update_client_marker(t.root(), [](ClientMarker& m) {
                m.torrent = Origin{"WoW 3.3.5a", std::string(40, 'a'), "magnet:?xt=urn:btih:aaaa", "Clients/WoW"};
              }).has_value());
  const std::uint64_t marker_size = fs::file_size(t / ".tarnwick.toml");
  // A symlink's size is the length of its target text, here the absolute path of "big".
  const std::uint64_t link_size = fs::symlink_status(t / "DATA/linked").type() == fs::file_type::symlink
                                      ? (t / "big").string().size()
                                      : 0;

  const auto facts = read_client_facts(t.root());
  ASSERT_TRUE(facts.has_value());
  // 33 is the realmlist text: "set realmlist " (14) plus "logon.example.org" (17) plus \r\n (2).
  EXPECT_EQ(facts->size, 10 + 100 + 1000 + 33 + 5000 + link_size + marker_size);
  EXPECT_EQ(facts->locales, (std::vector<Locale>{Locale::deDE, Locale::enGB}));
  EXPECT_EQ(facts->locale, Locale::enGB);
  ASSERT_TRUE(facts->realmlist.has_value());
  EXPECT_EQ(facts->realmlist->host, "logon.example.org");
  EXPECT_EQ(facts->large_address_aware, LargeAddressAware::Unknown);
  ASSERT_TRUE(facts->origin.has_value());
  EXPECT_EQ(facts->origin->name, "WoW 3.3.5a");
  // The torrent's client path "Clients/WoW" has two parts, so the origin folder is two levels
  // above the client, as find_torrent_root computes.
  EXPECT_EQ(facts->origin->folder, t.root().parent_path().parent_path());
  // Languages and made were not set in the marker, so they read back empty and false.
  EXPECT_TRUE(facts->origin->languages.empty());
  EXPECT_FALSE(facts->origin->made);

  // Only the client folder itself is an error when it can't be listed.
  const auto missing = read_client_facts(t / "nowhere");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, ErrorKind::Io);
  EXPECT_EQ(missing.error().path, t / "nowhere");
  // A file in place of the client folder can't be listed, so it fails like a missing folder.
  EXPECT_EQ(read_client_facts(t / "Wow.exe").error().kind, ErrorKind::Io);
  ClientTree bare;
  const auto empty = read_client_facts(bare.root());
  ASSERT_TRUE(empty.has_value());
  // An empty folder is not an error: every fact is left at its default.
  EXPECT_EQ(*empty, ClientFacts{});
}

TEST(ClientFacts, UnreadableSubfolderOnlyLeavesItsFilesOut) {
  // Permission bits don't stop root, so the locked folder would be read and the size would differ.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  ClientTree t;
  t.file("a", "12345");
  t.file("locked/b", "123");
  fs::permissions(t / "locked", fs::perms::none);
  const auto facts = read_client_facts(t.root());
  // Access is restored before any assertion, so the temporary tree can still be removed if one
  // fails.
  fs::permissions(t / "locked", fs::perms::owner_all);
  ASSERT_TRUE(facts.has_value());
  // Only "a" counts; the 3 bytes of locked/b are skipped without failing the whole read.
  EXPECT_EQ(facts->size, 5u);
}

TEST(ClientOrigin, NeedsALowerCaseInfoHash) {
  const struct {
    std::string hash;
    bool valid;
  } cases[] = {
      {"0123456789abcdef0123456789abcdef01234567", true},
      {"0123456789ABCDEF0123456789abcdef01234567", false},
      {"0123456789abcdef0123456789abcdef0123456", false},
      {"0123456789abcdef0123456789abcdef012345678", false},
      {"0123456789abcdef0123456789abcdef0123456g", false},
  };
  // Each case gets a fresh tree, so one marker can't affect the next.
  for (const auto& c : cases) {
    ClientTree t;
    ASSERT_TRUE(update_client_marker(t.root(), [&](ClientMarker& m) {
                  m.torrent = Origin{"n", c.hash, "s", "WoW"};
                }).has_value());
    EXPECT_EQ(read_client_origin(t.root()).has_value(), c.valid) << c.hash;
  }
  ClientTree none;
  // With no marker at all there is no origin.
  EXPECT_FALSE(read_client_origin(none.root()).has_value());
}

TEST(FindTorrentRoot, GoesUpOneLevelPerPart) {
  const fs::path client = "/Games/Clients/WoW";
  const struct {
    std::string_view client_path;
    fs::path want;
  } cases[] = {
      {"", client},          {"WoW", "/Games/Clients"}, {"Clients/WoW", "/Games"}, {"a//b/", "/Games"},
      {"/x/", "/Games/Clients"}, {"a/b/c", "/"},       {"a/b/c/d", client},       {"a/b/c/d/e", client},
  };
  for (const auto& c : cases) EXPECT_EQ(find_torrent_root(client, c.client_path), c.want) << c.client_path;
  // A trailing slash on the client folder does not count as an extra level.
  EXPECT_EQ(find_torrent_root("/Games/Clients/WoW/", "WoW"), "/Games/Clients");
}

TEST(DeleteClientLanguage, RemovesOnlyALanguageTheGameDoesNotPlay) {
  ClientTree t;
  t.file("Data/enUS/locale-enUS.MPQ", "x");
  t.file("Data/ESES/locale-esES.MPQ", "x");
  // Config.wtf sets enUS as the language the game plays, so that folder must be refused.
  t.file("WTF/Config.wtf", "SET locale \"enUS\"\n");
  t.file("elsewhere/frFR/keep.txt", "x");
  fs::create_directory_symlink(t / "elsewhere/frFR", t / "Data/FRFR");

  const auto played = delete_client_language(t.root(), Locale::enUS);
  EXPECT_EQ(played.error().kind, ErrorKind::PlayedLocale);
  EXPECT_EQ(core_error_display(played.error()), "the game plays in enUS: switch it to another language first");
  const auto absent = delete_client_language(t.root(), Locale::deDE);
  EXPECT_EQ(absent.error().kind, ErrorKind::NoLocale);
  EXPECT_EQ(core_error_display(absent.error()), "the client has no Data/deDE folder");
  // The refused calls leave the played language's files in place.
  EXPECT_TRUE(fs::exists(t / "Data/enUS/locale-enUS.MPQ"));

  ASSERT_TRUE(delete_client_language(t.root(), Locale::esES).has_value());
  // The request is esES but the folder on disk is "ESES", so the name is matched ignoring case.
  EXPECT_FALSE(fs::exists(t / "Data/ESES"));
  // A linked language folder: the link goes, its target stays.
  ASSERT_TRUE(delete_client_language(t.root(), Locale::frFR).has_value());
  // symlink_status is used so the link itself is checked, not its target, which must survive.
  EXPECT_FALSE(fs::exists(fs::symlink_status(t / "Data/FRFR")));
  EXPECT_TRUE(fs::exists(t / "elsewhere/frFR/keep.txt"));
  EXPECT_EQ(list_data_locales(t.root()), std::vector<Locale>{Locale::enUS});
}

}  // namespace
}  // namespace tarnwick::core
