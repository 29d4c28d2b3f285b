#include "app/GameMain.h"

#include <cstdio>
#include <string>

#include "app/App.h"
#include "platform/Cp932.h"

int RunGame(platform::Host& host, platform::AudioBackend* audio) {
  App app(host, audio);
  if (Failed(app.Create())) {
    const std::string reason =
        "start-up failed: " + (app.FailedStep().empty() ? std::string("unknown step") : app.FailedStep());
    std::fprintf(stderr, "tessarin-grux: %s\n", reason.c_str());
    // Started from a desktop nobody reads standard error: without the box
    // the window would just disappear.
    host.ShowMessageBox(platform::Utf8ToCp932(reason), "Tessarin Grux", platform::MessageBoxButtons::Ok,
                        platform::MessageBoxIcon::Error);
    return 1;
  }
  return app.Run();
}
