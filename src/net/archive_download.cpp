// A catalog install's download stream and the install that follows it.
#include "src/net/archive_download.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>

#include "core/addons/install.h"
#include "src/errors.h"
#include "src/i18n.h"
#include "src/net/fetch.h"

namespace tarnwick::net {

// The archive is taken by value, so the caller moves it in, and its bytes are cleared as soon as
// the install returns, before the result is passed back.
core::Result<std::vector<std::string>> install_downloaded_archive(const std::filesystem::path& client,
                                                                  platform::ByteBuffer archive,
                                                                  const core::Marker& marker,
                                                                  const std::vector<std::string>& names,
                                                                  const std::vector<std::string>& remove_first) {
  auto installed = core::install_catalog_archive(client, archive.bytes(), names, marker, remove_first);
  archive.clear();
  return installed;
}

// Headers are fetched first, then rate limits, the status and the declared size are checked, then
// the body is streamed under size and cancel checks, and finally the install runs. Each error text
// is prefixed with the source name, as "name: text".
ArchiveDownloadResult download_addon_archive(const ArchiveDownload& job,
                                             const std::function<void(InstallStage)>& progress) {
  const auto fail = [&](const std::string& text) {
    return ArchiveDownloadResult(std::in_place_type<std::string>, fmt::format("{}: {}", job.source_name, text));
  };
  const auto cancelled = [&] { return job.cancel && job.cancel->load(); };

  // The fetch itself is never called off; a wait for the body is.
  auto reading = std::make_shared<std::atomic<bool>>(false);
  // `stop` turns true only once `reading` is set, so a cancel cannot interrupt the request itself,
  // only the wait for the body. The shared flag outlives any copy of the lambda the HTTP layer
  // keeps.
  auto stop = [reading, cancel = job.cancel] { return reading->load() && cancel && cancel->load(); };

  // With credentials the redirecting fetch is used, so the token is only sent to GitHub origins.
  // Without credentials the main client is used, and if it was never built, its build error is
  // reported.
  std::expected<HttpResponse, std::string> response = std::unexpected(std::string());
  if (job.credentials) {
    response = fetch_following_redirects(*job.credentials, job.download.url, stop);
  } else if (!job.main_client) {
    return fail(job.main_client.error());
  } else {
    auto got = http_get(*job.main_client, {.url = job.download.url, .stop = stop});
    if (got) response = std::move(*got);
    else response = std::unexpected(http_error_text(got.error()));
  }
  if (!response) return fail(response.error());

  // The rate limit checks run before the generic status check, so a limit answer from GitHub or
  // GitLab reads as a limit rather than as a plain HTTP error.
  if (auto limited = check_rate_limit(*response, job.credentials.has_value())) return fail(*limited);
  if (response->status() == 429 && host_within(response->url().host, gitlab_host)) {
    return fail(message_text("gitlab-limited"));
  }
  if (auto e = status_error(*response)) return fail(http_error_text(*e));
  const auto declared = response->content_length();
  // A declared length over the limit fails before any body is read. The streaming check still
  // applies, because the header may be absent or differ from the real length.
  if (declared && *declared > archive_size_limit) {
    return fail(message_text_with("addons-archive-too-big", {{"size", format_size(*declared)}}));
  }

  platform::ByteBuffer archive;
  // The declared size is reserved up front; if that reservation fails, the out-of-memory error
  // text is reported.
  if (declared && !archive.reserve(*declared)) return fail(std::strerror(ENOMEM));
  progress(InstallStage::Downloading{job.source_name, 0, declared});
  reading->store(true);
  std::uint64_t reported = 0;
  // The body goes from libcurl's buffer straight into the archive's buffer.
  std::optional<std::string> refused;
  auto read = response->read_each([&](std::string_view bytes) {
    if (cancelled()) return false;
    // The sum is checked before appending, so the buffer never holds more than archive_size_limit
    // bytes.
    if (archive.size() + bytes.size() > archive_size_limit) {
      refused = message_text_with("addons-archive-too-big-stream", {{"size", format_size(archive_size_limit)}});
      return false;
    }
    if (!archive.append(bytes.data(), bytes.size())) {
      refused = std::strerror(ENOMEM);
      return false;
    }
    // A report is sent once at least archive_progress_step bytes have arrived since the last one:
    // with 40000-byte chunks, reports go out at 80000 and then at 160000.
    if (archive.size() - reported >= archive_progress_step) {
      reported = archive.size();
      progress(InstallStage::Downloading{job.source_name, reported, declared});
    }
    return true;
  });
  // Cancellation is checked first, so a called-off download ends as ArchiveCancelled even if the
  // read also failed; a refused chunk comes next, then a read error.
  if (cancelled()) return ArchiveCancelled{};
  if (refused) return fail(*refused);
  if (!read) return fail(http_error_text(read.error()));
  progress(InstallStage::Installing{});

  std::vector<std::string> names;
  for (const auto& folder : job.download.folders) names.push_back(folder.name);
  const core::Marker marker{job.download.source, job.download.name, job.download.url};
  // An exception from the install is turned into an error text like any other failure.
  try {
    auto installed = install_downloaded_archive(job.client, std::move(archive), marker, names, job.remove_first);
    if (!installed) return fail(error_chain_text(installed.error()));
    return std::move(*installed);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

}  // namespace tarnwick::net
