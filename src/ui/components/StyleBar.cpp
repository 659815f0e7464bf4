/*
 * A row of text-style controls: three independent checkable buttons for bold, italic and
 * underline, three auto-exclusive buttons for the colour style, and three colour swatches. colors_
 * holds the three packed colours and swatches_ their buttons, which SetSwatch keeps in step. Style
 * and SetStyle translate between the buttons and a TFrameSettings. SetStyle emits no signals,
 * since only clicked signals are connected. A mouse press on a swatch, caught by the bar's event
 * filter, runs ChooseColor (by default the colour dialog). A chosen colour updates the swatch and
 * emits StyleChanged.
 */
#include "ui/components/StyleBar.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPixmap>
#include <QToolButton>

#include "ui/UserListDelegate.h"

namespace {

QToolButton* StyleButton(QWidget* parent, QLayout* layout, const QString& hint, const QString& label,
                         bool exclusive) {
  auto* b = new QToolButton(parent);
  b->setToolTip(hint);
  b->setText(label);
  b->setCheckable(true);
  // Auto-exclusive buttons under the same parent uncheck one another; the font buttons pass false,
  // so they stay independent.
  b->setAutoExclusive(exclusive);
  b->setFixedSize(24, 22);
  layout->addWidget(b);
  return b;
}

}  // namespace

TStyleBar::TStyleBar(uint32_t color1, uint32_t color2, uint32_t color3, QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  FontStyleBold = StyleButton(this, layout, QStringLiteral("Pogrubiony"), QStringLiteral("B"), false);
  FontStyleItalic = StyleButton(this, layout, QStringLiteral("Kursywa"), QStringLiteral("I"), false);
  FontStyleUnderline = StyleButton(this, layout, QStringLiteral("Podkreślenie"), QStringLiteral("U"), false);
  // One font is reused, and each property is switched off before the next is set, so each button
  // shows only its own effect.
  QFont f = FontStyleBold->font();
  f.setBold(true);
  FontStyleBold->setFont(f);
  f.setBold(false);
  f.setItalic(true);
  FontStyleItalic->setFont(f);
  f.setItalic(false);
  f.setUnderline(true);
  FontStyleUnderline->setFont(f);
  layout->addSpacing(4);
  ColorStyleNormal = StyleButton(this, layout, QStringLiteral("Kolor jednolity"), QStringLiteral("■"), true);
  ColorStyleRainbow = StyleButton(this, layout, QStringLiteral("Tęcza kolorów"), QStringLiteral("≋"), true);
  ColorStyleBlend =
      StyleButton(this, layout, QStringLiteral("Przejście pomiędzu dwoma kolorami (wybór obok)"),
                  QStringLiteral("◐"), true);
  // Normal is checked at the start, so the colour style is never left unset.
  ColorStyleNormal->setChecked(true);
  layout->addSpacing(4);
  auto swatch = [&](const QString& hint) {
    auto* b = new QToolButton(this);
    b->setToolTip(hint);
    b->setFixedSize(22, 22);
    b->setIconSize(QSize(14, 14));
    layout->addWidget(b);
    // The dialog opens on mouse down, before a click would complete.
    b->installEventFilter(this);
    return b;
  };
  FontColor1 = swatch(QStringLiteral("Kolor tekstu jednolitego"));
  FontColor2 = swatch(QStringLiteral("Kolor 1"));
  FontColor3 = swatch(QStringLiteral("Kolor 2"));
  swatches_[0] = FontColor1;
  swatches_[1] = FontColor2;
  swatches_[2] = FontColor3;
  SetSwatch(0, color1);
  SetSwatch(1, color2);
  SetSwatch(2, color3);

  // The default chooser opens the colour dialog; assigning ChooseColor replaces it.
  ChooseColor = [this](uint32_t& color) { return ColorDialog(this, color); };
  for (QToolButton* b : {FontStyleBold, FontStyleItalic, FontStyleUnderline})
    connect(b, &QToolButton::clicked, this, [this] { emit StyleChanged(); });
  const std::pair<QToolButton*, TColorStyle> styles[] = {{ColorStyleNormal, TColorStyle::Normal},
                                                         {ColorStyleRainbow, TColorStyle::Rainbow},
                                                         {ColorStyleBlend, TColorStyle::Blend}};
  for (auto [button, style] : styles) {
    // A plain copy of the structured binding is captured by the lambda.
    TColorStyle chosen = style;
    connect(button, &QToolButton::clicked, this, [this, chosen] {
      // ColorStyleChosen is emitted before StyleChanged, so listeners get the chosen style first.
      emit ColorStyleChosen(chosen);
      emit StyleChanged();
    });
  }
}

bool TStyleBar::ColorDialog(QWidget* parent, uint32_t& color) {
  QColor chosen = QColorDialog::getColor(WinColor(color), parent);
  // An invalid colour means the dialog was cancelled, and the caller's colour is left as it was.
  if (!chosen.isValid()) return false;
  // Red goes in the low byte; for example red 0x12, green 0x34 and blue 0x56 give 0x563412.
  color = static_cast<uint32_t>(chosen.red()) | (static_cast<uint32_t>(chosen.green()) << 8) |
          (static_cast<uint32_t>(chosen.blue()) << 16);
  return true;
}

TFrameSettings TStyleBar::Style() const {
  TFrameSettings s;
  s.Bold = FontStyleBold->isChecked();
  s.Italic = FontStyleItalic->isChecked();
  s.Underline = FontStyleUnderline->isChecked();
  // Each flag is read separately; auto-exclusivity keeps at most one of the three set.
  s.Normal = ColorStyleNormal->isChecked();
  s.Rainbow = ColorStyleRainbow->isChecked();
  s.Blend = ColorStyleBlend->isChecked();
  s.Color1 = colors_[0];
  s.Color2 = colors_[1];
  s.Color3 = colors_[2];
  return s;
}

void TStyleBar::SetStyle(const TFrameSettings& s) {
  FontStyleBold->setChecked(s.Bold);
  FontStyleItalic->setChecked(s.Italic);
  FontStyleUnderline->setChecked(s.Underline);
  TColorStyle chosen = ColorStyleOf(s);
  // Any style other than Normal or Rainbow selects the Blend button.
  QToolButton* button = chosen == TColorStyle::Normal    ? ColorStyleNormal
                        : chosen == TColorStyle::Rainbow ? ColorStyleRainbow
                                                         : ColorStyleBlend;
  // Checking one exclusive button unchecks the others; setChecked does not emit clicked, so no
  // signal follows.
  button->setChecked(true);
  SetSwatch(0, s.Color1);
  SetSwatch(1, s.Color2);
  SetSwatch(2, s.Color3);
}

TColorStyle TStyleBar::ColorStyle() const {
  // When neither Rainbow nor Blend is checked, the style counts as Normal.
  if (ColorStyleRainbow->isChecked()) return TColorStyle::Rainbow;
  if (ColorStyleBlend->isChecked()) return TColorStyle::Blend;
  return TColorStyle::Normal;
}

void TStyleBar::SetSwatch(int slot, uint32_t color) {
  // slot must be 0, 1 or 2; it indexes both arrays unchecked.
  colors_[slot] = color;
  QPixmap pm(14, 14);
  pm.fill(WinColor(color));
  swatches_[slot]->setIcon(QIcon(pm));
}

void TStyleBar::PickColor(int slot) {
  uint32_t color = colors_[slot];
  // The dialog works on a copy, so an empty ChooseColor or a cancelled choice leaves colors_ and
  // the swatch unchanged.
  if (ChooseColor && ChooseColor(color)) {
    SetSwatch(slot, color);
    emit StyleChanged();
  }
}

bool TStyleBar::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    for (int slot = 0; slot < 3; ++slot)
      if (watched == swatches_[slot]) {
        PickColor(slot);
        // Returning true consumes the press, so the swatch never completes a click of its own.
        return true;
      }
  }
  return QWidget::eventFilter(watched, event);
}
