// The board frame and the viewer's sub-menu, drawn line by line like the
// other pictures.
#include "board/frame.h"

#include "board/artline.h"
#include "door/door.h"
#include "door/text.h"

namespace tw {

namespace {

using namespace cp437;

constexpr int kFrame = 9, kDarkRule = 1, kBrown = 6, kWhite = 15, kRed = 4, kGrey = 7;

}  // namespace

void DrawBoardFrame(DoorSession& s, bool command_prompt) {
  SendArtLine(s, 4, ArtLine().To(4).Colour(kFrame, 0).Put(kTL).Rep(kH, 72).Put(kTR));
  SendArtLine(s, 5, ArtLine().To(4).Colour(kFrame, 0).Put(kTeeL).Rep(kH, 72).Put(kTeeR));
  for (int row = 6; row <= 19; ++row) {
    ArtLine l;
    l.To(4).Colour(kFrame, 0).Put(kTeeL);
    if (row == 19) {
      l.Colour(kDarkRule, 0).Rep(kH, 72);
    } else {
      l.Rep(kH, 4);
      if (row == 6) {
        l.Colour(kBrown, 0).Rep(kUpperHalf, 64);
      } else if (row == 18) {
        // The bottom edge, with the bar that carries the owner's name.
        l.Colour(kBrown, 0).Rep(kFull, 19).Colour(kBrown, kBrown).Put(Spaces(22));
        l.Colour(kBrown, 0).Rep(kFull, 23);
      } else {
        l.Colour(kBrown, 0).Put(kFull);
        if (row >= 8 && row <= 14) {
          l.To(14).Colour(kWhite, 0).Put('[').To(67).Put(']');
        } else if (row == 16) {
          if (command_prompt) l.To(28).Colour(kWhite, 0).Put("Command: ").Colour(kRed, 0).Put("[ ]");
          l.To(47).Colour(kWhite, 0).Put("Board:");
        } else if (row == 17) {
          l.To(59).Colour(kWhite, 0).Rep(kLowerHalf, 3);
        }
        l.To(72).Colour(kBrown, 0).Put(kFull);
      }
      l.Colour(row == 6 ? kFrame : kDarkRule, 0).Rep(kH, 4);
    }
    l.Colour(kFrame, 0).Put(kTeeR);
    SendArtLine(s, row, l);
  }
  SendArtLine(s, 20, ArtLine().To(4).Colour(kFrame, 0).Put(kBL).Rep(kH, 72).Put(kBR));
}

void ShowBoardOnFrame(DoorSession& s, const std::array<std::string, 7>& lines, int number, int count,
                      std::string_view owner, bool show_owner, std::string_view origin, int wipe) {
  // A board file written by hand or by an older program may hold control
  // bytes: none reaches the caller.
  for (int i = 0; i < 7; ++i)
    DoorDisplay(s, PadRight(WithoutControls(lines[static_cast<size_t>(i)]), 50),
                {.fg = kWhite, .row = kBoardTextRow + i, .col = kBoardTextCol});
  DoorDisplay(s, Num(number) + " of " + Num(count) + "  ", {.fg = kWhite, .row = 16, .col = 54, .lf = 1});
  // In a view with network boards the row may hold a longer one's name.
  if (show_owner || wipe > kNetOwnerRowWidth / 2)
    DoorDisplay(s, Spaces(wipe), {.fg = 14, .bg = kBrown, .row = 18, .lf = 1, .centre = true});
  if (!origin.empty()) {
    DoorDisplay(s, NetOwnerRow(owner, origin, show_owner),
                {.fg = 14, .bg = kBrown, .row = 18, .lf = 1, .centre = true});
  } else if (show_owner) {
    DoorDisplay(s, Trim(WithoutControls(owner)), {.fg = 14, .bg = kBrown, .row = 18, .lf = 1, .centre = true});
  }
}

std::string NetOwnerRow(std::string_view owner, std::string_view bbs, bool show_owner) {
  const std::string name = Trim(WithoutControls(owner)), from = Trim(WithoutControls(bbs));
  const std::string lead = show_owner && !name.empty() ? name + " of " : std::string("from ");
  const size_t room = lead.size() < kNetOwnerRowWidth ? kNetOwnerRowWidth - lead.size() : 0;
  return Left(lead + TrimRight(Left(from, room)), kNetOwnerRowWidth);
}

bool ShowsOwnerName(const BoardAppState& a) { return Trim(a.ShowOwnerName) == "Y"; }

void DrawViewMenu(DoorSession& s) {
  struct Choice {
    char key;
    const char* rest;
  };
  static const Choice kChoices[] = {{'B', "eginning    "}, {'S', "ince        "}, {'Q', "uit to MM   "}};
  // A raised box: white edges at the top and left, black at the bottom and right.
  SendArtLine(s, 8, ArtLine().Colour(kWhite, kGrey).Put(kTL).Rep(kH, 16).Colour(0, kGrey).Put(kTR));
  for (int row = 9; row <= 14; ++row) {
    ArtLine l;
    if (row == 14) {
      l.Colour(kWhite, kGrey).Put(kBL).Colour(0, kGrey).Rep(kH, 16).Put(kBR);
    } else {
      l.Colour(kWhite, kGrey).Put(kV).Put(' ');
      if (row <= 11) {
        const Choice& c = kChoices[row - 9];
        l.Colour(kRed, kGrey).Put('[').Colour(11, kGrey).Put(c.key).Colour(kRed, kGrey).Put(']');
        l.Colour(14, kGrey).Put(c.rest);
      } else if (row == 13) {
        l.Colour(0, kGrey).Put("Selection: ").Colour(kRed, kGrey).Put("[ ]").Put(' ');
      } else {
        l.Put(Spaces(15));
      }
      l.Colour(0, kGrey).Put(kV);
    }
    l.Colour(kDarkRule, 0).Rep(kH, 2);  // joins the box to the menu frame
    SendArtLine(s, row, l);
  }
  SendArtLine(s, 15, ArtLine().To(14).Colour(kDarkRule, 0).Put(kTeeL).Rep(kH, 6));
}

void RestoreMenuBorder(DoorSession& s) {
  const std::string border = Spaces(13) + kTeeL + std::string(7, kH);
  for (int row = 8; row <= 15; ++row) DoorDisplay(s, border, {.fg = 9, .bg = 0, .row = row, .col = 1, .lf = 1});
}

void HoldMessage(DoorSession& s, std::string_view text, int row, int col, int bell, int seconds) {
  DoorDisplay(s, text, {.fg = 13, .bell = bell, .row = row, .col = col, .lf = 1});
  DoorWait(s, seconds);
  DoorDisplay(s, Spaces(static_cast<int>(text.size())), {.fg = 13, .row = row, .col = col, .lf = 1});
}

std::string ReadFrameCommand(DoorSession& s, std::string_view letters) {
  for (;;) {
    std::string typed = DoorInput(s, {.max_length = 1,
                                      .fg = 15,
                                      .bg = 0,
                                      .auto_enter = 0,
                                      .prompt_fg = 15,
                                      .prompt_bg = 0,
                                      .row = 16,
                                      .col = 38})
                            .text;
    const std::string key = Upper(typed);
    if (key.size() == 1 && letters.find(key[0]) != std::string_view::npos) return typed;
  }
}

}  // namespace tw
