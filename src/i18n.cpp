#include "src/i18n.h"

namespace tarnwick {

// Placeholder lookup until the language loader lands: the message id itself.
std::string message_text(std::string_view id) { return std::string(id); }
std::string message_text_with(std::string_view id, const MessageArgs&) { return std::string(id); }

}  // namespace tarnwick
