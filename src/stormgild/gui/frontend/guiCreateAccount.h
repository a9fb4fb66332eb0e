// GuiCreateAccount: the 800 x 600 form on which a new player creates an
// account, a hidden child of the title screen shown by its account button.
// The player fills fourteen labelled text fields, the birth date, gender and
// country drop-downs, reads the terms of use and must tick their acceptance
// before the create button works; the form sends an account registration to
// the game server (AccountRegistrationRequest) and, when the server answers
// with errors, lists them all in one box and flags the fields concerned.
// It names itself "GUI_M_CreateAccount".
//
// Countries come from "vexa/data/countries.txt" (its first three bytes, a
// UTF-8 signature, skipped; one name per line; empty lines left out), listed
// last line first.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiButtonCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiControl.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/kit/guiExPopUpMenuCtrl.h"
#include "stormgild/gui/kit/guiExScrollCtrl.h"

#include <string>
#include <vector>

namespace Thaumarchs
{
namespace GameServer
{
class AccountRegistrationRequest;
class AccountRegistrationResponse;
} // namespace GameServer

class GuiEditTextWithText;

class GuiCreateAccount : public GuiControl
{
public:
   typedef GuiControl Parent;
   static constexpr size_t FieldCount = 14;
   enum Field : U32
   {
      UserName,
      Password,
      RepeatedPassword,
      Email,
      RepeatedEmail,
      FirstName,
      LastName,
      Phone,
      MobilePhone,
      City,
      State,
      PostalCode,
      Address1,
      Address2,
   };
   enum BirthDate : U32
   {
      Year,
      Month,
      Day
   };

   GuiCreateAccount();
   ~GuiCreateAccount() override;

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   bool onWake() override;

   void fillChoices();
   void layoutFields();
   // The request built from what the form holds.
   void buildRequest(GameServer::AccountRegistrationRequest& request) const;
   void submit();
   void cancel();
   // True when the response reports no error; otherwise the error box.
   bool checkResponse(const GameServer::AccountRegistrationResponse& response);
   std::string getUserName() const;
   std::string getPassword() const;

   GuiEditTextWithText* getField(size_t index) const;
   GuiDropdownWithText* getBirthDateField(BirthDate which) const;
   GuiDropdownWithText* getCountryField() const { return mCountryField; }
   GuiDropdownWithText* getGenderField() const { return mGenderField; }
   GuiCheckBoxCtrl* getAcceptBox() const { return mAcceptBox; }
   GuiCheckBoxCtrl* getNoEmailBox() const { return mNoEmailBox; }
   GuiCallbackButton* getCreateButton() const { return mCreateButton; }
   GuiMLTextCtrl* getTermsText() const { return mTermsText; }
   size_t getRequiredCount() const { return mRequiredControls.size(); }

private:
   // Each step stops when scripts deleted the form.
   void addTextFields();
   void addButtonsAndBoxes();
   void addTexts();
   void addDropdowns();
   GuiDropdownWithText* addDropdown(const char* labelPhrase);
   // Each drop-down shows the entry an untouched one sends (id 0).
   void showUntouchedChoices();

   GFXTexHandle mBackground;
   std::vector<SimObjectPtr<GuiDropdownWithText>> mBirthDateFields;
   std::vector<SimObjectPtr<GuiEditTextWithText>> mTextFields;
   SimObjectPtr<GuiDropdownWithText> mCountryField;
   SimObjectPtr<GuiDropdownWithText> mGenderField;
   SimObjectPtr<GuiCallbackButton> mCreateButton;
   SimObjectPtr<GuiCallbackButton> mCancelButton;
   SimObjectPtr<GuiCheckBoxCtrl> mAcceptBox;
   SimObjectPtr<GuiCheckBoxCtrl> mNoEmailBox;
   SimObjectPtr<GuiMLTextCtrl> mHelpText;
   SimObjectPtr<GuiMLTextCtrl> mTermsText;
   SimObjectPtr<GuiMLTextCtrl> mHeaderText;
   SimObjectPtr<GuiExScrollCtrl> mTermsScroll;
   std::vector<SimObjectPtr<GuiControl>> mRequiredControls;
};
} // namespace Thaumarchs
