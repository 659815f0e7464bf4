#pragma once
// The one line a new user reads in the System tab before anything else
// happens: where the way into a chat room starts.
#include <string>

/// The System tab's line on a first start, that is when no settings file
/// existed before this run (Windows-1250 HTML); empty otherwise and in the
/// demo, which logs in by itself.
std::string FirstStartHint(bool settingsFileExisted, bool demo);
