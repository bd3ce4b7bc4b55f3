/*
 * Gives both composers a plain named background view and passes their result to the delegate;
 * nothing is sent from here.
 */
#include "host/uikit/Composers.h"

namespace host::uikit {

// One shared instance, handed out by reference: a change shows at once in both classes'
// availability checks.
ComposerSettings& composerSettings() {
  static ComposerSettings settings;
  return settings;
}

void MailComposeViewController::loadView() {
  auto v = std::make_shared<View>();
  v->setName("MailComposer");
  v->setBackgroundColor(0xFFF2F2F7);
  setView(v);
}

// shared_from_this needs a controller already owned by a shared_ptr. With no delegate the result
// is dropped.
void MailComposeViewController::finish(int result, const std::string& error) {
  // Kept alive while the delegate takes it down.
  std::shared_ptr<ViewController> keep = shared_from_this();
  if (delegate_) delegate_->mailComposeControllerDidFinish(*this, result, error);
}

void MessageComposeViewController::loadView() {
  auto v = std::make_shared<View>();
  v->setName("MessageComposer");
  v->setBackgroundColor(0xFFF2F2F7);
  setView(v);
}

void MessageComposeViewController::finish(int result) {
  std::shared_ptr<ViewController> keep = shared_from_this();
  if (delegate_) delegate_->messageComposeViewControllerDidFinish(*this, result);
}

}  // namespace host::uikit
