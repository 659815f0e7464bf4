#include "ui/Zelk_Priv.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/EdgeSnap.h"
#include "ui/DesktopNotification.h"
#include "ui/QtText.h"
#include "ui/Zelk_PrivFrame.h"
#include "ui/components/ChatExtrasHooks.h"
#include "ui/components/ChatFindBar.h"

TPrivForm::TPrivForm(TPrivLogic& logic, std::function<TViewFont()> font)
    : QWidget(nullptr, Qt::Window), Logic(logic) {
  // No parent: the window keeps its task-bar entry and is not hidden or
  // minimised together with the main window.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setAttribute(Qt::WA_QuitOnClose, false);
  resize(416, 236);
  setMinimumSize(400, 200);
  setWindowTitle(ToQ(logic.Partner));
  Frame = new TPrivFrame(logic, this);
  Frame->WebBrowser->FontSource = std::move(font);
  new TChatZoomControl(Frame->WebBrowser, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(Frame);
  ShowNotification = DesktopNotification;

  // Keyboard preview: the window sees every key of its controls first, so
  // that Escape closes it wherever the focus is.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  // Made after the keyboard preview: Escape in the find bar closes the bar,
  // not the window.
  new TChatFindBar(Frame->WebBrowser, this, true);
  new TChatUnreadControl(Frame->WebBrowser);
  connect(Frame->ImgImages, &QToolButton::clicked, this, [this] {
    if (OnPicker) OnPicker(false);
  });
  connect(Frame->ImgSounds, &QToolButton::clicked, this, [this] {
    if (OnPicker) OnPicker(true);
  });
  connect(Frame->WebBrowser, &TChatView::StatusTextChange, this, [this](const QString& text) {
    if (OnStatusLink) OnStatusLink(FromQ(text));
  });
  connect(Frame->WebBrowser, &TChatView::ViewMousePress, this, [this](Qt::MouseButton button) {
    if (OnViewPress) OnViewPress(button);
  });
  // The frame losing the focus writes the per-partner settings.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    bool wasIn = old && Frame->isAncestorOf(old), isIn = now && Frame->isAncestorOf(now);
    if (wasIn && !isIn) Logic.FocusLost();
  });
}

TPrivForm::~TPrivForm() {
  // Deleting the children may move the focus; the logic must not hear of
  // it from a window that is going.
  disconnect(qApp, nullptr, this, nullptr);
}

void TPrivForm::SetCaption(const std::string& caption) { setWindowTitle(ToQ(caption)); }

bool TPrivForm::IsShown() const { return isVisible(); }

void TPrivForm::ShowWindow() { show(); }

void TPrivForm::BringToFront() {
  show();
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

void TPrivForm::HideWindow() { hide(); }

bool TPrivForm::IsActiveWindow() const { return isActiveWindow(); }

void TPrivForm::FocusMemo() { Frame->UserText->setFocus(); }

void TPrivForm::FlashOnce() { QApplication::alert(this, 1500); }

void TPrivForm::WriteText(const std::string& html) { WriteToPrivView(Frame->WebBrowser, html); }

void TPrivForm::ClearText() { ClearView(Frame->WebBrowser); }

void TPrivForm::ShowStyle(const TPrivSettings& style) { Frame->ShowStyle(style); }

void TPrivForm::AppendToMemo(const std::string& text) {
  Frame->UserText->moveCursor(QTextCursor::End);
  Frame->UserText->insertPlainText(ToQ(text));
  Frame->UserText->moveCursor(QTextCursor::End);
  Frame->UserText->setFocus();
}

void TPrivForm::Notify(const std::string& title, const std::string& text) {
  if (ShowNotification) ShowNotification(ToQ(title), ToQ(text));
}

bool TPrivForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    close();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TPrivForm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(e);
}

void TPrivForm::closeEvent(QCloseEvent* e) {
  // Closing only hides: the conversation and its window stay for the run.
  Logic.Closed();
  e->accept();
}

void TPrivForm::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
    FocusMemo();
    if (OnActivated) OnActivated(Logic.Partner);
  }
}

void TPrivForm::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  if (snapping_ || !isVisible()) return;
  QScreen* s = screen();
  if (!s) return;
  QRect area = s->availableGeometry();
  QRect f = frameGeometry();
  int left = f.x(), top = f.y();
  SnapToWorkArea({f.x(), f.y(), f.width(), f.height()}, {area.x(), area.y(), area.width(), area.height()},
                 left, top);
  if (left == f.x() && top == f.y()) return;
  snapping_ = true;
  move(left, top);
  snapping_ = false;
}
