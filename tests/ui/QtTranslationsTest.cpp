/*
 * Loads the Polish Qt translations and checks that Qt's own dialogs and strings use them, through
 * a colour dialog's Cancel button and a translated title. Afterwards every translator installed on
 * the application is removed and deleted, because later tests in the same process compare against
 * Qt's untranslated texts.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTranslator>

#include "ui/QtTranslations.h"

TEST(QtTranslations, StockDialogsSpeakPolish) {
  ASSERT_TRUE(LoadPolishQtTranslations(*qApp)) << "qt6-translations-l10n is not installed";
  QColorDialog dialog;
  auto* box = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(box, nullptr);
  QPushButton* cancel = box->button(QDialogButtonBox::Cancel);
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), QStringLiteral("Anuluj"));
  EXPECT_EQ(QCoreApplication::translate("QColorDialog", "Select Color"), QStringLiteral("Wybierz kolor"));
  // The other tests of this process expect Qt's own English.
  for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(t);
    delete t;
  }
}
