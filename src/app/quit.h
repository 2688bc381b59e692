#pragma once
// Quitting: the list of work under way, the folder of a new client whose
// download never got going, and the task that ends the program.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "src/app/state.h"

namespace tarnwick {

// How long quitting waits for the settings save under way.
inline constexpr std::chrono::milliseconds SAVE_WAIT_LIMIT{5000};

// The work under way, one line each in the current language.
std::vector<std::string> activity_description(const App& app);

// "37%": done × 100 ÷ total, rounded down and at most 100; "0%" while the total is 0.
std::string percent_text(std::uint64_t done, std::uint64_t total);

// Takes the download record out; when it was a new client's download that
// never recorded its torrent, deletes its staging folder and then the client
// folder the download made, if that is empty. Failures are only logged.
void delete_undownloaded_client(DownloadState& download);

// Ends the program: waits for the settings save under way (at most
// SAVE_WAIT_LIMIT), then ends the process with status 0 without waiting for
// running jobs or tearing the state down.
AppTask exit_task(const App& app);

}  // namespace tarnwick
