#pragma once
// Errors as the user sees them: window texts, chains of causes, toasts, sizes.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/error.h"
#include "platform/file_picker.h"
#include "src/i18n.h"

namespace tarnwick {

// The Fluent message of an error: its id and named arguments.
struct ErrorMessage {
  std::string id;
  MessageArgs args;
};
ErrorMessage error_message(const core::Error& error);

// The window text of an error in the current language.
std::string error_text(const core::Error& error);

// An error's text followed by each cause's text not already contained, after ": ".
std::string error_chain_text(const core::Error& error);
std::string error_chain_text(const core::Cause& error);

// The error toasts: at most 5, oldest first, no two equal.
using Toasts = std::vector<std::string>;
inline constexpr std::size_t MAX_TOASTS = 5;
void push_error_toast(Toasts& toasts, std::string message);

// What a picker error tells the user: that no file chooser is installed, or what failed.
std::string picker_error_text(const platform::PickError& error);

// A byte count as "12 KB", "3.4 MB" or "1.0 GB".
std::string format_size(std::uint64_t bytes);

}  // namespace tarnwick
