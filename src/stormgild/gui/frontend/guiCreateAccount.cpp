/*
 * Builds the account form, sends what the player entered and shows the server's answer. onAdd adds
 * the children in steps and keeps the text fields and birth-date lists in vectors whose positions
 * match the enumerators used to look them up. submit gathers their values into a request for the
 * server coupling; checkResponse turns the error bits of an answer into flagged fields and a
 * message box. Children are held through pointers that go null on deletion, since registering,
 * selecting or ticking them can run scripts that delete them or the whole form.
 */
#include "stormgild/gui/frontend/guiCreateAccount.h"

#include "console/console.h"
#include "core/fileObject.h"
#include "gfx/font/gFont.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiControlProfile.h"
#include "stormgild/gameserver/coupling/accountRegistration.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gui/frontend/frontEndInternal.h"
#include "stormgild/gui/frontend/guiEditTextWithText.h"
#include "stormgild/gui/frontend/guiFrameMainmenu.h"
#include "stormgild/gui/frontend/guiTermsOfUse.h"
#include "stormgild/gui/guiMessageBox.h"
#include "stormgild/utility/languageParser.h"

#include <cstdlib>
#include <initializer_list>

namespace Thaumarchs
{
using namespace FrontEnd;
using GameServer::AccountRegistrationRequest;
using GameServer::AccountRegistrationResponse;

namespace
{
constexpr const char* CountriesFile = "vexa/data/countries.txt";
// The terms pane ends 6 pixels above the row of check boxes at y 522 (the
// acceptance box sits under its right half); 385 pixels, reaching y 531,
// would cover the top of that box and its caption.
constexpr S32 TermsPaneHeight = 522 - 6 - 146;

// One text field: the phrase key of its label, whether its edit is set up as a password, and
// whether onRender marks it with a star.
struct FieldSpec
{
   const char* labelPhrase;
   bool password;
   bool required;
};

// The rows must keep the order of the Field enumerators: addTextFields appends the fields in table
// order and getField finds them by enumerator. The field numbers in Errors count the same rows, so
// {3, 4} there flags the email and its repetition.
const FieldSpec Fields[GuiCreateAccount::FieldCount] = {
    {"account_name", false, true},          {"account_password", true, true},
    {"account_repassword", true, true},     {"account_email", false, true},
    {"account_reemail", false, true},       {"account_firstname", false, true},
    {"account_lastname", false, true},      {"account_phonenumber", false, false},
    {"account_mobilenumber", false, false}, {"account_city", false, true},
    {"account_state", false, false},        {"account_postalcode", false, true},
    {"account_address_1", false, true},     {"account_address_2", false, false},
};

// One error bit of the server's answer: its word (0 A or B, 1 C), the phrase
// listed (none for null), the console line and the fields flagged.
struct ErrorSpec
{
   U32 bit;
   bool wordC;
   const char* phrase;
   const char* log;
   std::initializer_list<U32> fields;
};

// The order here is the order of the lines in the message box. The same bit means different things
// in the two words: 0x1 is an invalid password in A or B and an internal error in C. A row without
// fields flags nothing, and the last row, having no phrase, only reaches the console.
const ErrorSpec Errors[] = {
    {0x1, false, "account_failed_passwordinvalid", "Password invalid", {1, 2}},
    {0x2, false, "account_failed_usernameinvalid", "UserName invalid", {0}},
    {0x4, false, "account_failed_emailinvalid", "Email invalid", {3, 4}},
    {0x10, false, "account_failed_firstnameinvalid", "FirstName invalid", {5}},
    {0x20, false, "account_failed_birthdateinvalid", "BirthDate invalid", {}},
    {0x40, false, "account_failed_countryinvalid", "Country invalid", {}},
    {0x80, false, "account_failed_lastnameinvalid", "LastName invalid", {6}},
    {0x100, false, "account_failed_address1invalid", "Address1 invalid", {12}},
    {0x200, false, "account_failed_address2invalid", "Address2 invalid", {13}},
    {0x400, false, "account_failed_postalcodeinvalid", "Postalcode invalid", {11}},
    {0x800, false, "account_failed_provinceinvalid", "Province invalid", {10}},
    {0x1000, false, "account_failed_cityinvalid", "City invalid", {9}},
    {0x2000, false, "account_failed_phonenumberinvalid", "PhoneNumber invalid", {7}},
    {0x4000, false, "account_failed_mobilephoneinvalid", "MobilePhone invalid", {8}},
    {0x8000, false, "account_failed_genderinvalid", "Gender invalid", {}},
    {0x1, true, "account_failed_internalerror", "InternalError", {}},
    {0x2, true, "account_failed_disabled", "Disabled", {}},
    {0x4, true, "account_failed_emailinuse", "EmailInUse", {3, 4}},
    {0x8, true, "account_failed_usernameinuse", "UserNameInUse", {0}},
    {0x10, true, "account_failed_passwordsdontmatch", "PasswordsDontMatch", {1, 2}},
    {0x20, true, "account_failed_avatarnameinuse", "AvatarNameInUse", {0}},
    {0x40, true, nullptr, "MustAgree", {}},
};

// Text that does not start with a number gives 0, so a date part left on its blank entry is sent
// as 0, while "1985" gives 1985.
S32 decimal(const std::string& text)
{
   return S32(std::atoi(text.c_str()));
}

GuiCheckBoxCtrl* newCheckBox(const char* captionPhrase)
{
   auto* box = new GuiCheckBoxCtrl;
   box->setText(phrase(captionPhrase).c_str());
   return box;
}

} // namespace

GuiCreateAccount::GuiCreateAccount() = default;
GuiCreateAccount::~GuiCreateAccount() = default;

// The position is provisional until layoutFields runs. Each drop-down counts as required and gets
// a star. Null can also mean that a script deleted the form itself, so members are touched only
// when a child came back, and the callers test their own pointer to the form.
GuiDropdownWithText* GuiCreateAccount::addDropdown(const char* labelPhrase)
{
   GuiDropdownWithText* added =
       addChild(this, new GuiDropdownWithText, nullptr, Point2I(0, 0), Point2I(294, 19));
   if (added)
   {
      added->setLabel(phrase(labelPhrase));
      mRequiredControls.emplace_back(added);
   }
   return added;
}

// The name is given before the base links the script namespaces, which
// include the object's name. Every child's registration runs scripts that
// may delete the form: each step checks that it is still there.
bool GuiCreateAccount::onAdd()
{
   assignName("GUI_M_CreateAccount");
   SimObjectPtr<GuiCreateAccount> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   mBackground.setFromFile("vexa/client/gui/main_menu/images/createaccount_background",
                           &GFXDefaultGUIProfile);
   // The order matters: fillChoices fills the terms text and the drop-downs that addTexts and
   // addDropdowns made, and layoutFields places the rows of all earlier steps. The test after each
   // step ends the loop once a script has deleted the form.
   for (void (GuiCreateAccount::*step)() :
        {&GuiCreateAccount::addTextFields, &GuiCreateAccount::addButtonsAndBoxes,
         &GuiCreateAccount::addTexts, &GuiCreateAccount::addDropdowns,
         &GuiCreateAccount::fillChoices, &GuiCreateAccount::layoutFields})
   {
      (this->*step)();
      if (!self)
         return true;
   }
   if (GuiEditTextWithText* first = getField(UserName))
      if (GuiDynamicTextEdit* edit = first->getEdit())
         edit->makeFirstResponder(true);
   return true;
}

void GuiCreateAccount::addTextFields()
{
   SimObjectPtr<GuiCreateAccount> self = this;
   for (const FieldSpec& spec : Fields)
   {
      GuiEditTextWithText* field = addChild(this, new GuiEditTextWithText, "gui_profile_default",
                                            Point2I(0, 0), Point2I(294, 19));
      if (!self)
         return;
      // A field that could not be added is still appended, as null, so that the later ones keep
      // the index their enumerator expects.
      mTextFields.emplace_back(field);
      if (!field)
         continue;
      field->setLabel(phrase(spec.labelPhrase));
      if (spec.password)
         if (GuiDynamicTextEdit* edit = field->getEdit())
            edit->setPassword();
      if (spec.required)
         mRequiredControls.emplace_back(field);
   }
}

void GuiCreateAccount::addButtonsAndBoxes()
{
   SimObjectPtr<GuiCreateAccount> self = this;
   GuiCallbackButton* create =
       newTextButton(this, phrase("account_create"), &GuiCreateAccount::submit);
   // Keeps the button's right edge 42 pixels from the form's: with a form 800 wide and a button of
   // 120 it starts at 638. The button's width settles only once its pictures are loaded, so
   // onRender repeats this sum.
   mCreateButton =
       addButton(this, create, Point2I(getExtent().x - create->getExtent().x - 42, 546));
   if (self)
      mCancelButton =
          addButton(this, newTextButton(this, phrase("account_cancel"), &GuiCreateAccount::cancel),
                    Point2I(42, 546));
   if (self)
      mAcceptBox = addChild(this, newCheckBox("account_accept"), "gui_profile_checkbox",
                            Point2I(450, 522), Point2I(300, 20));
   if (GuiCheckBoxCtrl* accept = mAcceptBox)
      mRequiredControls.emplace_back(accept);
   // The place is provisional; layoutFields moves the box down to the row at y 522.
   if (self)
      mNoEmailBox = addChild(this, newCheckBox("account_disable_email"), "gui_profile_checkbox",
                             Point2I(147, 200), Point2I(400, 20));
}

void GuiCreateAccount::addTexts()
{
   SimObjectPtr<GuiCreateAccount> self = this;
   mHelpText = addChild(this, newMarkup("gui_profile_small_ml_text", phrase("account_help")),
                        nullptr, Point2I(349, 53), Point2I(409, 51));
   if (self)
   {
      // The text starts empty and is filled by fillChoices. It is 380 wide in a pane of 409, which
      // leaves 29 pixels beside it, and the pane ends at y 146 + 370 = 516.
      ScrolledText terms = addScrolledText(this, new GuiExScrollCtrl, "gui_profile_scroll_horiz",
                                           RectI(349, 146, 409, TermsPaneHeight),
                                           newMarkup("gui_profile_small_ml_text", ""),
                                           RectI(0, 0, 380, 51));
      mTermsScroll = terms.pane;
      mTermsText = terms.text;
   }
   if (self)
      mHeaderText =
          addChild(this, newMarkup("gui_profile_very_large_ml_text", phrase("account_header")),
                   nullptr, Point2I(32, 32), Point2I(380, 51));
}

void GuiCreateAccount::addDropdowns()
{
   SimObjectPtr<GuiCreateAccount> self = this;
   // Appended in the order year, month, day, null included, so that the enumerators index the
   // vector and the direct lookups below stay in range.
   for (const char* label : {"account_birthyear", "account_birthmonth", "account_birthday"})
   {
      GuiDropdownWithText* field = addDropdown(label);
      if (!self)
         return;
      mBirthDateFields.emplace_back(field);
   }
   if (GuiDropdownWithText* year = mBirthDateFields[Year])
   {
      year->addEntry(" ", 0);
      // The newest year comes first: 2008 has id 1 and 1900 has id 109. The id only marks the
      // choice, as buildRequest sends the entry's text.
      for (S32 value = 2008, id = 1; value >= 1900; --value, ++id)
         year->addEntry(std::to_string(value), id);
   }
   if (GuiDropdownWithText* day = mBirthDateFields[Day])
   {
      day->addEntry(" ", 0);
      for (S32 value = 1; value <= 31; ++value)
         day->addEntry(std::to_string(value), value);
   }
   mCountryField = addDropdown("account_country");
   if (self)
      mGenderField = addDropdown("account_gender");
}

void GuiCreateAccount::fillChoices()
{
   if (GuiDropdownWithText* gender = mGenderField)
   {
      gender->addEntry(" ", 0);
      gender->addEntry(phrase("account_gender_f"), 1);
      gender->addEntry(phrase("account_gender_m"), 2);
   }
   const char* labels[] = {"account_birthyear", "account_birthmonth", "account_birthday"};
   for (U32 which = Year; which <= Day; ++which)
      if (GuiDropdownWithText* field = getBirthDateField(BirthDate(which)))
         field->setLabel(phrase(labels[which]));
   if (GuiDropdownWithText* month = getBirthDateField(Month))
   {
      month->addEntry(" ", 0);
      for (S32 value = 1; value <= 12; ++value)
         month->addEntry(std::to_string(value), value);
   }

   FileObject countries;
   if (GuiDropdownWithText* country = mCountryField;
       country && countries.openForRead(CountriesFile))
   {
      // The names start after three bytes that are skipped, one to a line; empty lines are left
      // out.
      countries.skipBytes(3);
      std::vector<std::string> names;
      while (!countries.isEOF())
      {
         std::string line = reinterpret_cast<const char*>(countries.readLine());
         if (!line.empty())
            names.push_back(line);
      }
      S32 id = 0;
      // Added from the last line to the first: for lines A, B, C the ids are C 0, B 1 and A 2.
      // This list has no blank entry, so the last line of the file is the choice shown at first.
      for (auto name = names.rbegin(); name != names.rend(); ++name)
         country->addEntry(*name, id++);
   }

   std::string terms;
   // When the terms cannot be read the pane stays empty.
   if (GuiMLTextCtrl* text = mTermsText; text && readTermsOfUse(terms))
      setMarkup(text, terms);
   // Comes last because the entries must exist before id 0 is selected, and because selecting may
   // delete the form.
   showUntouchedChoices();
}

// An untouched drop-down sends its entry with id 0 (the blank entry, or the
// country listed first); each shows that entry until the player chooses, so
// that what the form shows is what it sends. Selecting runs the drop-down's
// "onCancel" script, which may delete the form.
void GuiCreateAccount::showUntouchedChoices()
{
   SimObjectPtr<GuiCreateAccount> self = this;
   // A local copy of the pointers, since the form's own vector would be gone if a script deleted
   // the form in the middle of the loop.
   std::vector<SimObjectPtr<GuiDropdownWithText>> dropdowns = {mGenderField, mCountryField};
   dropdowns.insert(dropdowns.end(), mBirthDateFields.begin(), mBirthDateFields.end());
   for (SimObjectPtr<GuiDropdownWithText>& dropdown : dropdowns)
   {
      if (GuiDropdownWithText* field = dropdown)
         field->setSelected(0);
      if (!self)
         return;
   }
}

// Rows 22 pixels apart from y 67; the personal rows start again at 192.
void GuiCreateAccount::layoutFields()
{
   std::vector<GuiControl*> rows;
   for (size_t i = UserName; i <= RepeatedEmail; ++i)
      rows.push_back(getField(i));
   rows.push_back(nullptr); // the jump to 192
   rows.push_back(getField(FirstName));
   rows.push_back(getField(LastName));
   rows.push_back(mGenderField);
   for (U32 which = Year; which <= Day; ++which)
      rows.push_back(getBirthDateField(BirthDate(which)));
   for (size_t i = Phone; i <= State; ++i)
      rows.push_back(getField(i));
   rows.push_back(mCountryField);
   for (size_t i = PostalCode; i <= Address2; ++i)
      rows.push_back(getField(i));

   // The first five rows take y 67 to 155; y is then 177 and the null entry moves it to 192. The
   // personal rows run from 192 to 478, so the last one, 19 high, ends at 497 and stays clear of
   // the boxes at 522. In that part a missing control leaves its 22 pixels empty and the others
   // keep their places.
   S32 y = 67;
   for (GuiControl* row : rows)
   {
      if (row == nullptr && y < 192)
      {
         y = 192;
         continue;
      }
      if (row)
         row->setPosition(Point2I(15, y));
      y += 22;
   }
   // The run from onAdd settles the position; the caption width is fitted in the run from onWake,
   // when the font is loaded.
   if (GuiCheckBoxCtrl* noEmail = mNoEmailBox)
   {
      noEmail->setPosition(Point2I(162, 522));
      fitCheckBoxToCaption(noEmail, 10);
   }
   if (GuiCheckBoxCtrl* accept = mAcceptBox)
      fitCheckBoxToCaption(accept, 15);
}

// The form wakes with the title screen holding it: the screen change fades.
bool GuiCreateAccount::onWake()
{
   SimObjectPtr<GuiCreateAccount> self = this; // its onWake script may delete it
   if (!Parent::onWake() || !self)
      return false;
   startScreenFade();
   // The caption widths need the profiles' fonts, loaded now.
   layoutFields();
   return true;
}

void GuiCreateAccount::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (mBackground)
   {
      device->mBitmapModulation = ColorI(255, 255, 255, 255);
      device->drawBitmapSubRect(
          mBackground, RectI(offset, getExtent()),
          RectI(Point2I(0, 0), mBackground->getPictureSize()));
   }
   // The create button works only while the terms are accepted; its caption
   // is laid out again (with the matching colour) when that changes.
   GuiCallbackButton* create = mCreateButton;
   GuiCheckBoxCtrl* accept = mAcceptBox;
   if (create)
   {
      // A missing box counts as not accepted, so the button cannot be used without one. setActive
      // is called only on a change and not at each frame.
      const bool accepted = accept && accept->isStateOn();
      if (accepted != create->isActive())
         create->setActive(accepted);
      create->setPosition(
          Point2I(getExtent().x - create->getExtent().x - 42, create->getPosition().y));
   }
   // The stars borrow their font and colour from the user name's field; without that field none
   // are drawn.
   GuiEditTextWithText* first = getField(UserName);
   GuiControlProfile* profile = first ? first->getControlProfile() : nullptr;
   if (GFont* font = profile ? profile->mFont.getObject() : nullptr)
   {
      device->mBitmapModulation = profile->mFontColor;
      // A star stands 2 pixels right of its control and 3 down: a field at x 15 and 294 wide gets
      // it at x 311. Controls deleted in the meantime are skipped.
      for (SimObjectPtr<GuiControl>& held : mRequiredControls)
         if (GuiControl* control = held)
            device->drawText(
                font, offset + control->getPosition() + Point2I(control->getExtent().x + 2, 3),
                "*");
      // Put back to white before the children are drawn, which would otherwise start with the
      // colour of the stars.
      device->mBitmapModulation = ColorI(255, 255, 255, 255);
   }
   drawChildren(offset, updateRect);
}

// --- the request and the answer --------------------------------------------------------------

std::string GuiCreateAccount::getUserName() const
{
   GuiEditTextWithText* field = getField(UserName);
   return field ? field->getValue() : std::string();
}

std::string GuiCreateAccount::getPassword() const
{
   GuiEditTextWithText* field = getField(Password);
   return field ? field->getValue() : std::string();
}

// Null for an index past the end as well as for a deleted field, so it may be called before
// addTextFields has filled the vector.
GuiEditTextWithText* GuiCreateAccount::getField(size_t index) const
{
   return index < mTextFields.size() ? mTextFields[index].getObject() : nullptr;
}

GuiDropdownWithText* GuiCreateAccount::getBirthDateField(BirthDate which) const
{
   return which < mBirthDateFields.size() ? mBirthDateFields[which].getObject() : nullptr;
}

// A missing control gives an empty text, or false for the check box, so the request can be filled
// from an incomplete form. Nothing is validated here: faulty entries come back as error bits to
// checkResponse.
void GuiCreateAccount::buildRequest(AccountRegistrationRequest& request) const
{
   auto text = [this](Field index)
   {
      GuiEditTextWithText* field = getField(index);
      return field ? field->getValue() : std::string();
   };
   auto chosen = [](GuiDropdownWithText* dropdown)
   { return dropdown ? dropdown->getSelectedText() : std::string(); };
   request.userName = text(UserName);
   request.email = text(Email);
   GuiCheckBoxCtrl* noEmail = mNoEmailBox;
   request.noEmail = noEmail && noEmail->isStateOn();
   request.firstName = text(FirstName);
   request.lastName = text(LastName);
   request.birthYear = decimal(chosen(getBirthDateField(Year)));
   request.birthMonth = decimal(chosen(getBirthDateField(Month)));
   request.birthDay = decimal(chosen(getBirthDateField(Day)));
   request.country = chosen(mCountryField);
   request.password = text(Password);
   request.repeatedPassword = text(RepeatedPassword);
   // The list shows phrases of the current language, so the choice is compared with the same
   // phrase. Any other choice, the blank entry included, is sent as "M".
   request.gender = chosen(mGenderField) == phrase("account_gender_f") ? "F" : "M";
   request.phone = text(Phone);
   request.mobilePhone = text(MobilePhone);
   request.city = text(City);
   request.state = text(State);
   request.postalCode = text(PostalCode);
   request.address1 = text(Address1);
   request.address2 = text(Address2);
}

// The request goes out once a new connection is open; when none opens, a
// box says so.
void GuiCreateAccount::submit()
{
   // Held by a shared pointer because the request has to outlive this call while the connection is
   // being opened.
   auto request = std::make_shared<AccountRegistrationRequest>();
   buildRequest(*request);
   // Captures nothing of the form, so the report does not depend on the form still being there.
   auto reportFailure = [](bool sent) {
      if (!sent)
         openMessageBox(new GuiMessageBox("Create account error (LOCALIZE)",
                                          "Could not connect to thaumarchs server (LOCALIZE)",
                                          GuiMessageBox::TypeInformation, "", ""));
   };
   GameServer::ServerCoupling::getInstance()->sendAccountRegistration(std::move(request),
                                                                      reportFailure);
}

void GuiCreateAccount::cancel()
{
   // Does nothing while there is no main menu. The form is not deleted here.
   if (GuiFrameMainmenu* menu = findMainmenu())
      menu->showLoginControls(true);
}

bool GuiCreateAccount::checkResponse(const AccountRegistrationResponse& response)
{
   // Flags from an earlier answer are cleared first, so that a field corrected since then does not
   // stay marked.
   for (SimObjectPtr<GuiEditTextWithText>& field : mTextFields)
      if (GuiEditTextWithText* held = field)
         if (GuiDynamicTextEdit* edit = held->getEdit())
            edit->mError = false;
   // The words are compared as signed numbers: 0 means no error, and a word with its top bit set
   // reads as negative and counts the same. One positive word is enough to go on to the error
   // list.
   if (S32(response.errorsA) <= 0 && S32(response.errorsB) <= 0 && S32(response.errorsC) <= 0)
      return true;
   SimObjectPtr<GuiCreateAccount> self = this;
   // Taking back the acceptance makes onRender switch the create button off, so the player has to
   // accept again before the next attempt.
   if (GuiCheckBoxCtrl* accept = mAcceptBox)
      accept->setStateViaAction(false); // its command may delete the form
   if (!self)
      return false;

   std::string text = phrase("account_failed") + "\n";
   // A and B share one set of bits and are tested as one word. With 0x2 in A and 0x4 in C, the
   // loop lists an invalid user name and an email in use, and flags fields 0, 3 and 4.
   const U32 wordAB = response.errorsA | response.errorsB;
   for (const ErrorSpec& error : Errors)
   {
      if (((error.wordC ? response.errorsC : wordAB) & error.bit) == 0)
         continue;
      if (error.phrase)
         text += "\n<color:ea3f3f>- " + phrase(error.phrase);
      Con::printf("Create account: %s", error.log);
      for (U32 index : error.fields)
         if (GuiEditTextWithText* field = getField(index))
            if (GuiDynamicTextEdit* edit = field->getEdit())
               edit->mError = true;
   }
   openMessageBoxIn("GUI_Mainmenu", new GuiMessageBox(phrase("account_failed_caption"), text,
                                                      GuiMessageBox::TypeInformation, "", ""));
   return false;
}

void GuiCreateAccount::onRemove()
{
   mBackground = nullptr;
   // These are second references to controls that are deleted through their own members below.
   mRequiredControls.clear();
   // Deletes a child if it still exists. The parameter is generic because the members point to
   // different control types.
   auto drop = [](auto& held)
   {
      if (GuiControl* control = held)
         control->deleteObject();
   };
   for (auto& field : mTextFields)
      drop(field);
   for (auto& field : mBirthDateFields)
      drop(field);
   drop(mCountryField);
   drop(mGenderField);
   drop(mCreateButton);
   drop(mCancelButton);
   drop(mAcceptBox);
   drop(mNoEmailBox);
   drop(mHelpText);
   drop(mTermsText);
   drop(mTermsScroll);
   drop(mHeaderText);
   Parent::onRemove();
}
} // namespace Thaumarchs
