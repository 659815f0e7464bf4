#pragma once
// The scan of room HTML into tags and text runs, and the few conversions
// between plain text and HTML built on it. Input is server text: nothing
// here reads past the end or throws on a broken tag.
#include <string>
#include <string_view>
#include <vector>

/// Tags (from "<" to ">") and text runs, with the four entities &quot; &lt;
/// &gt; &amp; decoded in text and any other "&" dropped. Only the letter after
/// "&" is looked at; the rest of the entity's length is skipped unread (never
/// past the end). Unterminated tags at the end are dropped.
std::vector<std::string> HTMLTokens(std::string_view text);

/// HTMLTokens with other one-character delimiters in place of "<" and ">".
std::vector<std::string> DelimitedTokens(std::string_view text, char open, char close);

/// One token of the HTMLTokens scan, telling a tag from a text run (a decoded
/// "&lt;b&gt;" looks like a tag but is text).
struct THTMLToken {
  std::string Text;
  bool IsTag = false;
};

/// The HTMLTokens / DelimitedTokens scan with the kind of every token kept.
std::vector<THTMLToken> ScanHTMLTokens(std::string_view text, char open = '<', char close = '>');

/// Text outside tags; the scan starts inside a tag, so text in front of the
/// first ">" is lost. Then &lt; &gt; &quot; &lt; &nbsp; are decoded.
std::string StripTags(std::string_view text);

/// Plain text made safe to show inside HTML: "<", ">" and "&" as entities.
std::string HTMLText(std::string_view text);

/// The bytes one piece of HTML takes in a conversation log: its open tags
/// closed and a line break after it.
std::string HTMLLogRecord(std::string_view html);
