#include "ui/Zelk_BrowserView.h"
#include "text/TavolinFunctions.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include "platform/ChatResources.h"
#include "platform/ProgramFolder.h"
#include "text/ChatHtmlSanitizer.h"
#include "text/PageTemplate.h"
#include "ui/QtText.h"


TBrowserView::TBrowserView(QWidget* parent) : QTextBrowser(parent) {
  // The view shows what it is given and never goes anywhere by itself.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setUndoRedoEnabled(false);
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  paintRelease_.setSingleShot(true);
  connect(&paintRelease_, &QTimer::timeout, this, &TBrowserView::ReleasePaint);
}

void TBrowserView::paintEvent(QPaintEvent* e) {
  sincePaint_.start();
  QTextBrowser::paintEvent(e);
}

void TBrowserView::PacePaint() {
  // Every line written makes the whole viewport repaint (the text moves up
  // under the new line, and the oldest piece goes). On a busy room that is
  // most of the program's work, so lines that arrive within one frame of
  // the last paint are drawn together when the frame is over.
  if (paintRelease_.isActive() || !sincePaint_.isValid() || !isVisible()) return;
  qint64 since = sincePaint_.elapsed();
  if (since >= MinPaintGapMs) return;
  // A viewport with updates disabled keeps its drawn pixels, skips scroll
  // blits and gets one full update when enabled again.
  viewport()->setUpdatesEnabled(false);
  paintRelease_.start(static_cast<int>(MinPaintGapMs - since));
}

void TBrowserView::ReleasePaint() { viewport()->setUpdatesEnabled(true); }

void TBrowserView::Initialise() {
  TViewFont font = FontSource ? FontSource() : TViewFont{};
  QFont f(ToQ(font.FontName));
  f.setPixelSize(font.FontSize > 0 ? font.FontSize : 12);
  document()->setDefaultFont(f);
  document()->setDocumentMargin(5);
  lineHeight_ = font.FontLine > 0 ? font.FontLine : 100;
  QPalette p = palette();
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::Text, Qt::black);
  setPalette(p);
  clear();
  pieces_.clear();
  initialised_ = true;
}

void TBrowserView::ApplyFont() {
  if (!initialised_) return;
  TViewFont font = FontSource ? FontSource() : TViewFont{};
  QFont f(ToQ(font.FontName));
  f.setPixelSize(font.FontSize > 0 ? font.FontSize : 12);
  document()->setDefaultFont(f);
  lineHeight_ = font.FontLine > 0 ? font.FontLine : 100;
}

void TBrowserView::Write(std::string_view html, bool trim) {
  if (IsBlank(html)) return;
  // Before the edit, so that a held view does not even mark itself dirty.
  PacePaint();
  try {
    if (!initialised_) {
      Initialise();
    } else {
      QScrollBar* bar = verticalScrollBar();
      QTextDocument* doc = document();
      QTextCursor cursor(doc);
      if (trim) {
        // Drop the oldest pieces so that, with this one, the last MaxPieces
        // stay. A reader who has scrolled back keeps his place: the height
        // removed above him is taken off his position.
        int removeChars = 0;
        while (static_cast<int>(pieces_.size()) >= MaxPieces) {
          removeChars += pieces_.front();
          pieces_.pop_front();
        }
        if (removeChars > 0) {
          int oldValue = bar->value();
          bool atEnd = bar->maximum() - oldValue < bar->pageStep();
          // Measuring forces a layout; only a reader who scrolled back needs it.
          qreal removedHeight = 0;
          if (!atEnd) {
            QAbstractTextDocumentLayout* layout = doc->documentLayout();
            QTextBlock cut = doc->findBlock(removeChars);
            removedHeight = layout->blockBoundingRect(cut).top() - layout->blockBoundingRect(doc->begin()).top();
          }
          cursor.setPosition(0);
          cursor.setPosition(removeChars, QTextCursor::KeepAnchor);
          cursor.removeSelectedText();
          if (!atEnd) {
            // Lines are fractional pixels high; the carried fraction keeps
            // many small moves from drifting.
            scrollCarry_ += removedHeight;
            int whole = static_cast<int>(scrollCarry_);
            scrollCarry_ -= whole;
            bar->setValue(std::max(0, oldValue - whole));
          }
        }
      }
      // Each piece is its own block, ended by a block break where the page
      // would have its "<BR>": the view then lays out only the new piece.
      // The removal above is its own edit: one edit spanning the first and
      // the last block would make the layout redo every block in between.
      cursor.beginEditBlock();
      cursor.movePosition(QTextCursor::End);
      int before = doc->characterCount();
      int start = cursor.position();
      cursor.insertHtml(ChatHtmlToQ(html));
      QTextBlockFormat line;
      line.setLineHeight(lineHeight_, QTextBlockFormat::ProportionalHeight);
      cursor.insertBlock(line, QTextCharFormat());
      cursor.setPosition(start);
      cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
      cursor.mergeBlockFormat(line);
      // Keep each new line's shaped glyphs: the view is repainted after
      // every write and would otherwise shape every visible line again.
      for (QTextBlock b = doc->findBlock(start); b.isValid(); b = b.next()) b.layout()->setCacheEnabled(true);
      cursor.endEditBlock();
      pieces_.push_back(doc->characterCount() - before);
    }
  } catch (...) {
    // A piece that cannot be shown is lost; the view stays usable.
  }
  ScrollToEnd(this);
}

void TBrowserView::ClearContent() {
  try {
    document()->clear();
    pieces_.clear();
  } catch (...) {
  }
}

void TBrowserView::SetStatusText(const QString& text) {
  if (text == statusText_) return;
  statusText_ = text;
  emit StatusTextChange(text);
}

void TBrowserView::mouseMoveEvent(QMouseEvent* e) {
  SetStatusText(anchorAt(e->position().toPoint()));
  QTextBrowser::mouseMoveEvent(e);
}

void TBrowserView::mousePressEvent(QMouseEvent* e) {
  SetStatusText(anchorAt(e->position().toPoint()));
  emit ViewMousePress(e->button());
  // Right clicks open no menu and do not move the selection.
  if (e->button() == Qt::RightButton) return;
  QTextBrowser::mousePressEvent(e);
}

void TBrowserView::mouseDoubleClickEvent(QMouseEvent* e) {
  SetStatusText(anchorAt(e->position().toPoint()));
  emit ViewMousePress(e->button());
  if (e->button() == Qt::RightButton) return;
  QTextBrowser::mouseDoubleClickEvent(e);
}

void TBrowserView::keyPressEvent(QKeyEvent* e) {
  emit ViewKeyPress(e->key());
  // The view is never reloaded nor navigated back and forth.
  if (e->key() == Qt::Key_F5 || e->key() == Qt::Key_Back || e->key() == Qt::Key_Forward) return;
  if ((e->modifiers() & Qt::AltModifier) && (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right)) return;
  QTextBrowser::keyPressEvent(e);
}

void TBrowserView::contextMenuEvent(QContextMenuEvent* e) { e->accept(); }

QString ChatHtmlToQ(std::string_view html) { return ToQ(CloseOpenTags(SanitizeChatHtml(html))); }

QVariant TBrowserView::loadResource(int type, const QUrl& name) { return LoadChatPicture(type, name); }

QVariant TChatTextEdit::loadResource(int type, const QUrl& name) { return LoadChatPicture(type, name); }

QVariant LoadChatPicture(int type, const QUrl& name) {
  // A null picture would make Qt's image handler try the address as a file
  // name itself, so a refused one gets a blank of one pixel instead.
  QImage blank(1, 1, QImage::Format_ARGB32);
  blank.fill(Qt::transparent);
  if (type != QTextDocument::ImageResource) return QVariant(QString());
  try {
    auto bytes = LoadChatResource(name.toString(QUrl::FullyEncoded).toStdString(), ExeDir());
    if (!bytes) return blank;
    QByteArray data(bytes->data(), static_cast<qsizetype>(bytes->size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A small file may still announce a huge picture; its size is known
    // before anything is decoded.
    QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() ||
        static_cast<qint64>(size.width()) * size.height() > kMaxChatPicturePixels)
      return blank;
    QImage image = reader.read();
    if (image.isNull()) return blank;
    return image;
  } catch (...) {
    return blank;
  }
}

void WriteToView(TBrowserView* view, std::string_view html) {
  if (view) view->Write(html, true);
}

void WriteToPrivView(TBrowserView* view, std::string_view html) {
  if (view) view->Write(html, false);
}

void ClearView(TBrowserView* view) {
  if (view) view->ClearContent();
}

void ScrollToEnd(TBrowserView* view) {
  if (!view) return;
  QScrollBar* bar = view->verticalScrollBar();
  if (bar->maximum() - bar->value() < bar->pageStep()) bar->setValue(bar->maximum());
}
