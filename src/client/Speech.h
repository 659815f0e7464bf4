#pragma once
// Reading room lines aloud: the speech queue, the menu item that opens and
// closes the link to the synthesiser, and the loop that answers the
// synthesiser's values. The link is behind TSpeechLink; the host supplies the
// delayed re-poll (the sound worker or a timer) and the System-tab line.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/SpeechLink.h"

class TOwnerLink;
class TPlayBeep;

/// Menu captions of the link item (Windows-1250).
extern const char* const kSpeechConnectCaption;     // "Podłącz do Expressivo"
extern const char* const kSpeechDisconnectCaption;  // "Odłącz Expressivo"
/// Queued as the first text once the link is open.
extern const char* const kSpeechConnectedText;
/// Delay between a "YES" and the next "IsSpeaking".
inline constexpr int kSpeechRepollMs = 100;
/// Most lines, and bytes, waiting while the synthesiser speaks; the oldest
/// give way to new ones.
inline constexpr size_t kSpeechQueueMaxLines = 50;
inline constexpr size_t kSpeechQueueMaxBytes = 64 * 1024;

/// The text Speak would queue for a room line, or empty when the line is not
/// a chat line with a sender (it lacks "</b></font>:") or nothing is left.
std::string SpeechTextOf(const std::string& html);

class TSpeech {
 public:
  /// link must outlive this object.
  explicit TSpeech(TSpeechLink& link);
  ~TSpeech();
  TSpeech(const TSpeech&) = delete;
  TSpeech& operator=(const TSpeech&) = delete;

  /// The menu item's caption changed.
  std::function<void(const std::string& caption)> SetMenuCaption;
  /// A line for the System tab (HTML, Windows-1250).
  std::function<void(const std::string& html)> ShowSystemText;
  /// Asks the host to call Repoll after delayMs. Without it no re-poll
  /// happens (the loop then waits for the next value).
  std::function<void(int delayMs)> PostRepoll;

  /// The menu item: closes an open link, otherwise opens it.
  void MenuItemConnectExpressivoClick();
  /// Closes the link (window closing); nothing is reported.
  void Close();
  /// Queues a room text of the active page for speaking.
  void Speak(const std::string& text);
  /// The delayed "IsSpeaking" after a "YES".
  void Repoll();

  bool IsOpen() const { return open_; }
  bool IsOpening() const { return opening_; }
  const std::string& MenuCaption() const { return caption_; }
  const std::vector<std::string>& SpeechQueue() const { return queue_; }

 private:
  void Opened();
  void OpenFailed(const std::string& reason);
  void ValueChanged(const std::string& value);
  void Lost();
  void SetCaption(const std::string& caption);
  void Enqueue(std::string text);

  TSpeechLink& link_;
  std::vector<std::string> queue_;
  size_t queuedBytes_ = 0;
  std::string caption_;
  bool open_ = false;
  bool opening_ = false;
};

/// Paces the re-poll after "YES" through the sound worker (its 0x8D6
/// message): the worker waits out the delay, then hands the poll over to the
/// owner thread, where the link is used. Nothing is posted while the worker
/// is stopped. The owner disables owner before speech goes and clears the
/// worker's handler (SetSpeechPoll(nullptr)) before sound goes.
void RepollThroughSoundWorker(TSpeech& speech, TPlayBeep& sound, std::shared_ptr<TOwnerLink> owner);
