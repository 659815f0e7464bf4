#pragma once
// The two pickers: TImagesForm ("Zelk Wybierz obrazek", one tab per picture
// set, each a TImagesFrame) and TEffectsForm ("Zelk Efekty dźwiękowe").
// Both are created once at start and only shown and hidden; a click on a
// picture sends its tag to the room tab or private window active last
// (TPickerLogic). Every picture comes from the catalogue of the program
// folder's "Images" and "Effects".
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "client/PickerLogic.h"
#include "client/PictureTags.h"
#include "settings/SettingsStore.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QTabWidget;

/// One scroll box of tiles laid out by the tile rule.
class TTileGrid : public QWidget {
  Q_OBJECT
 public:
  explicit TTileGrid(QWidget* parent = nullptr);
  /// Adds a tile (a white 82 x 82 panel) and returns it for its content.
  QWidget* AddTile();
  /// The scroll box the grid sits in.
  QScrollArea* ScrollBox() const { return scroll_; }
  /// Places every tile again for the scroll box width and scrolls to the top.
  void Relayout();
  /// Scrolls by a wheel delta (42 px a notch, never above the top).
  void Wheel(int delta);
  const std::vector<QWidget*>& Tiles() const { return tiles_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QScrollArea* scroll_;
  QWidget* canvas_;
  std::vector<QWidget*> tiles_;
};

/// What both pickers share: the target logic, "AutoClose", "Zamknij",
/// Escape, geometry in the settings owner's group.
class TPickerForm : public QWidget, public TPickerView {
  Q_OBJECT
 public:
  /// group: Images or Effects, the owner's group of this picker; owner must
  /// outlive the form.
  TPickerForm(TSettingsOwner& owner, TSettingsGroup group, QWidget* parent = nullptr);

  TPickerLogic& Logic() { return logic_; }
  QCheckBox* AutoCloseBox() const { return autoClose_; }
  QPushButton* ButtonClose() const { return close_; }

  /// Hooks set by the main window: append the tag to the active room tab's
  /// input (false when the active tab is no room) or to a partner's private
  /// window (false when there is none).
  std::function<bool(const std::string& tag)> AppendRoom;
  std::function<bool(const std::string& partner, const std::string& tag)> AppendPriv;
  /// Plays a sound effect file (PlayEffectSound).
  std::function<void(const std::string& file)> PlayEffect;

  bool AppendToActiveRoom(const std::string& tag) override;
  bool AppendToPrivate(const std::string& partner, const std::string& tag) override;
  void ClosePicker() override;

  /// A picture tile was clicked.
  void PictureClicked(const std::string& name);

 protected:
  /// The layout's content area, above the check box and button.
  QWidget* Body() const { return body_; }
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void SaveGeometry();

  TPickerLogic logic_{*this};
  QWidget* body_;
  QCheckBox* autoClose_;
  QPushButton* close_;
};

/// One picture set's grid.
class TImagesFrame : public TTileGrid {
  Q_OBJECT
 public:
  TImagesFrame(const TPictureFolder& set, TPickerForm& form, QWidget* parent = nullptr);
  const std::string& SetName() const { return set_; }

 private:
  std::string set_;
};

class TImagesForm : public TPickerForm {
  Q_OBJECT
 public:
  TImagesForm(TSettingsOwner& owner, const TPictureCatalog& catalog, QWidget* parent = nullptr);
  QTabWidget* Tabs() const { return tabs_; }
  /// Makes the tab whose caption equals the chat server host active.
  void SelectSet(const std::string& host);
  TImagesFrame* ActiveFrame() const;

 protected:
  void wheelEvent(QWheelEvent* e) override;

 private:
  QTabWidget* tabs_;
};

class TEffectsForm : public TPickerForm {
  Q_OBJECT
 public:
  TEffectsForm(TSettingsOwner& owner, const TPictureCatalog& catalog, QWidget* parent = nullptr);
  TTileGrid* Grid() const { return grid_; }
  /// Plays the effect of a tile (label or play symbol clicked).
  void PlayClicked(const std::string& name);
  /// True while the effect pictures are moving (only while shown).
  bool Animating() const;

 protected:
  void wheelEvent(QWheelEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  /// The picker lives for the whole run, mostly hidden: its pictures move
  /// only while it is shown, so a hidden picker never wakes the program.
  void SetAnimating(bool on);

  TPictureFolder sounds_;
  TTileGrid* grid_;
};
