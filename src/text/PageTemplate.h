#pragma once
// The fixed page every browser view and every log file starts with.
#include <string>
#include <string_view>

/// The 25-line, 584-byte page template, each line ended by CR LF.
const std::string& PageTemplate();

/// The seven-line logo block (CR LF between lines, none after the last) with
/// "{:LOGO_PATH}" replaced by logoPath.
std::string LogoBlock(std::string_view logoPath);

/// The text with the missing closing tags appended for unbalanced <font, <b>,
/// <i>, <u> and <a href, in that order.
std::string CloseOpenTags(std::string_view html);
