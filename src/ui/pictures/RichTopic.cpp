/*
 * Appends a topic's HTML to a QTextEdit as plain styled runs. The field's text colour is packed as
 * a Windows colour value and passed to TopicRuns as the starting colour.
 */
#include "ui/pictures/RichTopic.h"

#include <QTextCursor>
#include <QTextEdit>

#include "text/PictureMarkup.h"
#include "ui/QtText.h"

void ShowHTMLInRichEdit(QTextEdit* edit, std::string_view html) {
  if (!edit) return;
  QColor text = edit->palette().color(QPalette::Text);
  // Windows colour values keep red in the low byte.
  uint32_t start = static_cast<uint32_t>(text.red()) | static_cast<uint32_t>(text.green()) << 8 |
                   static_cast<uint32_t>(text.blue()) << 16;
  QTextCursor cursor(edit->document());
  cursor.movePosition(QTextCursor::End);
  // A new block is started only after existing content, so the first topic does not begin with an
  // empty line.
  if (!edit->document()->isEmpty()) cursor.insertBlock();
  for (const TStyledRun& run : TopicRuns(html, start)) {
    QTextCharFormat format;
    // Unpacks the Windows value: 0x0000FF gives red 255, green 0, blue 0.
    format.setForeground(QColor(run.Color & 0xFF, (run.Color >> 8) & 0xFF, (run.Color >> 16) & 0xFF));
    // Non-bold runs take the field's own weight, not a fixed normal weight.
    format.setFontWeight(run.Bold ? QFont::Bold : edit->font().weight());
    format.setFontItalic(run.Italic);
    format.setFontUnderline(run.Underline);
    cursor.insertText(ToQ(run.Text), format);
  }
}
