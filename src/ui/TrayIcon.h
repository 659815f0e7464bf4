#pragma once
// The main window's notification-area icon and its menu PopupMenuTray; the
// decisions are TTrayLogic's, this class only shows them.
#include <QObject>

#include <functional>
#include <string>

#include "client/TrayLogic.h"

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

class TTrayIcon : public QObject, public TTrayView {
  Q_OBJECT
 public:
  /// window is the main window; it owns this object.
  explicit TTrayIcon(QWidget* window);
  ~TTrayIcon() override;

  TTrayLogic Logic{*this};
  /// Closes the window without its question; the default is a plain close.
  std::function<void()> CloseWithoutQuestion;
  /// Whether the desktop shows tray icons; the default asks Qt.
  std::function<bool()> Available;

  QSystemTrayIcon* Icon() const { return icon_; }
  QMenu* PopupMenuTray() const { return popupMenuTray_; }
  QAction* Przywr1 = nullptr;
  QAction* Minimalizujokno1 = nullptr;
  QAction* Zamknij1 = nullptr;

  bool TrayAvailable() const override;
  void SetTrayVisible(bool visible) override;
  void SetTrayHint(const std::string& hint) override;
  void SetTaskbarButton(bool shown) override;
  bool WindowVisible() const override;
  void ShowWindow() override;
  void HideWindow() override;
  void CloseWindowWithoutQuestion() override;

 private:
  QWidget* window_;
  QSystemTrayIcon* icon_ = nullptr;
  QMenu* popupMenuTray_ = nullptr;
};
