#pragma once
// The moderation list windows, the room list and the about box as the main
// window uses them: created once, opened from the menu and the room tabs'
// buttons, and fed by the list answers, room lists and server settings the
// main window's logic passes on. A list window
// opens only after the event that brought its list has returned, so the
// connection keeps being read while the user looks at the list.
#include <QObject>

#include <functional>
#include <string>

class QMenu;
class TAboutForm;
class TBansForm;
class TBuddiesForm;
class TIgnoredForm;
class QWidget;
class TMainFormLogic;
class TMainFrame;
class TOpsForm;
class TRoomsForm;

class TListWindows : public QObject {
  Q_OBJECT
 public:
  /// The windows are made as children of parent; logic must outlive them
  /// (it gives the session's events, the protocol client and the tabs).
  TListWindows(TMainFormLogic& logic, QWidget* parent);

  /// Opens an address in the browser (the about box's links).
  std::function<void(const std::string& url)> OpenUrl;

  /// Adds the list items to a menu (with their shortcuts).
  void AddListMenuItems(QMenu* menu);
  /// Adds "Wybór pokoju ..." to a menu.
  void AddRoomListMenuItem(QMenu* menu);
  /// Adds "Informacje o  Zelk ..." to a menu.
  void AddAboutMenuItem(QMenu* menu);
  /// Wires a room tab's "Lista Przyjaciół" and "Lista osób ignorowanych".
  void WireFrame(TMainFrame* frame);

  // Menu commands.
  void ShowBuddies();
  void RequestIgnored(const std::string& room);
  /// "/bans" or "/ops" for the active room tab, while connected.
  void RequestRoomList(const std::string& command);
  void ShowRoomList();
  void ShowAbout();

  // What the protocol client hands over.
  void ListRequest(const std::string& name, const std::string& text);
  void ListRooms(const std::string& rooms);
  void ServerSettings(const std::string& categories);

  TBansForm* Bans() const { return bans_; }
  TOpsForm* Ops() const { return ops_; }
  TIgnoredForm* Ignored() const { return ignored_; }
  TBuddiesForm* Buddies() const { return buddies_; }
  TRoomsForm* Rooms() const { return rooms_; }
  TAboutForm* About() const { return about_; }

 private:
  TMainFormLogic& logic_;
  TBansForm* bans_;
  TOpsForm* ops_;
  TIgnoredForm* ignored_;
  TBuddiesForm* buddies_;
  TRoomsForm* rooms_;
  TAboutForm* about_;
  // The room each list was last asked for, handed to its window when the
  // answer comes.
  std::string bansRoom_, opsRoom_, ignoredRoom_;
};
