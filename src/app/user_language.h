// The user's language for the texts the toolkit shows itself.
#pragma once

namespace corvane::app {

// Sets the process's locale from the environment (LANG, LC_ALL, LC_MESSAGES; on Windows
// the user's settings), as a window program does at start. wxWidgets sets none by
// itself, and on GTK the buttons and questions that GTK writes (Yes, Cancel, Save, "A
// file named … already exists") follow the locale: without one they stay English in a
// Japanese session. Numbers stay as C writes and reads them, whatever the language.
// False when the environment names a locale the system lacks; the program then goes on
// as before, in the C locale.
bool UseUserLanguage();

}  // namespace corvane::app
