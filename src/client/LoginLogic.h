#pragma once
// The login dialog without widgets: what its fields hold, which nick has
// which remembered password, the favourite rooms, the picture folder of the
// server, the checks before a connect, the connect itself and the saving of
// the "Login" group through the settings owner. The dialog shows the fields
// and forwards what the user does; it decides nothing.
#include <string>
#include <vector>

#include "platform/EventList.h"
#include "settings/SettingsOwner.h"

class TTavolin;

/// The fields a check can send the user back to.
enum class TLoginField { Nick, Room, Port, SocksPort };

/// What the login logic asks of the dialog.
class TLoginView {
 public:
  virtual ~TLoginView() = default;
  /// Every field again from fields (after the logic changed some).
  virtual void ShowFields(const TLoginSettings& fields) = 0;
  /// Only the password field (the nick changed).
  virtual void ShowPassword(const std::string& password) = 0;
  virtual void Focus(TLoginField field) = 0;
};

/// The chat services the two preset buttons fill in.
enum class TLoginPreset { Tavolin, Partner };

class TLoginLogic {
 public:
  /// Reads the "Login" group (an unreadable key leaves the defaults).
  /// settings, client and view must outlive the logic.
  TLoginLogic(TSettingsOwner& settings, TTavolin& client, TLoginView& view);

  /// The program folder, below which the picture folder is made; "" makes
  /// none.
  std::string ExeDir;

  /// What the fields hold now; the dialog writes what the user typed here
  /// before it calls an action.
  TLoginSettings Fields;

  /// A line for the System tab ("łączenie z ...", a port that is no number).
  TEventList<const std::string&> SystemLine;
  /// A room became a favourite: at a login the room as typed, from the
  /// main window (AddFavourite) in upper case as it is stored.
  TEventList<const std::string&> FavouriteAdded;

  /// The remembered password of a nick; the nick list is looked up without
  /// regard to case, as every string list is. Empty for an unknown nick.
  std::string PasswordOf(const std::string& nick) const;
  /// The nick field changed: the password field follows it.
  void NickChanged(const std::string& nick);
  /// "Usuń" beside the nick: forgets it (nothing is written until a login).
  void ForgetNick();
  /// "Usuń" beside the room: the room leaves the favourites, written at once.
  void RemoveFavourite();
  /// A room added from the main window: upper case, once, written at once.
  /// True when it was new.
  bool AddFavourite(const std::string& room);
  void Preset(TLoginPreset preset);

  /// "Połącz": checks the fields, connects and saves. False when a check
  /// stopped it (the view has been sent to the field).
  bool Login();

  /// The picture folder of the last login, inside "Images"; empty when the
  /// code base names none that may be made.
  const std::string& PictureFolder() const { return pictureFolder_; }

 private:
  /// The favourite list with room added in upper case when missing.
  bool AddToRoomList(std::vector<std::string>& list, const std::string& room) const;

  TSettingsOwner& settings_;
  TTavolin& client_;
  TLoginView& view_;
  std::string pictureFolder_;
};

/// A port the user typed: 1..65535, digits only (blanks around allowed).
bool ParseLoginPort(const std::string& text, int& port);

/// Whether a key (virtual-key code) pressed in the nick or room box starts
/// the login: Enter, unless the box's drop-down list is open (there Enter
/// picks an entry).
bool KeyStartsLogin(int vk, bool dropDownOpen);
