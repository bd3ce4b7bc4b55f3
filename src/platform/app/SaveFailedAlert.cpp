#include "platform/app/SaveFailedAlert.h"

#include <memory>
#include <string>

#include "host/foundation/RunLoop.h"
#include "host/uikit/AlertView.h"
#include "platform/Files.h"

void InstallSaveFailedAlertPresenter() {
  midp::SetSaveFailedAlertPresenter(
      [](const std::string& title, const std::string& message, const std::string& button) {
        // No delegate: the one button only takes the alert down; the game has already
        // kept its previous file and goes on.
        auto show = [title, message, button] {
          std::make_shared<host::uikit::AlertView>(title, message, nullptr, button)->show();
        };
        host::RunLoop& loop = host::RunLoop::main();
        if (loop.isMainThread())
          show();
        else
          loop.performOnMain(show);
      });
}
