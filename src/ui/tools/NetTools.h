#pragma once
// The statistics and whois windows as the main window sees them: created
// when first needed and kept, opened by the toolbar button, the menu items,
// the user list's popup menu and a room tab's "WhoIs" button, and told about
// status changes through the main window logic's event fan-out.
#include <QObject>

#include <functional>
#include <string>

class QMenu;
class QMenuBar;
class QWidget;
class TMainFormLogic;
class TMainFrame;
class TStatisticsForm;
class TTavolin;
class TWhoisForm;

class TNetTools : public QObject {
  Q_OBJECT
 public:
  /// The windows are parented to parent (the main window); client and logic
  /// must outlive this object.
  TNetTools(QWidget* parent, TTavolin& client, TMainFormLogic& logic);
  ~TNetTools() override;

  /// The nick selected in the active room tab (empty when none or the
  /// System tab), and the active room.
  std::function<std::string()> SelectedUser;
  std::function<std::string()> ActiveRoom;

  /// "Statystyki ..." and "Whois && Trace Route..." appended to menu (the
  /// main window's tools menu).
  void AddMenuItems(QMenu* menu);
  /// "Statystyka Osoby ..." and "Whois && Trace Route ..." at the top of the
  /// user list's operator menu.
  void AddUserMenuItems(QMenu* popupMenuOp);
  /// The room tab's "WhoIs / Trace Route" button.
  void WireFrame(TMainFrame* frame);

  /// Every opener of the statistics window.
  void OpenStatistics();
  /// The main menu's whois item (checkConnected) and the user menu's.
  void OpenWhoisForSelectedUser(bool checkConnected);

  /// The statistics window is made and on the screen.
  bool StatisticsShown() const;

  /// The windows, each made when first asked for.
  TStatisticsForm* Statistics();
  TWhoisForm* Whois();

 private:
  /// The IP the model knows for a nick in a room; empty when none.
  std::string UserIP(const std::string& nick, const std::string& room) const;

  QWidget* parent_;
  TTavolin& client_;
  TMainFormLogic& logic_;
  TStatisticsForm* statistics_ = nullptr;
  TWhoisForm* whois_ = nullptr;
  int statusSubscription_ = 0;
};
