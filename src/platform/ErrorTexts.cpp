/*
 * Maps errno values and getaddrinfo codes to fixed user texts in Windows-1250 bytes, and takes the
 * code out of a caught exception when its type carries one. A code without a text falls back to
 * the caller's text or to the exception's own message.
 */
#include "platform/ErrorTexts.h"

#include <netdb.h>

#include <cerrno>
#include <system_error>

#include "platform/SocketError.h"

std::string PolishErrorText(int code) {
  switch (code) {
    case ECONNREFUSED:
      return "Serwer odrzuci\xB3 po\xB3\xB9\x63zenie";
    case ETIMEDOUT:
      return "Up\xB3yn\xB9\xB3 czas oczekiwania na odpowied\x9F serwera";
    case ECONNRESET:
      return "Serwer zerwa\xB3 po\xB3\xB9\x63zenie";
    case ENETUNREACH:
    case ENETDOWN:
      return "Sie\xE6 jest nieosi\xB9galna";
    case EHOSTUNREACH:
    case EHOSTDOWN:
      return "Serwer jest nieosi\xB9galny";
    // Each EAI_* code is taken as negative, so none equals a positive errno case above; EAI_NODATA
    // is listed only where the platform defines it.
    case EAI_NONAME:
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
      return "Nieznany serwer (nie ma takiej nazwy)";
    case EAI_AGAIN:
    case EAI_FAIL:
      return "Nie uda\xB3o si\xEA odnale\x9F\xE6 adresu serwera (b\xB3\xB9\x64 serwera nazw)";
    case EACCES:
    case EPERM:
      return "Brak uprawnie\xF1";
    case EROFS:
      return "Dysk jest tylko do odczytu";
    case ENOSPC:
      return "Brak miejsca na dysku";
    case EDQUOT:
      return "Przekroczony przydzia\xB3 miejsca na dysku";
    default:
      return {};
  }
}

std::string UserErrorText(int code, const std::string& fallback) {
  std::string text = PolishErrorText(code);
  return text.empty() ? fallback : text;
}

std::string UserErrorText(const std::exception& e) {
  // A TSocketError's Code may be an errno or a negative resolver code; a code with no text keeps
  // what() as the fallback.
  if (const auto* socket = dynamic_cast<const TSocketError*>(&e))
    return UserErrorText(socket->Code(), e.what());
  if (const auto* system = dynamic_cast<const std::system_error*>(&e)) {
    // Only codes of the operating system's own category are errno values.
    const std::error_code& ec = system->code();
    if (ec.category() == std::generic_category() || ec.category() == std::system_category())
      return UserErrorText(ec.value(), e.what());
  }
  // Every other exception, including a system_error of any other category, gives its own message.
  return e.what();
}

std::string NoSoundDeviceText() {
  return "Brak urz\xB9\x64zenia d\x9Fwi\xEAkowego: d\x9Fwi\xEAki nie b\xEA\x64\xB9 odtwarzane";
}

std::string NoBrowserText(const std::string& url) {
  return "Nie znaleziono przegl\xB9\x64\x61rki internetowej, kt\xF3ra otworzy\xB3\x61\x62y adres " + url;
}
