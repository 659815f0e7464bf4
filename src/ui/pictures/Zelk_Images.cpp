/*
 * Builds the two picker windows. TTileGrid places fixed-size tiles on a canvas inside a vertical
 * scroll area and lays them out again whenever the viewport is resized. TPickerForm is the shared
 * window: it restores its geometry from its settings group, carries the auto-close check box and
 * the close button, hands picture clicks to its logic_ and stores its geometry whenever it closes.
 * TImagesForm holds one tab for each picture set of the catalog. TEffectsForm holds one grid of
 * effect sounds, whose pictures animate only while the window is shown.
 */
#include "ui/pictures/Zelk_Images.h"

#include "ui/ColorScheme.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QHideEvent>
#include <QImageReader>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "platform/ByteBudget.h"
#include "ui/ChatPictures.h"
#include "platform/ContainedFailure.h"
#include "ui/QtText.h"

namespace {

// The picture area of a tile.
constexpr int kPictureSide = 66;

// Converts from the file system's 8-bit encoding, so file names that are not ASCII still open.
QString FsName(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

/// A label that reports a left click.
class TClickLabel : public QLabel {
 public:
  TClickLabel(QWidget* parent, std::function<void()> onClick) : QLabel(parent), onClick_(std::move(onClick)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    // Any left press fires the callback; the press still goes on to QLabel afterwards.
    if (e->button() == Qt::LeftButton && onClick_) onClick_();
    QLabel::mousePressEvent(e);
  }

 private:
  std::function<void()> onClick_;
};

/// Sets label up as the tile's tag text at its bottom.
void PlaceTagLabel(QLabel* label, QWidget* tile, const std::string& name, Qt::Alignment align) {
  label->setText(ToQ("<" + name + ">"));
  // Plain text, so "<name>" is shown literally instead of being read as a markup tag.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(align | Qt::AlignVCenter);
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(7);
  label->setFont(font);
  // The label is one font line plus 2 px high and sits 2 px above the tile's bottom edge: a line
  // height of 11 gives h = 13 and a top of tile height minus 15.
  int h = label->fontMetrics().height() + 2;
  label->setGeometry(1, tile->height() - h - 2, tile->width() - 3, h);
}

}  // namespace

// --- TTileGrid ------------------------------------------------------------------

TTileGrid::TTileGrid(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The canvas gets no parent here; setWidget below takes it over.
  canvas_ = new QWidget;
  scroll_->setWidget(canvas_);
  // The canvas keeps the size Relayout gives it, so it can be taller than the viewport and scroll.
  scroll_->setWidgetResizable(false);
  // Resizes of the viewport trigger Relayout, and wheel turns over it are scrolled here.
  scroll_->viewport()->installEventFilter(this);
  layout->addWidget(scroll_);
}

QWidget* TTileGrid::AddTile() {
  auto* tile = new QFrame(canvas_);
  tile->setFrameStyle(QFrame::Panel | QFrame::Raised);
  tile->setLineWidth(2);
  tile->setAutoFillBackground(true);
  QPalette pal = tile->palette();
  pal.setColor(QPalette::Window, Qt::white);
  tile->setPalette(pal);
  // Only the size is set here; the tile's position comes from the next Relayout.
  tile->resize(kTileSize, kTileSize);
  tiles_.push_back(tile);
  return tile;
}

void TTileGrid::Relayout() {
  // TileRect decides where each tile goes from the scroll area's full width.
  const int width = scroll_->width();
  int bottom = 0;
  for (size_t i = 0; i < tiles_.size(); ++i) {
    TTileRect r = TileRect(static_cast<int>(i), width);
    tiles_[i]->setGeometry(r.Left, r.Top, r.Width, r.Height);
    bottom = std::max(bottom, r.Top + r.Height);
  }
  // The canvas is at least 1 px wide and reaches 1 px below the lowest tile; an empty grid gets a
  // height of 1.
  canvas_->resize(std::max(scroll_->viewport()->width(), 1), bottom + 1);
  // Each layout pass starts the view at the top again.
  scroll_->verticalScrollBar()->setValue(0);
}

void TTileGrid::Wheel(int delta) {
  QScrollBar* bar = scroll_->verticalScrollBar();
  // WheelScroll gets the new position from the current value, the wheel delta and the bar's
  // maximum.
  bar->setValue(WheelScroll(bar->value(), delta, bar->maximum()));
}

bool TTileGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_->viewport()) {
    if (event->type() == QEvent::Resize) Relayout();
    if (event->type() == QEvent::Wheel) {
      Wheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
      // Consumed, so the scroll area does not scroll a second time for the same wheel turn.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// --- TPickerForm ----------------------------------------------------------------

TPickerForm::TPickerForm(TSettingsOwner& owner, TSettingsGroup group, QWidget* parent)
    : QWidget(parent, Qt::Window) {
  // The settings are bound before Stored is read, so the geometry comes from this form's group.
  logic_.BindSettings(owner, group);
  const TPickerSettings stored = logic_.Stored();
  // Geometry is restored only when both stored sizes are positive; otherwise the window keeps Qt's
  // default placement.
  if (stored.Width > 0 && stored.Height > 0) setGeometry(stored.Left, stored.Top, stored.Width, stored.Height);
  auto* layout = new QVBoxLayout(this);
  body_ = new QWidget(this);
  layout->addWidget(body_, 1);
  // The check box and the button lie on a panel, as the scheme paints it.
  auto* panel = new QWidget(this);
  MarkAsPanel(panel);
  auto* bottom = new QHBoxLayout(panel);
  bottom->setContentsMargins(4, 2, 4, 2);
  autoClose_ = new QCheckBox(QStringLiteral("Zamknij to okno po wyborze obrazka"), panel);
  autoClose_->setChecked(logic_.AutoClose);
  // Each toggle is written to the logic at once.
  connect(autoClose_, &QCheckBox::toggled, this, [this](bool on) { logic_.AutoClose = on; });
  close_ = new QPushButton(QStringLiteral("Zamknij"), panel);
  // Goes through close(), so the geometry is saved on this path as well.
  connect(close_, &QPushButton::clicked, this, &QWidget::close);
  bottom->addWidget(autoClose_, 1);
  bottom->addWidget(close_);
  layout->addWidget(panel);
}

// False when no hook is set or when the hook refuses the tag.
bool TPickerForm::AppendToActiveRoom(const std::string& tag) { return AppendRoom && AppendRoom(tag); }

bool TPickerForm::AppendToPrivate(const std::string& partner, const std::string& tag) {
  return AppendPriv && AppendPriv(partner, tag);
}

void TPickerForm::ClosePicker() { close(); }

void TPickerForm::PictureClicked(const std::string& name) { logic_.InsertTag(name); }

void TPickerForm::SaveGeometry() {
  QRect g = geometry();
  // geometry() excludes the window frame, so it stores the client area's position and size.
  logic_.Closed(g.left(), g.top(), g.width(), g.height());
}

void TPickerForm::closeEvent(QCloseEvent* e) {
  SaveGeometry();
  QWidget::closeEvent(e);
}

void TPickerForm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    // Escape closes the form and is not passed on to the base class.
    close();
    return;
  }
  QWidget::keyPressEvent(e);
}

// --- TImagesForm ----------------------------------------------------------------

TImagesFrame::TImagesFrame(const TPictureFolder& set, TPickerForm& form, QWidget* parent)
    : TTileGrid(parent), set_(set.Name) {
  for (const std::string& name : set.Names) {
    QWidget* tile = AddTile();
    // The form is captured by reference and the name by copy; the tile lives inside the form's
    // tabs.
    auto* picture = new TClickLabel(tile, [&form, name] { form.PictureClicked(name); });
    picture->setGeometry(8, 2, kPictureSide, kPictureSide);
    picture->setAlignment(Qt::AlignCenter);
    picture->setToolTip(QStringLiteral("Kliknij aby dodać"));
    // Decoded at tile size from the program's one picture store; a picture
    // that cannot be read (or announces an absurd size) leaves the tile
    // with its label.
    QImage image = LocalPicture(FsName(set.Find(name)), kPictureSide);
    // When the picture cannot be read, the label stays empty and the tag text below still names
    // it.
    if (!image.isNull()) picture->setPixmap(QPixmap::fromImage(image));
    PlaceTagLabel(new QLabel(tile), tile, name, Qt::AlignHCenter);
  }
}

TImagesForm::TImagesForm(TSettingsOwner& owner, const TPictureCatalog& catalog, QWidget* parent)
    : TPickerForm(owner, TSettingsGroup::Images, parent) {
  setWindowTitle(QStringLiteral("Zelk Wybierz obrazek"));
  setMinimumWidth(400);
  auto* layout = new QVBoxLayout(Body());
  layout->setContentsMargins(0, 0, 0, 0);
  tabs_ = new QTabWidget(Body());
  tabs_->setUsesScrollButtons(true);
  for (const TPictureFolder& set : catalog.Sets()) {
    // A set with no picture (the chat picture cache before its first
    // download, say) still gets its tab, as the folder is there.
    tabs_->addTab(new TImagesFrame(set, *this), FsName(set.Name));
  }
  layout->addWidget(tabs_);
}

void TImagesForm::SelectSet(const std::string& host) {
  for (int i = 0; i < tabs_->count(); ++i)
    if (auto* f = qobject_cast<TImagesFrame*>(tabs_->widget(i)); f && f->SetName() == host) tabs_->setCurrentIndex(i);
}

TImagesFrame* TImagesForm::ActiveFrame() const { return qobject_cast<TImagesFrame*>(tabs_->currentWidget()); }

void TImagesForm::wheelEvent(QWheelEvent* e) {
  // A wheel turn anywhere on the form scrolls the grid of the tab that is shown.
  if (TImagesFrame* f = ActiveFrame()) f->Wheel(e->angleDelta().y());
  e->accept();
}

// --- TEffectsForm ---------------------------------------------------------------

TEffectsForm::TEffectsForm(TSettingsOwner& owner, const TPictureCatalog& catalog, QWidget* parent)
    : TPickerForm(owner, TSettingsGroup::Effects, parent), sounds_(catalog.EffectSounds()) {
  setWindowTitle(QStringLiteral("Zelk Efekty dźwiękowe"));
  setMinimumWidth(200);
  auto* layout = new QVBoxLayout(Body());
  layout->setContentsMargins(0, 0, 0, 0);
  grid_ = new TTileGrid(Body());
  layout->addWidget(grid_);
  // Loaded once for all tiles; if it cannot be read, the symbols stay blank but can still be
  // clicked.
  QPixmap play(FsName(catalog.PlaySymbol()));
  for (const std::string& name : sounds_.Names) {
    QWidget* tile = grid_->AddTile();
    std::string gif = catalog.EffectPictures().Find(name);
    // An effect without a picture gets no picture label, only its sound controls.
    if (!gif.empty()) {
      auto* picture = new TClickLabel(tile, [this, name] { PictureClicked(name); });
      picture->setGeometry(8, 2, kPictureSide, kPictureSide);
      picture->setAlignment(Qt::AlignCenter);
      picture->setToolTip(QStringLiteral("Kliknij aby dodać"));
      // Effect pictures keep moving; each frame is decoded at tile size, and
      // an absurd size is refused before any frame is.
      QSize natural = QImageReader(FsName(gif)).size();
      // The size is read from the file header, so an oversized picture is rejected before any
      // frame is decoded.
      if (PictureSizeAllowed({natural.width(), natural.height()})) {
        auto* movie = new QMovie(FsName(gif), QByteArray(), picture);
        TPixelSize fit = PictureFitSize({natural.width(), natural.height()}, kPictureSide);
        // Scaling is requested only when the fitted size differs from the picture's own size.
        if (fit.Width != natural.width() || fit.Height != natural.height())
          movie->setScaledSize(QSize(fit.Width, fit.Height));
        if (movie->isValid()) picture->setMovie(movie);
      }
    }
    // Both the tag label and the play symbol play the sound; only the picture inserts the tag.
    auto* label = new TClickLabel(tile, [this, name] { PlayClicked(name); });
    PlaceTagLabel(label, tile, name, Qt::AlignRight);
    label->setToolTip(QStringLiteral("Odtwórz dźwięk"));
    auto* symbol = new TClickLabel(tile, [this, name] { PlayClicked(name); });
    // A 14 by 15 px symbol at the tile's bottom left, 2 px above its lower edge.
    symbol->setGeometry(1, kTileSize - 17, 14, 15);
    symbol->setToolTip(QStringLiteral("Odtwórz dźwięk"));
    if (!play.isNull()) symbol->setPixmap(play);
  }
}

void TEffectsForm::PlayClicked(const std::string& name) {
  // An empty path means no sound file is known for the name, so nothing plays.
  std::string file = sounds_.Find(name);
  if (!file.empty() && PlayEffect) PlayEffect(file);
}

void TEffectsForm::SetAnimating(bool on) {
  // findChildren searches recursively, so it reaches the movies held by labels deep inside the
  // tiles.
  for (QMovie* movie : findChildren<QMovie*>()) {
    if (on)
      movie->start();
    else
      movie->stop();
  }
}

bool TEffectsForm::Animating() const {
  for (QMovie* movie : findChildren<QMovie*>())
    if (movie->state() == QMovie::Running) return true;
  return false;
}

void TEffectsForm::showEvent(QShowEvent* e) {
  TPickerForm::showEvent(e);
  // The movies run only while the form is shown.
  SetAnimating(true);
}

void TEffectsForm::hideEvent(QHideEvent* e) {
  // The movies are stopped before the base class handles the hide.
  SetAnimating(false);
  TPickerForm::hideEvent(e);
}

void TEffectsForm::wheelEvent(QWheelEvent* e) {
  // Every wheel turn on the form goes to its single grid.
  grid_->Wheel(e->angleDelta().y());
  e->accept();
}
