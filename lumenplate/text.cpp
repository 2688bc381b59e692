/*
 * Keeps the font-cache path in a mutex-guarded cell, creates the process's one font system on
 * first use, and guards it with a readers-writer lock that a writer poisons by unwinding through
 * an exception. Creation loads faces from the cache file or a system scan, adds the icon font,
 * then fixes the generic families. `load_font` and `list_font_families` work on the record that a
 * `Write` or `Read` hands out, so callers take the lock first.
 */
#include "lumenplate/text.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <random>

#include "lumenplate/icon_font.h"
#include "platform/log.h"
#include "quillery/fatal.h"
#include "quillery/font/cache.h"
#include "quillery/font/generic.h"

namespace lumenplate {
namespace {

constexpr const char* kTarget = "quillery::font::system";

struct CachePathCell {
  std::mutex mutex;
  std::optional<std::filesystem::path> path;
};

// A function-local static, so the cell is built on the first call, and C++ makes that first
// construction thread-safe.
CachePathCell& cache_path_cell() {
  static CachePathCell cell;
  return cell;
}

// Two draws from the random device are combined into one seed, computed once and reused for every
// hash in the process.
std::size_t process_seed() {
  static const std::size_t seed = [] {
    std::random_device rd;
    return (std::size_t{rd()} << 32) ^ rd();
  }();
  return seed;
}

}  // namespace

void set_font_cache_path(std::filesystem::path path) {
  auto& cell = cache_path_cell();
  std::lock_guard lock(cell.mutex);
  // Later calls are ignored once a path is recorded, so the first caller wins.
  if (!cell.path) cell.path = std::move(path);
}

std::optional<std::filesystem::path> font_cache_path() {
  auto& cell = cache_path_cell();
  std::lock_guard lock(cell.mutex);
  return cell.path;
}

// The address is mixed with the per-process seed and then scrambled by alternating shifts and
// multiplications, so addresses that differ only in a few low bits still spread over the set's
// buckets.
std::size_t AddressHash::operator()(const void* p) const noexcept {
  std::uint64_t x = reinterpret_cast<std::uintptr_t>(p) ^ process_seed();
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return static_cast<std::size_t>(x);
}

// The count of exceptions in flight is taken when the lock is acquired, so the destructor can tell
// whether it runs during unwinding.
SharedFontSystem::Write::Write(SharedFontSystem& owner, std::string_view site)
    : owner_(owner), lock_(owner.mutex_), record_(&owner.record_), exceptions_(std::uncaught_exceptions()) {
  // The check runs after the lock is taken, so a writer that poisoned the lock while this one
  // waited is still noticed.
  if (owner.poisoned_.load()) quillery::fatal(site);
}

SharedFontSystem::Read::Read(SharedFontSystem& owner, std::string_view site)
    : lock_(owner.mutex_), record_(&owner.record_) {
  if (owner.poisoned_.load()) quillery::fatal(site);
}

SharedFontSystem::Write::~Write() {
  // For example, a lock taken with 0 exceptions in flight and released while 1 is in flight means
  // this writer left through a throw.
  if (std::uncaught_exceptions() > exceptions_) owner_.poisoned_.store(true);
}

// `Write` cannot be moved, so returning it relies on C++17's guaranteed elision of the temporary.
SharedFontSystem::Write SharedFontSystem::write(std::string_view site) { return Write(*this, site); }

SharedFontSystem::Read SharedFontSystem::read(std::string_view site) { return Read(*this, site); }

FontSystemRecord create_font_system(const FontSystemSetup& setup) {
  const auto icon = quillery::FontData::from_static(icon_font_bytes());
  quillery::Database db;
  if (setup.font_roots) db.set_system_font_roots(*setup.font_roots);

  const auto started = std::chrono::steady_clock::now();
  auto elapsed_ms = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  };
  if (setup.cache_path) {
    quillery::load_font_cache(db, *setup.cache_path);
    db.load_font_data(icon);
    TLOG_DEBUG(kTarget, "Loaded {} font faces in {}ms.", db.len(), elapsed_ms());
  } else {
    db.load_system_fonts();
    db.load_font_data(icon);
    TLOG_DEBUG(kTarget, "Parsed {} font faces in {}ms.", db.len(), elapsed_ms());
  }

  quillery::FontSystem::Options options;
  options.locale = setup.locale;
  quillery::FontSystem fs(std::move(db), std::move(options));

  // What fontconfig makes of the generic families on this system.
  const std::string sans = quillery::system_generic_family(fs.db(), quillery::FamilyKind::SansSerif);
  const std::string serif = quillery::system_generic_family(fs.db(), quillery::FamilyKind::Serif);
  const std::string mono = quillery::system_generic_family(fs.db(), quillery::FamilyKind::Monospace);
  quillery::Database& dbm = fs.db_mut();
  dbm.set_generic_family(quillery::FamilyKind::SansSerif, sans);
  dbm.set_generic_family(quillery::FamilyKind::Serif, serif);
  dbm.set_generic_family(quillery::FamilyKind::Monospace, mono);

  // The icon font went straight into the database rather than through `load_font`, so the version
  // starts at 0 and no static bytes are recorded.
  return FontSystemRecord{std::move(fs), {}, 0};
}

SharedFontSystem& shared_font_system() {
  static std::atomic<SharedFontSystem*> instance{nullptr};
  static std::mutex creation;
  // Fast path: this acquire load pairs with the release store below. The second load is made under
  // the mutex, which already orders it.
  if (SharedFontSystem* p = instance.load(std::memory_order_acquire)) return *p;
  std::lock_guard lock(creation);
  if (SharedFontSystem* p = instance.load(std::memory_order_relaxed)) return *p;
  FontSystemSetup setup;
  setup.cache_path = font_cache_path();
  // Never destroyed: the fonts stay until the process ends.
  auto* created = new SharedFontSystem(create_font_system(setup));
  instance.store(created, std::memory_order_release);
  return *created;
}

void load_font(FontSystemRecord& record, FontBytes bytes) {
  std::vector<std::uint8_t> owned;
  if (auto* s = std::get_if<StaticFontBytes>(&bytes)) {
    // Repeated static bytes return early, leaving the version unchanged. The key is only the start
    // address, so the same bytes at another address are loaded again.
    if (!record.loaded_static_fonts.insert(s->bytes.data()).second) return;
    record.font_system.db_mut();
    owned.assign(s->bytes.begin(), s->bytes.end());
  } else {
    record.font_system.db_mut();
    owned = std::move(std::get<std::vector<std::uint8_t>>(bytes));
  }
  record.font_system.db_mut().load_font_data(quillery::FontData::from_vector(std::move(owned)));
  // The version rises for every accepted call, even when the bytes yield no face.
  ++record.version;
}

std::vector<toolkit::Family> list_font_families(const FontSystemRecord& record) {
  std::vector<std::string_view> names;
  // These views point into the database's face list, so they stay valid only while the record is
  // unchanged; they become owned `Family` values before returning.
  for (const quillery::FaceInfo& f : record.font_system.db().faces())
    if (!f.families.empty()) names.push_back(f.families.front().name);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::vector<toolkit::Family> out;
  out.reserve(names.size());
  for (std::string_view n : names) out.push_back(toolkit::Family::named(n));
  return out;
}

}  // namespace lumenplate
