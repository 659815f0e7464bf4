#include "ui/pictures/QtSoundOutput.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

TQtSoundOutput::TQtSoundOutput(QObject* owner)
    : effect_(new QSoundEffect(owner)), device_(std::make_shared<TDeviceCheck>()) {
  device_->HasDevice = [] { return !QMediaDevices::audioOutputs().isEmpty(); };
  // Asked once and again only when the outputs change, not for every sound.
  auto* outputs = new QMediaDevices(owner);
  QObject::connect(outputs, &QMediaDevices::audioOutputsChanged, outputs,
                   [device = device_] { device->Known.reset(); });
}

void TQtSoundOutput::SetNoDeviceNotice(std::function<void()> notice) { device_->Notice = std::move(notice); }

void TQtSoundOutput::SetDeviceCheck(std::function<bool()> hasDevice) {
  device_->HasDevice = std::move(hasDevice);
  device_->Known.reset();
}

void TQtSoundOutput::Play(const std::string& file) {
  QPointer<QSoundEffect> effect = effect_;
  if (!effect) return;
  QUrl url = QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(file)));
  // Without a sound device QSoundEffect reports a status and stays silent;
  // the user is told so once, and the sound is still handed on, for a
  // device that comes later.
  QMetaObject::invokeMethod(
      effect.data(),
      [effect, url, device = device_] {
        if (!effect) return;
        if (!device->Told && device->HasDevice) {
          if (!device->Known) device->Known = device->HasDevice();
          if (!*device->Known) {
            device->Told = true;
            if (device->Notice) device->Notice();
          }
        }
        effect->stop();
        // Setting a source loads its sample again even when it is the same
        // file: a busy room plays the join sound many times a second.
        if (effect->source() != url) effect->setSource(url);
        effect->play();
      },
      Qt::QueuedConnection);
}
