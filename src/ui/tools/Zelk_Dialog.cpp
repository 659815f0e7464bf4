/*
 * Builds the modal yes/no window: a centred, word-wrapped question, two buttons that end the
 * dialog with ResultYes or ResultNo, and a thin hue strip under them, painted band by band. Ask
 * sets the text, focuses the yes button and runs exec, and turns every other result into ResultNo.
 * SetText and Text convert between CR LF and Qt's LF.
 */
#include "ui/tools/Zelk_Dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "text/HueStrip.h"
#include "text/TextFunctions.h"
#include "ui/QtText.h"

/// The lower picture: the rainbow strip.
class THueStripWidget : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    for (const THueBand& band : HueStrip(width())) {
      // Color holds red in its lowest byte, then green, then blue; for example, 0x0000FF gives
      // pure red.
      QColor c(band.Color & 0xFF, (band.Color >> 8) & 0xFF, (band.Color >> 16) & 0xFF);
      p.fillRect(band.Left, 0, band.Right - band.Left, height(), c);
    }
  }
};

TDialogForm::TDialogForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Zelk Message"));
  setModal(true);
  label_ = new QLabel(this);
  label_->setAlignment(Qt::AlignCenter);
  label_->setWordWrap(true);
  label_->setMinimumWidth(260);
  strip_ = new THueStripWidget(this);
  strip_->setFixedHeight(6);
  yes_ = new QPushButton(QStringLiteral("Tak"), this);
  no_ = new QPushButton(QStringLiteral("Nie"), this);
  yes_->setDefault(true);
  yes_->setAutoDefault(true);
  connect(yes_, &QPushButton::clicked, this, [this] { done(ResultYes); });
  connect(no_, &QPushButton::clicked, this, [this] { done(ResultNo); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(yes_);
  buttons->addWidget(no_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_);
  layout->addLayout(buttons);
  layout->addWidget(strip_);
}

void TDialogForm::SetText(const std::string& text) {
  // CR LF as the one line break of the question texts.
  label_->setText(ToQ(ReplaceAll("\r\n", "\n", text)));
}

std::string TDialogForm::Text() const { return ReplaceAll("\n", "\r\n", FromQ(label_->text())); }

int TDialogForm::Ask(const std::string& question) {
  SetText(question);
  yes_->setFocus();
  // exec returns the value the buttons pass to done.
  int r = exec();
  // Escape and the close box reject with 0.
  return r == ResultYes ? ResultYes : ResultNo;
}

void TDialogForm::showEvent(QShowEvent* e) {
  // An opacity of 240 out of 255 leaves the window slightly see-through; it is set on every show,
  // before the base handler runs.
  setWindowOpacity(240.0 / 255.0);
  QDialog::showEvent(e);
}
