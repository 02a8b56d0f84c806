#include "door/pcboard_records.h"

#include "door/drop_formats.h"

namespace tw::pcboard {

namespace {

using S = DoorSession;
using T = Type;
constexpr uint8_t kPcb = kPcbSysEntry, kNone = kNoEntry;

constexpr RecordField kPcbSys[] = {
    {0, 2, T::kFlag, Of<&S::sysop, &SysopSwitches::LocalDisplay>},
    {2, 2, T::kFlag, Of<&S::sysop, &SysopSwitches::PrinterOn>},
    {4, 2, T::kFlag, Of<&S::sysop, &SysopSwitches::PageBell>},
    {6, 2, T::kFlag, Of<&S::sysop, &SysopSwitches::CallerAlarm>},
    {8, 1, T::kText, Of<&S::sysop, &SysopSwitches::SysopNext>},
    {9, 2, T::kFlag, Of<&S::line, &LineFacts::ErrorCorrected>, kEitherEntry, kNone},
    {11, 1, T::kChars, Of<&S::term, &CallerTerminal::GraphicsText>, kNone},  // read as "Y" or "N" with Graphics
    {12, 1, T::kChars, Of<&S::pcboard, &PcBoardImage::SysFlag12>},
    {13, 5, T::kText, Of<&S::line, &LineFacts::PortSpeed>, kEitherEntry, kNone},
    // 18, 5: ConnectSpeed, read before the table (blank: the program ends).
    {23, 2, T::kInt16, Of<&S::caller, &CallerFacts::UserRecord>, kEitherEntry, kNone},
    {25, 15, T::kText, Of<&S::caller, &CallerFacts::FirstName>, kEitherEntry, kNone},
    {40, 12, T::kText, Of<&S::caller, &CallerFacts::Password>, kPcb, kNone},  // USERS.SYS gives its own
    {52, 2, T::kInt16, Of<&S::supervision, &Supervision::LogonMinute>, kEitherEntry,
     kNone},  // as the BBS counted it, not from LogonTime
    {54, 2, T::kInt16, Of<&S::supervision, &Supervision::MinutesUsed>, kPcb},
    {56, 5, T::kChars, Of<&S::supervision, &Supervision::LogonTime>, kEitherEntry, kNone},
    {61, 2, T::kInt16, Of<&S::sfdoors, &SfDoorsImage::Line14>, kEitherEntry, kNone},
    {63, 2, T::kKilobytes, Of<&S::pcboard, &PcBoardImage::SysBytes63>},
    {65, 1, T::kChars, Of<&S::caller, &CallerFacts::ExitConference>, kEitherEntry, kNone},
    {80, 4, T::kTrimmedChars, Of<&S::pcboard, &PcBoardImage::SysText80>, kPcb, kPcb},
    {84, 25, T::kText, Of<&S::caller, &CallerFacts::UserName>, kPcb, kNone},  // USERS.SYS gives its own
    {109, 2, T::kInt16, Of<&S::supervision, &Supervision::MinutesLeft>, kEitherEntry, kNone},
    {109, 2, T::kInt16, Of<&S::supervision, &Supervision::TimeLeft>, kNone},
    {111, 1, T::kByte, Of<&S::line, &LineFacts::NodeNumber>, kEitherEntry, kNone},     // a binary byte: 3 is node 3
    {125, 1, T::kNumberText, Of<&S::line, &LineFacts::ComPort>, kEitherEntry, kNone},  // a character: "1" is port 1
};

// A USERS.SYS session reads only the three dates from the user record (the
// rest comes from USERS.SYS) and writes all of it back.
constexpr RecordField kUserRecord[] = {
    {25, 24, T::kText, Of<&S::caller, &CallerFacts::City>, kPcb},
    {61, 13, T::kText, Of<&S::caller, &CallerFacts::DataPhone>, kPcb},
    {74, 13, T::kText, Of<&S::caller, &CallerFacts::VoicePhone>, kPcb},
    {87, 6, T::kYymmdd, Of<&S::caller, &CallerFacts::LastCallDate>},
    {98, 1, T::kChars, Of<&S::caller, &CallerFacts::ExpertMode>, kPcb},
    {99, 1, T::kChars, Of<&S::caller, &CallerFacts::Protocol>, kPcb},
    {101, 6, T::kChars, Of<&S::caller, &CallerFacts::LastScanDate>},
    {107, 1, T::kByte, Of<&S::caller, &CallerFacts::SecurityLevel>, kPcb},
    {108, 2, T::kInt16, Of<&S::caller, &CallerFacts::TimesOn>, kPcb},
    {110, 1, T::kByte, Of<&S::caller, &CallerFacts::PageLength>, kPcb},
    {111, 2, T::kInt16, Of<&S::caller, &CallerFacts::Uploads>, kPcb},
    {113, 2, T::kInt16, Of<&S::caller, &CallerFacts::Downloads>, kPcb},
    {123, 30, T::kChars, Of<&S::caller, &CallerFacts::Comment>, kPcb},
    {183, 2, T::kInt16, Of<&S::caller, &CallerFacts::DailyMinutesUsed>, kPcb, kNone},
    {185, 6, T::kChars, Of<&S::caller, &CallerFacts::ExpirationDate>},
};

// Besides these: 39 (always 1), 134 (the time of the write-back), 140 (the
// expert-mode byte), 220 written as DailyMinutesUsed + TimeAdjust, 222 (the
// expiration date's day number) and the alias of the long header.
constexpr RecordField kUsersSys[] = {
    {0, 2, T::kInt16, Of<&S::pcboard, &PcBoardImage::UsersSysVersion>, kEitherEntry, kNone},
    {40, 26, T::kNulText, Of<&S::caller, &CallerFacts::UserName>, kEitherEntry, kNone},
    {66, 25, T::kNulText, Of<&S::caller, &CallerFacts::City>, kEitherEntry, kNone},
    {91, 13, T::kNulText, Of<&S::caller, &CallerFacts::Password>, kEitherEntry, kNone},
    {104, 14, T::kText, Of<&S::caller, &CallerFacts::DataPhone>, kEitherEntry, kNone},
    {118, 14, T::kText, Of<&S::caller, &CallerFacts::VoicePhone>, kEitherEntry, kNone},
    {141, 1, T::kChars, Of<&S::caller, &CallerFacts::Protocol>},
    {145, 2, T::kInt16, Of<&S::caller, &CallerFacts::SecurityLevel>},
    {147, 2, T::kInt16, Of<&S::caller, &CallerFacts::TimesOn>, kEitherEntry, kNone},
    {149, 1, T::kByte, Of<&S::caller, &CallerFacts::PageLength>},
    {150, 2, T::kInt16, Of<&S::caller, &CallerFacts::Uploads>},
    {152, 2, T::kInt16, Of<&S::caller, &CallerFacts::Downloads>},
    {154, 4, T::kInt32, Of<&S::pcboard, &PcBoardImage::UsersLong154>},
    {158, 31, T::kNulText, Of<&S::caller, &CallerFacts::Comment>, kEitherEntry, kNone},
    {220, 2, T::kInt16, Of<&S::caller, &CallerFacts::DailyMinutesUsed>, kEitherEntry, kNone},
    {226, 2, T::kInt16, Of<&S::userinfo, &UserInfoImage::Line10>},
    {228, 4, T::kInt32, Of<&S::pcboard, &PcBoardImage::UsersLong228>},
    {232, 4, T::kInt32, Of<&S::pcboard, &PcBoardImage::UsersLong232>},
    {236, 1, T::kByte, Of<&S::pcboard, &PcBoardImage::UsersByte236>},
    {250, 4, T::kInt32, Of<&S::pcboard, &PcBoardImage::UsersLong250>},
    {254, 4, T::kInt32, Of<&S::pcboard, &PcBoardImage::MessagesLeft>},
};

}  // namespace

std::span<const RecordField> PcbSysFields() { return kPcbSys; }
std::span<const RecordField> UserRecordFields() { return kUserRecord; }
std::span<const RecordField> UsersSysFields() { return kUsersSys; }

Entries EntryOf(const DoorSession& s) { return FormatOf(s) == DropFormat::kUsersSys ? kUsersSysEntry : kPcbSysEntry; }

}  // namespace tw::pcboard
