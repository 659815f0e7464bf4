#pragma once
// The notification-area icon of the main window: its hint, the click that
// hides and shows the window, and the menu "Przywróć okno", "Minimalizuj
// okno", "Zamknij Zelk". Where the desktop has no notification area the icon
// cannot be shown, and then the window is never hidden: there would be no
// way to bring it back.
#include <cstddef>
#include <functional>
#include <string>

/// What the tray needs from the screen: the icon and the main window.
class TTrayView {
 public:
  virtual ~TTrayView() = default;
  /// The desktop shows notification-area icons.
  virtual bool TrayAvailable() const = 0;
  virtual void SetTrayVisible(bool visible) = 0;
  virtual void SetTrayHint(const std::string& hint) = 0;
  /// Whether the main window has a taskbar button.
  virtual void SetTaskbarButton(bool shown) = 0;
  virtual bool WindowVisible() const = 0;
  /// Visible, brought to the foreground and activated.
  virtual void ShowWindow() = 0;
  virtual void HideWindow() = 0;
  /// Closes the main window without asking the user first.
  virtual void CloseWindowWithoutQuestion() = 0;
};

/// The longest hint the icon takes.
inline constexpr size_t kTrayHintMax = 255;

/// The caption the icon's hint follows: the application's title while
/// connected ("Zelk - nick", which says who is logged in), otherwise the main
/// window's caption. The title is "Zelk" while nothing is connected.
std::string TrayCaption(const std::string& applicationTitle, const std::string& windowCaption);

class TTrayLogic {
 public:
  /// view must outlive this object.
  explicit TTrayLogic(TTrayView& view) : view_(view) {}

  /// Disconnects the protocol client ("Zamknij Zelk").
  std::function<void()> Disconnect;

  /// The hint follows the main window's caption, cut to kTrayHintMax.
  void SetCaption(const std::string& caption);
  /// The setting "chkSystemTray": shows or hides the icon, and with the
  /// icon shown the window has no taskbar button: the icon takes its place.
  void ApplySetting(bool systemTray);
  /// True while the icon is shown.
  bool IconShown() const { return shown_; }

  /// A click on the icon toggles the window.
  void IconClicked();
  /// "Przywróć okno".
  void Przywr1Click();
  /// "Minimalizuj okno".
  void MinimalizujoknoClick();
  /// "Zamknij Zelk": disconnect, then close with no question.
  void Zamknij1Click();
  /// The window was minimised; true when the tray took it (the window is
  /// then hidden) and the minimise should not go on.
  bool AppMinimize();

 private:
  /// Hides the window only where the icon can bring it back.
  void Hide();
  void Show();

  TTrayView& view_;
  bool setting_ = false;
  bool shown_ = false;
  /// The window is hidden because of the tray.
  bool hidden_ = false;
};
