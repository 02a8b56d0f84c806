// TACKNET.CFG, beside the wall's files in the data directory: its being
// there shares the wall over an FTN echo. Lines are "key value"; blank lines
// and lines beginning with '#' or ';' are comments.
//
//   address   this BBS's FTN address                21:1/100
//   bbs       its name as other walls show it        The Tack Room
//   area      the echo's tag                         TACKWALL
//   base      the echo's JAM base, no extension      /var/spool/ftn/msg/tackwall
//   keep      newest network boards kept (1-999)     999 when not given
//   expire    days a network board is shown (0 for   0 when not given
//             no end)
//   echomail  a file naming the bases with new       none when not given
//             mail for the tosser (echomail.jam)
//
// A relative path is taken from the data directory. Every line that cannot
// be used and every key that is missing is a failure naming the file and
// the line; with any failure the network is off and the wall works on as
// a wall of this BBS alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/jam/ftn.h"

namespace tw {

inline constexpr char kNetConfigName[] = "TACKNET.CFG";
constexpr int kNetKeepDefault = 999;
constexpr int kNetBbsMax = 40;   // characters of a BBS name
constexpr int kNetAreaMax = 60;  // characters of an echo tag

struct NetConfig {
  ftn::Address address;
  std::string bbs;
  std::string area;
  std::string base;  // path of the JAM base without an extension
  int keep = kNetKeepDefault;
  int expire_days = 0;   // 0: network boards are shown until `keep` pushes them out
  std::string echomail;  // empty: none
};

struct NetConfigResult {
  std::optional<NetConfig> config;    // when every line could be used
  std::vector<std::string> failures;  // "<file> line <n>: ..." or "<file>: ..."
};

// The lines of the file named `file` (as the failures name it); relative
// paths are joined to data_dir.
NetConfigResult ParseNetConfig(std::string_view file, const std::vector<std::string>& lines, std::string_view data_dir);

// TACKNET.CFG in the data directory: none at all when the file is not
// there (the network is off, nothing to say), else as ParseNetConfig, a file
// that cannot be read being one failure.
std::optional<NetConfigResult> LoadNetConfig(std::string_view data_dir);

}  // namespace tw
