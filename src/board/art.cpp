// The pictures are built line by line with ArtLine (board/artline.h).
#include "board/art.h"

#include <string>

#include "board/artline.h"
#include "door/door.h"
#include "door/text.h"

namespace tw {

namespace {

using namespace cp437;

// The program's name as a banner of double-line box characters, five rows
// of five columns a letter.
const char* const kLogo[5][8] = {
    {"\xc9\xcd\xcd\xcd\xbb", "\xc9\xcd\xcd\xcd\xbb", "\xc9\xcd\xcd\xcd\xbb", "\xc9\xbb\xc9\xcd\xbb",
     "\xc9\xbb \xc9\xbb", "\xc9\xcd\xcd\xcd\xbb", "\xc9\xbb   ", "\xc9\xbb   "},
    {"\xc8\xbb \xc9\xbc", "\xba\xc9\xcd\xbb\xba", "\xba\xc9\xcd\xcd\xbc", "\xba\xc8\xbc\xc9\xbc", "\xba\xba \xba\xba",
     "\xba\xc9\xcd\xbb\xba", "\xba\xba   ", "\xba\xba   "},
    {" \xba \xba ", "\xba\xc8\xcd\xbc\xba", "\xba\xba   ", "\xba\xc9\xbb\xc8\xbb", "\xba\xc8\xcb\xbc\xba",
     "\xba\xc8\xcd\xbc\xba", "\xba\xba   ", "\xba\xba   "},
    {" \xba \xba ", "\xba\xc9\xcd\xbb\xba", "\xba\xc8\xcd\xcd\xbb", "\xba\xba\xba \xba", "\xc8\xbb\xba\xc9\xbc",
     "\xba\xc9\xcd\xbb\xba", "\xba\xc8\xcd\xcd\xbb", "\xba\xc8\xcd\xcd\xbb"},
    {" \xc8\xcd\xbc ", "\xc8\xbc \xc8\xbc", "\xc8\xcd\xcd\xcd\xbc", "\xc8\xbc\xc8\xcd\xbc", " \xc8\xca\xbc ",
     "\xc8\xbc \xc8\xbc", "\xc8\xcd\xcd\xcd\xbc", "\xc8\xcd\xcd\xcd\xbc"},
};

}  // namespace

void DrawTitleArt(DoorSession& s) {
  const int kBrown = 6, kShadow = 8, kWhite = 15;
  SendArtLine(s, 1, ArtLine().To(28).Colour(13, 0).Put("Have something to advertise?"));
  SendArtLine(s, 2, ArtLine().To(11).Colour(kBrown, 0).Rep(kUpperHalf, 61));
  for (int row = 3; row <= 13; ++row) {
    ArtLine l;
    l.To(11).Colour(kBrown, 0).Put(std::string(1, kFull));
    if (row == 4) l.To(54).Colour(kWhite, 0).Put("Version " TACKWALL_VERSION);
    if (row == 5) l.To(17).Colour(kWhite, 0).Put(std::string(1, kTL)).Rep(kH, 47).Put(std::string(1, kTR));
    if (row >= 6 && row <= 10) {
      l.To(17).Colour(kWhite, 0).Put(std::string(1, kV));
      for (int letter = 0; letter < 8; ++letter) {
        l.Put(kLogo[row - 6][letter]);
        if (letter < 7) l.Put(" ");
      }
      l.Put(std::string(1, kV));
    }
    if (row == 11) l.To(17).Colour(kWhite, 0).Put(std::string(1, kBL)).Rep(kH, 47).Put(std::string(1, kBR));
    if (row == 13) l.To(61).Colour(kWhite, 0).Rep(kLowerHalf, 3);
    l.To(71).Colour(kBrown, 0).Put(std::string(1, kFull)).Colour(kShadow, 0).Put(std::string(1, kFull));
    SendArtLine(s, row, l);
  }
  SendArtLine(s, 14, ArtLine().To(11).Colour(kBrown, 0).Rep(kFull, 61).Colour(kShadow, 0).Put(std::string(1, kFull)));
  SendArtLine(s, 15, ArtLine().To(13).Colour(kShadow, 0).Rep(kUpperHalf, 60));
  SendArtLine(s, 16, ArtLine().To(29).Colour(13, 0).Put("Put it on the Tackwall!"));
}

void DrawMainMenu(DoorSession& s) {
  const int kFrame = 9, kDarkRule = 1, kGrey = 7;
  struct Choice {
    char key;
    const char* rest;
  };
  static const Choice kChoices[] = {{'V', "iew Tackwall"},    {'W', "rite on Tackwall"},
                                    {'E', "rase your Board"}, {'M', "essage from the sysop"},
                                    {'I', "nstructions"},     {'Q', "uit back to the BBS"}};
  auto edge = [](char c) { return std::string(1, c); };

  SendArtLine(s, 3, ArtLine().To(14).Colour(kFrame, 0).Put(edge(kTL)).Rep(kH, 51).Put(edge(kTR)));
  SendArtLine(s, 4, ArtLine().To(14).Colour(kFrame, 0).Put(edge(kTeeL)).Rep(kH, 51).Put(edge(kTeeR)));
  for (int row = 5; row <= 20; ++row) {
    ArtLine l;
    l.To(14).Colour(kFrame, 0).Put(edge(kTeeL));
    if (row == 20) {
      l.Colour(kDarkRule, 0).Rep(kH, 51);
    } else {
      l.Rep(kH, 7);
      if (row == 5 || row == 19) {
        // The panel's top edge and its lower edge in half blocks.
        l.Colour(row == 5 ? 15 : 8, 0).Rep(row == 5 ? kLowerHalf : kUpperHalf, 37);
      } else {
        l.Colour(15, kGrey).Put(edge(kFull)).Put("  ");
        if (row == 6) {
          l.Colour(0, kGrey).Rep(kUpperHalf, 33);
        } else if (row == 18) {
          l.Colour(8, kGrey).Rep(kLowerHalf, 33);
        } else {
          l.Colour(0, kGrey).Put(edge(kLeftHalf));
          l.Put(" ");
          if (row == 7) {
            l.Put("      ").Colour(kFrame, kGrey).Put("M a i n  M e n u").Colour(0, kGrey).Put("        ");
          } else if (row >= 9 && row <= 14) {
            const Choice& c = kChoices[row - 9];
            std::string rest = c.rest;
            l.Put("  ").Colour(4, kGrey).Put("[").Colour(11, kGrey).Put(std::string(1, c.key));
            l.Colour(4, kGrey).Put("]").Colour(14, kGrey).Put(rest).Put(Spaces(25 - static_cast<int>(rest.size())));
          } else if (row == 17) {
            l.Put("  ").Colour(0, kGrey).Put("Make your selection: ").Colour(4, kGrey).Put("[ ]").Put("    ");
          } else {
            l.Put(Spaces(30));
          }
          l.Colour(8, kGrey).Put(edge(kRightHalf));
        }
        l.Colour(8, 0).Put(edge(kFull));
      }
      l.Colour(row == 5 ? kFrame : kDarkRule, 0).Rep(kH, 7);
    }
    l.Colour(kFrame, 0).Put(edge(kTeeR));
    SendArtLine(s, row, l);
  }
  SendArtLine(s, 21, ArtLine().To(14).Colour(kFrame, 0).Put(edge(kBL)).Rep(kH, 51).Put(edge(kBR)));
}

void DrawExitScreen(DoorSession& s) {
  const int kGrey = 7;
  auto edge = [](char c) { return std::string(1, c); };
  for (int row = 7; row <= 16; ++row) {
    ArtLine l;
    l.To(17);
    if (row == 7) {
      l.Colour(0, kGrey).Put(edge(kTL)).Rep(kH, 45).Put(edge(kTR));
    } else if (row == 16) {
      l.Colour(0, kGrey).Put(edge(kBL)).Colour(15, kGrey).Rep(kH, 45).Put(edge(kBR));
    } else {
      l.Colour(0, kGrey).Put(edge(kV)).Put("     ");
      if (row == 8) {
        l.Colour(15, kGrey).Put(edge(kTL)).Rep(kH, 33).Put(edge(kTR));
      } else if (row == 14) {
        l.Colour(15, kGrey).Put(edge(kBL)).Colour(0, kGrey).Rep(kH, 33).Put(edge(kBR));
      } else if (row <= 13) {
        l.Colour(15, kGrey).Put(edge(kV));
        if (row == 9) {
          l.Put("      ").Colour(14, kGrey).Put("Thank you for playing!").Put("     ");
        } else {
          l.Put(Spaces(33));
        }
        l.Colour(0, kGrey).Put(edge(kV));
      } else {
        l.Put(Spaces(35));
      }
      l.Colour(0, kGrey).Put("     ").Colour(15, kGrey).Put(edge(kV));
    }
    if (row >= 8) l.Colour(8, 0).Put(edge(kFull));
    SendArtLine(s, row, l);
  }
  DoorDisplay(s, std::string(46, kUpperHalf), {.fg = 8, .bg = 0, .row = 17, .col = 19});
}

}  // namespace tw
