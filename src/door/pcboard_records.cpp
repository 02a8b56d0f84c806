#include "door/pcboard_records.h"

#include "door/drop_formats.h"

namespace tw::pcboard {

namespace {

using S = DoorSession;
using T = Type;
constexpr uint8_t kPcb = kPcbSysEntry, kNone = kNoEntry;

constexpr RecordField kPcbSys[] = {
    {0, 2, T::kFlag, &S::LocalDisplay},
    {2, 2, T::kFlag, &S::PrinterOn},
    {4, 2, T::kFlag, &S::PageBell},
    {6, 2, T::kFlag, &S::CallerAlarm},
    {8, 1, T::kText, &S::SysopNext},
    {9, 2, T::kFlagAsOne, &S::ErrorCorrected, kEitherEntry, kNone},
    {11, 1, T::kChars, &S::GraphicsText, kNone},  // read as "Y" or "N" with Graphics
    {12, 1, T::kChars, &S::PcbSysFlag12},
    {13, 5, T::kText, &S::PortSpeed, kEitherEntry, kNone},
    // 18, 5: ConnectSpeed, read before the table (blank: the program ends).
    {23, 2, T::kInt16, &S::UserRecord, kEitherEntry, kNone},
    {25, 15, T::kText, &S::FirstName, kEitherEntry, kNone},
    {40, 12, T::kText, &S::Password, kPcb, kNone},             // USERS.SYS gives its own
    {52, 2, T::kInt16, &S::LogonMinute, kEitherEntry, kNone},  // as the BBS counted it, not from LogonTime
    {54, 2, T::kInt16, &S::MinutesUsed, kPcb},
    {56, 5, T::kChars, &S::LogonTime, kEitherEntry, kNone},
    {61, 2, T::kInt16, &S::SfDoorsLine14, kEitherEntry, kNone},
    {63, 2, T::kKilobytes, &S::PcbSysBytes63},
    {65, 1, T::kChars, &S::ExitConference, kEitherEntry, kNone},
    {80, 4, T::kTrimmedChars, &S::PcbSysText80, kPcb, kPcb},
    {84, 25, T::kText, &S::UserName, kPcb, kNone},  // USERS.SYS gives its own
    {109, 2, T::kInt16, &S::MinutesLeft, kEitherEntry, kNone},
    {109, 2, T::kInt16, &S::TimeLeft, kNone},
    {111, 1, T::kByte, &S::NodeNumber, kEitherEntry, kNone},     // a binary byte: 3 is node 3
    {125, 1, T::kNumberText, &S::ComPort, kEitherEntry, kNone},  // a character: "1" is port 1
};

// A USERS.SYS session reads only the three dates from the user record (the
// rest comes from USERS.SYS) and writes all of it back.
constexpr RecordField kUserRecord[] = {
    {25, 24, T::kText, &S::City, kPcb},       {61, 13, T::kText, &S::DataPhone, kPcb},
    {74, 13, T::kText, &S::VoicePhone, kPcb}, {87, 6, T::kYymmdd, &S::LastCallDate},
    {98, 1, T::kChars, &S::ExpertMode, kPcb}, {99, 1, T::kChars, &S::Protocol, kPcb},
    {101, 6, T::kChars, &S::LastScanDate},    {107, 1, T::kByte, &S::SecurityLevel, kPcb},
    {108, 2, T::kInt16, &S::TimesOn, kPcb},   {110, 1, T::kByte, &S::PageLength, kPcb},
    {111, 2, T::kInt16, &S::Uploads, kPcb},   {113, 2, T::kInt16, &S::Downloads, kPcb},
    {123, 30, T::kChars, &S::Comment, kPcb},  {183, 2, T::kInt16, &S::DailyMinutesUsed, kPcb, kNone},
    {185, 6, T::kChars, &S::ExpirationDate},
};

// Besides these: 39 (always 1), 134 (the time of the write-back), 140 (the
// expert-mode byte), 220 written as DailyMinutesUsed + TimeAdjust, 222 (the
// expiration date's day number) and the alias of the long header.
constexpr RecordField kUsersSys[] = {
    {0, 2, T::kInt16, &S::UsersSysVersion, kEitherEntry, kNone},
    {40, 26, T::kNulText, &S::UserName, kEitherEntry, kNone},
    {66, 25, T::kNulText, &S::City, kEitherEntry, kNone},
    {91, 13, T::kNulText, &S::Password, kEitherEntry, kNone},
    {104, 14, T::kText, &S::DataPhone, kEitherEntry, kNone},
    {118, 14, T::kText, &S::VoicePhone, kEitherEntry, kNone},
    {141, 1, T::kChars, &S::Protocol},
    {145, 2, T::kInt16, &S::SecurityLevel},
    {147, 2, T::kInt16, &S::TimesOn, kEitherEntry, kNone},
    {149, 1, T::kByte, &S::PageLength},
    {150, 2, T::kInt16, &S::Uploads},
    {152, 2, T::kInt16, &S::Downloads},
    {154, 4, T::kInt32, &S::UsersSysLong154},
    {158, 31, T::kNulText, &S::Comment, kEitherEntry, kNone},
    {220, 2, T::kInt16, &S::DailyMinutesUsed, kEitherEntry, kNone},
    {226, 2, T::kInt16, &S::UserInfoLine10},
    {228, 4, T::kInt32, &S::UsersSysLong228},
    {232, 4, T::kInt32, &S::UsersSysLong232},
    {236, 1, T::kByte, &S::UsersSysByte236},
    {250, 4, T::kInt32, &S::UsersSysLong250},
    {254, 4, T::kInt32, &S::UsersSysLong254},
};

}  // namespace

std::span<const RecordField> PcbSysFields() { return kPcbSys; }
std::span<const RecordField> UserRecordFields() { return kUserRecord; }
std::span<const RecordField> UsersSysFields() { return kUsersSys; }

Entries EntryOf(const DoorSession& s) { return FormatOf(s) == DropFormat::kUsersSys ? kUsersSysEntry : kPcbSysEntry; }

}  // namespace tw::pcboard
