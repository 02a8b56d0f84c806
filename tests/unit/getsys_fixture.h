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
#include <type_traits>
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
template <class T>
requires std::is_integral_v<T> std::string Show(T v) {
  if constexpr (std::is_same_v<T, bool>) {
    return v ? "true" : "false";
  } else {
    return std::to_string(v);
  }
}
inline std::string Show(tw::DropFormat f) { return std::to_string(static_cast<int>(f)); }
// A flag's expected value from a table that gives it as the drop files do
// ("-1" or "1" for set, "0" for clear).
inline std::string Flag(const std::string& v) { return v != "0" ? "true" : "false"; }
inline std::string Show(const std::optional<std::string>& v) { return v ? "\"" + *v + "\"" : "none"; }

inline std::string FieldByName(const tw::DoorSession& s, const std::string& name) {
#define TW_FIELD(f)                                        \
  {                                                        \
#f, [](const tw::DoorSession& x) { return Show(x.f); } \
  }
  static const std::map<std::string, std::function<std::string(const tw::DoorSession&)>> kFields = {
      TW_FIELD(caller.UserName),
      TW_FIELD(caller.FirstName),
      TW_FIELD(caller.LastName),
      TW_FIELD(caller.Alias),
      TW_FIELD(caller.City),
      TW_FIELD(caller.Password),
      TW_FIELD(caller.VoicePhone),
      TW_FIELD(caller.DataPhone),
      TW_FIELD(caller.SecurityLevel),
      TW_FIELD(caller.UserRecord),
      TW_FIELD(caller.IsSysop),
      TW_FIELD(caller.TimesOn),
      TW_FIELD(caller.LastCallDate),
      TW_FIELD(caller.Uploads),
      TW_FIELD(caller.Downloads),
      TW_FIELD(caller.PageLength),
      TW_FIELD(caller.ExpertMode),
      TW_FIELD(caller.Protocol),
      TW_FIELD(caller.Comment),
      TW_FIELD(supervision.MinutesLeft),
      TW_FIELD(supervision.MinutesUsed),
      TW_FIELD(supervision.LogonTime),
      TW_FIELD(supervision.LogonMinute),
      TW_FIELD(line.NodeNumber),
      TW_FIELD(line.ComPort),
      TW_FIELD(line.ComPortText),
      TW_FIELD(line.ConnectSpeed),
      TW_FIELD(line.PortSpeed),
      TW_FIELD(line.ErrorCorrected),
      TW_FIELD(term.GraphicsText),
      TW_FIELD(term.Graphics),
      TW_FIELD(term.AnsiDetected),
      TW_FIELD(line.LocalMode),
      TW_FIELD(sysop.LocalDisplay),
      TW_FIELD(format),
      TW_FIELD(bbs.SysopFirstName),
      TW_FIELD(bbs.SysopLastName),
      TW_FIELD(bbs.SysopName),
      TW_FIELD(pcboard.PcbDatPath),
      TW_FIELD(pcboard.PcbUsersPath),
      TW_FIELD(pcboard.UsersSysVersion),
      TW_FIELD(sysop.PrinterOn),
      TW_FIELD(sysop.PageBell),
      TW_FIELD(sysop.CallerAlarm),
      TW_FIELD(sysop.SysopNext),
      TW_FIELD(doorsys.DataBits),
      TW_FIELD(doorsys.SpeedText),
      TW_FIELD(doorsys.SecondsLeft),
      TW_FIELD(caller.Conferences),
      TW_FIELD(caller.ExitConference),
      TW_FIELD(caller.ExpirationDate),
      TW_FIELD(caller.DailyDownloadK),
      TW_FIELD(caller.DailyDownloadLimitK),
      TW_FIELD(caller.BirthDate),
      TW_FIELD(doorsys.MainDirectory),
      TW_FIELD(doorsys.GenDirectory),
      TW_FIELD(doorsys.SysopName),
      TW_FIELD(doorsys.EventTime),
      TW_FIELD(term.AnsiNgMode),
      TW_FIELD(bbs.RecordLockingText),
      TW_FIELD(doorsys.DefaultColor),
      TW_FIELD(doorsys.TimeCredits),
      TW_FIELD(caller.LastScanDate),
      TW_FIELD(doorsys.LastCallTime),
      TW_FIELD(doorsys.DailyFileLimit),
      TW_FIELD(caller.FilesToday),
      TW_FIELD(caller.UploadK),
      TW_FIELD(caller.DownloadK),
      TW_FIELD(doorsys.DoorsOpened),
      TW_FIELD(callinfo.LogonText),
      TW_FIELD(callinfo.LastCallText),
      TW_FIELD(callinfo.Line10),
      TW_FIELD(callinfo.Line16),
      TW_FIELD(callinfo.Line24),
      TW_FIELD(callinfo.Line27),
      TW_FIELD(callinfo.Line28),
      TW_FIELD(callinfo.Line32),
      TW_FIELD(callinfo.Line33),
      TW_FIELD(callinfo.Line34),
      TW_FIELD(callinfo.Line36),
      TW_FIELD(dorinfo.BbsName),
      TW_FIELD(dorinfo.SysopFirstName),
      TW_FIELD(dorinfo.SysopLastName),
      TW_FIELD(dorinfo.SpeedLine),
      TW_FIELD(dorinfo.Line13),
      TW_FIELD(sfdoors.Line8),
      TW_FIELD(sfdoors.Line9),
      TW_FIELD(sfdoors.Line10),
      TW_FIELD(sfdoors.Line14),
      TW_FIELD(sfdoors.LogonSeconds),
      TW_FIELD(sfdoors.Line16),
      TW_FIELD(sfdoors.Line17),
      TW_FIELD(sfdoors.Line18),
      TW_FIELD(sfdoors.Line19),
      TW_FIELD(sfdoors.Line20),
      TW_FIELD(sfdoors.Line22),
      TW_FIELD(sfdoors.Line23),
      TW_FIELD(sfdoors.Line25),
      TW_FIELD(tribbs.Line15),
      TW_FIELD(userinfo.Line9),
      TW_FIELD(userinfo.Line12),
      TW_FIELD(userinfo.Line16),
      TW_FIELD(userinfo.Line10),
      TW_FIELD(userinfo.Line11),
      TW_FIELD(userinfo.Line13),
      TW_FIELD(userinfo.Line17),
      TW_FIELD(userinfo.Line18),
      TW_FIELD(pcboard.SysFlag12),
      TW_FIELD(pcboard.SysText80),
      TW_FIELD(pcboard.SysBytes63),
      TW_FIELD(pcboard.DatLine30),
      TW_FIELD(caller.DailyMinutesUsed),
      TW_FIELD(pcboard.UsersLong154),
      TW_FIELD(pcboard.UsersLong228),
      TW_FIELD(pcboard.UsersLong232),
      TW_FIELD(pcboard.UsersLong250),
      TW_FIELD(pcboard.MessagesLeft),
      TW_FIELD(pcboard.UsersByte236),
      TW_FIELD(line.DropLineHandle),
      TW_FIELD(line.DropLineStdio),
      TW_FIELD(line.DropLineBadHandle),
      TW_FIELD(bbs.BbsSoftware),
      TW_FIELD(supervision.MinutesLeftBeyond),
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
