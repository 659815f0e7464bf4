#pragma once
// TBuddiesForm: the buddy list last polled from the server, buddies in rooms
// first; a buddy can be added, removed, followed into a room or talked to
// in private.
#include <functional>
#include <string>

#include "ui/tools/ListFormBase.h"

class QComboBox;

class TBuddiesForm : public TListFormBase {
  Q_OBJECT
 public:
  explicit TBuddiesForm(QWidget* parent = nullptr);
  TListWindowLogic& Logic() override { return logic_; }
  TBuddiesLogic& BuddiesLogic() { return logic_; }

  /// The rooms of the selected buddy.
  QComboBox* RoomBox = nullptr;

  void ShowRooms(const std::vector<std::string>& rooms, int selected) override;

 private:
  TBuddiesLogic logic_{*this};
  bool fillingRooms_ = false;
};
