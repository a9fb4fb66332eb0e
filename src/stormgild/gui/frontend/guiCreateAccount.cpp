#include "stormgild/gui/frontend/guiCreateAccount.h"

#include "console/console.h"
#include "core/fileObject.h"
#include "gfx/gFont.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiControlProfile.h"
#include "stormgild/gameserver/accountRegistration.h"
#include "stormgild/gameserver/serverCoupling.h"
#include "stormgild/gui/frontend/guiEditTextWithText.h"
#include "stormgild/gui/frontend/guiFrameMainmenu.h"
#include "stormgild/gui/frontend/guiTermsOfUse.h"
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

struct FieldSpec
{
   const char* labelPhrase;
   bool password;
   bool required;
};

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

std::string phrase(const char* key)
{
   return LanguageParser::getInstance()->findPhrase(key);
}

S32 decimal(const std::string& text)
{
   return S32(std::atoi(text.c_str()));
}
} // namespace

GuiCreateAccount::GuiCreateAccount() = default;
GuiCreateAccount::~GuiCreateAccount() = default;

Dropdown* GuiCreateAccount::addDropdown(const char* labelPhrase)
{
   Dropdown* dropdown = newDropdown();
   dropdown->setExtent(Point2I(294, 19));
   dropdown->setLabel(phrase(labelPhrase));
   Dropdown* added = adopt(this, dropdown);
   if (added)
      mRequiredControls.emplace_back(added);
   return added;
}

// The name is given before the base links the script namespaces, which
// include the object's name.
bool GuiCreateAccount::onAdd()
{
   assignName("GUI_M_CreateAccount");
   // An onAdd script may delete the control.
   SimObjectPtr<GuiControl> alive = this;
   if (!Parent::onAdd())
      return false;
   if (!alive)
      return true;
   mBackground.setFromFile("vexa/client/gui/main_menu/images/createaccount_background",
                           &GFXDefaultGUIProfile);

   for (const FieldSpec& spec : Fields)
   {
      auto* field = new GuiEditTextWithText;
      useProfile(field, "gui_profile_default");
      field->setExtent(Point2I(294, 19));
      mTextFields.emplace_back(adopt(this, field));
      if (GuiEditTextWithText* added = mTextFields.back())
      {
         added->setLabel(phrase(spec.labelPhrase));
         if (spec.password)
            added->getEdit()->setPasswordMask("*");
         if (spec.required)
            mRequiredControls.emplace_back(added);
      }
   }

   SimObjectPtr<GuiCreateAccount> self = this;
   auto callback = [self](void (GuiCreateAccount::*operation)()) -> Action
   {
      return [self, operation]
      {
         if (GuiCreateAccount* form = self)
            (form->*operation)();
      };
   };
   PictureButton* create =
       newCaptionButton("vexa/client/gui/images/button", phrase("account_create"),
                        callback(&GuiCreateAccount::submit));
   create->setPosition(Point2I(getExtent().x - create->getExtent().x - 42, 546));
   mCreateButton = adopt(this, create);
   PictureButton* cancelButton =
       newCaptionButton("vexa/client/gui/images/button", phrase("account_cancel"),
                        callback(&GuiCreateAccount::cancel));
   cancelButton->setPosition(Point2I(42, 546));
   mCancelButton = adopt(this, cancelButton);

   CheckBox* accept = newCheckBox(phrase("account_accept"));
   place(accept, Point2I(450, 522), Point2I(300, 20));
   mAcceptBox = adopt(this, accept);
   if (mAcceptBox)
      mRequiredControls.emplace_back(mAcceptBox.getObject());
   CheckBox* noEmail = newCheckBox(phrase("account_disable_email"));
   place(noEmail, Point2I(147, 200), Point2I(400, 20));
   mNoEmailBox = adopt(this, noEmail);

   TextLabel* help = newTextLabel("gui_profile_small_ml_text");
   place(help, Point2I(349, 53), Point2I(409, 51));
   help->setText(phrase("account_help"));
   mHelpText = adopt(this, help);
   GuiControl* scroll = newScrollPane("gui_profile_scroll_horiz");
   place(scroll, Point2I(349, 146), Point2I(409, 385));
   mTermsScroll = adopt(this, scroll);
   if (GuiControl* held = mTermsScroll)
   {
      TextLabel* terms = newTextLabel("gui_profile_small_ml_text");
      place(terms, Point2I(0, 0), Point2I(380, 51));
      mTermsText = adopt(held, terms);
   }
   TextLabel* header = newTextLabel("gui_profile_very_large_ml_text");
   place(header, Point2I(32, 32), Point2I(380, 51));
   header->setText(phrase("account_header"));
   mHeaderText = adopt(this, header);

   for (const char* label : {"account_birthyear", "account_birthmonth", "account_birthday"})
      mBirthDateFields.emplace_back(addDropdown(label));
   if (Dropdown* year = mBirthDateFields[Year])
   {
      year->appendEntry(" ", 0);
      for (S32 value = 2008, id = 1; value >= 1900; --value, ++id)
         year->appendEntry(std::to_string(value), id);
   }
   if (Dropdown* day = mBirthDateFields[Day])
   {
      day->appendEntry(" ", 0);
      for (S32 value = 1; value <= 31; ++value)
         day->appendEntry(std::to_string(value), value);
   }
   mCountryField = addDropdown("account_country");
   mGenderField = addDropdown("account_gender");

   fillChoices();
   layoutFields();
   if (GuiEditTextWithText* first = getField(UserName))
      if (TextEdit* edit = first->getEdit())
         edit->makeFirstResponder(true);
   return true;
}

void GuiCreateAccount::fillChoices()
{
   if (Dropdown* gender = mGenderField)
   {
      gender->appendEntry(" ", 0);
      gender->appendEntry(phrase("account_gender_f"), 1);
      gender->appendEntry(phrase("account_gender_m"), 2);
   }
   const char* labels[] = {"account_birthyear", "account_birthmonth", "account_birthday"};
   for (U32 which = Year; which <= Day; ++which)
      if (Dropdown* field = getBirthDateField(BirthDate(which)))
         field->setLabel(phrase(labels[which]));
   if (Dropdown* month = getBirthDateField(Month))
   {
      month->appendEntry(" ", 0);
      for (S32 value = 1; value <= 12; ++value)
         month->appendEntry(std::to_string(value), value);
   }

   FileObject countries;
   if (Dropdown* country = mCountryField; country && countries.openForRead(CountriesFile))
   {
      countries.skipBytes(3);
      std::vector<std::string> names;
      while (!countries.isEOF())
      {
         std::string line = reinterpret_cast<const char*>(countries.readLine());
         if (!line.empty())
            names.push_back(line);
      }
      S32 id = 0;
      for (auto name = names.rbegin(); name != names.rend(); ++name)
         country->appendEntry(*name, id++);
   }

   std::string terms;
   if (TextLabel* text = mTermsText; text && readTermsOfUse(terms))
      text->setText(terms);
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
   if (CheckBox* noEmail = mNoEmailBox)
   {
      noEmail->setPosition(Point2I(162, 522));
      noEmail->setWidth(noEmail->captionWidth() + 10);
   }
   if (CheckBox* accept = mAcceptBox)
      accept->setWidth(accept->captionWidth() + 15);
}

bool GuiCreateAccount::onWake()
{
   if (!Parent::onWake())
      return false;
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
          RectI(0, 0, S32(mBackground->getBitmapWidth()), S32(mBackground->getBitmapHeight())));
   }
   PictureButton* create = mCreateButton;
   CheckBox* accept = mAcceptBox;
   if (create)
   {
      create->setActive(accept && accept->isTicked());
      create->setPosition(
          Point2I(getExtent().x - create->getExtent().x - 42, create->getPosition().y));
   }
   GuiEditTextWithText* first = getField(UserName);
   GuiControlProfile* profile = first ? first->getControlProfile() : nullptr;
   if (GFont* font = profile ? profile->mFont.getObject() : nullptr)
   {
      device->mBitmapModulation = profile->mFontColor;
      for (SimObjectPtr<GuiControl>& held : mRequiredControls)
         if (GuiControl* control = held)
            device->drawText(
                font, offset + control->getPosition() + Point2I(control->getExtent().x + 2, 3),
                "*");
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

GuiEditTextWithText* GuiCreateAccount::getField(size_t index) const
{
   return index < mTextFields.size() ? mTextFields[index].getObject() : nullptr;
}

Dropdown* GuiCreateAccount::getBirthDateField(BirthDate which) const
{
   return which < mBirthDateFields.size() ? mBirthDateFields[which].getObject() : nullptr;
}

void GuiCreateAccount::buildRequest(AccountRegistrationRequest& request) const
{
   auto text = [this](Field index)
   {
      GuiEditTextWithText* field = getField(index);
      return field ? field->getValue() : std::string();
   };
   auto chosen = [](Dropdown* dropdown)
   { return dropdown ? dropdown->getSelectedText() : std::string(); };
   request.userName = text(UserName);
   request.email = text(Email);
   CheckBox* noEmail = mNoEmailBox;
   request.noEmail = noEmail && noEmail->isTicked();
   request.firstName = text(FirstName);
   request.lastName = text(LastName);
   request.birthYear = decimal(chosen(getBirthDateField(Year)));
   request.birthMonth = decimal(chosen(getBirthDateField(Month)));
   request.birthDay = decimal(chosen(getBirthDateField(Day)));
   request.country = chosen(mCountryField);
   request.password = text(Password);
   request.repeatedPassword = text(RepeatedPassword);
   request.gender = chosen(mGenderField) == phrase("account_gender_f") ? "F" : "M";
   request.phone = text(Phone);
   request.mobilePhone = text(MobilePhone);
   request.city = text(City);
   request.state = text(State);
   request.postalCode = text(PostalCode);
   request.address1 = text(Address1);
   request.address2 = text(Address2);
}

void GuiCreateAccount::submit()
{
   AccountRegistrationRequest request;
   buildRequest(request);
   if (GameServer::ServerCoupling::getInstance()->sendAccountRegistration(request))
      return;
   showMessageBox(newMessageBox("Create account error (LOCALIZE)",
                                "Could not connect to thaumarchs server (LOCALIZE)", 1));
}

void GuiCreateAccount::cancel()
{
   if (GuiFrameMainmenu* menu = findMainmenu())
      menu->showLoginControls(true);
}

bool GuiCreateAccount::checkResponse(const AccountRegistrationResponse& response)
{
   for (SimObjectPtr<GuiEditTextWithText>& field : mTextFields)
      if (GuiEditTextWithText* held = field)
         if (TextEdit* edit = held->getEdit())
            edit->setError(false);
   if (S32(response.errorsA) <= 0 && S32(response.errorsB) <= 0 && S32(response.errorsC) <= 0)
      return true;
   if (CheckBox* accept = mAcceptBox)
      accept->setStateViaAction(false);

   std::string text = phrase("account_failed") + "\n";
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
            if (TextEdit* edit = field->getEdit())
               edit->setError(true);
   }
   showMessageBoxIn("GUI_Mainmenu", newMessageBox(phrase("account_failed_caption"), text, 1));
   return false;
}

void GuiCreateAccount::onRemove()
{
   mBackground = nullptr;
   mRequiredControls.clear();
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
