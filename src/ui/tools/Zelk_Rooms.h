#pragma once
// TRoomsForm: the service's rooms of one category, to browse, sort and go
// to. Not modal: it stays on top of the main window while open.
#include <QDialog>

#include <string>
#include <vector>

#include "tools/RoomsLogic.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class TRoomsForm : public QDialog, public TRoomsView {
  Q_OBJECT
 public:
  /// Fixed width of the window, in pixels.
  static constexpr int FixedWidth = 595;

  explicit TRoomsForm(QWidget* parent = nullptr);
  TRoomsLogic& Logic() { return logic_; }

  QComboBox* Category = nullptr;
  QTreeWidget* List = nullptr;
  QLineEdit* RoomName = nullptr;
  QPushButton* ButtonGo = nullptr;
  QPushButton* ButtonClose = nullptr;

  /// The shown rows as texts, for checks.
  std::vector<std::vector<std::string>> RowTexts() const;

  // TRoomsView
  void ShowCategories(const std::vector<std::string>& categories, int selected) override;
  void ShowRows(const std::vector<TRoomRow>& rows) override;
  void SetNameText(const std::string& text) override;
  void FocusClose() override;
  void CloseWindow() override;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  TRoomsLogic logic_{*this};
  bool filling_ = false;
};
