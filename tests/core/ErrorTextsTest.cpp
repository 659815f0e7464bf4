// The failures a user meets every day are told in Polish; the rest keep the
// system's text.
#include <gtest/gtest.h>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <future>
#include <string>
#include <system_error>

#include "platform/ErrorTexts.h"
#include "platform/SocketError.h"
#include "platform/SocketTransport.h"

namespace {

struct TErrorCase {
  int Code;
  const char* Text;  // Windows-1250
};

TEST(ErrorTextsTest, CommonConnectionAndFileFailuresHavePolishTexts) {
  const TErrorCase cases[] = {
      {ECONNREFUSED, "Serwer odrzuci\xB3 po\xB3\xB9\x63zenie"},
      {ETIMEDOUT, "Up\xB3yn\xB9\xB3 czas oczekiwania na odpowied\x9F serwera"},
      {ECONNRESET, "Serwer zerwa\xB3 po\xB3\xB9\x63zenie"},
      {ENETUNREACH, "Sie\xE6 jest nieosi\xB9galna"},
      {ENETDOWN, "Sie\xE6 jest nieosi\xB9galna"},
      {EHOSTUNREACH, "Serwer jest nieosi\xB9galny"},
      {EHOSTDOWN, "Serwer jest nieosi\xB9galny"},
      {EAI_NONAME, "Nieznany serwer (nie ma takiej nazwy)"},
      {EAI_NODATA, "Nieznany serwer (nie ma takiej nazwy)"},
      {EAI_AGAIN, "Nie uda\xB3o si\xEA odnale\x9F\xE6 adresu serwera (b\xB3\xB9\x64 serwera nazw)"},
      {EAI_FAIL, "Nie uda\xB3o si\xEA odnale\x9F\xE6 adresu serwera (b\xB3\xB9\x64 serwera nazw)"},
      {EACCES, "Brak uprawnie\xF1"},
      {EPERM, "Brak uprawnie\xF1"},
      {EROFS, "Dysk jest tylko do odczytu"},
      {ENOSPC, "Brak miejsca na dysku"},
      {EDQUOT, "Przekroczony przydzia\xB3 miejsca na dysku"},
  };
  for (const TErrorCase& c : cases) {
    EXPECT_EQ(PolishErrorText(c.Code), c.Text) << "code " << c.Code;
    EXPECT_EQ(UserErrorText(c.Code, "system text"), c.Text) << "code " << c.Code;
  }
}

TEST(ErrorTextsTest, OtherCodesKeepTheSystemText) {
  // 0, an errno without a text of ours, a getaddrinfo code without one, and
  // the negative of an errno that has one (getaddrinfo codes are negative,
  // errno values positive: the two must not be confused).
  for (int code : {0, EIO, EPROTO, EAI_SERVICE, -ECONNREFUSED, -EACCES}) {
    EXPECT_EQ(PolishErrorText(code), "") << "code " << code;
    EXPECT_EQ(UserErrorText(code, "Input/output error"), "Input/output error") << "code " << code;
  }
}

TEST(ErrorTextsTest, CaughtFailuresAreToldByTheirCode) {
  EXPECT_EQ(UserErrorText(TSocketError(ENOSPC, "No space left on device")), "Brak miejsca na dysku");
  EXPECT_EQ(UserErrorText(TSocketError(EIO, "Input/output error")), "Input/output error");
  EXPECT_EQ(UserErrorText(std::system_error(EACCES, std::generic_category(), "open")), "Brak uprawnie\xF1");
  // A code of another category is no errno value, whatever its number.
  const std::system_error foreign(std::make_error_code(std::future_errc::broken_promise));
  EXPECT_EQ(UserErrorText(foreign), foreign.what());
  EXPECT_EQ(UserErrorText(std::runtime_error("database is locked")), "database is locked");
}

TEST(ErrorTextsTest, ARefusedLoopbackConnectionReadsInPolish) {
  // A port that was just bound and closed again refuses on loopback.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const int port = ntohs(addr.sin_port);
  close(fd);
  try {
    close(OpenTcpConnection("127.0.0.1", port, MonotonicMs() + 5000, {}));
    FAIL() << "a closed port accepted a connection";
  } catch (const TSocketError& e) {
    EXPECT_EQ(UserErrorText(e), "Serwer odrzuci\xB3 po\xB3\xB9\x63zenie") << e.what();
  }
}

TEST(ErrorTextsTest, AFolderThatMayNotBeMadeReadsInPolish) {
  // sysfs refuses new folders to everybody, root included (EPERM or EACCES).
  std::error_code ec;
  std::filesystem::create_directory("/sys/zelk-error-texts", ec);
  ASSERT_TRUE(ec);
  EXPECT_EQ(UserErrorText(std::filesystem::filesystem_error("create", ec)), "Brak uprawnie\xF1")
      << ec.message();
}

TEST(ErrorTextsTest, TheSoundAndBrowserNoticesNameWhatIsMissing) {
  EXPECT_EQ(NoSoundDeviceText(),
            "Brak urz\xB9\x64zenia d\x9Fwi\xEAkowego: d\x9Fwi\xEAki nie b\xEA\x64\xB9 odtwarzane");
  EXPECT_EQ(NoBrowserText("http://127.0.0.1/x"),
            "Nie znaleziono przegl\xB9\x64\x61rki internetowej, kt\xF3ra otworzy\xB3\x61\x62y adres "
            "http://127.0.0.1/x");
}

}  // namespace
