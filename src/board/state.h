// BoardAppState: the board application's one state object — its set-up,
// data-file paths, the caller's standing and the working board.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/net_config.h"
#include "board/readmark.h"
#include "platform/files/files.h"

namespace tw {

struct BoardAppState {
  // Set-up (SETUP.DAT) and data paths.
  std::string DataPath;
  std::string ShowOwnerName;
  std::string BoardFilePath, CallerFilePath, ReorgFilePath;
  bool SavedGraphics = false;
  // How the store waits for its lock: on the session's clock, ending when
  // the door is asked to end. Unset, on the machine's real time.
  pf::LockWait StoreWait;

  // The caller's standing (PLAYERS.DAT).
  std::string CallerBoardName;
  int16_t CallerRecordNumber = 0;
  ReadMark LastRead;         // the mark while viewing, with the highest board shown in the view
  std::string LastReadText;  // the mark as PLAYERS.DAT keeps it: loaded, set after each step, stored
  int16_t OwnBoardCount = 0;

  // The network wall: TACKNET.CFG's settings when it turns the network on
  // (and every line of it could be used), none otherwise.
  std::optional<NetConfig> Net;

  // The wall and the viewer.
  int16_t BoardCount = 0;
  // The network's boards shown after the wall's own, in the view under way.
  int16_t NetCount = 0;
  int16_t CurrentBoard = 0;
  bool MovedBack = false, FromBeginning = false, QuitViewing = false;

  // The working board.
  std::array<std::string, 7> BoardLines;
  std::string BoardOwner;
  std::string BoardOrigin;  // the BBS a network board came from; empty for the wall's own

  // Menu and command keys.
  std::string MenuKey, CommandKey;

  // The eraser.
  std::vector<std::string> EraseList;  // the caller's board numbers, entry 0 is entry 1
  // Each listed board's record as read when the list was made, entry for
  // entry: the board the caller chooses is the one that was listed.
  std::vector<std::string> EraseRecords;
  std::string EraseListText;
  int16_t EraseCount = 0;
  bool HasBoards = false, QuitErase = false, DeleteConfirmed = false;
  int16_t ChosenBoard = 0;
  std::string ChosenRecord;  // the chosen board's record as listed

  // The writer.
  bool IsBlank = false;
};

}  // namespace tw
