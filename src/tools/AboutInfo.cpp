#include "tools/AboutInfo.h"

#include "platform/LocalFiles.h"
#include "text/Zelk_Functions.h"

TAboutInfo AboutInfo() {
  TAboutInfo info;
  info.Product = "Zelk";
  info.Version = "wersja " + FileVersionString();
  // "Klient czatu Tavolin dla Linuksa. Program jest darmowy (freeware):
  // możesz go używać i rozdawać bez opłat. Używasz go na własną
  // odpowiedzialność."
  info.Notice =
      "Klient czatu Tavolin dla Linuksa.\r\n"
      "Program jest darmowy (freeware): mo\xBF"
      "esz go u\xBFywa\xE6 i rozdawa\xE6 bez op\xB3"
      "at.\r\n"
      "U\xBFywasz go na w\xB3"
      "asn\xB9 odpowiedzialno\x9C\xE6.";
  info.WebPage = "https://github.com/search?q=zelk+tavolin";
  // A placeholder on the reserved example domain until the project has a
  // mailbox of its own.
  info.Contact = "zelk@example.org";
  info.ContactUrl = "mailto:" + info.Contact;
  return info;
}
