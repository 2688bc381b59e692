#pragma once
// The shared font system: the one `FontSystem` of the process, behind a
// readers-writer lock together with a version number that rises with every
// font added after creation. Paragraphs, editors, the renderers and the run
// loop all reach the fonts through it.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "quillery/font/system.h"
#include "toolkit/core/font.h"

namespace lumenplate {

// Records the path of the font-face cache file. Only the first call counts;
// it has an effect only before the shared font system is first used. The
// program's entry calls it once with "tarnwick/fonts.cache" under the local
// data folder.
void set_font_cache_path(std::filesystem::path path);
// The recorded path, if any.
std::optional<std::filesystem::path> font_cache_path();

// Addresses of font bytes that are part of the program, hashed with a seed
// drawn once per process.
struct AddressHash {
  std::size_t operator()(const void* p) const noexcept;
};

// What the lock guards.
struct FontSystemRecord {
  quillery::FontSystem font_system;
  // Font bytes that are part of the program and were added already.
  std::unordered_set<const void*, AddressHash> loaded_static_fonts;
  // Rises by one with every font added after creation; laid-out text
  // records it and is shaped again when it differs.
  std::uint32_t version = 0;
};

class SharedFontSystem {
 public:
  explicit SharedFontSystem(FontSystemRecord record) : record_(std::move(record)) {}

  // Holds the lock for writing. A writer that leaves through an exception
  // poisons the lock, as the record may be half changed.
  class Write {
   public:
    FontSystemRecord& operator*() const { return *record_; }
    FontSystemRecord* operator->() const { return record_; }
    ~Write();
    Write(Write&&) = delete;

   private:
    friend class SharedFontSystem;
    Write(SharedFontSystem& owner, std::string_view site);
    SharedFontSystem& owner_;
    std::unique_lock<std::shared_mutex> lock_;
    FontSystemRecord* record_;
    int exceptions_;
  };

  class Read {
   public:
    const FontSystemRecord& operator*() const { return *record_; }
    const FontSystemRecord* operator->() const { return record_; }
    Read(Read&&) = delete;

   private:
    friend class SharedFontSystem;
    Read(SharedFontSystem& owner, std::string_view site);
    std::shared_lock<std::shared_mutex> lock_;
    const FontSystemRecord* record_;
  };

  // Takes the lock for writing; a poisoned lock ends the program with
  // `site` ("Write font system", "Write to font system", ...).
  Write write(std::string_view site);
  // Takes the lock for reading; a poisoned lock ends the program with
  // `site` ("Read font system", "Read from font system").
  Read read(std::string_view site);

 private:
  std::shared_mutex mutex_;
  std::atomic<bool> poisoned_{false};
  FontSystemRecord record_;
};

// The process-wide shared font system, created on first use (the face
// cache or a scan of the system fonts, the icon font, the system's generic
// families). Concurrent first users wait for the one creation; a creation
// that throws leaves nothing behind and the next user tries again.
SharedFontSystem& shared_font_system();

// How a shared font system is created; the defaults are the program's.
struct FontSystemSetup {
  std::optional<std::filesystem::path> cache_path;  // none: scan on every start, write nothing
  std::optional<std::vector<std::filesystem::path>> font_roots;  // instead of fontconfig's folders
  std::optional<std::string> locale;                             // instead of the user's
};

// One creation: the database from the face cache (or a scan), the icon
// font, the `FontSystem`, the system's generic families. Logs the face count
// and the time taken at debug level.
FontSystemRecord create_font_system(const FontSystemSetup& setup);

// Font bytes handed to `load_font`: bytes that are part of the program
// (remembered by address, added at most once), or an owned buffer.
struct StaticFontBytes {
  std::span<const std::uint8_t> bytes;
};
using FontBytes = std::variant<StaticFontBytes, std::vector<std::uint8_t>>;

// Adds every face of the bytes (none if they are no font) and raises the
// version. Needs the write lock: pass the record of a `Write`.
void load_font(FontSystemRecord& record, FontBytes bytes);

// The first family name of every face that has one, sorted, without
// duplicates, as the toolkit's family values. Needs the read lock.
std::vector<toolkit::Family> list_font_families(const FontSystemRecord& record);

}  // namespace lumenplate
