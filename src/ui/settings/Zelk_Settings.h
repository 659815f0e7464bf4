#pragma once
// TSettingsForm ("Ustawienia Zelk"): the page list on the left, one of the
// five frames on the right, "Zapisz" and "Anuluj" below. The controls show
// and edit TSettingsFormLogic's copies; the program reads the owner's
// values, never these controls.
#include <QColor>
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "settings/SettingsFormLogic.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QFileDialog;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QWidget;

class TSettingsForm : public QDialog, public TSettingsFormView {
  Q_OBJECT
 public:
  /// owner must outlive the dialog.
  TSettingsForm(TSettingsOwner& owner, std::string exeDir, QWidget* parent = nullptr);

  TSettingsFormLogic Logic;
  /// Asks for a wave file; empty when cancelled. Replaceable so tests need
  /// no file dialog.
  std::function<QString(const QString& initialFolder)> AskSoundFile;
  /// Asks for the colour of a marked line ("Wybierz ..."); invalid when
  /// cancelled. Replaceable so tests need no colour dialog.
  std::function<QColor(const QColor& initial)> AskColor;
  /// The file dialog "Zmień ..." opens (the caller owns it).
  QFileDialog* NewSoundFileDialog(const QString& folder);

  /// Opens the dialog on page 0..5.
  void OpenPage(int index) { Logic.Open(index); }

  // TSettingsFormView
  void ShowPage(TSettingsPage page) override;
  void ShowValues() override;
  void ShowModal() override;
  void CloseDialog() override;
  void ShowReplaceFields() override;

  // Controls, public so tests can drive them like a user.
  QListWidget* ListBox = nullptr;
  QStackedWidget* Frames = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnCancel = nullptr;
  QCheckBox* chkSystemTray = nullptr;
  QCheckBox* chkAutozamiana = nullptr;
  QComboBox* GeneralFontName = nullptr;
  QComboBox* PrivateFontName = nullptr;
  QComboBox* OpColor = nullptr;
  QTreeWidget* ListView1 = nullptr;
  QLineEdit* ReplaceEdit1 = nullptr;
  QLineEdit* ReplaceEdit2 = nullptr;
  QPushButton* btnDodaj = nullptr;
  QPushButton* btnUsun = nullptr;
  QWidget* ReplaceBlock = nullptr;
  /// Named controls by their names in the frames, for tests.
  QWidget* Control(const QString& frameAndName) const;

  void ListView1Click(int row);
  void btnDodajClick();
  void btnUsunClick();
  void SoundChangeClick(int row);
  /// Escape and the close box: the edits are dropped as with "Anuluj".
  void reject() override;
  void done(int r) override;

 private:
  QWidget* BuildGeneral();
  QWidget* BuildPrivate();
  QWidget* BuildSounds();
  QWidget* BuildOperator();
  QWidget* BuildReplace();
  QWidget* BuildChat();
  QWidget* Description(int picture, const QString& title, const QString& text);
  QCheckBox* Check(QWidget* parent, const QString& frame, const char* name, const QString& caption,
                   bool& value);
  QSpinBox* Spin(QWidget* parent, const QString& frame, const char* name, int lo, int hi, int step,
                 int32_t& value);
  QLineEdit* Edit(QWidget* parent, const QString& frame, const char* name, std::string& value);
  QComboBox* FontBox(QWidget* parent, const QString& frame, std::string& value);
  /// The "Czcionka" group of a frame: name box, size in pixels, line height
  /// in percent; the name box is handed back through box.
  QWidget* FontGroup(QWidget* parent, const QString& frame, std::string& name, int32_t& size, int32_t& line,
                     QComboBox*& box);
  void FillFontBox(QComboBox* box, const std::string& stored);
  void FillReplaceList();
  void UpdateEnabling();

  std::string exeDir_;
  bool closing_ = false;
  /// Fill each control from the copies.
  std::vector<std::function<void()>> fill_;
  std::vector<std::pair<QString, QWidget*>> named_;
  QPlainTextEdit* chatWords_ = nullptr;
  QLineEdit* chatColor_ = nullptr;
  QPushButton* chatColorButton_ = nullptr;
  QSpinBox* awayTime_ = nullptr;
  QSpinBox* linkiMaxSize_ = nullptr;
  QLineEdit* powitanie_ = nullptr;
  QLineEdit* pozegnanie_ = nullptr;
  QLineEdit* winAmpText_ = nullptr;
  QSpinBox* wznawiajTime_ = nullptr;
  QLineEdit* startComand_ = nullptr;
  QLineEdit* soundEdits_[4] = {};
};
