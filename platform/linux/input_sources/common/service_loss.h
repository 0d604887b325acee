#pragma once

#include <functional>

namespace keyturn::platform::input_sources {

// A provider whose service stopped telling it of changes for good (its stream of events ended:
// the service closed it, or it was dropped) says so here, on its own thread, so that whoever
// serves requests through it there can make a new one. Nothing happens on a thread without a
// handler.
void serviceLost();

// From now on, serviceLost() on the calling thread calls handler there, at once and inside the
// provider's own call: the handler must not destroy the provider before it returns.
void handleServiceLossOfThisThread(std::function<void()> handler);

}  // namespace keyturn::platform::input_sources
