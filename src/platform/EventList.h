#pragma once
// An event with several listeners: each window that wants an event adds its
// own callback and removes it when it goes, so no window has to be threaded
// through another to hear the session.
#include <functional>
#include <utility>
#include <vector>

template <class... Args>
class TEventList {
 public:
  using TListener = std::function<void(Args...)>;

  /// Adds a listener, called after those added before it; returns the
  /// number that Remove takes.
  int Add(TListener listener) {
    if (!listener) return 0;
    listeners_.push_back({++lastId_, std::move(listener)});
    return lastId_;
  }
  /// Removes the listener Add numbered id; unknown numbers are ignored.
  void Remove(int id) {
    std::erase_if(listeners_, [id](const TEntry& e) { return e.Id == id; });
  }
  bool Empty() const { return listeners_.empty(); }
  size_t Count() const { return listeners_.size(); }

  /// Calls every listener. A listener may add or remove listeners (its own
  /// window closing, say): the call goes to those present when it began,
  /// except any removed meanwhile.
  void operator()(Args... args) const {
    if (listeners_.empty()) return;
    std::vector<int> ids;
    ids.reserve(listeners_.size());
    for (const TEntry& e : listeners_) ids.push_back(e.Id);
    for (int id : ids) {
      const TListener* l = Find(id);
      if (!l) continue;
      // A copy: the listener may remove itself while it runs.
      TListener call = *l;
      call(args...);
    }
  }

 private:
  struct TEntry {
    int Id;
    TListener Fn;
  };
  const TListener* Find(int id) const {
    for (const TEntry& e : listeners_)
      if (e.Id == id) return &e.Fn;
    return nullptr;
  }
  std::vector<TEntry> listeners_;
  int lastId_ = 0;
};
