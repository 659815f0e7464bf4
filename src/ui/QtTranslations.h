#pragma once
// Qt's own dialogs (colours, files, message boxes) speak the program's
// language only with Qt's translations loaded.
class QCoreApplication;

/// Installs Qt's Polish translations (Debian package qt6-translations-l10n)
/// into app; false, leaving Qt's English, when they are not installed.
bool LoadPolishQtTranslations(QCoreApplication& app);
