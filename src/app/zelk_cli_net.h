#pragma once
// The network tools of the whois window from the console:
//   zelk-cli whois ADDRESS [--server HOST] [--port N]
//   zelk-cli trace TARGET [--no-names]
// The text area's lines go to standard output, status lines to standard
// error, both as UTF-8.

/// Runs the sub-command named by argv[1] ("whois" or "trace"); returns the
/// exit status: 0 when the tool finished ("GOTOWE!" for a trace), 1 when it
/// failed, 2 for bad arguments.
int RunNetTool(int argc, char** argv);
