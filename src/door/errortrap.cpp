// DoorErrorTrap: the one end of every unexpected run-time error.
#include "door/door.h"
#include "door/end.h"
#include "door/errorlog.h"
#include "door/local.h"
#include "door/sysop_log.h"
#include "door/text.h"
#include "platform/files/files.h"

namespace tw {

// Turns a run-time error number into a message on the local screen, a failure text, a line in the
// error log and the end of the session. The DosError form of DoorErrorTrap builds the failure text
// from the exception, then hands number and location to the numeric form, which keeps a text
// already set, closes an open remote line, writes the logs and throws SessionEnd. A number without
// a case of its own gets the default text.
const char* ErrorText(int number) {
  switch (number) {
    case 1:
      return "NEXT without FOR";
    case 2:
      return "Syntax Error";
    case 3:
      return "RETURN without GOSUB";
    case 4:
      return "Out of DATA";
    case 5:
      return "Illegal Function Call";
    case 6:
      return "Overflow";
    case 7:
      return "Out of Memory";
    case 9:
      return "Subscript out of range";
    case 10:
      return "Duplicate Definition";
    case 11:
      return "Division by Zero";
    case 13:
      return "Type Mismatch";
    case 14:
      return "Out of String Space";
    case 24:
      return "Device Timeout";
    case 26:
      return "FOR without NEXT";
    case 29:
      return "WHILE without WEND";
    case 30:
      return "WEND without WHILE";
    case 50:
      return "FIELD overflow";
    case 52:
      return "Bad File Number";
    case 53:
      return "File not found";
    case 54:
      return "Bad File Mode";
    case 55:
      return "File already OPEN";
    case 57:
      return "Device I/O Error";
    case 58:
      return "File Already Exists";
    case 61:
      return "Disk Full";
    case 62:
      return "Input Past End";
    case 63:
      return "Bad record number";
    case 64:
      return "Bad file name";
    case 68:
      return "Device unavailable";
    case 70:
      return "Permission denied";
    case 75:
      return "Path/File access error";
    case 76:
      return "Path not found";
    default:
      return "Undefined error";
  }
}

namespace {

// The error's text as a line of prose: "file not found", "device I/O error".
std::string ProseText(int number) {
  // Lower also flattens the abbreviation: "Device I/O Error" becomes "device i/o error", so its
  // capitals are put back.
  std::string text = Lower(ErrorText(number));
  if (size_t io = text.find("i/o"); io != std::string::npos) text.replace(io, 3, "I/O");
  return text;
}

}  // namespace

void DoorNoteFailure(DoorSession& s, std::string_view subject, std::string_view what) {
  DoorSetFailure(s, std::string(subject) + ": " + std::string(what));
}

void DoorErrorTrap(DoorSession& s, const pf::DosError& e) {
  // "device unavailable: permission denied (error 68)"
  const std::string what =
      ProseText(e.number()) + (e.cause().empty() ? "" : ": " + e.cause()) + " (error " + Num(e.number()) + ")";
  if (e.subject().empty()) {
    DoorSetFailure(s, what);
  } else {
    DoorNoteFailure(s, e.subject(), what);
  }
  // The failure is set before this call because the numeric form, finding none, would make its own
  // text, without subject or cause.
  DoorErrorTrap(s, e.number(), e.location());
}

void AppendErrorLog(DoorSession& s, int number, int32_t location, std::string_view joint) {
  const std::string when = " ON " + pf::MmDdYyyy(s.m.clock->Today()) + " AT " + pf::HhMmSs(s.m.clock->Time());
  pf::AppendTextLine("DFRAME.ERR",
                     "RovaRiduv: ERROR # " + NumBlanked(number) + std::string(joint) + NumBlanked(location) + when);
}

void DoorErrorTrap(DoorSession& s, int error_number, int location) {
  // Reached directly with 53 and 30, this gives "file not found (error 53, location 30)".
  if (s.m.failure.empty()) {
    DoorSetFailure(s, ProseText(error_number) + " (error " + Num(error_number) + ", location " + Num(location) + ")");
  }
  pf::LocalScreen& scr = s.m.screen;
  ShowErrorLetters(s);
  scr.SetCursor(20, 20);
  scr.SetColour(28, 0);
  scr.Write(ErrorText(error_number));
  scr.SetColour(15, 0);
  scr.Write("  Aborting.......");
  scr.SetCursor(21, 1);
  s.m.WaitSeconds(2, true);
  // CarrierArmed is cleared before Close, so it is not still set while the line goes down;
  // clearing LineOpened keeps the line from being closed twice.
  if (!s.line.LocalMode && s.line.LineOpened) {
    s.supervision.CarrierArmed = false;
    s.m.line->Close();
    s.line.LineOpened = false;
  }
  try {
    // A DosError let out of here would skip the closing steps below and take the place of
    // SessionEnd.
    AppendErrorLog(s, error_number, location, " in Line");
  } catch (const pf::DosError&) {
    // The log cannot be written either: the program ends all the same.
  }
  DoorLogEnd(s, "error " + Num(error_number));
  s.m.Paint();
  throw SessionEnd{0};
}

}  // namespace tw
