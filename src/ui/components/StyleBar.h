#pragma once
// The text style controls shared by the room tab and the private window:
// bold, italic and underline toggles, the three exclusive colour styles and
// the three colour swatches that open the colour dialog.
#include <QWidget>

#include <cstdint>
#include <functional>

#include "client/RoomTabLogic.h"
#include "settings/SettingsStore.h"

class QToolButton;

class TStyleBar : public QWidget {
  Q_OBJECT
 public:
  /// colors are the swatches' start colours (Windows colour values).
  TStyleBar(uint32_t color1, uint32_t color2, uint32_t color3, QWidget* parent = nullptr);

  /// The controls as a style (Topic left empty).
  TFrameSettings Style() const;
  /// Sets every control; emits nothing.
  void SetStyle(const TFrameSettings& style);
  TColorStyle ColorStyle() const;

  /// The colour dialog (a seam for tests): false when cancelled.
  std::function<bool(uint32_t& color)> ChooseColor;
  /// The platform's colour dialog preset to color.
  static bool ColorDialog(QWidget* parent, uint32_t& color);

  QToolButton* FontStyleBold;
  QToolButton* FontStyleItalic;
  QToolButton* FontStyleUnderline;
  QToolButton* ColorStyleNormal;
  QToolButton* ColorStyleRainbow;
  QToolButton* ColorStyleBlend;
  QToolButton* FontColor1;
  QToolButton* FontColor2;
  QToolButton* FontColor3;

 signals:
  /// A colour style button was clicked (the input limit follows it).
  void ColorStyleChosen(TColorStyle style);
  /// Any control changed by the user.
  void StyleChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetSwatch(int slot, uint32_t color);
  void PickColor(int slot);

  QToolButton* swatches_[3];
  uint32_t colors_[3];
};
