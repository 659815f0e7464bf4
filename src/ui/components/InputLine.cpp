#include "ui/components/InputLine.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QProxyStyle>
#include <QStyleOption>

#include "ui/QtText.h"

namespace {

/// Draws the combo box as a plain edit line: no drop-down button, the edit
/// over the whole inside. A style sheet hiding the button left an empty
/// grey square and, as style sheets do, reset the edit's bold font.
class TPlainLineStyle : public QProxyStyle {
 public:
  /// Over the style the rest of the program uses.
  TPlainLineStyle() : QProxyStyle(QApplication::style()->name()) {}
  // The hint pause is the application's, not the base style's own.
  int styleHint(StyleHint hint, const QStyleOption* opt, const QWidget* w, QStyleHintReturn* r) const override {
    if (hint == SH_ToolTip_WakeUpDelay) return QApplication::style()->styleHint(hint, opt, w, r);
    return QProxyStyle::styleHint(hint, opt, w, r);
  }
  QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                       const QWidget* w) const override {
    if (cc != CC_ComboBox) return QProxyStyle::subControlRect(cc, opt, sc, w);
    int frame = pixelMetric(PM_DefaultFrameWidth, opt, w);
    switch (sc) {
      case SC_ComboBoxArrow:
        return QRect();
      case SC_ComboBoxEditField:
      case SC_ComboBoxListBoxPopup:
        return opt->rect.adjusted(frame + 1, frame, -frame - 1, -frame);
      default:
        return opt->rect;
    }
  }
  SubControl hitTestComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, const QPoint& pt,
                                   const QWidget* w) const override {
    if (cc == CC_ComboBox) return opt->rect.contains(pt) ? SC_ComboBoxEditField : SC_None;
    return QProxyStyle::hitTestComplexControl(cc, opt, pt, w);
  }
  void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                          const QWidget* w) const override {
    if (cc != CC_ComboBox) return QProxyStyle::drawComplexControl(cc, opt, p, w);
    QStyleOptionFrame frame;
    frame.QStyleOption::operator=(*opt);
    frame.lineWidth = pixelMetric(PM_DefaultFrameWidth, opt, w);
    frame.midLineWidth = 0;
    frame.state |= State_Sunken;
    drawPrimitive(PE_PanelLineEdit, &frame, p, w);
  }
};

}  // namespace

TInputLine::TInputLine(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  // A plain edit line: the history is browsed with the arrow keys.
  auto* plain = new TPlainLineStyle;
  plain->setParent(this);
  setStyle(plain);
  lineEdit()->setMaxLength(500);
  QFont inputFont = font();
  inputFont.setBold(true);
  setFont(inputFont);
  setToolTip(QStringLiteral("Tutaj wpisz Twój tekst do wysłania. <ENTER> wysyła."));
}

void TInputLine::SetLimit(int characters) { lineEdit()->setMaxLength(characters); }

void TInputLine::AddToHistory(const std::string& sent) {
  history_.Add(sent);
  blockSignals(true);
  clear();
  for (const auto& item : history_.Items) addItem(ToQ(item));
  setCurrentIndex(count() - 1);
  setEditText(QString());
  blockSignals(false);
}

bool TInputLine::PasteWhole(int key, Qt::KeyboardModifiers modifiers) {
  if (key != Qt::Key_V || (modifiers & ~Qt::KeypadModifier) != Qt::ControlModifier) return false;
  QString clip = QApplication::clipboard()->text();
  if (!clip.contains(QLatin1Char('\n')) && !clip.contains(QLatin1Char('\r'))) return false;
  setEditText(currentText() + clip);
  lineEdit()->deselect();
  lineEdit()->end(false);
  return true;
}
