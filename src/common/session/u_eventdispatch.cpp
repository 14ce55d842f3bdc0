/*
 * Keeps one callback per event name in a hash and runs it on Dispatch; an empty callback still
 * counts as registered, so its event is consumed and Dispatch returns true.
 */
#include "session/u_eventdispatch.h"

void TEventDispatcher::RegisterHandler(const QString& eventName, TEventCallback callback) {
  FHandlers.insert(eventName, std::move(callback));
}

void TEventDispatcher::UnregisterHandler(const QString& eventName) { FHandlers.remove(eventName); }

bool TEventDispatcher::Dispatch(const QString& eventName, int eventCount) const {
  const auto it = FHandlers.constFind(eventName);
  if (it == FHandlers.constEnd()) return false;
  // A copy: the handler may re-register itself while it runs.
  const TEventCallback callback = it.value();
  if (callback) callback(eventCount);
  return true;
}
