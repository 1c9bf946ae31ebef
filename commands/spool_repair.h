// After a send met a torn spool (a run killed in the middle of a packet): the offer to cut the
// torn tail off, so the packets before it, and those sent after, can be read again.
#pragma once

#include "commands/context.h"

namespace commands {

// When a send of this run refused a torn P99.NET since the last call, asks whether to cut the
// torn tail off into P99.BAD and does so on Y, reporting in the status window. True when a
// tail was cut.
bool OfferTornTailCut(const Context& ports);

}  // namespace commands
