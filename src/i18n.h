#pragma once
// Message lookup: every text the window shows is a Fluent message.
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tarnwick {

// A named argument: strings as strings, numbers as numbers (for plural selection).
using MessageValue = std::variant<std::string, double>;
using MessageArgs = std::vector<std::pair<std::string, MessageValue>>;

std::string message_text(std::string_view id);
std::string message_text_with(std::string_view id, const MessageArgs& args);

}  // namespace tarnwick
