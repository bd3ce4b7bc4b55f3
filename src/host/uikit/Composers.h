#pragma once
// The mail and message composers: controllers a screen presents with recipients, a
// subject and a body filled in; the person sends or cancels and the delegate hears the
// result. Whether the classes exist and whether the device can send mail or text
// messages are device settings (no account here by default); the result is given by
// whoever plays the person (a script or a test) through finish.
#include <memory>
#include <string>
#include <vector>

#include "host/uikit/View.h"

namespace host::uikit {

// Mail results as the platform numbers them: 0 cancelled, 1 saved, 2 sent, 3 failed.
enum MailComposeResult : int { kMailCancelled = 0, kMailSaved = 1, kMailSent = 2, kMailFailed = 3 };
// Message results: 0 cancelled, 1 sent, 2 failed.
enum MessageComposeResult : int { kMessageCancelled = 0, kMessageSent = 1, kMessageFailed = 2 };

class MailComposeViewController;
class MessageComposeViewController;

class MailComposeDelegate {
 public:
  virtual ~MailComposeDelegate() = default;
  virtual void mailComposeControllerDidFinish(MailComposeViewController& controller, int result,
                                              const std::string& error) = 0;
};

class MessageComposeDelegate {
 public:
  virtual ~MessageComposeDelegate() = default;
  virtual void messageComposeViewControllerDidFinish(MessageComposeViewController& controller, int result) = 0;
};

// The device's settings for both composers.
struct ComposerSettings {
  bool mailClassAvailable = true;
  bool messageClassAvailable = true;
  bool canSendMail = false;  // no mail account set up
  bool canSendText = false;  // no text-message service
};
ComposerSettings& composerSettings();

class MailComposeViewController : public ViewController {
 public:
  static bool isAvailable() { return composerSettings().mailClassAvailable; }
  static bool canSendMail() { return composerSettings().canSendMail; }

  void setToRecipients(std::vector<std::string> to) { to_ = std::move(to); }
  const std::vector<std::string>& toRecipients() const { return to_; }
  void setSubject(std::string subject) { subject_ = std::move(subject); }
  const std::string& subject() const { return subject_; }
  void setMessageBody(std::string body, bool isHTML) {
    body_ = std::move(body);
    html_ = isHTML;
  }
  const std::string& messageBody() const { return body_; }
  bool isBodyHTML() const { return html_; }
  // Not owned: the delegate outlives the composer it presents.
  void setMailComposeDelegate(MailComposeDelegate* delegate) { delegate_ = delegate; }
  MailComposeDelegate* mailComposeDelegate() const { return delegate_; }

  // The person finished: the delegate hears the result (it dismisses the composer).
  void finish(int result, const std::string& error = {});
  void loadView() override;

 private:
  std::vector<std::string> to_;
  std::string subject_, body_;
  bool html_ = false;
  MailComposeDelegate* delegate_ = nullptr;
};

class MessageComposeViewController : public ViewController {
 public:
  static bool isAvailable() { return composerSettings().messageClassAvailable; }
  static bool canSendText() { return composerSettings().canSendText; }

  void setRecipients(std::vector<std::string> to) { to_ = std::move(to); }
  const std::vector<std::string>& recipients() const { return to_; }
  void setBody(std::string body) { body_ = std::move(body); }
  const std::string& body() const { return body_; }
  void setMessageComposeDelegate(MessageComposeDelegate* delegate) { delegate_ = delegate; }
  MessageComposeDelegate* messageComposeDelegate() const { return delegate_; }

  void finish(int result);
  void loadView() override;

 private:
  std::vector<std::string> to_;
  std::string body_;
  MessageComposeDelegate* delegate_ = nullptr;
};

}  // namespace host::uikit
