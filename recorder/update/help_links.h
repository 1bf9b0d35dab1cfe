// The online user guide and the download page, opened in the default browser.
#pragma once

// The guide, from the panel's help spot.
void OpenUserGuide();
// The guide's settings section, from the settings window's "Help".
void OpenSettingsGuide();
// Any of our pages with the shell's "open" verb; callable from any thread.
void OpenInBrowser(const char* url);
