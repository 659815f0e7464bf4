#pragma once
// TLoginForm: nickname, password and room, with an expandable lower part for
// the server, the code base and the SOCKS proxy. Its values are the settings
// owner's "Login" group, which it reads at creation and writes at a login.
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "settings/SettingsOwner.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTimer;
class TTavolin;

class TLoginForm : public QDialog {
  Q_OBJECT
 public:
  static constexpr int TopHeight = 155;
  static constexpr int FullHeight = 325;

  /// Reads the settings' "Login" group (FormCreate). The settings, the
  /// client and the hooks belong to the main window.
  TLoginForm(TSettingsOwner& settings, TTavolin& client, QWidget* parent = nullptr);

  /// Adds a favourite room to the main window's "Po&koje" menu.
  std::function<void(const std::string& room)> AddRoomMenuItem;
  /// Shows a line in the System tab.
  std::function<void(const std::string& html)> ShowSystemText;
  /// The program folder (for the picture folder of the code base).
  std::string ExeDir;

  /// What the controls hold, as the settings structure.
  TLoginSettings Values() const;
  /// Favourite rooms, upper case, sorted.
  const std::vector<std::string>& RoomList() const { return settings_.RoomList; }
  /// Adds a favourite (upper case) when missing; true when it was added.
  bool AddFavourite(const std::string& room);
  /// The process-wide picture folder name taken from the code base at login.
  const std::string& PictureFolder() const { return pictureFolder_; }

  int ClientHeight() const { return height(); }
  bool Expanded() const { return tag_ == 1; }
  bool AnimationRunning() const;

  // Handlers, public so that tests can drive them like a user.
  void LoginClick();
  void ZaawansowaneClick();
  void Timer1Timer();
  void UserChange();
  void DelClick();
  void Def();
  void ValuesClick();
  void ColorBitBtn1Click();

  QComboBox* User;
  QPushButton* Del;
  QLineEdit* Pass;
  QCheckBox* CheckBox1;
  QComboBox* Room;
  QPushButton* DelR;
  QPushButton* Login;
  QPushButton* Zaawansowane;
  QLineEdit* Server;
  QLineEdit* Port;
  QLineEdit* CodeBase;
  QPushButton* Values_;
  QPushButton* ColorBitBtn1;
  QLineEdit* Link;
  QCheckBox* Socks;
  QLineEdit* SocksHost;
  QLineEdit* SocksPort;
  QComboBox* SocksVer;

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LoadControls();
  void FillRoomBox();
  void SetClientHeight(int h);
  void ShowLowerPart(bool show);
  /// Centres the dialog on its owner's window.
  void CentreOnOwner();

  TSettingsOwner& settingsOwner_;
  TTavolin& client_;
  /// The dialog's values, from the owner's "Login" group at start; they go
  /// back through the owner at a login and when a favourite is removed.
  TLoginSettings settings_;
  bool loginDone_ = false;
  int tag_ = 0;
  QTimer* timer1_;
  /// The groups below the top one: server and proxy.
  QGroupBox* lower_[2] = {nullptr, nullptr};
  /// The window the dialog is centred on while it is shown.
  QWidget* owner_ = nullptr;
  std::string pictureFolder_;
};
