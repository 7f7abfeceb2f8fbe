#pragma once
// Two threads handing bands of rows over in order: one fills, the other drains, with a few
// bands between them. Used by the row-by-row framing (decode and compose / encode).
#include <functional>

namespace mw {

// Calls fill(b) for b = 0 .. bands-1 on a thread of its own and drain(b) on the calling
// thread, each band drained after it is filled, at most `slots` bands filled ahead. Either
// side returns false to stop both (its reason is its own to keep). An exception from either
// side stops the other too and leaves this call (the draining side's when both throw). On every
// way out the filling thread has been joined, so nothing it uses outlives the call.
void runBandPipeline(int bands, int slots, const std::function<bool(int band)>& fill,
                     const std::function<bool(int band)>& drain);

} // namespace mw
