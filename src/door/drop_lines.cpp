/*
 * Describes drop-file layouts as constant tables, a row per line, so that reading and writing a
 * format share one description. A row pairs a way to read and a way to write with the session
 * member that holds the value; where that is not enough, one function acts on the session after
 * the read and another makes the text to write. Rows count on the file's order, since several
 * functions use what an earlier line stored. Raw texts are kept in image members beside the values
 * derived from them, so that a line can go back as it came. Compile-time checks hold the rows to
 * their member types and numbering, and the accessors hand the tables out as spans.
 */
#include "door/drop_lines.h"

#include <algorithm>

#include "door/getsys/getsys.h"
#include "door/getsys/internal.h"
#include "door/putsys/fields.h"
#include "door/text.h"

namespace tw::droplines {

namespace {

using S = DoorSession;
using R = Read;
using W = Write;

// ---- DOOR.SYS ----

// mm/dd/yy or mm/dd/yyyy, any separator: two digits, one character, two
// digits, one character, then two or four digits.
bool IsDropFileDate(std::string_view d) {
  // The size test comes first so that substr(6) stays inside the text. "12/31/95" gives "12", "31"
  // and "95"; "12-31-1995" gives "1995" as its last part. Only the shape is tested: the separators
  // are not looked at, and "99/99/99" passes as well.
  return (d.size() == 8 || d.size() == 10) && IsDigits(d.substr(0, 2), 2) && IsDigits(d.substr(3, 2), 2) &&
         IsDigits(d.substr(6), d.size() - 6);
}

// Case: the yes/no lines compare exactly ("Y", not "y"), as the write-back
// expects; only line 1 ("LOCAL") and line 20 (graphics) are upper-cased
// before the test. The BBS reads back what the door writes, so the reader
// does not widen these rules.
constexpr Line kDoorSys[] = {
    {1, R::kNone, W::kText, Of<&S::line, &LineFacts::ComPortText>,
     [](S& s, const std::string& l) { s.line.ComPortText = Upper(l) == "LOCAL" ? "COM0:" : l; }},
    {2, R::kText, W::kText, Of<&S::doorsys, &DoorSysImage::SpeedText>,
     [](S& s, const std::string& l) {
       // SpeedText keeps the line for the write-back, while ConnectSpeed is the working copy that
       // the session may change.
       s.line.ConnectSpeed = l;
       getsys::ApplyPortRule(s);
     }},
    {3, R::kInt16, W::kAsRead, Of<&S::doorsys, &DoorSysImage::DataBits>},
    {4, R::kInt16, W::kAsRead, Of<&S::line, &LineFacts::NodeNumber>},
    {5, R::kText, W::kText, Of<&S::line, &LineFacts::PortSpeed>},
    {6, R::kFlagY, W::kYesNo, Of<&S::sysop, &SysopSwitches::LocalDisplay>},
    {7, R::kFlagY, W::kYesNo, Of<&S::sysop, &SysopSwitches::PrinterOn>},
    {8, R::kFlagY, W::kYesNo, Of<&S::sysop, &SysopSwitches::PageBell>},
    {9, R::kFlagY, W::kYesNo, Of<&S::sysop, &SysopSwitches::CallerAlarm>},
    {10, R::kText, W::kText, Of<&S::caller, &CallerFacts::UserName>},
    {11, R::kText, W::kText, Of<&S::caller, &CallerFacts::City>},
    {12, R::kText, W::kText, Of<&S::caller, &CallerFacts::VoicePhone>},
    {13, R::kText, W::kText, Of<&S::caller, &CallerFacts::DataPhone>},
    {14, R::kText, W::kText, Of<&S::caller, &CallerFacts::Password>},
    {15, R::kNumber, W::kNumber, Of<&S::caller, &CallerFacts::SecurityLevel>},
    {16, R::kInt16, W::kAsRead, Of<&S::caller, &CallerFacts::TimesOn>},
    // 12/31/95 and 12-31-1995 both become 12-31-95. Anything that is not a
    // date of one of those shapes (a blank line included) stays as read:
    // dashes cut into it would be written back and grow each round.
    {17, R::kNone, W::kText, Of<&S::caller, &CallerFacts::LastCallDate>,
     [](S& s, const std::string& l) {
       // Tested before cutting, because the pieces are taken by position and mean nothing in a
       // text of another shape.
       if (IsDropFileDate(l)) {
         // Mid counts from 1, so the pieces are characters 1-2, 4-5 and the last two. Taking the
         // year from the right serves both lengths: "12/31/1995" loses its century and is held as
         // 12-31-95, and that form is what goes back to the BBS.
         s.caller.LastCallDate = Mid(l, 1, 2) + "-" + Mid(l, 4, 2) + "-" + Right(l, 2);
       } else if (!l.empty()) {
         // An empty line assigns nothing, so the field keeps the value it had before this line.
         s.caller.LastCallDate = l;
       }
     }},
    {18, R::kText, W::kText,
     Of<&S::doorsys, &DoorSysImage::SecondsLeft>},  // as read: the BBS recomputes it from line 19
    {19, R::kMinutes, W::kTimeLeft},
    {20, R::kNone, W::kText, Of<&S::term, &CallerTerminal::GraphicsText>,
     [](S& s, const std::string& l) {
       // The upper-cased text is what is stored, so "gr" goes back to the file as "GR".
       s.term.GraphicsText = Upper(l);
       // Assigned both ways, not only switched on: a text other than GR or RIP turns graphics off,
       // whatever the session held before.
       s.term.Graphics = s.term.GraphicsText == "GR" || s.term.GraphicsText == "RIP";
     }},
    {21, R::kInt16, W::kAsRead, Of<&S::caller, &CallerFacts::PageLength>},
    {22, R::kText, W::kText, Of<&S::caller, &CallerFacts::ExpertMode>},
    {23, R::kText, W::kText, Of<&S::caller, &CallerFacts::Conferences>},
    {24, R::kText, W::kText, Of<&S::caller, &CallerFacts::ExitConference>, nullptr,
     [](const S& s) { return TrimLeft(s.caller.ExitConference); }},
    {25, R::kText, W::kText, Of<&S::caller, &CallerFacts::ExpirationDate>},
    {26, R::kInt16, W::kAsRead, Of<&S::caller, &CallerFacts::UserRecord>,
     [](S& s, const std::string&) { s.caller.IsSysop = s.caller.UserRecord == 1; }},
    {27, R::kText, W::kText, Of<&S::caller, &CallerFacts::Protocol>},
    {28, R::kNumber, W::kNumber, Of<&S::caller, &CallerFacts::Uploads>},
    {29, R::kNumber, W::kNumber, Of<&S::caller, &CallerFacts::Downloads>},
    {30, R::kNumber, W::kNumber, Of<&S::caller, &CallerFacts::DailyDownloadK>},
    {31, R::kNumber, W::kNumber, Of<&S::caller, &CallerFacts::DailyDownloadLimitK>},
    {32, R::kText, W::kText, Of<&S::caller, &CallerFacts::BirthDate>},
    // The short forms of the file end after the last directory line given.
    {33, R::kText, W::kText, Of<&S::doorsys, &DoorSysImage::MainDirectory>, nullptr, nullptr, true},
    {34, R::kText, W::kText, Of<&S::doorsys, &DoorSysImage::GenDirectory>, nullptr, nullptr, true},
    {35, R::kText, W::kText, Of<&S::doorsys, &DoorSysImage::SysopName>},
    {36, R::kText, W::kText, Of<&S::caller, &CallerFacts::Alias>},
    {37, R::kText, W::kText, Of<&S::doorsys, &DoorSysImage::EventTime>},
    {38, R::kFlagY, W::kYesNo, Of<&S::line, &LineFacts::ErrorCorrected>},
    {39, R::kText, W::kText, Of<&S::term, &CallerTerminal::AnsiNgMode>},
    {40, R::kText, W::kText, Of<&S::bbs, &BbsFacts::RecordLockingText>},
    {41, R::kInt16, W::kAsRead, Of<&S::doorsys, &DoorSysImage::DefaultColor>},
    {42, R::kInt16, W::kAsRead, Of<&S::doorsys, &DoorSysImage::TimeCredits>},
    {43, R::kText, W::kText, Of<&S::caller, &CallerFacts::LastScanDate>},
    {44, R::kText, W::kText, Of<&S::supervision, &Supervision::LogonTime>,
     [](S& s, const std::string&) { getsys::ApplyLogonMinuteRule(s); }},
    {45, R::kText, W::kText, Of<&S::doorsys, &DoorSysImage::LastCallTime>},
    {46, R::kNumber, W::kNumber, Of<&S::doorsys, &DoorSysImage::DailyFileLimit>},
    {47, R::kNumber, W::kNumber, Of<&S::caller, &CallerFacts::FilesToday>},
    {48, R::kNumber, W::kNumber, Of<&S::caller, &CallerFacts::UploadK>},
    {49, R::kNumber, W::kNumber, Of<&S::caller, &CallerFacts::DownloadK>},
    {50, R::kText, W::kText, Of<&S::caller, &CallerFacts::Comment>},
    {51, R::kInt16, W::kAsRead, Of<&S::doorsys, &DoorSysImage::DoorsOpened>},
    {52, R::kNone, W::kNumber, Of<&S::pcboard, &PcBoardImage::MessagesLeft>},  // only USERS.SYS fills it: 0 here
};

// ---- CALLINFO.BBS ----

// Line 2's speed codes, one table for both ways. Any other text stays as it
// is: the reader keeps an unknown code such as "6" as the speed, and the
// write-back returns a speed the table does not know as it stands, so the
// code that was read is written again.
constexpr const char* kSpeedCodes[][2] = {{"0", "2400"}, {"1", "300"},   {"2", "1200"},
                                          {"3", "9600"}, {"4", "19200"}, {"5", "LOCAL"}};

// "3" becomes "9600" and "5" becomes "LOCAL"; "6" is in no row and comes back as "6".
std::string SpeedFromCode(const std::string& code) {
  for (const auto& c : kSpeedCodes)
    if (code == c[0]) return c[1];
  return code;
}

// The inverse of SpeedFromCode over the same rows, so "9600" gives "3" again. A code and a speed
// each stand in one row only; a new row must keep that, or the first match would hide the later
// one and a code could come back changed.
std::string CodeFromSpeed(const std::string& speed) {
  for (const auto& c : kSpeedCodes)
    if (speed == c[1]) return c[0];
  return speed;
}

// Lines 31 to 36 count only when not empty.
constexpr Line kCallInfo[] = {
    {1, R::kText, W::kText, Of<&S::caller, &CallerFacts::UserName>},
    {2, R::kNone, W::kText, Of<&S::line, &LineFacts::ConnectSpeed>,
     [](S& s, const std::string& l) {
       // The session works with speeds, not codes, so the translation is done on the way in and
       // undone by the function below when the line is written.
       s.line.ConnectSpeed = SpeedFromCode(l);
       if (s.line.ConnectSpeed == "LOCAL") s.line.LocalMode = true;
     },
     [](const S& s) { return CodeFromSpeed(s.line.ConnectSpeed); }},
    {3, R::kText, W::kText, Of<&S::caller, &CallerFacts::City>},
    {4, R::kNumber, W::kNumber, Of<&S::caller, &CallerFacts::SecurityLevel>},
    {5, R::kMinutes, W::kTimeLeft},
    {6, R::kText, W::kText, Of<&S::term, &CallerTerminal::GraphicsText>,
     [](S& s, const std::string& l) { s.term.Graphics = l == "COLOR"; }},
    {7, R::kText, W::kText, Of<&S::caller, &CallerFacts::Password>},
    {8, R::kInt16, W::kAsRead, Of<&S::caller, &CallerFacts::UserRecord>,
     [](S& s, const std::string&) { s.caller.IsSysop = s.caller.UserRecord == 1; }},
    {9, R::kSaturated, W::kNumber, Of<&S::supervision, &Supervision::MinutesUsed>},
    {10, R::kText, W::kText, Of<&S::callinfo, &CallInfoImage::Line10>},
    {11, R::kText, W::kText, Of<&S::callinfo, &CallInfoImage::LogonText>,
     [](S& s, const std::string& l) {
       // Only the first five characters are the time: "9:05 " is held as "9:05". LogonText keeps
       // the whole line, which is what the write-back returns.
       s.supervision.LogonTime = Trim(Left(l, 5));
       getsys::ApplyLogonMinuteRule(s);
     }},
    {12, R::kText, W::kText, Of<&S::caller, &CallerFacts::Conferences>},
    {13, R::kNumber, W::kNumber, Of<&S::caller, &CallerFacts::FilesToday>},
    {14, R::kNumber, W::kNumber, Of<&S::caller, &CallerFacts::DailyDownloadLimitK>},
    {15, R::kNumber, W::kNumber, Of<&S::caller, &CallerFacts::DailyDownloadK>},
    {16, R::kNumber, W::kNumber, Of<&S::callinfo, &CallInfoImage::Line16>},
    {17, R::kText, W::kText, Of<&S::caller, &CallerFacts::VoicePhone>},
    {18, R::kText, W::kText, Of<&S::callinfo, &CallInfoImage::LastCallText>,
     [](S& s, const std::string& l) {
       // The date is the first eight characters, and its slashes become dashes to match the form
       // the DOOR.SYS reader makes: "12/31/95" is held as 12-31-95. The line itself stays
       // untouched in LastCallText, so the BBS gets its slashes back.
       s.caller.LastCallDate = Left(l, 8);
       for (char& c : s.caller.LastCallDate)
         if (c == '/') c = '-';
     }},
    {19, R::kText, W::kText, Of<&S::caller, &CallerFacts::ExpertMode>},
    {20, R::kText, W::kText, Of<&S::caller, &CallerFacts::Protocol>},
    {21, R::kText, W::kText, Of<&S::caller, &CallerFacts::LastScanDate>},
    {22, R::kInt16, W::kAsRead, Of<&S::caller, &CallerFacts::TimesOn>},
    {23, R::kInt16, W::kAsRead, Of<&S::caller, &CallerFacts::PageLength>},
    {24, R::kText, W::kText, Of<&S::callinfo, &CallInfoImage::Line24>},
    {25, R::kNumber, W::kNumber, Of<&S::caller, &CallerFacts::Uploads>},
    {26, R::kNumber, W::kNumber, Of<&S::caller, &CallerFacts::Downloads>},
    {27, R::kText, W::kText, Of<&S::callinfo, &CallInfoImage::Line27>},
    {28, R::kText, W::kText, Of<&S::callinfo, &CallInfoImage::Line28>,
     [](S& s, const std::string& l) {
       if (Upper(l) != "LOCAL") return;
       s.line.ConnectSpeed = "LOCAL";
       s.line.LocalMode = true;
     }},
    {29, R::kText, W::kText, Of<&S::line, &LineFacts::ComPortText>,
     [](S& s, const std::string&) { getsys::ApplyPortRule(s); }},
    {30, R::kText, W::kText, Of<&S::caller, &CallerFacts::BirthDate>},
    {31, R::kText, W::kText, Of<&S::line, &LineFacts::PortSpeed>, nullptr, nullptr, false, true},
    {32, R::kText, W::kText, Of<&S::callinfo, &CallInfoImage::Line32>, nullptr, nullptr, false, true},
    {33, R::kText, W::kText, Of<&S::callinfo, &CallInfoImage::Line33>,
     [](S& s, const std::string& l) {
       // Found anywhere in the text, in upper case only. The flag is switched on but not off, so a
       // line without MNP leaves it as it stood; the line's own text goes back from Line33.
       if (l.find("MNP") != std::string::npos) s.line.ErrorCorrected = true;
     },
     nullptr, false, true},
    {34, R::kText, W::kText, Of<&S::callinfo, &CallInfoImage::Line34>, nullptr, nullptr, false, true},
    {35, R::kInt16, W::kAsRead, Of<&S::line, &LineFacts::NodeNumber>,
     [](S& s, const std::string&) {
       if (s.line.NodeNumber < 1) s.line.NodeNumber = 1;
     },
     nullptr, false, true},
    {36, R::kText, W::kText, Of<&S::callinfo, &CallInfoImage::Line36>, nullptr, nullptr, false, true},
};

// ---- USERINFO.DAT ----

constexpr Line kUserInfo[] = {
    {1, R::kText, W::kText, Of<&S::caller, &CallerFacts::UserName>},
    {2, R::kText, W::kText, Of<&S::line, &LineFacts::ConnectSpeed>},
    {3, R::kText, W::kText, Of<&S::callinfo, &CallInfoImage::Line27>},
    {4, R::kText, W::kText, Of<&S::term, &CallerTerminal::AnsiNgMode>},
    {5, R::kFlagY, W::kYesNo, Of<&S::line, &LineFacts::ErrorCorrected>},
    {6, R::kText, W::kText, Of<&S::callinfo, &CallInfoImage::LogonText>,
     [](S& s, const std::string& l) {
       s.supervision.LogonTime = Trim(Left(l, 5));
       // Needed again although DOOR.SYS may have applied the rule already, since LogonTime has
       // just changed.
       getsys::ApplyLogonMinuteRule(s);
     }},
    {7, R::kText, W::kText, Of<&S::callinfo, &CallInfoImage::Line10>},
    {8, R::kMinutes, W::kTimeLeft},
    {9, R::kText, W::kText, Of<&S::userinfo, &UserInfoImage::Line9>},
    {10, R::kInt16, W::kAsRead, Of<&S::userinfo, &UserInfoImage::Line10>},
    {11, R::kInt16, W::kAsRead, Of<&S::userinfo, &UserInfoImage::Line11>},
    {12, R::kText, W::kText, Of<&S::userinfo, &UserInfoImage::Line12>},
    {13, R::kInt16, W::kAsRead, Of<&S::userinfo, &UserInfoImage::Line13>},
    {14, R::kText, W::kText, Of<&S::callinfo, &CallInfoImage::Line36>},
    {15, R::kText, W::kText, Of<&S::caller, &CallerFacts::Alias>},
    {16, R::kText, W::kText, Of<&S::userinfo, &UserInfoImage::Line16>},
    {17, R::kNumber, W::kNumber, Of<&S::userinfo, &UserInfoImage::Line17>},
    {18, R::kNumber, W::kNumber, Of<&S::userinfo, &UserInfoImage::Line18>},
    {19, R::kText, W::kTrimmed, Of<&S::caller, &CallerFacts::LastScanDate>},
};

// ---- DORINFOx.DEF ----

constexpr Line kDorInfo[] = {
    {1, R::kText, W::kTrimmed, Of<&S::dorinfo, &DorInfoImage::BbsName>},
    {2, R::kText, W::kText, Of<&S::dorinfo, &DorInfoImage::SysopFirstName>},
    {3, R::kText, W::kText, Of<&S::dorinfo, &DorInfoImage::SysopLastName>},
    {4, R::kText, W::kText, Of<&S::line, &LineFacts::ComPortText>, nullptr,
     [](const S& s) { return s.line.LocalMode ? std::string("COM0") : s.line.ComPortText; }},
    // "2400 BAUD,N,8,1": the speed is the part before the first blank.
    {5, R::kText, W::kText, Of<&S::dorinfo, &DorInfoImage::SpeedLine>,
     [](S& s, const std::string& l) {
       // In "2400 BAUD,N,8,1" the first blank is at index 4, so the speed is "2400". A line
       // without a blank leaves ConnectSpeed alone. SpeedLine holds the whole line, and that is
       // what is written, so a later change of ConnectSpeed does not reach the file.
       if (size_t b = l.find(' '); b != std::string::npos) s.line.ConnectSpeed = l.substr(0, b);
     }},
    {6, R::kText, W::kText, Of<&S::bbs, &BbsFacts::RecordLockingText>},
    {7, R::kText, W::kText, Of<&S::caller, &CallerFacts::FirstName>},
    {8, R::kText, W::kText, Of<&S::caller, &CallerFacts::LastName>,
     [](S& s, const std::string&) { s.caller.UserName = s.caller.FirstName + " " + s.caller.LastName; }},
    {9, R::kText, W::kText, Of<&S::caller, &CallerFacts::City>},
    {10, R::kText, W::kText, Of<&S::term, &CallerTerminal::GraphicsText>,
     [](S& s, const std::string& l) { s.term.Graphics = l != "0"; }},
    {11, R::kNumber, W::kSignBlank, Of<&S::caller, &CallerFacts::SecurityLevel>},
    {12, R::kMinutes, W::kTimeLeftSignBlank},
    {13, R::kText, W::kText, Of<&S::dorinfo, &DorInfoImage::Line13>, nullptr, nullptr, true},
};

// ---- SFDOORS.DAT ----

// "0" for a local speed, else the speed as it stands (SFDOORS.DAT, TRIBBS.SYS).
std::string SpeedOrZero(const std::string& speed) { return speed == "LOCAL" ? "0" : speed; }

constexpr Line kSfDoors[] = {
    {1, R::kInt16, W::kAsRead, Of<&S::caller, &CallerFacts::UserRecord>},
    {2, R::kText, W::kText, Of<&S::caller, &CallerFacts::UserName>},
    {3, R::kText, W::kText, Of<&S::caller, &CallerFacts::Password>},
    {4, R::kText, W::kText, Of<&S::caller, &CallerFacts::FirstName>},
    {5, R::kNone, W::kText, Of<&S::line, &LineFacts::ConnectSpeed>,
     [](S& s, const std::string& l) { s.line.ConnectSpeed = NumericValue(l) == 0 ? "LOCAL" : l; },
     [](const S& s) { return SpeedOrZero(s.line.ConnectSpeed); }},
    {6, R::kInt16, W::kAsRead, Of<&S::line, &LineFacts::ComPort>},
    {7, R::kMinutes, W::kTimeLeft},
    {8, R::kNumber, W::kNumber, Of<&S::sfdoors, &SfDoorsImage::Line8>},
    {9, R::kText, W::kText, Of<&S::sfdoors, &SfDoorsImage::Line9>},
    {10, R::kText, W::kText, Of<&S::sfdoors, &SfDoorsImage::Line10>,
     [](S& s, const std::string& l) {
       // One TRUE sets both flags; any other text leaves both as they were, so this line cannot
       // switch graphics off. The line goes back from Line10 as read, whatever becomes of the
       // flags later.
       if (Upper(l) == "TRUE") s.term.AnsiDetected = s.term.Graphics = true;
     }},
    {11, R::kNumber, W::kNumber, Of<&S::caller, &CallerFacts::SecurityLevel>},
    {12, R::kNumber, W::kNumber, Of<&S::caller, &CallerFacts::Uploads>},
    {13, R::kNumber, W::kNumber, Of<&S::caller, &CallerFacts::Downloads>},
    {14, R::kInt16, W::kAsRead, Of<&S::sfdoors, &SfDoorsImage::Line14>},
    // Seconds after midnight, shown as h:m without leading zeros (9:5);
    // LogonMinute keeps the clock's value.
    {15, R::kNumber, W::kNumber, Of<&S::sfdoors, &SfDoorsImage::LogonSeconds>,
     [](S& s, const std::string&) {
       // 32700 seconds give 32700 / 3600 = 9 hours and a rest of 300, which is 5 minutes: "9:5".
       // Odd seconds are dropped, so 32730 gives the same text, but LogonSeconds keeps the full
       // number and is what the file gets back.
       s.supervision.LogonTime = Num(s.sfdoors.LogonSeconds / 3600) + ":" + Num(s.sfdoors.LogonSeconds % 3600 / 60);
     }},
    // Kept in seconds, written in minutes as read.
    {16, R::kNone, W::kNumber, Of<&S::sfdoors, &SfDoorsImage::Line16>,
     [](S& s, const std::string& l) { s.sfdoors.Line16 = RoundEven(NumericValue(l) * 60); },
     [](const S& s) { return Num(s.sfdoors.Line16 / 60); }},
    {17, R::kText, W::kText, Of<&S::sfdoors, &SfDoorsImage::Line17>},
    {18, R::kText, W::kText, Of<&S::sfdoors, &SfDoorsImage::Line18>},
    {19, R::kText, W::kText, Of<&S::sfdoors, &SfDoorsImage::Line19>},
    {20, R::kText, W::kText, Of<&S::sfdoors, &SfDoorsImage::Line20>},
    {21,
     R::kNone,
     W::kText,
     {},
     [](S& s, const std::string& l) {
       // The row has no member, so the flag is the only record of this line, and the function
       // below writes TRUE or FALSE from it. A text other than TRUE leaves the flag as it stood
       // and is not itself preserved.
       if (Upper(l) == "TRUE") s.line.ErrorCorrected = true;
     },
     [](const S& s) { return std::string(s.line.ErrorCorrected ? "TRUE" : "FALSE"); }},
    {22, R::kText, W::kText, Of<&S::sfdoors, &SfDoorsImage::Line22>},
    {23, R::kText, W::kText, Of<&S::sfdoors, &SfDoorsImage::Line23>},
    {24, R::kInt16, W::kAsRead, Of<&S::line, &LineFacts::NodeNumber>},
    {25, R::kNumber, W::kNumber, Of<&S::sfdoors, &SfDoorsImage::Line25>},
    {26, R::kNumber, W::kNumber, Of<&S::caller, &CallerFacts::FilesToday>},
    {27, R::kNumber, W::kNumber, Of<&S::caller, &CallerFacts::DailyDownloadLimitK>},
    {28, R::kNumber, W::kNumber, Of<&S::caller, &CallerFacts::DailyDownloadK>},
    {29, R::kNumber, W::kNumber, Of<&S::caller, &CallerFacts::UploadK>},
    {30, R::kNumber, W::kNumber, Of<&S::caller, &CallerFacts::DownloadK>},
    {31, R::kText, W::kText, Of<&S::caller, &CallerFacts::VoicePhone>},
    {32, R::kText, W::kText, Of<&S::caller, &CallerFacts::City>},
    {33, R::kText, W::kText, Of<&S::dorinfo, &DorInfoImage::Line13>, nullptr, nullptr, true, true},
};

// ---- TRIBBS.SYS ----

// Lines are not trimmed except where the table trims. Untrimmed lines keep
// their trailing blanks in the texts the write-back returns (a blank after
// the name stays part of UserName). The "0" tests of the two speed lines
// look at the line without trailing blanks: a "0 " would otherwise be taken
// for a speed and a local session for a remote one, and the write-back
// writes the same "0" for it.
constexpr Line kTriBbs[] = {
    {1, R::kInt16, W::kAsRead, Of<&S::caller, &CallerFacts::UserRecord>,
     [](S& s, const std::string&) { s.caller.IsSysop = s.caller.UserRecord == 1; }},
    {2, R::kText, W::kText, Of<&S::caller, &CallerFacts::UserName>,
     [](S& s, const std::string& l) {
       // "JOHN DOE" gives the first name "JOHN", while UserName keeps the whole line. A name of
       // one word has no blank and leaves FirstName as it was.
       if (size_t b = l.find(' '); b != std::string::npos) s.caller.FirstName = l.substr(0, b);
     }},
    {3, R::kText, W::kText, Of<&S::caller, &CallerFacts::Password>},
    {4, R::kNumber, W::kNumber, Of<&S::caller, &CallerFacts::SecurityLevel>},
    {5, R::kNone, W::kText, Of<&S::caller, &CallerFacts::ExpertMode>,
     [](S& s, const std::string& l) { s.caller.ExpertMode = Trim(l); }},
    {6, R::kNone, W::kYesNo, Of<&S::term, &CallerTerminal::AnsiDetected>,
     [](S& s, const std::string& l) { s.term.AnsiDetected = Trim(l) == "Y"; }},
    {7, R::kMinutes, W::kTimeLeft},
    {8, R::kText, W::kText, Of<&S::caller, &CallerFacts::VoicePhone>},
    {9, R::kText, W::kText, Of<&S::caller, &CallerFacts::City>},
    {10, R::kText, W::kText, Of<&S::caller, &CallerFacts::BirthDate>},
    {11, R::kInt16, W::kAsRead, Of<&S::line, &LineFacts::NodeNumber>},
    {12, R::kInt16, W::kAsRead, Of<&S::line, &LineFacts::ComPort>},
    {13, R::kNone, W::kText, Of<&S::line, &LineFacts::ConnectSpeed>,
     [](S& s, const std::string& l) { s.line.ConnectSpeed = TrimRight(l) == "0" ? "LOCAL" : l; },
     [](const S& s) { return SpeedOrZero(s.line.ConnectSpeed); }},
    // "0" is read back as the connect speed, so it is written only where
    // that is what the port speed is; a port speed of "LOCAL" beside another
    // connect speed (a file the BBS did not write that way) goes back as it
    // stands.
    {14, R::kNone, W::kText, Of<&S::line, &LineFacts::PortSpeed>,
     [](S& s, const std::string& l) { s.line.PortSpeed = TrimRight(l) == "0" ? s.line.ConnectSpeed : l; },
     [](const S& s) {
       return s.line.PortSpeed == "LOCAL" && s.line.ConnectSpeed != "LOCAL" ? s.line.PortSpeed
                                                                            : SpeedOrZero(s.line.PortSpeed);
     }},
    {15, R::kText, W::kText, Of<&S::tribbs, &TriBbsImage::Line15>},
    {16, R::kNone, W::kYesNo, Of<&S::line, &LineFacts::ErrorCorrected>,
     [](S& s, const std::string& l) { s.line.ErrorCorrected = Trim(l) == "Y"; }},
    {17, R::kText, W::kText, Of<&S::dorinfo, &DorInfoImage::BbsName>},
    {18, R::kNone, W::kText, Of<&S::bbs, &BbsFacts::SysopName>,
     [](S& s, const std::string& l) {
       // Trimmed before the search, so that the first blank found lies between two words and not
       // before the name or after it.
       s.bbs.SysopName = Trim(l);
       // Split at the first blank only: "JOHN VAN DOE" gives "JOHN" and "VAN DOE". A name of one
       // word leaves both parts as they were and fills SysopName alone.
       if (size_t b = s.bbs.SysopName.find(' '); b != std::string::npos) {
         s.bbs.SysopFirstName = s.bbs.SysopName.substr(0, b);
         s.bbs.SysopLastName = s.bbs.SysopName.substr(b + 1);
       }
     }},
};

// ---- DOOR32.SYS ----

// Lines 1 to 3 (the comm type, the handle of the caller's connection and
// the speed) choose the line together: the reader takes them after the
// table. The BBS reads nothing back.
constexpr Line kDoor32[] = {
    {1, R::kNone, W::kNotWritten},
    {2, R::kNone, W::kNotWritten},
    {3, R::kNone, W::kNotWritten},
    {4, R::kText, W::kNotWritten, Of<&S::bbs, &BbsFacts::BbsSoftware>},
    {5, R::kSaturated, W::kNotWritten, Of<&S::caller, &CallerFacts::UserRecord>},
    {6, R::kText, W::kNotWritten, Of<&S::caller, &CallerFacts::UserName>,
     [](S& s, const std::string& l) {
       if (size_t b = l.find(' '); b != std::string::npos) s.caller.FirstName = l.substr(0, b);
     }},
    {7, R::kText, W::kNotWritten, Of<&S::caller, &CallerFacts::Alias>},
    {8, R::kNumber, W::kNotWritten, Of<&S::caller, &CallerFacts::SecurityLevel>},
    {9, R::kMinutes, W::kNotWritten},
    // The emulation: 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 all.
    {10, R::kNone, W::kNotWritten, {}, [](S& s, const std::string& l) { s.term.Graphics = IntValue(l) >= 1; }},
    {11, R::kNone, W::kNotWritten, Of<&S::line, &LineFacts::NodeNumber>,
     [](S& s, const std::string& l) { s.line.NodeNumber = std::max<int16_t>(1, getsys::Int16Value(l)); }},
};

// ---- GTUSER.BBS ----

constexpr Line kGtUser[] = {
    {1, R::kText, W::kNotWritten, Of<&S::caller, &CallerFacts::FirstName>},
    {2, R::kNone, W::kNotWritten, Of<&S::caller, &CallerFacts::LastName>,
     [](S& s, const std::string& l) {
       // A lone ";" is held as a single blank instead of being taken for a surname.
       s.caller.LastName = l == ";" ? " " : l;
       s.caller.UserName = s.caller.FirstName + " " + s.caller.LastName;
     }},
    {3, R::kNone, W::kNotWritten},
    // The port speed and the connect speed, "19200,2400", or the connect speed alone.
    {4, R::kNone, W::kNotWritten, Of<&S::line, &LineFacts::ConnectSpeed>,
     [](S& s, const std::string& l) {
       // "19200,2400" splits at index 5 into a port speed of 19200 and a connect speed of 2400.
       // The first comma decides, and the blanks at the line's outer ends are trimmed off.
       if (size_t comma = l.find(','); comma != std::string::npos) {
         s.line.PortSpeed = TrimLeft(l.substr(0, comma));
         s.line.ConnectSpeed = TrimRight(l.substr(comma + 1));
       } else {
         // A single number says nothing about the port, so PortSpeed stays as it was.
         s.line.ConnectSpeed = l;
       }
       // Looks at the whole line and comes after the split, so that it wins over either half:
       // "LOCAL" and "19200,LOCAL" both end as a local session, the second with 19200 still held
       // as the port speed. The test is for upper case only.
       if (l.find("LOCAL") != std::string::npos) {
         s.line.ConnectSpeed = "LOCAL";
         s.line.LocalMode = true;
       }
     }},
    {5,
     R::kNone,
     W::kNotWritten,
     {},
     [](S& s, const std::string& l) {
       // Exactly "ANSI" switches graphics on; other text leaves the setting alone instead of
       // clearing it.
       if (l == "ANSI") s.term.Graphics = true;
     }},
    {6, R::kText, W::kNotWritten, Of<&S::caller, &CallerFacts::LastCallDate>},
    // The minutes the caller has, two ways: the reader takes the fewer of them.
    {7, R::kNone, W::kNotWritten},
    {8, R::kNone, W::kNotWritten},
};

// Each row's read and write fit its member, and the rows are the file's
// lines in order, from line 1.
constexpr bool Fits(const Line& l) {
  // The member is a variant, so exactly one of its alternatives is held and at most one of these
  // five flags is true. monostate is a row without a member, written {} or left out in the tables.
  const bool none = std::holds_alternative<std::monostate>(l.member);
  const bool text = std::holds_alternative<FieldRef<std::string>>(l.member);
  const bool int16 = std::holds_alternative<FieldRef<int16_t>>(l.member);
  const bool int32 = std::holds_alternative<FieldRef<int32_t>>(l.member);
  const bool flag = std::holds_alternative<FieldRef<bool>>(l.member);
  bool read = false;
  // Asks whether the read can store into the member. kNone and kMinutes pass with any member or
  // none: the first leaves the storing to the row's own function or to the reader, and the minutes
  // rows name no member.
  switch (l.read) {
    case R::kNone:
    case R::kMinutes:
      read = true;
      break;
    case R::kText:
      read = text;
      break;
    case R::kNumber:
      read = int32;
      break;
    case R::kFlagY:
      read = flag;
      break;
    // A read kind added to the enum without a case of its own lands here and is held to int16_t.
    default:  // kInt16, kSaturated
      read = int16;
  }
  if (l.written != nullptr) return read;
  switch (l.write) {
    case W::kNotWritten:
    case W::kTimeLeft:
    case W::kTimeLeftSignBlank:
      return read;
    case W::kText:
    case W::kTrimmed:
      return read && text;
    case W::kAsRead:
      return read && int16;
    case W::kYesNo:
      return read && flag;
    default:  // kNumber, kSignBlank
      return read && (int16 || int32) && !none;
  }
}

// Taking the array by reference lets the compiler deduce N, so no row count has to be kept by
// hand.
template <size_t N>
constexpr bool AllFit(const Line (&table)[N]) {
  // Index 0 must carry number 1, index 1 number 2, and so on. A row inserted without renumbering
  // those after it fails here, which matters beyond this check: LineCount takes the last row's
  // number for the number of lines.
  for (size_t i = 0; i < N; ++i)
    if (table[i].number != static_cast<int>(i) + 1 || !Fits(table[i])) return false;
  return true;
}

// A mismatch stops the build instead of showing up when a drop file is read. The tables are listed
// by hand, so a new one is checked only once it is added here.
static_assert(AllFit(kDoorSys) && AllFit(kCallInfo) && AllFit(kUserInfo) && AllFit(kDorInfo) && AllFit(kSfDoors) &&
              AllFit(kTriBbs) && AllFit(kDoor32) && AllFit(kGtUser));

}  // namespace

// The accessors let the tables stay private to this unit. Their spans point at constants with
// static storage, so they may be kept for as long as the program runs. Their signature is the one
// DropFormatRow::lines expects, which is how a format's row reaches its table.
std::span<const Line> DoorSysLines() { return kDoorSys; }
std::span<const Line> CallInfoLines() { return kCallInfo; }
std::span<const Line> UserInfoLines() { return kUserInfo; }
std::span<const Line> DorInfoLines() { return kDorInfo; }
std::span<const Line> SfDoorsLines() { return kSfDoors; }
std::span<const Line> TriBbsLines() { return kTriBbs; }
std::span<const Line> Door32Lines() { return kDoor32; }
// Its format row names no line table, so LineCount gives 0 for GTUSER.BBS although eight rows
// stand here.
std::span<const Line> GtUserFields() { return kGtUser; }

}  // namespace tw::droplines
