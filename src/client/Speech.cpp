#include "client/Speech.h"

#include "client/PlayBeep.h"
#include "platform/OwnerLink.h"
#include "text/HtmlTokens.h"
#include "text/TextFunctions.h"

const char* const kSpeechConnectCaption = "Pod\xB3\xB9\x63z do Expressivo";
const char* const kSpeechDisconnectCaption = "Od\xB3\xB9\x63z Expressivo";
const char* const kSpeechConnectedText = "Syntezator mowy pod\xB3\xB9\x63zony pomy\x9Clnie.";

std::string SpeechTextOf(const std::string& html) {
  // Only chat lines carry their sender this way; notices have no sender.
  if (html.find("</b></font>:") == std::string::npos) return {};
  std::string plain = StripTags(html);
  std::string spoken;
  spoken.reserve(plain.size());
  for (char c : plain) {
    // Leftovers of markup and emoticon codes would be read out letter by letter.
    if (c == '<' || c == '>' || c == '*' || c == '~' || c == '#') continue;
    spoken += c == '_' ? ' ' : c;
  }
  size_t colon = spoken.find(':');
  if (colon != std::string::npos) spoken.erase(0, colon + 1);
  return Trim(spoken);
}

TSpeech::TSpeech(TSpeechLink& link) : link_(link), caption_(kSpeechConnectCaption) {
  link_.OnOpened = [this] { Opened(); };
  link_.OnOpenFailed = [this](const std::string& reason) { OpenFailed(reason); };
  link_.OnValue = [this](const std::string& value) { ValueChanged(value); };
  link_.OnLost = [this] { Lost(); };
}

TSpeech::~TSpeech() {
  link_.OnOpened = nullptr;
  link_.OnOpenFailed = nullptr;
  link_.OnValue = nullptr;
  link_.OnLost = nullptr;
}

void TSpeech::SetCaption(const std::string& caption) {
  caption_ = caption;
  if (SetMenuCaption) SetMenuCaption(caption_);
}

void TSpeech::MenuItemConnectExpressivoClick() {
  if (open_) {
    Close();
    return;
  }
  // A second click while the first open is on its way would open twice.
  if (opening_) return;
  opening_ = true;
  link_.Open();
}

void TSpeech::Close() {
  bool wasOpen = open_ || opening_;
  open_ = false;
  opening_ = false;
  if (!wasOpen) return;
  link_.Close();
  SetCaption(kSpeechConnectCaption);
}

void TSpeech::Opened() {
  if (!opening_) return;
  opening_ = false;
  open_ = true;
  SetCaption(kSpeechDisconnectCaption);
  Enqueue(kSpeechConnectedText);
  link_.Poke("IsSpeaking");
}

void TSpeech::OpenFailed(const std::string& reason) {
  if (!opening_) return;
  opening_ = false;
  std::string safe = ReplaceAll(">", "&gt;", ReplaceAll("<", "&lt;", ReplaceAll("&", "&amp;", reason)));
  if (ShowSystemText)
    ShowSystemText("<font color=red><b>** Syntezator mowy niedost\xEApny" +
                   (safe.empty() ? std::string() : ": " + safe) + "</b></font>");
}

void TSpeech::Lost() {
  if (!open_) return;
  open_ = false;
  link_.Close();
  SetCaption(kSpeechConnectCaption);
}

void TSpeech::Speak(const std::string& text) {
  if (!open_) return;
  std::string spoken = SpeechTextOf(text);
  if (spoken.empty()) return;
  link_.Poke("Stop");
  Enqueue(std::move(spoken));
  link_.Poke("IsSpeaking");
}

void TSpeech::ValueChanged(const std::string& value) {
  if (!open_) return;
  if (value == "NO" || value == "OK") {
    std::string poke = "SayIt|";
    for (const std::string& t : queue_) poke += t + "\r\n";
    queue_.clear();
    queuedBytes_ = 0;
    link_.Poke(poke);
  } else if (value == "YES") {
    if (PostRepoll) PostRepoll(kSpeechRepollMs);
  }
}

void TSpeech::Enqueue(std::string text) {
  // While the synthesiser keeps saying "YES" nothing leaves the queue; a
  // busy room must not make it grow without end. What is older is also
  // least worth hearing.
  if (text.size() > kSpeechQueueMaxBytes) text.resize(kSpeechQueueMaxBytes);
  queuedBytes_ += text.size();
  queue_.push_back(std::move(text));
  while (queue_.size() > kSpeechQueueMaxLines || queuedBytes_ > kSpeechQueueMaxBytes) {
    queuedBytes_ -= queue_.front().size();
    queue_.erase(queue_.begin());
  }
}

void TSpeech::Repoll() {
  if (open_) link_.Poke("IsSpeaking");
}

void RepollThroughSoundWorker(TSpeech& speech, TPlayBeep& sound, std::shared_ptr<TOwnerLink> owner) {
  speech.PostRepoll = [&sound](int delayMs) { sound.PostSpeechPoll(delayMs); };
  // The link belongs to the owner thread; the worker only keeps the pace.
  // Once the owner link is disabled the hand-over returns at once and the
  // speech object is never reached.
  sound.SetSpeechPoll([&speech, owner = std::move(owner)] { owner->HandOver([&speech] { speech.Repoll(); }); });
}
