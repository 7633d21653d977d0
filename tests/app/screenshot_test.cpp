// Screenshots of the window for the README, taken when CORVANE_SCREENSHOT_DIR names a
// folder: the idle window, and a run in progress against a fake au service that holds
// the fourth shop's record. Needs ImageMagick's import.
#include <wx/utils.h>

#include "app_test_support.h"

namespace corvane::app::testing {
namespace {

// The window as the X server shows it, through ImageMagick's import. The window stays
// enabled meanwhile: a synchronous wxExecute disables every window unless told not to,
// and GTK draws a disabled window's texts grey and its progress bar empty.
void SaveScreenshot(wxWindow* window, const std::filesystem::path& file) {
  const wxRect rect = window->GetScreenRect();
  const wxString command = wxString::Format("import -window root -crop %dx%d+%d+%d %s", rect.width,
                                            rect.height, rect.x, rect.y, file.string());
  wxArrayString output;
  ASSERT_EQ(wxExecute(command, output, wxEXEC_SYNC | wxEXEC_NODISABLE), 0) << command;
}

class Screenshots : public WindowTest {};

TEST_F(Screenshots, IdleWindowAndARunInProgress) {
  const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR");
  if (folder == nullptr) GTEST_SKIP() << "set CORVANE_SCREENSHOT_DIR to take the screenshots";

  Gate fourthShop;
  serve::LocalServer service;
  service.Routes().Get("/bin/wcm/au-com/storelocator.json",
                       [&](const httplib::Request& request, httplib::Response& response) {
                         if (request.has_param("prefecture")) {
                           std::string list = R"({"count":10)";
                           for (int shop = 1; shop <= 10; ++shop) {
                             list += R"(,"shopNo":")" + std::to_string(shop) + '"';
                           }
                           response.set_content(list + R"(,"end":true})", "application/json");
                           return;
                         }
                         if (request.get_param_value("shopId") == "4") fourthShop.Wait();
                         response.set_content(R"({"a":1,"storeNameDisp":"auショップ","x":0})",
                                              "application/json");
                       });
  service.Start();
  WriteIni(settings.Path(), "", service.BaseUrl());
  OpenWindow();
  window->Move(0, 0);
  PumpFor(0.5);
  SaveScreenshot(window, std::filesystem::path(folder) / "window-idle.png");

  dialogs->AnswerNext(wxID_NO);
  StartRun("au", {11, 12, 13, 14}, files / "shops.csv");
  ASSERT_TRUE(PumpUntil([&] { return fourthShop.HasWaited(); }));
  ASSERT_TRUE(PumpUntil([&] { return StatusLabel()->GetLabel().EndsWith(U("3件/10件")); }));
  PumpFor(0.5);
  SaveScreenshot(window, std::filesystem::path(folder) / "window-running.png");

  dialogs->AnswerNext(wxID_YES);
  Click(CancelButton());
  fourthShop.Open();
  ASSERT_TRUE(WaitUntilIdle());
}

}  // namespace
}  // namespace corvane::app::testing
