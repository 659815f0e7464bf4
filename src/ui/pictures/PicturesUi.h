#pragma once
// The main window's pictures and sounds on screen: the picture service (room
// text enrichment, picture workers, sound worker with its QSoundEffect
// player), the two pickers, and their wiring to the main window's logic and
// tabs and private windows (their activation, picker buttons, picture
// rewriting and memo).
#include <QObject>

class QWidget;

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "client/PicturesService.h"

class TEffectsForm;
class TImagesForm;
class TMainFormLogic;
class TMainWindowHost;
class TPrivWindows;
class TSynchronizer;

class TPicturesUi : public QObject {
  Q_OBJECT
 public:
  /// Hooks itself into the main window's logic (room text, sound events)
  /// and the private windows; every argument must outlive this, sync is the
  /// program's queue.
  TPicturesUi(TMainWindowHost& host, TMainFormLogic& logic, TPrivWindows& privs, TSynchronizer& sync);
  ~TPicturesUi() override;

  TPicturesService& Service() { return *service_; }
  /// The pickers, made (both) when one is first asked for.
  TImagesForm& Images();
  TEffectsForm& Effects();

  /// The settings as they are now.
  TPictureSettings Settings() const;

  /// ImgImages / ImgSounds: the picker shown (not modally) and raised.
  void ShowImages();
  void ShowEffects();

  /// A private window for partner became the active window.
  void PrivActivated(const std::string& partner);
  /// Appends a tag to partner's private window memo (focus, caret at the
  /// end); false when there is no such window. Set to the main window's
  /// private windows at start.
  std::function<bool(const std::string& partner, const std::string& tag)> AppendToPrivate;

  /// Private text with its picture tags expanded.
  std::string PrivText(const std::string& text) { return service_->PrivText(text, Settings()); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void MakePickers();
  /// Tells the pickers, if made, where a picked tag goes now.
  void Retarget();

  /// The window a picked tag goes to: the main window's active tab (by
  /// caption) or a private window (by partner).
  struct TTarget {
    bool Private = false;
    std::string Name;
  };

  TMainWindowHost& host_;
  QWidget& window_;
  TMainFormLogic& logic_;
  TPrivWindows& privs_;
  std::string startServer_;
  std::optional<TTarget> target_;
  std::unique_ptr<TPicturesService> service_;
  std::unique_ptr<TImagesForm> images_;
  std::unique_ptr<TEffectsForm> effects_;
  /// The logic's sound subscription.
  int soundId_ = 0;
};
