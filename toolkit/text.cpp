#include "toolkit/text.h"

namespace toolkit::text {

Style default_style(const Theme&) { return {}; }
Style primary(const Theme& theme) { return {theme.palette().primary}; }
Style secondary(const Theme& theme) { return {theme.extended().secondary.base.color}; }
Style success(const Theme& theme) { return {theme.palette().success}; }
Style warning(const Theme& theme) { return {theme.palette().warning}; }
Style danger(const Theme& theme) { return {theme.palette().danger}; }

}  // namespace toolkit::text
