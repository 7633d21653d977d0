// The window tests run in a real wx application on a (virtual) display.
#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include "app_test_support.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
#ifndef _WIN32
  // GTK's file dialog keeps its settings in memory, not in the user's dconf database.
  setenv("GSETTINGS_BACKEND", "memory", 0);
#endif
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "test_app: no display (run it under xvfb-run)\n");
    return 1;
  }
  // The tests run the loop themselves (PumpUntil); wx expects one to be active.
  wxGUIEventLoop loop;
  wxEventLoopBase::SetActive(&loop);
  corvane::app::testing::TakeLoggedMessages();  // from here on, wx logs into the tests
  corvane::app::testing::RecordAssertions();    // and a wx assertion fails the test
  const int result = RUN_ALL_TESTS();
  wxEventLoopBase::SetActive(nullptr);
  wxEntryCleanup();
  return result;
}
