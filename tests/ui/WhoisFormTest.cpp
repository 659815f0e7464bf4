/*
 * Tests the whois tool window. Queries and traces run on workers injected through
 * TWhoisLogic::TWorkers, and their results come back to the form through a TOwnerLink built on a
 * TQtSynchronizer. The first test checks the answer text, a refused connection reported in Polish,
 * and a failed trace shown in the status line. The second checks that status texts and the error
 * box are not cut at the form's minimum width. Each form lives in its own block, so it is
 * destroyed before the link is disabled.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <errno.h>
#include <atomic>
#include <memory>

#include "UiTestSupport.h"
#include "platform/OwnerLink.h"
#include "ui/QtSynchronizer.h"
#include "ui/tools/Zelk_Whois.h"

using zelk::test::SpinUntil;

TEST(WhoisForm, QueriesOnAWorkerAndShowsTheAnswerTheErrorAndTheTrace) {
  TQtSynchronizer sync;
  auto link = TOwnerLink::Create(sync);
  // The flag is shared with the worker lambda. The worker spins until the test sets it, which
  // keeps a query in flight while the form's busy state is checked.
  auto release = std::make_shared<std::atomic<bool>>(false);
  TWhoisLogic::TWorkers workers;
  workers.Query = [release](const std::string& server, const std::string& address, const TWhoisLimits&) {
    while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (address == "10.0.0.9") throw TSocketError(ECONNREFUSED, "Connection refused");
    std::string answer;
    // 25 CRLF-ended lines, each naming the server and address the worker received, so the area's
    // first line shows which server was chosen.
    for (int i = 1; i <= 25; ++i) answer += server + " " + address + " " + std::to_string(i) + "\r\n";
    return answer;
  };
  // Opening the prober always fails with EPERM, so a trace ends at once and its message ends up in
  // the status label.
  workers.Route.OpenProber = []() -> std::unique_ptr<TEchoProber> { throw TSocketError(EPERM, "brak ICMP"); };
  workers.Route.Resolve = [](const std::string& t) { return t; };
  {
    TWhoisForm form(link, workers);
    QStringList messages;
    // Errors are collected here instead of going to a message box.
    form.ShowMessage = [&](const QString& text) { messages << text; };
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Zelk Narzędzia szpiegujące"));
    EXPECT_EQ(form.ServerBox()->count(), 5);
    EXPECT_TRUE(form.HostNamesBox()->isChecked());
    EXPECT_EQ(form.StatusLabel()->text(), QStringLiteral("Gotowe"));

    form.ServerBox()->setCurrentIndex(2);
    form.WhoisAddress("10.1.2.3");
    EXPECT_TRUE(form.isVisible());
    // Index 2 was chosen before, yet WhoisAddress resets the server to the first entry, the one
    // the first answer line names.
    EXPECT_EQ(form.ServerBox()->currentIndex(), 0);
    EXPECT_EQ(form.AddressEdit()->text(), QStringLiteral("10.1.2.3"));
    EXPECT_FALSE(form.ButtonWhois()->isEnabled());  // while the worker waits
    release->store(true);
    ASSERT_TRUE(SpinUntil([&] { return form.ButtonWhois()->isEnabled(); }));
    EXPECT_EQ(form.Area()->blockCount(), 25);
    EXPECT_EQ(form.Area()->toPlainText().section('\n', 0, 0), QStringLiteral("whois.ripe.net 10.1.2.3 1"));

    form.AddressEdit()->clear();
    // The address is typed key by key rather than set directly.
    QTest::keyClicks(form.AddressEdit(), QStringLiteral("10.0.0.9"));
    form.ButtonWhois()->click();
    ASSERT_TRUE(SpinUntil([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Serwer odrzucił połączenie")}) << "told in Polish";
    // The refused query leaves the earlier 25-line answer in place.
    EXPECT_EQ(form.Area()->blockCount(), 25);

    form.ButtonTrace()->click();
    ASSERT_TRUE(SpinUntil([&] { return form.ButtonTrace()->isEnabled(); }));
    EXPECT_EQ(form.StatusLabel()->text(), QStringLiteral("brak ICMP"));
    EXPECT_TRUE(form.ButtonClose()->isEnabled());

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&form, &esc);
    EXPECT_FALSE(form.isVisible());
  }
  link->Disable();
}

TEST(WhoisForm, NothingIsCutAtTheNarrowestWidth) {
  TQtSynchronizer sync;
  auto link = TOwnerLink::Create(sync);
  {
    // With empty workers no query is run; only the layout is checked.
    TWhoisForm form(link, {});
    // The desktop's usual font (10 points at 96 dots per inch), whatever
    // other tests left as the application's font.
    QFont usual(QStringLiteral("DejaVu Sans"));
    usual.setPixelSize(13);
    form.setFont(usual);
    form.resize(form.minimumWidth(), form.height());
    form.show();
    QApplication::processEvents();
    // The minimum width comes out at 600.
    ASSERT_EQ(form.width(), 600);
    // The trace's statuses fit the status line.
    for (const char* text : {"Nie mo\xBFna uzyska\xE6 nazwy hosta \"gw.gdansk.example-operator.pl\"",
                             "Szukanie DNS 255.255.255.255 ...", "HOST DOCELOWY NIEOSI\xA5GALNY!"}) {
      form.SetStatus(text);
      QApplication::processEvents();
      QLabel* status = form.StatusLabel();
      // Each status fits if the label's content width is at least the text's horizontal advance.
      EXPECT_GE(status->contentsRect().width(), status->fontMetrics().horizontalAdvance(status->text())) << text;
    }
    // The error box is wide enough for its title and the title bar's buttons.
    std::unique_ptr<QMessageBox> box(form.NewErrorBox(QStringLiteral("Odmowa")));
    box->show();
    QApplication::processEvents();
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Zelk Narzędzia szpiegujące"));
    // The box must fit its title in the title-bar font plus kTitleBarReserve for the title bar's
    // buttons.
    EXPECT_GE(box->width(), QFontMetrics(QApplication::font("QMdiSubWindowTitleBar"))
                                    .horizontalAdvance(box->windowTitle()) +
                                TWhoisForm::kTitleBarReserve);
  }
  // The link is disabled only after the form's block has ended.
  link->Disable();
}
