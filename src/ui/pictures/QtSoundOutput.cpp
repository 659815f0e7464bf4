#include "ui/pictures/QtSoundOutput.h"

#include <QFile>
#include <QSoundEffect>
#include <QUrl>

TQtSoundOutput::TQtSoundOutput(QObject* owner) : effect_(new QSoundEffect(owner)) {}

void TQtSoundOutput::Play(const std::string& file) {
  QPointer<QSoundEffect> effect = effect_;
  if (!effect) return;
  QUrl url = QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(file)));
  // Without a sound device QSoundEffect reports a status and stays silent;
  // nothing here is shown to the user.
  QMetaObject::invokeMethod(
      effect.data(),
      [effect, url] {
        if (!effect) return;
        effect->stop();
        // Setting a source loads its sample again even when it is the same
        // file: a busy room plays the join sound many times a second.
        if (effect->source() != url) effect->setSource(url);
        effect->play();
      },
      Qt::QueuedConnection);
}
