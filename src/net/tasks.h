#pragma once
// The network work as toolkit tasks, for the update function to return: the
// GitHub CLI job and a catalog install's download stream. Both run on the
// blocking pool, never on the runtime's workers.
#include <fmt/format.h>

#include <string>
#include <utility>

#include "src/net/archive_download.h"
#include "src/net/github.h"
#include "toolkit/task.h"

namespace tarnwick::net {

// Runs `run_gh_auth_token` and answers with `wrap(access)`; a job that fails
// answers CliFailed with the failure's text.
template <class M, class Wrap>
toolkit::Task<M> gh_auth_token_task(Wrap wrap) {
  return toolkit::Task<M>::blocking([] { return run_gh_auth_token(); },
                                    [wrap = std::move(wrap)](toolkit::Outcome<GitHubAccess> answer) {
                                      if (answer) return wrap(std::move(*answer));
                                      return wrap(GitHubAccess(GitHubAccess::CliFailed{std::move(answer.error())}));
                                    });
}

// Runs `download_addon_archive`: `progress(stage)` for each progress item,
// then `done(result)` once; a job that fails ends with its text behind the
// source's name.
template <class M, class Progress, class Done>
toolkit::Task<M> archive_download_task(ArchiveDownload job, Progress progress, Done done) {
  auto source = job.source_name;
  return toolkit::Task<M>::stream(
      [job = std::move(job), progress = std::move(progress), done](toolkit::Emitter<M> emit) {
        auto result = download_addon_archive(job, [&](InstallStage stage) { emit(progress(std::move(stage))); });
        emit(done(std::move(result)));
      },
      [done, source = std::move(source)](std::string failure) {
        return done(ArchiveDownloadResult(std::in_place_type<std::string>, fmt::format("{}: {}", source, failure)));
      });
}

}  // namespace tarnwick::net
