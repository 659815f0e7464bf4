#pragma once
// The one crossing between the core's Windows-1250 texts and Qt's strings.
#include <QString>

#include <string>
#include <string_view>

#include "text/CodePage.h"

/// Windows-1250 bytes as a QString.
inline QString ToQ(std::string_view ansi) { return QString::fromStdU16String(AnsiToWide(ansi)); }

/// A QString as Windows-1250 bytes; characters the code page lacks become "?".
inline std::string FromQ(const QString& text) { return WideToAnsi(text.toStdU16String()); }
