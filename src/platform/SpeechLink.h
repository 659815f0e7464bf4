#pragma once
// The conversation with the speech synthesiser, as the speech loop sees it:
// the link is opened and closed on request, takes pokes of plain text into
// the synthesiser's item and tells its owner each value the synthesiser puts
// there ("YES", "NO", "OK"). Everything the owner is told arrives on the
// owner thread.
#include <functional>
#include <string>

class TSpeechLink {
 public:
  virtual ~TSpeechLink() = default;

  /// Starts opening. Exactly one of OnOpened or OnOpenFailed follows, on the
  /// owner thread, unless Close comes first. Never blocks on the synthesiser.
  virtual void Open() = 0;
  /// Ends the conversation (or an open on its way); no callback follows.
  virtual void Close() = 0;
  /// Queues a poke; its result is not awaited and a failure is not reported.
  virtual void Poke(const std::string& text) = 0;

  std::function<void()> OnOpened;
  /// A message for the user, in Windows-1250.
  std::function<void(const std::string& reason)> OnOpenFailed;
  /// The synthesiser's item took a new value.
  std::function<void(const std::string& value)> OnValue;
  /// The synthesiser went away after the link was open.
  std::function<void()> OnLost;
};
