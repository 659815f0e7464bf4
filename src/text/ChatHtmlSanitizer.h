#pragma once
// The one filter every piece of chat HTML passes before a view or the topic
// field lays it out. Server HTML is untrusted: deeply nested tables make the
// layout take exponential time, and unknown tags, event handlers or script
// addresses have no business in a chat line. The filter keeps the tags that
// chat lines, server notices, the client's own lines and the logo block use,
// with the attributes those tags need, bounds the nesting, closes what it
// opened, and shows or drops everything else:
//
//   kept tags      font (color, size, face), a (href), img (src, width,
//                  height, border, alt), table (width, height, border),
//                  tr (valign), td (align, valign, width, height, bgcolor),
//                  p (align), b, i, u, s, strong, em, center, span, br, hr
//   dropped whole  script, style, title, head, textarea, select (tag and
//                  content), comments
//   dropped tag    every other tag (its text stays), closing tags that close
//                  nothing, tags beyond the bounds below
//   as text        a "<" or ">" that does not make a tag
//   long words     an invisible break opportunity every 100 characters
//   addresses      href: relative, http, https, ftp, mailto; src: relative,
//                  file, http, https (what a view may load is decided by the
//                  picture policy); any other scheme drops the attribute
#include <string>
#include <string_view>

/// Bounds applied to one piece of chat HTML.
struct TChatHtmlLimits {
  /// Elements open at once; deeper ones are dropped.
  int MaxDepth = 16;
  /// Tables open inside each other at once.
  int MaxTableDepth = 2;
  /// Tables in one piece.
  int MaxTables = 8;
  /// Largest width, height or border in pixels an attribute may give.
  int MaxPixels = 2000;
  /// Characters of text without a blank after which an invisible break
  /// opportunity ("&#8203;") is written.
  int MaxWordLength = 100;
};

/// The chat HTML with only the kept tags and attributes, every element
/// closed, and "<" / ">" that make no tag written as entities. Text bytes
/// (Windows-1250) and entities pass unchanged. Linear in the input.
std::string SanitizeChatHtml(std::string_view html, const TChatHtmlLimits& limits = {});
