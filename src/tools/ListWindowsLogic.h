#pragma once
// The logic of the four moderation list windows: the ban list, the ignored
// users, the room operators and the buddies. Each holds the list text last
// handed to it and the room it was asked for, refills its rows from that
// text at every showing, and turns the user's choices into chat commands
// queued with the window's room. The Qt windows only paint what the view
// interface is told and forward clicks and edits.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/ListParsing.h"

/// One row as shown: the row number first, then the data columns.
using TListRowCells = std::vector<std::string>;

/// What a list window's logic asks of its window.
class TListWindowView {
 public:
  virtual ~TListWindowView() = default;
  /// Replaces every row; selected is the row to show selected, -1 for none.
  virtual void ShowRows(const std::vector<TListRowCells>& rows, int selected) = 0;
  /// The text of the edit box (nick, or minutes in the ban window).
  virtual void SetEditText(const std::string& text) = 0;
  /// Enables or disables one of the window's buttons (the window's own enum).
  virtual void SetButtonEnabled(int button, bool enabled) = 0;
  /// The buddies window's room box: its entries and the one selected (-1).
  virtual void ShowRooms(const std::vector<std::string>& rooms, int selected) {
    (void)rooms;
    (void)selected;
  }
  /// Closes the window (it stays alive for the next showing).
  virtual void CloseWindow() = 0;
};

/// What every list window shares: the list text, the room, the rows with
/// their selection, the edit box and the way out for commands.
class TListWindowLogic {
 public:
  /// edit: what the edit box holds at first.
  explicit TListWindowLogic(TListWindowView& view, std::string edit = {})
      : view_(view), edit_(std::move(edit)) {}
  virtual ~TListWindowLogic() = default;

  /// Queues a command for the server (the protocol client's QueueText,
  /// which drops it while disconnected).
  std::function<void(const std::string& Text, const std::string& Room)> QueueText;

  /// The list text and the room it belongs to, set before showing.
  void SetListText(const std::string& text) { listText_ = text; }
  const std::string& ListText() const { return listText_; }
  void SetRoom(const std::string& room) { room_ = room; }
  const std::string& Room() const { return room_; }

  /// The window is being shown: the rows are built again from the list text.
  void Shown();
  /// A row was selected (-1: none).
  virtual void RowSelected(int index) = 0;
  /// The user changed the edit box.
  virtual void EditChanged(const std::string& text) { edit_ = text; }
  /// A button of the window's own enum was pressed.
  virtual void ButtonClicked(int button) = 0;

  const std::vector<TListRowCells>& Rows() const { return rows_; }
  int Selected() const { return selected_; }
  const std::string& EditText() const { return edit_; }

 protected:
  /// The rows of the current list text, numbered.
  virtual std::vector<TListRowCells> BuildRows() const = 0;
  /// What the window's buttons look like with nothing selected.
  virtual void ResetControls() = 0;

  bool HasSelection() const { return selected_ >= 0 && selected_ < static_cast<int>(rows_.size()); }
  /// Takes index as the selected row; an index off the rows selects none
  /// and resets the controls. Returns whether a row is selected.
  bool SelectRow(int index);
  /// The ignored and operator windows: the row's nick goes to the edit box
  /// and the remove button is usable when the nick is not empty.
  void SelectNickRow(int index, int removeButton);
  void Queue(const std::string& text) const;
  void SetEdit(const std::string& text);
  /// Removes the selected row and leaves nothing selected.
  void RemoveSelected();
  void Repaint() { view_.ShowRows(rows_, selected_); }

  TListWindowView& view_;
  std::string listText_;
  std::string room_;
  std::vector<TListRowCells> rows_;
  int selected_ = -1;
  std::string edit_;
};

/// The ban list ("Zelk Bany"): address and remaining minutes.
class TBansLogic : public TListWindowLogic {
 public:
  enum TButton { ButtonRemoveBan, ButtonChangeTime, ButtonUnban };
  /// The minutes box starts at the shortest ban.
  explicit TBansLogic(TListWindowView& view) : TListWindowLogic(view, std::to_string(BanMinutesMin)) {}

  void RowSelected(int index) override;
  /// The minutes box: corrected as it is typed; the view gets the
  /// corrected text back when it differs.
  void EditChanged(const std::string& text) override;
  void ButtonClicked(int button) override;

 protected:
  std::vector<TListRowCells> BuildRows() const override;
  void ResetControls() override;
};

/// The ignored users ("Zelk Osoby ignorowane"): nicks only.
class TIgnoredLogic : public TListWindowLogic {
 public:
  enum TButton { ButtonRemove, ButtonIgnore };
  using TListWindowLogic::TListWindowLogic;

  void RowSelected(int index) override;
  void ButtonClicked(int button) override;

 protected:
  std::vector<TListRowCells> BuildRows() const override;
  void ResetControls() override;
};

/// The room operators ("Zelk Operatorzy"): nick and kind, sorted by nick.
class TOpsLogic : public TListWindowLogic {
 public:
  enum TButton { ButtonRemove, ButtonHalfOp, ButtonFullOp, ButtonTmpHalfOp };
  using TListWindowLogic::TListWindowLogic;

  void RowSelected(int index) override;
  void ButtonClicked(int button) override;

 protected:
  std::vector<TListRowCells> BuildRows() const override;
  void ResetControls() override;
};

/// The buddies ("Zelk Lista przyjaciół"): nick and rooms, buddies in rooms
/// first. It has no room of its own and asks the server for nothing: it
/// shows the list the client last polled.
class TBuddiesLogic : public TListWindowLogic {
 public:
  enum TButton { ButtonAdd, ButtonRemove, ButtonJoin, ButtonPrivate };
  using TListWindowLogic::TListWindowLogic;

  /// Opens a private conversation with a nick.
  std::function<void(const std::string& Nick)> OpenPrivate;

  void RowSelected(int index) override;
  void ButtonClicked(int button) override;
  /// The room chosen in the room box (-1: none).
  void RoomChosen(int index);

  const std::vector<std::string>& RoomChoices() const { return rooms_; }
  int ChosenRoom() const { return chosenRoom_; }

 protected:
  std::vector<TListRowCells> BuildRows() const override;
  void ResetControls() override;

 private:
  std::vector<std::string> rooms_;
  int chosenRoom_ = -1;
};
