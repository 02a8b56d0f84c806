// The format table and the PCBoard record tables as data: every format has
// one row, and every record field fits its record, its type and its member.
#include "door/drop_formats.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <variant>

#include "door/getsys/getsys.h"
#include "door/pcboard_records.h"

namespace tw {
namespace {

TEST(DropFormats, OneRowPerFormatAndOnlyThose) {
  const std::map<DropFormat, std::pair<const char*, int>> expected = {
      {DropFormat::kPcBoardSys, {"PCBOARD.SYS", 50}},   {DropFormat::kUsersSys, {"USERS.SYS", 55}},
      {DropFormat::kDoorSys, {"DOOR.SYS", 30}},         {DropFormat::kCallInfoBbs, {"CALLINFO.BBS", 20}},
      {DropFormat::kDorInfoDef, {"DORINFO", 40}},       {DropFormat::kSfDoorsDat, {"SFDOORS.DAT", 120}},
      {DropFormat::kUserInfoDat, {"USERINFO.DAT", 75}}, {DropFormat::kGtUserBbs, {"GTUSER.BBS", 45}},
      {DropFormat::kTriBbsSys, {"TRIBBS.SYS", 73}},     {DropFormat::kDoor32Sys, {"DOOR32.SYS", 32}},
  };
  std::set<DropFormat> seen;
  for (const DropFormatRow& f : DropFormats()) {
    SCOPED_TRACE(std::string(f.name));
    EXPECT_TRUE(seen.insert(f.kind).second) << "two rows";
    ASSERT_TRUE(expected.count(f.kind));
    EXPECT_EQ(f.name, expected.at(f.kind).first);
    EXPECT_EQ(f.location, expected.at(f.kind).second);
    EXPECT_NE(f.read, nullptr);
    EXPECT_EQ(FindFormat(f.kind), &f);
    // Only the PCBoard formats take the sysop-next flag back; only GTUSER.BBS
    // and DOOR32.SYS are read but never written, and only GTUSER.BBS has its
    // port and node from the configuration file.
    const bool pcboard = f.kind == DropFormat::kPcBoardSys || f.kind == DropFormat::kUsersSys;
    EXPECT_EQ(f.sysop_next, pcboard);
    EXPECT_EQ(f.write[0] == nullptr, f.kind == DropFormat::kGtUserBbs || f.kind == DropFormat::kDoor32Sys);
    EXPECT_EQ(f.port_from_config, f.kind == DropFormat::kGtUserBbs);
  }
  EXPECT_EQ(seen.size(), expected.size());
  for (int16_t n : {0, 5, 12, -1}) EXPECT_EQ(FindFormat(static_cast<DropFormat>(n)), nullptr) << n;
}

// The session record keeps the format as the number of its kind.
TEST(DropFormats, TheSessionKeepsTheKindsNumber) {
  pf::Machine m;
  DoorSession s(m);
  EXPECT_EQ(FormatOf(s), DropFormat::kNone);
  const std::pair<DropFormat, int16_t> rows[] = {{DropFormat::kPcBoardSys, 1},  {DropFormat::kUsersSys, 2},
                                                 {DropFormat::kDoorSys, 3},     {DropFormat::kCallInfoBbs, 4},
                                                 {DropFormat::kDorInfoDef, 6},  {DropFormat::kSfDoorsDat, 7},
                                                 {DropFormat::kUserInfoDat, 8}, {DropFormat::kGtUserBbs, 9},
                                                 {DropFormat::kTriBbsSys, 10},  {DropFormat::kDoor32Sys, 11}};
  for (const auto& [format, number] : rows) {
    SetFormat(s, format);
    EXPECT_EQ(static_cast<int16_t>(s.format), number);
    EXPECT_EQ(FormatOf(s), format);
    EXPECT_EQ(HasSysopNext(s), number <= 2) << number;
  }
}

struct Record {
  const char* name;
  std::span<const pcboard::RecordField> fields;
  size_t length;
  std::set<size_t> own_bytes;  // offsets the reader's or writer's own code keeps
};

size_t WidthOf(pcboard::Type t) {
  using T = pcboard::Type;
  switch (t) {
    case T::kFlag:
    case T::kInt16:
    case T::kKilobytes:
      return 2;
    case T::kByte:
      return 1;
    case T::kInt32:
      return 4;
    default:
      return 0;  // any
  }
}

TEST(PcBoardRecords, EveryFieldFitsItsRecordTypeAndMember) {
  const Record records[] = {
      {"PCBOARD.SYS", pcboard::PcbSysFields(), pcboard::kPcbSysLength, {18}},
      {"user record", pcboard::UserRecordFields(), pcboard::kUserRecordLength, {}},
      {"USERS.SYS", pcboard::UsersSysFields(), pcboard::kUsersSysShort, {39, 134, 140, 222}},
  };
  for (const Record& r : records) {
    for (uint8_t entry : {pcboard::kPcbSysEntry, pcboard::kUsersSysEntry}) {
      std::map<size_t, size_t> read_bytes, written_bytes;  // byte -> offset of the field that holds it
      for (const pcboard::RecordField& f : r.fields) {
        SCOPED_TRACE(std::string(r.name) + " offset " + std::to_string(f.offset));
        EXPECT_LE(f.offset + f.width, r.length);
        EXPECT_GT(f.width, 0u);
        if (size_t w = WidthOf(f.type)) {
          EXPECT_EQ(f.width, w);
        }
        EXPECT_EQ(pcboard::IsText(f.type), std::holds_alternative<FieldRef<std::string>>(f.member));
        EXPECT_FALSE(r.own_bytes.count(f.offset) && (f.write & entry)) << "kept by its own code";
        for (size_t b = f.offset; b < f.offset + f.width; ++b) {
          // No byte is read into two members, nor written from two.
          if (f.read & entry) {
            EXPECT_TRUE(read_bytes.emplace(b, f.offset).second) << "byte " << b;
          }
          if (f.write & entry) {
            EXPECT_TRUE(written_bytes.emplace(b, f.offset).second) << "byte " << b;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace tw
