#pragma once
// TLoginForm: nickname, password and room, with an expandable lower part for
// the server, the code base and the SOCKS proxy. The fields, their checks,
// the connect and the saving are TLoginLogic's; the dialog shows the fields
// and forwards what the user does.
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "client/LoginLogic.h"
#include "client/LoginPanel.h"
#include "settings/SettingsOwner.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTimer;
class TTavolin;

class TLoginForm : public QDialog, public TLoginView {
  Q_OBJECT
 public:
  static constexpr int TopHeight = 155;
  static constexpr int FullHeight = 325;

  /// Reads the settings' "Login" group (FormCreate). The settings and the
  /// client belong to the main window.
  TLoginForm(TSettingsOwner& settings, TTavolin& client, QWidget* parent = nullptr);

  /// The dialog's rules; the main window hears its lines and new favourites
  /// there (SystemLine, FavouriteAdded).
  TLoginLogic& Logic() { return logic_; }

  /// What the controls hold, as the settings structure.
  TLoginSettings Values() const;
  /// Favourite rooms, upper case, sorted.
  const std::vector<std::string>& RoomList() const { return logic_.Fields.RoomList; }
  /// Adds a favourite (upper case) when missing, written at once; true when
  /// it was added.
  bool AddFavourite(const std::string& room) { return logic_.AddFavourite(room); }
  /// The process-wide picture folder name taken from the code base at login.
  const std::string& PictureFolder() const { return logic_.PictureFolder(); }

  // TLoginView.
  void ShowFields(const TLoginSettings& fields) override;
  void ShowPassword(const std::string& password) override;
  void Focus(TLoginField field) override;

  int ClientHeight() const { return height(); }
  bool Expanded() const { return panel_.Open(); }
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
  void FillRoomBox(const std::vector<std::string>& rooms);
  void SetClientHeight(int h);
  void ShowLowerPart(bool show);
  /// Carries out a step of the lower part's animation.
  void Apply(const TLoginPanelStep& step);
  /// Centres the dialog on its owner's window.
  void CentreOnOwner();
  /// The controls' values handed to the logic before an action.
  void Forward() { logic_.Fields = Values(); }

  TLoginPanel panel_{TopHeight, FullHeight};
  QTimer* timer1_;
  /// The groups below the top one: server and proxy.
  QGroupBox* lower_[2] = {nullptr, nullptr};
  /// The window the dialog is centred on while it is shown.
  QWidget* owner_ = nullptr;
  /// Last: it shows its fields through the controls above.
  TLoginLogic logic_;
};
