#include "app/user_language.h"

#include <clocale>

#include <wx/uilocale.h>

namespace corvane::app {

bool UseUserLanguage() {
  const bool used = wxUILocale::UseDefault();
  // A decimal comma (de_DE, fr_FR) must never reach a number read or written.
  std::setlocale(LC_NUMERIC, "C");
  return used;
}

}  // namespace corvane::app
