/*
 * Holds the fixed page start and the logo block as constant text. It balances tags in a piece of
 * HTML by counting real tags from ScanHTMLTokens and appending the missing closing tags.
 */
#include "text/PageTemplate.h"

#include <string>

#include "text/HtmlTokens.h"
#include "text/TextFunctions.h"

const std::string& PageTemplate() {
  // Log files start with these exact bytes, so the first record of a log
  // always lies at the same offset; line 19 keeps its trailing blank.
  static const std::string page =
      "<HTML>\r\n"
      "<HEAD>\r\n"
      "  <META HTTP-EQUIV=\"Content-type\" CONTENT=\"text/html; charset=windows-1250\">\r\n"
      "  <STYLE TYPE=\"text/css\">\r\n"
      "    body {\r\n"
      "      color: black;\r\n"
      "      background-color: white;\r\n"
      "      font-size: 12px;\r\n"
      "      font-family: \"Tahoma\";\r\n"
      "      line-height: \"120%\";\r\n"
      "    }\r\n"
      "    table {\r\n"
      "      font-size: 11px;\r\n"
      "      font-family: Tahoma;\r\n"
      "    }\r\n"
      "    .t {\r\n"
      "      font-size: 10px;\r\n"
      "      font-family: Tahoma;\r\n"
      "      background-color: #BCBCBC; \r\n"
      "      color: #000000;\r\n"
      "    }\r\n"
      "  </STYLE>\r\n"
      "  <BASE TARGET=\"_blank\">\r\n"
      "</HEAD>\r\n"
      "<BODY STYLE=\"Margin:3px; Word-Wrap:break-word ;Border:none;\">\r\n";
  // Built once on the first call and returned by reference, so every caller shares one string.
  return page;
}

std::string LogoBlock(std::string_view logoPath) {
  static constexpr std::string_view block =
      "<TABLE WIDTH=\"100%\" HEIGHT=\"80%\" BORDER=\"0\">\r\n"
      "  <TR VALIGN=\"MIDDLE\">\r\n"
      "    <TD ALIGN=\"CENTER\">\r\n"
      "      <IMG SRC=\"{:LOGO_PATH}\" BORDER=\"0\">\r\n"
      "     </TD>\r\n"
      "  </TR>\r\n"
      "</TABLE>";
  // Every occurrence of the placeholder is replaced, and logoPath goes in as given.
  return ReplaceAll("{:LOGO_PATH}", logoPath, block);
}

namespace {

bool StartsWithAscii(std::string_view text, std::string_view prefix) {
  // The prefix is compared without regard to ASCII case, so "<B>" and "<FONT" count like "<b>" and
  // "<font".
  return text.size() >= prefix.size() && SameTextAscii(text.substr(0, prefix.size()), prefix);
}

}  // namespace

std::string CloseOpenTags(std::string_view html) {
  struct TPair {
    std::string_view Open, Close, Closing;
    size_t Opened = 0, Closed = 0;
  };
  TPair pairs[] = {
      {"<font", "</font", "</font>"}, {"<b>", "</b>", "</b>"},       {"<i>", "</i>", "</i>"},
      {"<u>", "</u>", "</u>"},        {"<a href", "</a>", "</a>"},
  };
  // Only real tags count: "&lt;b&gt;" is a text run that reads like a tag.
  for (const THTMLToken& token : ScanHTMLTokens(html)) {
    if (!token.IsTag) continue;
    for (TPair& p : pairs) {
      // "<b>" must match whole, so a b tag with attributes is not counted, while "<font" matches
      // with any attributes after it.
      if (StartsWithAscii(token.Text, p.Open)) {
        ++p.Opened;
      } else if (StartsWithAscii(token.Text, p.Close)) {
        ++p.Closed;
      }
    }
  }
  std::string out(html);
  for (const TPair& p : pairs) {
    // Only a surplus of opening tags appends anything. For "<b>x<font color=red>y" the result ends
    // with "</font></b>": font comes first by table order. Surplus closing tags add nothing.
    for (size_t i = p.Closed; i < p.Opened; ++i) out.append(p.Closing);
  }
  return out;
}
