// The registration form's optional rows (full name, phone, gender) and the profile update
// that completes a new account with them.
#include <string>

#include "App/CoreEvents.h"
#include "App/LogServer.h"
#include "App/SocialServiceWrappers.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_Utilities.h"
#include "host/foundation/DateFormat.h"
#include "online/account/RegistrationController.h"
#include "online/account/RegistrationRules.h"
#include "online/account/RegistrationViewController.h"

using host::uikit::Label;
using host::uikit::Rect;
using host::uikit::TextField;

namespace {

constexpr const char* kRowFont = "Arial";
constexpr double kRowFontSize = 12;
constexpr uint32_t kClear = 0x00000000;

// Matched against a record's m_fieldType. completeProfile reports its funnel steps under the same
// numbers, as text.
enum OptionalFieldType { kFullName = 1, kPhone = 2, kGender = 3 };

Rect movedDown(Rect r, double by) {
  r.y += by;
  return r;
}

double bottom(const Rect& r) { return r.y + r.height; }

// One funnel event of the optional rows: the row's step and whether it was filled in.
void logOptionalFieldFunnel(const char* step, bool filledIn) {
  LogServer(kOptionalFieldFunnelEvent, 24, step, 15, filledIn ? "Filled In" : "Not Filled In", host::nowWallMs());
}

}  // namespace

// Decodes the records and builds the rows. An answer with no records leaves hasOptionalFields
// false, so a later answer can still build them.
void RegistrationViewController::getOptionalRegistrationFieldsDone(int, const nlohmann::json& data) {
  // The rows are built from the first answer that carries any.
  if (hasOptionalFields) return;
  mOptionalFields.clear();
  if (data.is_object() && data.contains("optionalRegistrationFieldsData") &&
      data["optionalRegistrationFieldsData"].is_array())
    for (const auto& coded : data["optionalRegistrationFieldsData"])
      mOptionalFields.push_back(OptionalRegistrationField::decode(coded));
  if (mOptionalFields.empty()) return;
  // Must be set before the rows are added: addOptionalFields ends in moveDownRemainingFields,
  // which makes room for the rows and the optional message only when this is true.
  hasOptionalFields = true;
  addOptionalFields(mOptionalFields);
}

void RegistrationViewController::getOptionalRegistrationFieldsError(int, const nlohmann::json& data) {
  QRLNLog("No optional fields for this screen, (" + data.dump() + ")");
  // The form is still stacked when the request fails, so the standard rows get their places
  // without the optional ones.
  moveDownRemainingFields(m_txfUsername.get());
}

// Builds one row per known record, each hung below the lowest row already there, and then moves
// the rest of the form down. Records are expected in the order name, phone, gender, because a row
// can only be anchored to one built before it. The positions here count bare field heights;
// placeOptionalFields corrects them by the real heights of the message lines.
void RegistrationViewController::addOptionalFields(const std::vector<OptionalRegistrationField>& fields) {
  if (!m_txfUsername || !m_lblUsername || !m_lblUsernameOk || !m_ScrollView) return;
  // Built once: a later call finds the rows already there.
  if (m_txfRealname || m_txfPhoneNumber || m_BtnGenderMale) return;
  const double h = mTextFieldHeight;
  // The user name's message line is the pattern for the new ones, so they share its colours, font
  // and size.
  const KORVA_AutoSizeLabel& model = *m_lblUsernameOk;
  const Rect modelFrame = model.frame();

  // The text is set last, once the frame, the font and the two-line limit that it is laid out with
  // are in place.
  auto styleMessageLine = [&](KORVA_AutoSizeLabel& line, Rect frame, const OptionalRegistrationField& field) {
    line.setFrame(frame);
    line.initialFrame = frame;
    line.setHidden(false);
    line.setTextColor(model.textColor());
    line.setFont(model.style().family, model.style().size, model.style().bold);
    line.setTextAlignment(model.style().alignment);
    line.setNumberOfLines(2);
    line.setBackgroundColor(kClear);
    line.setText(field.m_textMsg);
  };
  // Makes a field one field height below its anchor, with the same editing hooks for each optional
  // field. The caller adds it to the scroll view.
  auto makeField = [&](const TextField& anchor) {
    auto field = std::make_shared<TextField>(movedDown(anchor.frame(), h));
    field->borderStyle = host::uikit::BorderStyle::RoundedRect;
    field->textColor = m_txfUsername->textColor;
    field->setText("");
    field->setBackgroundColor(kClear);
    field->returnKeyType = host::uikit::ReturnKeyType::Done;
    field->clearButtonWhileEditing = true;
    field->fontSize = kRowFontSize;
    field->setDelegate(this);
    field->setEditingDidBegin([this] { didStartKeyboard(); });
    // The callback keeps a plain pointer to its own field. A shared pointer stored inside the
    // field would keep the field alive for good. The callbacks also hold the form itself, so the
    // fields must not outlive it.
    TextField* raw = field.get();
    field->setEditingDidEndOnExit([this, raw] { textFieldDidEndEditingOnExitKeyboard(raw); });
    return field;
  };
  // A record without a label gets an empty caption, so the row still has a view for
  // placeOptionalFields to move.
  auto makeCaption = [&](const Label& anchor, const OptionalRegistrationField& record) {
    auto caption = std::make_shared<Label>(movedDown(anchor.frame(), h));
    caption->setText(record.m_label.value_or(""));
    caption->setFontNamed(kRowFont, kRowFontSize);
    caption->setTextColor(m_lblUsername->textColor());
    caption->setTextAlignment(host::cg::TextAlignment::Right);
    caption->setBackgroundColor(kClear);
    return caption;
  };
  // Creates the line only if the form does not have one yet. With the form as its delegate, a
  // change of size reaches autoLabelChangedSize and the rows below are stacked again.
  auto ensureMessageLine = [&](std::shared_ptr<KORVA_AutoSizeLabel>& line) {
    if (!line) {
      line = std::make_shared<KORVA_AutoSizeLabel>(modelFrame);
      line->autoSizeDelegate = this;
    }
    return line;
  };

  for (const OptionalRegistrationField& record : fields) {
    switch (record.m_fieldType) {
      case kFullName: {
        m_txfRealname = makeField(*m_txfUsername);
        m_txfRealname->setPlaceholder("Jane Smith");
        m_lblRealname = makeCaption(*m_lblUsername, record);
        const Rect f = m_txfRealname->frame();
        ensureMessageLine(m_lblRealnameInfo);
        m_ScrollView->addSubview(m_txfRealname);
        m_ScrollView->addSubview(m_lblRealname);
        // The line starts right under the field but keeps the model's width and height.
        styleMessageLine(*m_lblRealnameInfo, {f.x, bottom(f), modelFrame.width, modelFrame.height}, record);
        m_ScrollView->addSubview(m_lblRealnameInfo);
        break;
      }
      case kPhone: {
        // Under the name row if one was built, else under the user name. The caption follows the
        // same choice, so field and caption stay on one line.
        const TextField& anchor = m_txfRealname ? *m_txfRealname : *m_txfUsername;
        const Label& anchorCaption = m_lblRealname ? *m_lblRealname : *m_lblUsername;
        m_txfPhoneNumber = makeField(anchor);
        m_txfPhoneNumber->setPlaceholder("");
        m_txfPhoneNumber->keyboardType = host::uikit::KeyboardType::NumbersAndPunctuation;
        m_lblPhoneNumber = makeCaption(anchorCaption, record);
        const Rect f = m_txfPhoneNumber->frame();
        ensureMessageLine(m_lblPhoneInfo);
        m_ScrollView->addSubview(m_txfPhoneNumber);
        m_ScrollView->addSubview(m_lblPhoneNumber);
        styleMessageLine(*m_lblPhoneInfo, {f.x, bottom(f), modelFrame.width, modelFrame.height}, record);
        m_ScrollView->addSubview(m_lblPhoneInfo);
        break;
      }
      case kGender: {
        // Takes the lowest text field present: phone, then name, then user name.
        const TextField& anchor =
            m_txfPhoneNumber ? *m_txfPhoneNumber : m_txfRealname ? *m_txfRealname : *m_txfUsername;
        const Label& anchorCaption =
            m_lblPhoneNumber ? *m_lblPhoneNumber : m_lblRealname ? *m_lblRealname : *m_lblUsername;
        const Rect a = anchor.frame();
        // With the anchor at x 100, y 200 and h 30, the male box is at 100, 240 and the female box
        // at 180, 240. The male caption runs from 125 to 175 and so ends 5 short of the female
        // box.
        const Rect male{a.x, a.y + h + 10, 25, 21};
        const Rect female{male.x + male.width + 55, male.y, 25, 21};
        // The action is a pointer to a member function, so both boxes share this code and differ
        // only in their frame and handler.
        auto makeBox = [&](Rect frame, void (RegistrationViewController::*action)(host::uikit::Button*)) {
          auto box = std::make_shared<host::uikit::Button>(frame);
          box->setImage(checkBox);
          box->setBackgroundColor(kClear);
          host::uikit::Button* raw = box.get();
          box->setAction([this, raw, action] { (this->*action)(raw); });
          return box;
        };
        m_BtnGenderMale = makeBox(male, &RegistrationViewController::genderMaleClicked);
        m_BtnGenderFemale = makeBox(female, &RegistrationViewController::genderFemaleClicked);
        auto makeChoiceCaption = [&](Rect frame, int key) {
          auto caption = std::make_shared<Label>(frame, KORVA_Text(key));
          caption->setTextColor(m_lblUsername->textColor());
          caption->setFontNamed(kRowFont, kRowFontSize);
          caption->setBackgroundColor(kClear);
          return caption;
        };
        m_lblMale = makeChoiceCaption({male.x + 25, male.y, 50, 21}, KorvaText::KORVA_PROFILE_SETTINGS_MALE_STR);
        m_lblFemale =
            makeChoiceCaption({female.x + 25, female.y, 60, 21}, KorvaText::KORVA_PROFILE_SETTINGS_FEMALE_STR);
        m_lblGender = makeCaption(anchorCaption, record);
        ensureMessageLine(m_lblGenderInfo);
        // The casts give the list one element type; without them the loop could not deduce a type
        // from buttons and labels together.
        for (const auto& view : {std::static_pointer_cast<host::uikit::View>(m_BtnGenderMale),
                                 std::static_pointer_cast<host::uikit::View>(m_BtnGenderFemale),
                                 std::static_pointer_cast<host::uikit::View>(m_lblMale),
                                 std::static_pointer_cast<host::uikit::View>(m_lblFemale),
                                 std::static_pointer_cast<host::uikit::View>(m_lblGender)})
          m_ScrollView->addSubview(view);
        // Measured from the box, not from a text field, with 2 points between them.
        styleMessageLine(*m_lblGenderInfo, {male.x, bottom(male) + 2, modelFrame.width, modelFrame.height}, record);
        m_ScrollView->addSubview(m_lblGenderInfo);
        break;
      }
      default:
        // Goes on to the next record and so skips the count below. A break here would count a row
        // that was not built and leave a gap one field high above the password.
        continue;  // a type the form does not know builds nothing
    }
    // moveDownRemainingFields multiplies this by the field height. Of three records with one
    // unknown type, two are counted.
    ++mOptionalFieldsCount;
  }

  if (!fields.empty()) {
    ensureMessageLine(m_lblOptionalMsg);
    const Rect age = m_txfDateofBirth ? m_txfDateofBirth->frame() : modelFrame;
    // A first position only: moveDownRemainingFields puts the message under the birth date field
    // and gives it that field's size.
    const Rect frame{modelFrame.x, age.y, modelFrame.width, modelFrame.height};
    m_lblOptionalMsg->setFrame(frame);
    m_lblOptionalMsg->initialFrame = frame;
    m_lblOptionalMsg->setHidden(false);
    m_lblOptionalMsg->setTextColor(model.textColor());
    m_lblOptionalMsg->setFont(model.style().family, model.style().size, model.style().bold);
    m_lblOptionalMsg->setNumberOfLines(1);
    m_lblOptionalMsg->setBackgroundColor(kClear);
    m_lblOptionalMsg->setTextAlignment(host::cg::TextAlignment::Right);
    m_lblOptionalMsg->setText(KORVA_Text(KorvaText::KORVA_LOGIN_OPTIONAL_INFO_STR));
    m_ScrollView->addSubview(m_lblOptionalMsg);
  }
  moveDownRemainingFields(m_txfUsername.get());
}

// Places the rows again by the actual height of each message line and sums the extra heights for
// moveDownRemainingFields. It must see the records in the same order as addOptionalFields, since
// each row uses the extra of the row above.
void RegistrationViewController::placeOptionalFields(const std::vector<OptionalRegistrationField>& fields) {
  if (!m_txfUsername || !m_lblUsernameOk) return;
  const double h = mTextFieldHeight;
  const double s = mTextFieldSpacing;
  // What a row needs beyond the bare field height. A field at 100 with h 30, s 5 and a message
  // ending at 150 gives 150 + 5 - 100 - 30 = 25.
  auto extraOf = [&](const Rect& line, double fieldY) { return (bottom(line) + s) - fieldY - h; };
  // Assigned, not added, so each pass starts afresh with the user name row's extra and earlier
  // passes do not count twice.
  mOptionalExtraSpacing = extraOf(m_lblUsernameOk->frame(), m_txfUsername->frame().y);
  // The extra height of the row above each row, by the row above's own message line.
  double extraRealname = 0, extraPhone = 0;

  // Moves field, caption and message line by the same step from their counterparts above. With the
  // user name at 100, its message at 130 and an extra of 25, h 30 puts the name field at 155 and
  // its message at 185. If that message is 20 high, the row's own extra is 205 + 5 - 155 - 30 =
  // 25.
  auto placeRow = [&](TextField& field, Label& caption, KORVA_AutoSizeLabel& line, const TextField& above,
                      const Label& aboveCaption, const Rect& aboveLine, double aboveExtra) {
    Rect f = field.frame();
    f.y = above.frame().y + h + aboveExtra;
    field.setFrame(f);
    Rect c = caption.frame();
    c.y = aboveCaption.frame().y + h + aboveExtra;
    caption.setFrame(c);
    Rect l = line.frame();
    l.y = aboveLine.y + h + aboveExtra;
    line.setFrame(l);
    // Measured after the line has moved. It goes into the total for the password row and is
    // returned as the step for the next optional row.
    const double extra = extraOf(line.frame(), f.y);
    mOptionalExtraSpacing += extra;
    return extra;
  };

  for (const OptionalRegistrationField& record : fields) {
    switch (record.m_fieldType) {
      case kFullName:
        // The running total is passed as the extra of the row above. That holds for the first
        // optional row, when the total is still only the user name's share; later rows use the
        // single extra of the row above them.
        if (m_txfRealname && m_lblRealname && m_lblRealnameInfo)
          extraRealname = placeRow(*m_txfRealname, *m_lblRealname, *m_lblRealnameInfo, *m_txfUsername,
                                   *m_lblUsername, m_lblUsernameOk->frame(), mOptionalExtraSpacing);
        break;
      case kPhone:
        if (m_txfPhoneNumber && m_lblPhoneNumber && m_lblPhoneInfo) {
          // Field, caption, message line and extra all come from the same row, chosen once here;
          // mixing two rows would misalign them.
          const bool underName = m_txfRealname && m_lblRealnameInfo;
          extraPhone = placeRow(*m_txfPhoneNumber, *m_lblPhoneNumber, *m_lblPhoneInfo,
                                underName ? *m_txfRealname : *m_txfUsername,
                                underName ? *m_lblRealname : *m_lblUsername,
                                underName ? m_lblRealnameInfo->frame() : m_lblUsernameOk->frame(),
                                underName ? extraRealname : mOptionalExtraSpacing);
        }
        break;
      case kGender: {
        if (!m_BtnGenderMale || !m_BtnGenderFemale || !m_lblGenderInfo) break;
        const TextField& above =
            m_txfPhoneNumber ? *m_txfPhoneNumber : m_txfRealname ? *m_txfRealname : *m_txfUsername;
        const Label& aboveCaption =
            m_lblPhoneNumber ? *m_lblPhoneNumber : m_lblRealname ? *m_lblRealname : *m_lblUsername;
        const Rect aboveLine = m_txfPhoneNumber ? m_lblPhoneInfo->frame()
                               : m_txfRealname  ? m_lblRealnameInfo->frame()
                                                : m_lblUsernameOk->frame();
        const double aboveExtra = m_txfPhoneNumber ? extraPhone : m_txfRealname ? extraRealname : mOptionalExtraSpacing;
        Rect male = m_BtnGenderMale->frame();
        // The box sits 5 below the top of its row. That 5 is taken off again when the row's extra
        // is measured, so that it counts from the row's top as for the text fields.
        male.y = above.frame().y + h + aboveExtra + 5;
        m_BtnGenderMale->setFrame(male);
        Rect female = m_BtnGenderFemale->frame();
        // Wider than when first built: with the male box at x 100 the female box goes to 190, and
        // the male caption, now 60 wide, ends at 185.
        female.x = male.x + male.width + 65;
        female.y = male.y;
        m_BtnGenderFemale->setFrame(female);
        if (m_lblMale) m_lblMale->setFrame({male.x + 25, male.y, 60, 21});
        if (m_lblFemale) m_lblFemale->setFrame({female.x + 25, female.y, 80, 21});
        if (m_lblGender) {
          Rect c = m_lblGender->frame();
          c.y = aboveCaption.frame().y + h + aboveExtra;
          m_lblGender->setFrame(c);
        }
        Rect l = m_lblGenderInfo->frame();
        // Raised by 8 against the usual step, because the boxes are lower than a text field row
        // expects. The row's extra below is measured from this raised position.
        l.y = aboveLine.y + h + aboveExtra - 8;
        m_lblGenderInfo->setFrame(l);
        mOptionalExtraSpacing += extraOf(m_lblGenderInfo->frame(), male.y - 5);
        break;
      }
      default:
        break;
    }
  }
  // Comes last, because it needs the complete total to place the password and everything beneath
  // it.
  moveDownRemainingFields(m_txfUsername.get());
}

namespace {

// A gender box: choosing one clears the other; choosing the chosen one again clears it.
void chooseGender(bool& chosen, bool& other, host::uikit::Button* box, host::uikit::Button* otherBox,
                  const RegistrationViewController& form) {
  // The two flags are never both set by this path. With male chosen, a tap on female clears male
  // and sets female; a second tap on female leaves neither, which completeProfile sends as 2.
  if (other) {
    other = false;
    if (otherBox) otherBox->setImage(form.checkBox);
    chosen = true;
  } else {
    chosen = !chosen;
  }
  if (box) box->setImage(chosen ? form.checkedBox : form.checkBox);
}

}  // namespace

void RegistrationViewController::genderMaleClicked(host::uikit::Button*) {
  chooseGender(genderMale, genderFemale, m_BtnGenderMale.get(), m_BtnGenderFemale.get(), *this);
}

void RegistrationViewController::genderFemaleClicked(host::uikit::Button*) {
  chooseGender(genderFemale, genderMale, m_BtnGenderFemale.get(), m_BtnGenderMale.get(), *this);
}

void RegistrationViewController::genderClicked(host::uikit::Button*) {
  genderMale = !genderMale;
  if (m_BtnGenderMale) m_BtnGenderMale->setImage(genderMale ? formSelected : formDeselected);
  if (m_BtnGenderFemale) m_BtnGenderFemale->setImage(genderMale ? formDeselected : formSelected);
}

// Sends gender, name and phone as one profile update and logs for each whether it was filled in.
// It reads m_RealName and m_PhoneNumber, not the text fields, so these must be set beforehand. The
// answer ends the flow through changeUserProfileDone or changeUserProfileError.
void RegistrationViewController::completeProfile() {
  IdentityUserProfile profile;

  // 0 for male, 1 for female, 2 when neither box is chosen.
  profile.gender = genderMale ? 0 : genderFemale ? 1 : 2;
  logOptionalFieldFunnel("3", genderMale || genderFemale);

  std::string first, last;
  // The result is not checked, since a missing name shows as two empty parts. "Jane Smith" gives
  // "Jane" and "Smith"; "Jane" alone gives an empty last name and still counts as filled in.
  SplitFullName(m_RealName.value_or(""), first, last);
  profile.first_name = first;
  profile.last_name = last;
  logOptionalFieldFunnel("1", !first.empty() || !last.empty());

  // The number as typed is the fallback: it is replaced only when formatting succeeds, so one that
  // cannot be formatted is still sent and still logged as filled in. With no number the field
  // stays unset.
  profile.mobileNumber = m_PhoneNumber;
  bool phoneFilled = false;
  if (m_PhoneNumber && !m_PhoneNumber->empty()) {
    if (const auto formatted = KORVA_Utilities::formatPhoneNumber(*m_PhoneNumber)) profile.mobileNumber = *formatted;
    phoneFilled = true;
  }
  logOptionalFieldFunnel("2", phoneFilled);

  ChangeUserProfileForListener(profile, kListenerId);
}

void RegistrationViewController::changeUserProfileDone(int, const nlohmann::json&) {
  QRLNLog("Change User Profile Done!");
  if (!rootControllerDelegate) return;
  // The loading pop-up belongs to the controller, not to this screen, so it has to be closed
  // before the flow moves on.
  rootControllerDelegate->dismissLoadingAlert();
  rootControllerDelegate->gotoScreen(0, {{"newuser", "YES"}});
}

void RegistrationViewController::changeUserProfileError(int, const nlohmann::json& data) {
  if (rootControllerDelegate) rootControllerDelegate->dismissLoadingAlert();
  QRLNLog("Error Changing User Profile, ResultCode(" + data.dump() + ")");
  // The account already exists and only its optional details failed, so the flow still ends as for
  // a new user. The error travels along in the parameters for the receiver to use.
  if (rootControllerDelegate) rootControllerDelegate->gotoScreen(0, {{"newuser", "YES"}, {"errorDictionary", data}});
}
