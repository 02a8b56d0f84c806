// Shared by the drop-file reader tests: a session on a fake clock and
// environment, fixture paths, a scratch directory, and the session's fields
// by name so that expectations can be written as tables.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "door/getsys/getsys.h"
#include "door/session.h"
#include "platform/machine/fake_clock.h"
#include "platform/machine/machine.h"

namespace getsys_test {

// One expected field: its name and its value as text (numbers in decimal).
using Expect = std::pair<const char*, std::string>;

inline std::string Show(const std::string& v) { return v; }
inline std::string Show(int64_t v) { return std::to_string(v); }
inline std::string Show(const std::optional<std::string>& v) { return v ? "\"" + *v + "\"" : "none"; }

inline std::string FieldByName(const tw::DoorSession& s, const std::string& name) {
#define TW_FIELD(f)                                        \
  {                                                        \
#f, [](const tw::DoorSession& x) { return Show(x.f); } \
  }
  static const std::map<std::string, std::function<std::string(const tw::DoorSession&)>> kFields = {
      TW_FIELD(UserName),
      TW_FIELD(FirstName),
      TW_FIELD(LastName),
      TW_FIELD(Alias),
      TW_FIELD(City),
      TW_FIELD(Password),
      TW_FIELD(VoicePhone),
      TW_FIELD(DataPhone),
      TW_FIELD(SecurityLevel),
      TW_FIELD(UserRecord),
      TW_FIELD(IsSysop),
      TW_FIELD(TimesOn),
      TW_FIELD(LastCallDate),
      TW_FIELD(Uploads),
      TW_FIELD(Downloads),
      TW_FIELD(PageLength),
      TW_FIELD(ExpertMode),
      TW_FIELD(Protocol),
      TW_FIELD(Comment),
      TW_FIELD(MinutesLeft),
      TW_FIELD(MinutesUsed),
      TW_FIELD(LogonTime),
      TW_FIELD(LogonMinute),
      TW_FIELD(NodeNumber),
      TW_FIELD(ComPort),
      TW_FIELD(ComPortText),
      TW_FIELD(ConnectSpeed),
      TW_FIELD(PortSpeed),
      TW_FIELD(ErrorCorrected),
      TW_FIELD(GraphicsText),
      TW_FIELD(Graphics),
      TW_FIELD(AnsiDetected),
      TW_FIELD(LocalMode),
      TW_FIELD(LocalDisplay),
      TW_FIELD(DropKind),
      TW_FIELD(SysopFirstName),
      TW_FIELD(SysopLastName),
      TW_FIELD(SysopName),
      TW_FIELD(PcbDatPath),
      TW_FIELD(PcbUsersPath),
      TW_FIELD(UsersSysVersion),
      TW_FIELD(PrinterOn),
      TW_FIELD(PageBell),
      TW_FIELD(CallerAlarm),
      TW_FIELD(SysopNext),
      TW_FIELD(DataBits),
      TW_FIELD(DropSpeedText),
      TW_FIELD(SecondsLeftText),
      TW_FIELD(Conferences),
      TW_FIELD(ExitConference),
      TW_FIELD(ExpirationDate),
      TW_FIELD(DailyDownloadK),
      TW_FIELD(DailyDownloadLimitK),
      TW_FIELD(BirthDate),
      TW_FIELD(MainDirectory),
      TW_FIELD(GenDirectory),
      TW_FIELD(DropSysopName),
      TW_FIELD(EventTime),
      TW_FIELD(AnsiNgMode),
      TW_FIELD(RecordLockingText),
      TW_FIELD(DefaultColor),
      TW_FIELD(TimeCredits),
      TW_FIELD(LastScanDate),
      TW_FIELD(LastCallTime),
      TW_FIELD(DailyFileLimit),
      TW_FIELD(FilesToday),
      TW_FIELD(UploadK),
      TW_FIELD(DownloadK),
      TW_FIELD(DoorsOpened),
      TW_FIELD(LogonTimeText),
      TW_FIELD(LastCallDateText),
      TW_FIELD(CallInfoLine10),
      TW_FIELD(CallInfoLine16),
      TW_FIELD(CallInfoLine24),
      TW_FIELD(CallInfoLine27),
      TW_FIELD(CallInfoLine28),
      TW_FIELD(CallInfoLine32),
      TW_FIELD(CallInfoLine33),
      TW_FIELD(CallInfoLine34),
      TW_FIELD(CallInfoLine36),
      TW_FIELD(DorInfoLine1),
      TW_FIELD(DorInfoLine2),
      TW_FIELD(DorInfoLine3),
      TW_FIELD(DorInfoLine5),
      TW_FIELD(DorInfoLine13),
      TW_FIELD(SfDoorsLine8),
      TW_FIELD(SfDoorsLine9),
      TW_FIELD(SfDoorsLine10),
      TW_FIELD(SfDoorsLine14),
      TW_FIELD(LogonSeconds),
      TW_FIELD(SfDoorsLine16),
      TW_FIELD(SfDoorsLine17),
      TW_FIELD(SfDoorsLine18),
      TW_FIELD(SfDoorsLine19),
      TW_FIELD(SfDoorsLine20),
      TW_FIELD(SfDoorsLine22),
      TW_FIELD(SfDoorsLine23),
      TW_FIELD(SfDoorsLine25),
      TW_FIELD(TriBbsLine15),
      TW_FIELD(UserInfoLine9),
      TW_FIELD(UserInfoLine12),
      TW_FIELD(UserInfoLine16),
      TW_FIELD(UserInfoLine10),
      TW_FIELD(UserInfoLine11),
      TW_FIELD(UserInfoLine13),
      TW_FIELD(UserInfoLine17),
      TW_FIELD(UserInfoLine18),
      TW_FIELD(PcbSysFlag12),
      TW_FIELD(PcbSysText80),
      TW_FIELD(PcbSysBytes63),
      TW_FIELD(PcbDatLine30),
      TW_FIELD(DailyMinutesUsed),
      TW_FIELD(UsersSysLong154),
      TW_FIELD(UsersSysLong228),
      TW_FIELD(UsersSysLong232),
      TW_FIELD(UsersSysLong250),
      TW_FIELD(UsersSysLong254),
      TW_FIELD(UsersSysByte236),
      TW_FIELD(DropLineHandle),
      TW_FIELD(DropLineStdio),
      TW_FIELD(DropLineBadHandle),
      TW_FIELD(BbsSoftware),
      TW_FIELD(MinutesLeftBeyond),
  };
#undef TW_FIELD
  auto it = kFields.find(name);
  if (it == kFields.end()) {
    ADD_FAILURE() << "no field " << name;
    return {};
  }
  return it->second(s);
}

inline void ExpectFields(const tw::DoorSession& s, const std::vector<Expect>& want, const std::string& where) {
  for (const auto& [name, value] : want) EXPECT_EQ(FieldByName(s, name), value) << where << ": " << name;
}

inline std::string DropData(const std::string& rel) { return std::string(TACKWALL_TESTDATA) + "/drop/" + rel; }

// A session on a fake clock (17 May 1996, 14:05:09) and a fake environment.
class ReaderTest : public ::testing::Test {
 protected:
  ReaderTest() {
    m.clock = &clock;
    m.getenv = [this](const std::string& name) {
      auto it = env.find(name);
      return it == env.end() ? std::string() : it->second;
    };
    s = std::make_unique<tw::DoorSession>(m);
  }
  ~ReaderTest() override {
    if (!scratch_.empty()) std::filesystem::remove_all(scratch_);
  }

  // A fresh empty directory for files a test builds.
  const std::string& Scratch() {
    if (scratch_.empty()) {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      std::string name = std::string("tw_getsys_") + info->test_suite_name() + "_" + info->name();
      for (char& c : name)
        if (c == '/') c = '_';
      scratch_ = (std::filesystem::temp_directory_path() / name).string();
      std::filesystem::remove_all(scratch_);
      std::filesystem::create_directories(scratch_);
    }
    return scratch_;
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = Scratch() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Lines joined with CR LF, each ended by it.
  static std::string CrLf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
  }

  pf::FakeClock clock{pf::Date{5, 17, 1996}, pf::TimeOfDay{14, 5, 9}};
  pf::Machine m;
  std::map<std::string, std::string> env;
  std::unique_ptr<tw::DoorSession> s;

 private:
  std::string scratch_;
};

}  // namespace getsys_test
