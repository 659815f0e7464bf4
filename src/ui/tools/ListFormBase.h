#pragma once
// What the four moderation list windows share on screen: the caption, the
// framed report list with its "L.p." column, one edit box with the action
// buttons, and "Zamknij" as the default button. Each window adds its own
// buttons and holds its own logic; the rows come only from that logic.
#include <QDialog>

#include <map>
#include <string>
#include <vector>

#include "tools/ListWindowsLogic.h"

class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QVBoxLayout;

/// Every row of a report list as texts, column by column (for checks).
std::vector<std::vector<std::string>> TreeRowTexts(const QTreeWidget* list);

class TListFormBase : public QDialog, public TListWindowView {
  Q_OBJECT
 public:
  /// columns: the column captions after "L.p."; widths in pixels, "L.p."
  /// first. A tool window has a thin title bar and no border icons.
  TListFormBase(const QString& caption, const QString& area, const QStringList& columns,
                const std::vector<int>& widths, int windowWidth, bool toolWindow, QWidget* parent);

  /// The window's logic (set up by each window).
  virtual TListWindowLogic& Logic() = 0;

  /// Sets the list text and the room, then shows the window modally.
  int ShowList(const std::string& listText, const std::string& room);

  QTreeWidget* List = nullptr;
  QLineEdit* Edit = nullptr;
  QPushButton* ButtonClose = nullptr;
  QGroupBox* Area = nullptr;

  /// The button the logic knows by that number.
  QPushButton* Button(int id) const;
  /// The shown rows as texts, for checks.
  std::vector<std::vector<std::string>> RowTexts() const { return TreeRowTexts(List); }

  // TListWindowView
  void ShowRows(const std::vector<TListRowCells>& rows, int selected) override;
  void SetEditText(const std::string& text) override;
  void SetButtonEnabled(int button, bool enabled) override;
  void CloseWindow() override;

 protected:
  void showEvent(QShowEvent* e) override;
  /// Adds a button of the logic's enum to the row beside the edit box.
  QPushButton* AddButton(int id, const QString& caption);
  /// The row below the list holding the edit box and the buttons.
  QHBoxLayout* ActionRow = nullptr;
  /// The frame's layout, for windows that add more controls.
  QVBoxLayout* AreaLayout = nullptr;

 private:
  std::map<int, QPushButton*> buttons_;
  /// Set while the logic's rows are being put into the list, so the list's
  /// own selection signals do not go back to the logic.
  bool filling_ = false;
};
