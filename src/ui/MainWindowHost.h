#pragma once
// The few widget things of the main window that the pictures and the
// speech/tray binding reach. Everything else they take from the main window's
// logic, its events and the settings owner.
#include <string>

class QMenu;
class QWidget;

class TMainWindowHost {
 public:
  virtual ~TMainWindowHost() = default;
  /// The main window: watched for activation, minimising and closing; the
  /// tray icon's window.
  virtual QWidget& MainWindow() = 0;
  /// The program's menu ("Zelk"), where the speech and player items go.
  virtual QMenu& ProgramMenu() = 0;
  /// Appends a picked tag to the active room tab's input line (focused, caret
  /// at the end); false when the active page is the System tab.
  virtual bool AppendToActiveInput(const std::string& tag) = 0;
  /// Closes the main window without the question it asks while connected.
  virtual void CloseWithoutQuestion() = 0;
};
