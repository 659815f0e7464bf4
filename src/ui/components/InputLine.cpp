#include "ui/components/InputLine.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

#include "ui/QtText.h"

TInputLine::TInputLine(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  // A plain edit line: the history is browsed with the arrow keys.
  setStyleSheet(QStringLiteral("QComboBox::drop-down { width: 0px; border: none; }"));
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
