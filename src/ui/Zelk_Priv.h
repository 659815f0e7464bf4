#pragma once
// TPrivForm: the window of one private conversation. A top-level window of
// its own (with its own task-bar entry), closed only into hiding; it paints
// what its TPrivLogic decides and forwards the user's actions to it.
#include <QWidget>

#include <functional>
#include <string>

#include "client/PrivLogic.h"
#include "ui/ChatView.h"

class TPrivFrame;

class TPrivForm : public QWidget, public TPrivView {
  Q_OBJECT
 public:
  /// font gives the view's font (the private settings) at its first write.
  TPrivForm(TPrivLogic& logic, std::function<TViewFont()> font);
  ~TPrivForm() override;

  // TPrivView
  void SetCaption(const std::string& caption) override;
  bool IsShown() const override;
  void ShowWindow() override;
  void BringToFront() override;
  void HideWindow() override;
  bool IsActiveWindow() const override;
  void FocusMemo() override;
  void FlashOnce() override;
  void WriteText(const std::string& html) override;
  void ClearText() override;
  void ShowStyle(const TPrivSettings& style) override;
  void AppendToMemo(const std::string& text) override;
  void Notify(const std::string& title, const std::string& text) override;

  /// The link under the pointer in the view (the main window's status link).
  std::function<void(const std::string& link)> OnStatusLink;
  /// A mouse button went down in the view (links open as in a room view).
  std::function<void(Qt::MouseButton button)> OnViewPress;
  /// The window became active (the pickers then send to its partner).
  std::function<void(const std::string& partner)> OnActivated;
  /// ImgImages (false) or ImgSounds (true) was clicked.
  std::function<void(bool sounds)> OnPicker;
  /// How a desktop notification is shown (a seam for tests); the default
  /// asks the session's notification service and ignores its absence.
  std::function<void(const QString& title, const QString& text)> ShowNotification;

  TPrivLogic& Logic;
  TPrivFrame* Frame;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  bool snapping_ = false;
};
