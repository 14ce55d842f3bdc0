#pragma once
// Named database events to callbacks: the main window registers handlers by event name;
// an event nobody handles goes on to the open child windows. Main thread only.

#include <QHash>
#include <QString>

#include <functional>

using TEventCallback = std::function<void(int eventCount)>;

class TEventDispatcher {
 public:
  // Adds or replaces the handler of that exact (case-sensitive) name.
  void RegisterHandler(const QString& eventName, TEventCallback callback);
  void UnregisterHandler(const QString& eventName);
  // Calls the handler (unless empty) and returns true when one is registered for the name.
  bool Dispatch(const QString& eventName, int eventCount) const;
  bool HasHandler(const QString& eventName) const { return FHandlers.contains(eventName); }
  int HandlerCount() const { return static_cast<int>(FHandlers.size()); }

 private:
  QHash<QString, TEventCallback> FHandlers;
};
