/*
 * Lays out a Space at its own lengths, with no content size.
 */
#include "toolkit/space.h"

namespace toolkit {

Node Space::layout(Tree&, const Limits& limits) const { return Node(limits.resolve(width_, height_, {0, 0})); }

}  // namespace toolkit
