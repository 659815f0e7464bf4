/*
 * Puts Qt's Polish catalogue into a translator owned by the application and installs it, or
 * reports false.
 */
#include "ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool LoadPolishQtTranslations(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  // "qt_pl" gathers the catalogues of every installed Qt module.
  if (!translator->load(QLocale(QLocale::Polish, QLocale::Poland), QStringLiteral("qt"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    // A translator that failed to load is deleted rather than left with the application.
    delete translator;
    return false;
  }
  return app.installTranslator(translator);
}
