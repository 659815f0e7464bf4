// zelk: the desktop client.
//
//   zelk [--home DIR] [--demo] [Qt options]
//
// --home DIR keeps settings, logs and pictures in DIR. --demo starts
// tavolin-testserver in its demo mode on a free loopback port and logs into
// its room "Demo" at once, so the client can be tried without a chat server;
// without --home it keeps its settings in a temporary folder, so that the
// demo's server never replaces the user's own login settings.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "client/FirstStart.h"
#include "platform/Clock.h"
#include "platform/LocalFiles.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "statistics/Statystyki.h"
#include "protocol/Tavolin.h"
#include "text/Zelk_Functions.h"
#include "ui/AccessibleNames.h"
#include "ui/ChatViewAccessible.h"
#include "ui/QtTranslations.h"
#include "ui/Zelk_Main.h"
#include "ui/Zelk_Progress.h"
#include "ui/SpeechTray.h"
#include "ui/pictures/PicturesUi.h"
#include "ui/settings/Zelk_Login.h"

namespace {

int Usage(const char* problem) {
  std::fprintf(stderr, "zelk: %s\nusage: zelk [--home DIR] [--demo] (zelk --help tells more)\n", problem);
  return 2;
}

/// --help and --version need no screen: they are answered on the offscreen
/// platform, so that they work on a console and in a package's checks too.
bool OnlyAsksForHelpOrVersion(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-h" || a == "--help" || a == "--help-all" || a == "-v" || a == "--version" || a == "-?")
      return true;
  }
  return false;
}

int quitPipe[2] = {-1, -1};

void QuitOnSignal(int) {
  char c = 1;
  [[maybe_unused]] ssize_t n = write(quitPipe[1], &c, 1);
}

/// SIGTERM, SIGINT and SIGHUP end the event loop normally, so the settings
/// are written, the demo's server is stopped and its folder removed.
void QuitOnSignals(QCoreApplication& app) {
  if (pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
  struct sigaction sa {};
  sa.sa_handler = QuitOnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

/// The test server next to this program, in the installed program folder
/// (<prefix>/libexec/zelk) or in the build tree.
QString FindTestServer() {
  QString dir = QCoreApplication::applicationDirPath();
  for (const QString& candidate : {dir + "/tavolin-testserver", dir + "/../libexec/zelk/tavolin-testserver",
                                   dir + "/../../testserver/tavolin-testserver"})
    if (QFileInfo(candidate).isExecutable()) return QFileInfo(candidate).canonicalFilePath();
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (OnlyAsksForHelpOrVersion(argc, argv)) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Before the first window, so that every button and chat view is readable.
  InstallAccessibleNames(&app);
  InstallChatViewAccessible();
  // The parser's --version prints the name and the version; the window title
  // and settings keep the name "Zelk3".
  QApplication::setApplicationName(QStringLiteral("Zelk"));
  QApplication::setApplicationVersion(QString::fromStdString(FileVersionString()));
  // The installed desktop entry: Wayland compositors and task bars find the
  // name and icon through it.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.zelk.Zelk"));
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Desktop client for the Tavolin chat service."));
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption homeOption(QStringLiteral("home"),
                                      QStringLiteral("Keep settings, logs, pictures and statistics in <dir> "
                                                     "(default: $ZELK_HOME, else ~/.local/share/zelk)."),
                                      QStringLiteral("dir"));
  const QCommandLineOption demoOption(
      QStringLiteral("demo"), QStringLiteral("Start a local demo server on loopback and log into its "
                                             "room \"Demo\" at once; without --home the settings stay "
                                             "in a temporary folder."));
  parser.addOption(homeOption);
  parser.addOption(demoOption);
  // --help lists Qt's own options too: they are as much the program's as
  // ours. Exits after printing the help or the version, or an unknown option
  // with status 1.
  QStringList arguments = QCoreApplication::arguments();
  for (QString& a : arguments)
    if (a == QStringLiteral("--help") || a == QStringLiteral("-h") || a == QStringLiteral("-?"))
      a = QStringLiteral("--help-all");
  parser.process(arguments);
  if (!parser.positionalArguments().isEmpty())
    return Usage(("unexpected argument " + parser.positionalArguments().constFirst().toStdString()).c_str());
  const bool demo = parser.isSet(demoOption);
  const bool home = parser.isSet(homeOption);
  if (home) {
    const QString dir = parser.value(homeOption);
    if (dir.isEmpty()) return Usage("--home needs a folder");
    setenv("ZELK_HOME", QFile::encodeName(dir).constData(), 1);
  }
  QApplication::setApplicationName(QStringLiteral("Zelk3"));
  LoadPolishQtTranslations(app);
  QuitOnSignals(app);
  std::unique_ptr<QTemporaryDir> demoHome;
  if (demo && !home) {
    demoHome = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zelk-demo-XXXXXX"));
    if (!demoHome->isValid()) return Usage("--demo could not make a temporary folder");
    setenv("ZELK_HOME", demoHome->path().toLocal8Bit().constData(), 1);
  }
  std::error_code ec;
  const bool settingsFileExisted = std::filesystem::exists(RegistryFileName(), ec);
  // Start-up order: the progress window, the main window (which creates the
  // login and confirmation windows), then the loop.
  TProgressForm progress;
  TRegistry reg(RegistryFileName(), [](const std::string& m) { std::fprintf(stderr, "zelk: %s\n", m.c_str()); });
  TMainForm main(reg, TSystemClock::Instance());
  TSpeechTrayBinding speechTray(main, main.Logic(), main.ChatClient(), main.Pictures().Service().Sound());
  // The statistics store opens once at start, importing an old statistics
  // file with the progress window up; a store that cannot open leaves the
  // chat working without statistics.
  OpenStatsStore(main.ChatClient(), progress.ImportProgress(), [&main](const std::string& message) {
    std::fprintf(stderr, "zelk: %s\n", message.c_str());
    main.ShowSystemText("<font color=red>** " + message + "</font>");
  });

  std::unique_ptr<QProcess> server;
  if (demo) {
    QString path = FindTestServer();
    if (path.isEmpty()) return Usage("--demo needs tavolin-testserver beside zelk");
    server = std::make_unique<QProcess>();
    server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The server must not outlive a zelk that is killed instead of closed.
    pid_t parent = getpid();
    server->setChildProcessModifier([parent] {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(1);
    });
    server->start(path, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--bind"),
                         QStringLiteral("127.0.0.1"), QStringLiteral("--http-port"), QStringLiteral("0"),
                         QStringLiteral("--demo")});
    QString port, httpPort;
    // The server tells its chat port, then its web port, one line each.
    while ((port.isEmpty() || httpPort.isEmpty()) && (server->canReadLine() || server->waitForReadyRead(5000))) {
      while (server->canReadLine()) {
        QString line = QString::fromUtf8(server->readLine()).trimmed();
        if (line.startsWith(QStringLiteral("http listening on ")))
          httpPort = line.mid(18);
        else if (line.startsWith(QStringLiteral("listening on ")))
          port = line.mid(13);
      }
    }
    if (port.isEmpty()) return Usage("the test server did not start");
    // "/at" in the demo asks the demo server's own web endpoint.
    if (!httpPort.isEmpty())
      main.ChatClient().RoomUsersURL =
          "http://127.0.0.1:" + httpPort.toStdString() + "/chat/dane.php?type=users&room={RoomName}&limit=200";
    TLoginForm& login = main.LoginForm();
    login.Server->setText(QStringLiteral("127.0.0.1"));
    login.Port->setText(port);
    // The demo server's web endpoint also serves the chat pictures.
    login.CodeBase->setText(QStringLiteral("http://127.0.0.1:") + (httpPort.isEmpty() ? port : httpPort));
    login.Socks->setChecked(false);
    if (login.User->currentText().isEmpty())
      login.User->setEditText(QStringLiteral("gosc%1").arg(std::random_device{}() % 1000));
    if (login.Room->currentText().isEmpty()) login.Room->setEditText(QStringLiteral("Demo"));
    // Logged in at once: the demo is there to be tried, not configured.
    QTimer::singleShot(0, &main, [&login] { login.LoginClick(); });
  }
  main.show();
  // After the System tab has its start page, which the first show writes.
  const std::string hint = FirstStartHint(settingsFileExisted, demo);
  if (!hint.empty()) QTimer::singleShot(0, &main, [&main, hint] { main.ShowSystemText(hint); });
  int status = app.exec();
  if (server) {
    server->terminate();
    server->waitForFinished(2000);
  }
  return status;
}
