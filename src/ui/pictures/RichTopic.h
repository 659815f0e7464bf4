#pragma once
// ShowHTMLInRichEdit: a line of server HTML painted into a rich-text field
// (the topic line) as the core's styled runs. Nothing of the HTML reaches Qt's
// own HTML reader, so a topic can neither load a file nor run markup.
#include <string_view>

class QTextEdit;

/// Adds the topic's plain text as a new line of edit, each run in its colour
/// and style; the field's text colour is where the colours start.
void ShowHTMLInRichEdit(QTextEdit* edit, std::string_view html);
