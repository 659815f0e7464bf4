#pragma once
// What the about box says: the product, its version as built, a short
// freeware notice and where to find the project. Windows-1250 texts.
#include <string>

struct TAboutInfo {
  std::string Product;
  /// "wersja " and the version compiled into the program.
  std::string Version;
  /// The freeware notice, CR LF between its lines.
  std::string Notice;
  std::string WebPage;
  std::string Contact;
  /// The address a click on the contact label opens ("mailto:" + Contact).
  std::string ContactUrl;
};

TAboutInfo AboutInfo();
