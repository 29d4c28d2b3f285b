/*
 * Enters the app's run only after its creation has succeeded.
 */
#include "app/GameMain.h"

#include <cstdio>

#include "app/App.h"

int RunGame(platform::Host& host, platform::AudioBackend* audio) {
  // A local, so it is destroyed before the caller's host and audio.
  App app(host, audio);
  if (Failed(app.Create())) {
    std::fprintf(stderr, "tessarin-grux: start-up failed: %s\n",
                 app.FailedStep().empty() ? "unknown step" : app.FailedStep().c_str());
    return 1;
  }
  return app.Run();
}
