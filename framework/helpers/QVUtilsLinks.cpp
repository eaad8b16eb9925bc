// Links, mail, dialogs, sharing, the plug-in's more-games button and dialog, rating.
#include <array>
#include <string_view>

#include "engine/core/Format.h"
#include "framework/helpers/ActionParams.h"
#include "framework/helpers/QVUtils.h"

namespace {

using ActionParams::Flag;
using ActionParams::Join;
using Engine::Format::Int;

// The white space a link loses at its ends: the ASCII controls and blank, and
// the Unicode spaces, line and paragraph separators, in UTF-8.
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    "\t", "\n", "\v", "\f", "\r", " ", "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
    "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

// The length of the white space that text begins with (atEnd: ends with), 0 for none.
size_t WhiteSpaceAt(std::string_view text, bool atEnd) {
  // In UTF-8 no character is the beginning or end of another, so at most one entry fits and the
  // order of the table does not matter.
  for (std::string_view w : kWhiteSpace)
    if (atEnd ? text.ends_with(w) : text.starts_with(w)) return w.size();
  return 0;
}

std::string Trim(std::string_view text) {
  while (size_t n = WhiteSpaceAt(text, false)) text.remove_prefix(n);
  while (size_t n = WhiteSpaceAt(text, true)) text.remove_suffix(n);
  // Both loops take off whole characters until none fits, so a text of nothing but white space
  // ends up empty. White space inside the text stays.
  return std::string(text);
}

}  // namespace

// ---------------------------------------------------------------- links, mail, dialogs, sharing

void QVUtils::OpenURL(const std::string& url, bool openInApp) {
  // The mark for opening inside the app is added after trimming, directly behind the link: " a "
  // becomes "a|||1". Without openInApp the trimmed link goes out alone.
  CallAction_Void(ACTION_VOID_OPENURL, Trim(url) + (openInApp ? "|||1" : ""));
}

void QVUtils::SendEMail(const std::string& toAddress, const std::string& subject, const std::string& content,
                        const std::string& attachment) {
  // The order of the four fields is fixed: address, subject, content, attachment. A caller of the
  // single-text form below must build the same layout itself.
  SendEMail(Join({toAddress, subject, content, attachment}, "|"));
}

void QVUtils::SendEMail(const std::string& allInOne) { CallAction_Void(ACTION_VOID_SENDMAIL, allInOne); }

void QVUtils::ShowMessageBox(const std::string& titleAndMessage) {
  // The tag -1 and the null callback mean that the caller hears nothing when the box is closed;
  // ShowMessageBoxYesNo passes both on for an answer.
  CallAction_Void_Callback(ACTION_VOID_CALLBACK_DIALOG_OK, -1, titleAndMessage, nullptr);
}

void QVUtils::ShowMessageBox(const std::string& title, const std::string& message) {
  ShowMessageBox(Join({title, message}, "|"));
}

void QVUtils::ShowMessageBoxYesNo(const std::string& titleAndMessage, int callbackTag,
                                  OnActionCallbackDelegate callback) {
  CallAction_Void_Callback(ACTION_VOID_CALLBACK_DIALOG_YESNO, callbackTag, titleAndMessage, std::move(callback));
}

void QVUtils::ShowMessageBoxYesNo(const std::string& title, const std::string& message, int callbackTag,
                                  OnActionCallbackDelegate callback) {
  // Joins title and message in the same way as ShowMessageBox, then leaves the rest to the form
  // that takes one text.
  ShowMessageBoxYesNo(Join({title, message}, "|"), callbackTag, std::move(callback));
}

void QVUtils::FacebookUploadPhoto(const std::string& photoFileName, const std::string& description,
                                  const std::string& facebookId) {
  // facebookId comes first in the joined text although it is the last parameter; keep this order
  // when changing the signature.
  CallAction_Void(ACTION_VOID_UPLOAD_PHOTO_FACEBOOK, Join({facebookId, photoFileName, description}, "|"));
}

void QVUtils::SharePhoto(const std::string& photoFileName, const std::string& description,
                         const std::string& facebookId) {
  FacebookUploadPhoto(photoFileName, description, facebookId);
}

void QVUtils::RichSharePhoto(const std::string& photoFileName, const std::string& description, const std::string&,
                             const std::string&) {
  // The photo goes out with an empty facebookId, by the same path as SharePhoto.
  SharePhoto(photoFileName, description, "");
}

void QVUtils::ShowAwardDialog(const std::string& thisAppId, const std::string& url) {
  // The two fields are separated by "|", as in ShowForParentDialog, while the more-games calls
  // further down use commas.
  CallAction_Void(ACTION_VOID_AWARD_SHOW_DIALOG, Join({thisAppId, url}, "|"));
}

void QVUtils::ShowForParentDialog(const std::string& thisAppId, const std::string& url) {
  CallAction_Void(_ACTION_VOID_FORPARENTS_SHOW_DIALOG, Join({thisAppId, url}, "|"));
}

void QVUtils::ShowARCamera(int callbackTag, const std::string& topFileName, bool topTouchAble, bool topFullscreen,
                           bool bgTouchAble, bool bgFullscreen, OnActionCallbackDelegate callback, bool cameraFrame,
                           const std::string& otherParams) {
  // Seven fields in a fixed order. cameraFrame follows the four touch and fullscreen flags here,
  // although callback stands between them in the parameter list, and otherParams closes the text.
  const std::string param = Join({topFileName, Flag(topTouchAble), Flag(topFullscreen), Flag(bgTouchAble),
                                  Flag(bgFullscreen), Flag(cameraFrame), otherParams},
                                 "|");
  CallAction_Void_Callback(_ACTION_VOID_CALLBACK_ARCAMERA, callbackTag, param, std::move(callback));
}

void QVUtils::ShowHuaweiSignInButton() { CallAction_Void(_ACTION_VOID_SHOW_HUAWEI_SIGNIN_BUTTON, ""); }

void QVUtils::HideHuaweiSignInButton() { CallAction_Void(_ACTION_VOID_HIDE_HUAWEI_SIGNIN_BUTTON, ""); }

// ---------------------------------------------------------------- the plug-in's more games

void QVUtils::ShowMoreGameButton(int x, int y, int w, int h, const std::string& thisAppId, const std::string& defUrl,
                                 char textColor, bool clickCallback) {
  // Eight fields separated by commas. The order differs from the parameters: textColor comes right
  // after the rectangle, ahead of thisAppId and defUrl. It is made into a text of one character so
  // that it can be joined with the others.
  CallAction_Void(_ACTION_VOID_MOREGAME_SHOW_BUTTON, Join({Int(x), Int(y), Int(w), Int(h), std::string(1, textColor),
                                                           thisAppId, defUrl, Flag(clickCallback)},
                                                          ","));
}

void QVUtils::HideMoreGameButton() { CallAction_Void(_ACTION_VOID_MOREGAME_HIDE_BUTTON, ""); }

void QVUtils::UpdateMoreGameData(const std::string& thisAppId) {
  // The fixed beginning puts the app id in the third field: "abc" is sent as ",0,abc".
  CallAction_Void(_ACTION_VOID_MOREGAME_UPDATE, ",0," + thisAppId);
}

void QVUtils::ShowMoreGameDialog(const std::string& thisAppId, const std::string& defUrl) {
  CallAction_Void(_ACTION_VOID_MOREGAME_SHOW_DIALOG, Join({thisAppId, defUrl}, ","));
}

// Goes out as a plain call with an empty parameter: no tag or callback is handed over here, and
// nothing comes back to the caller.
void QVUtils::RequestMoreGameData() { CallAction_Void(_ACTION_VOID_CALLBACK_MOREGAME_DATA_READY, ""); }

void QVUtils::SetMoreGameDialogClickCallbackEnabled(bool enabled) {
  CallAction_Void(_ACTION_VOID_MOREGAME_DIALOG_SET_CLICK_CALLBACK, Flag(enabled));
}

void QVUtils::MoreGameDialogClickContinue() { CallAction_Void(_ACTION_VOID_MOREGAME_DIALOG_CLICK_CONTINUE, ""); }

// The text is passed on untouched, as in ReportMoreGameClick, so the caller is responsible for its
// layout.
void QVUtils::ReportMoreGameShow(const std::string& param) { CallAction_Void(_ACTION_VOID_MOREGAME_BUTTON_SHOW, param); }

void QVUtils::ReportMoreGameClick(const std::string& param) {
  CallAction_Void(_ACTION_VOID_MOREGAME_BUTTON_CLICK, param);
}

// The answer is optional, and an empty optional differs from "0". More games therefore count as
// enabled unless the plug-in answers exactly "0", even when it gives no answer.
bool QVUtils::IsMoreGameEnabled() { return CallAction_Retstr(_ACTION_RETSTR_GET_MOREGAME_ENABLED, "") != "0"; }

// ---------------------------------------------------------------- rating

void QVUtils::CallRating(bool prompt, const std::string& title, const std::string& msg, const std::string& rateUrl,
                         bool bnewVersionRateAgain) {
  // prompt picks the action and nothing else; the four fields are the same for both, so
  // CheckRatingOnStartup and PromptForRating cannot drift apart in layout.
  CallAction_Void(prompt ? _ACTION_VOID_RATE_PROMPT : _ACTION_VOID_RATE_CHECK_ONSTARTUP,
                  Join({title, msg, rateUrl, Flag(bnewVersionRateAgain)}, ","));
}

void QVUtils::CheckRatingOnStartup(const std::string& title, const std::string& msg, const std::string& rateUrl,
                                   bool bnewVersionRateAgain) {
  CallRating(false, title, msg, rateUrl, bnewVersionRateAgain);
}

void QVUtils::PromptForRating(const std::string& title, const std::string& msg, const std::string& rateUrl,
                              bool bnewVersionRateAgain) {
  CallRating(true, title, msg, rateUrl, bnewVersionRateAgain);
}

void QVUtils::FirstTimeRating(const std::string& title, const std::string& msg, const std::string& rateUrl) {
  // Sends the first three fields of CallRating's layout, without the flag for rating again after a
  // new version.
  CallAction_Void(_ACTION_VOID_FIRST_TIME_RATE, Join({title, msg, rateUrl}, ","));
}

void QVUtils::SetRateClickCallbackEnabled(bool enabled) {
  CallAction_Void(_ACTION_VOID_RATE_SET_CLICK_CALLBACK, Flag(enabled));
}

// The two commas leave title and message empty and keep the link in the third field, where the
// other rating calls have it: "u" is sent as ",,u".
void QVUtils::RateDoRating(const std::string& rateUrl) { CallAction_Void(_ACTION_VOID_RATE_DO_RATING, ",," + rateUrl); }
