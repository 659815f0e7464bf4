#include "ui/Zelk_Progress.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

TProgressForm::TProgressForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setFixedSize(372, 67);
  label_ = new QLabel(QStringLiteral("Trwa importowanie statystyk Zelk do nowej wersji. Proszę czekać ..."), this);
  gauge_ = new QProgressBar(this);
  gauge_->setTextVisible(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_);
  layout->addWidget(gauge_);
}

void TProgressForm::showEvent(QShowEvent* e) {
  setWindowOpacity(245.0 / 255.0);
  if (QScreen* s = screen()) move(s->geometry().center() - rect().center());
  QWidget::showEvent(e);
}

TImportProgress TProgressForm::ImportProgress() {
  TImportProgress p;
  p.Show = [this](int max) {
    gauge_->setRange(0, max);
    gauge_->setValue(0);
    show();
    repaint();
    QApplication::processEvents();
  };
  p.Position = [this](int position) {
    gauge_->setValue(position);
    // The import runs on the GUI thread; let the window repaint now and then.
    if (position % 200 == 0) QApplication::processEvents();
  };
  p.Close = [this] { hide(); };
  return p;
}
