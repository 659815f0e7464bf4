#include "ui/components/InputLine.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProxyStyle>
#include <QStyleOption>
#include <QValidator>

#include "ui/QtText.h"
#include "ui/components/ChatExtrasHooks.h"
#include "ui/components/SpellUnderline.h"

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

/// Refuses an edit that would make the text longer than the limit, unless
/// it makes it no longer than it was: a limit that drops under the text
/// already typed stops further typing and cuts nothing. Texts the program
/// sets itself (setText) are not checked.
class TLimitValidator : public QValidator {
 public:
  TLimitValidator(QLineEdit* edit, const int& limit) : QValidator(edit), limit_(limit) {
    before_ = edit->text().size();
    QObject::connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { before_ = text.size(); });
  }
  State validate(QString& input, int&) const override {
    return InputFits(static_cast<size_t>(before_), static_cast<size_t>(input.size()), limit_) ? Acceptable
                                                                                                : Invalid;
  }

 private:
  const int& limit_;
  qsizetype before_ = 0;
};

}  // namespace

TInputLine::TInputLine(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setLineEdit(new TSpellLineEdit(this));
  setInsertPolicy(QComboBox::NoInsert);
  // A plain edit line: the history is browsed with the arrow keys.
  auto* plain = new TPlainLineStyle;
  plain->setParent(this);
  setStyle(plain);
  lineEdit()->setValidator(new TLimitValidator(lineEdit(), limit_));
  QFont inputFont = font();
  inputFont.setBold(true);
  setFont(inputFont);
  setToolTip(QStringLiteral("Tutaj wpisz Twój tekst do wysłania. <ENTER> wysyła."));
}

void TInputLine::SetLimit(int characters) { limit_ = characters; }

void TInputLine::AddToHistory(const std::string& sent) {
  history_.Add(sent);
  blockSignals(true);
  clear();
  for (const auto& item : history_.Items) addItem(ToQ(item));
  setCurrentIndex(count() - 1);
  setEditText(QString());
  blockSignals(false);
}

bool TInputLine::PasteWhole() {
  QString clip = QApplication::clipboard()->text();
  if (!clip.contains(QLatin1Char('\n')) && !clip.contains(QLatin1Char('\r'))) return false;
  setEditText(currentText() + clip);
  lineEdit()->deselect();
  lineEdit()->end(false);
  return true;
}

bool TInputLine::event(QEvent* e) {
  // Before QWidget::event turns Tab into a focus change.
  if (e->type() == QEvent::KeyPress && CompletionNicks) {
    auto* k = static_cast<QKeyEvent*>(e);
    bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
    if (tab && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
        CompleteInLine(lineEdit(), CompletionNicks(), completion_, k->key() == Qt::Key_Backtab))
      return true;
  }
  return QComboBox::event(e);
}
