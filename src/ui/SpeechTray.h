#pragma once
// Binds the three outward-facing features to the main window: the speech
// link's menu item and the reading of active room lines, the "now playing"
// item (Ctrl+W) and the tray icon. It reaches the main window only through
// its host interface; the rest comes from the logic and the client.
#include <QObject>

#include <functional>
#include <memory>

#include "client/PlayerAnnouncement.h"
#include "client/Speech.h"

class QAction;
class QWidget;
class TMainFormLogic;
class TMainWindowHost;
class TOwnerLink;
class TPlayBeep;
class TQtSynchronizer;
class TTavolin;
class TTrayIcon;

class TSpeechTrayBinding : public QObject {
  Q_OBJECT
 public:
  /// host, logic, client and sound (the sound worker that repolls the
  /// speech link) must outlive this object; link null means
  /// speech-dispatcher.
  TSpeechTrayBinding(TMainWindowHost& host, TMainFormLogic& logic, TTavolin& client, TPlayBeep& sound,
                     std::unique_ptr<TSpeechLink> link = nullptr);
  ~TSpeechTrayBinding() override;

  /// Asks what the player plays and calls back with it, later or at once;
  /// the default asks MPRIS on the session bus without blocking.
  std::function<void(std::function<void(const TNowPlaying&)> done)> QueryPlayer;

  /// "MenuItemWinAmp": announces the track in the active page.
  void MenuItemWinAmpClick();
  /// The setting "chkSystemTray" changed (and once at start).
  void ApplySystemTray();

  TSpeech& Speech() { return *speech_; }
  TTrayIcon& Tray() { return *tray_; }
  QAction* MenuItemConnectExpressivo() const { return menuItemConnectExpressivo_; }
  QAction* MenuItemWinAmp() const { return menuItemWinAmp_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CloseWithoutQuestion();

  TMainWindowHost& host_;
  QWidget& window_;
  TMainFormLogic& logic_;
  TTavolin& client_;
  TPlayBeep& sound_;
  std::unique_ptr<TQtSynchronizer> sync_;
  std::shared_ptr<TOwnerLink> owner_;
  std::unique_ptr<TSpeechLink> link_;
  std::unique_ptr<TSpeech> speech_;
  TTrayIcon* tray_ = nullptr;
  /// The settings owner's subscription that applies "System Tray" at once.
  int settingsChangedId_ = 0;
  /// The logic's subscription that reads the active room aloud.
  int speakId_ = 0;
  /// The logic's subscription that puts a new title into the tray's hint.
  int titleId_ = 0;
  QAction* menuItemConnectExpressivo_ = nullptr;
  QAction* menuItemWinAmp_ = nullptr;
  /// A player question is on its way; another press waits for it.
  bool querying_ = false;
};
