// The pictures are built line by line: each line starts with a cursor
// forward to its first column and carries its own colours and code page 437
// box and block characters, and is sent with one DoorDisplay call.
#include "board/art.h"

#include <string>

#include "door/door.h"
#include "door/text.h"

namespace tw {

namespace {

// CP437 characters used by the pictures.
constexpr char kUpperHalf = '\xdf', kLowerHalf = '\xdc', kFull = '\xdb', kLeftHalf = '\xdd', kRightHalf = '\xde';
constexpr char kH = '\xc4', kV = '\xb3', kTL = '\xda', kTR = '\xbf', kBL = '\xc0', kBR = '\xd9';
constexpr char kTeeL = '\xc3', kTeeR = '\xb4';

class ArtLine {
 public:
  // Moves right to column c with a cursor-forward sequence.
  ArtLine& To(int c) {
    if (c > col_) s_ += "\x1b[" + Num(c - col_) + "C";
    col_ = c > col_ ? c : col_;
    return *this;
  }
  ArtLine& Colour(int fg, int bg) {
    static const char kAnsi[] = "04261537";  // PC colour -> ANSI colour digit
    s_ += std::string("\x1b[") + (fg > 7 ? "1" : "0") + ";3" + kAnsi[fg & 7] + ";4" + kAnsi[bg & 7] + "m";
    return *this;
  }
  ArtLine& Put(std::string_view text) {
    s_ += text;
    col_ += static_cast<int>(text.size());
    return *this;
  }
  ArtLine& Rep(char c, int n) { return Put(std::string(static_cast<size_t>(n), c)); }
  const std::string& str() const { return s_; }

 private:
  std::string s_;
  int col_ = 1;
};

void Send(DoorSession& s, int row, const ArtLine& line) {
  DoorDisplay(s, line.str(), {.fg = 4, .bg = 7, .row = row, .lf = 1});
}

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
  Send(s, 1, ArtLine().To(28).Colour(13, 0).Put("Have something to advertise?"));
  Send(s, 2, ArtLine().To(11).Colour(kBrown, 0).Rep(kUpperHalf, 61));
  for (int row = 3; row <= 13; ++row) {
    ArtLine l;
    l.To(11).Colour(kBrown, 0).Put(std::string(1, kFull));
    if (row == 4) l.To(54).Colour(kWhite, 0).Put("Version 2.2");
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
    Send(s, row, l);
  }
  Send(s, 14, ArtLine().To(11).Colour(kBrown, 0).Rep(kFull, 61).Colour(kShadow, 0).Put(std::string(1, kFull)));
  Send(s, 15, ArtLine().To(13).Colour(kShadow, 0).Rep(kUpperHalf, 60));
  Send(s, 16, ArtLine().To(29).Colour(13, 0).Put("Put it on the Tackwall!"));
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

  Send(s, 3, ArtLine().To(14).Colour(kFrame, 0).Put(edge(kTL)).Rep(kH, 51).Put(edge(kTR)));
  Send(s, 4, ArtLine().To(14).Colour(kFrame, 0).Put(edge(kTeeL)).Rep(kH, 51).Put(edge(kTeeR)));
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
    Send(s, row, l);
  }
  Send(s, 21, ArtLine().To(14).Colour(kFrame, 0).Put(edge(kBL)).Rep(kH, 51).Put(edge(kBR)));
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
    Send(s, row, l);
  }
  DoorDisplay(s, std::string(46, kUpperHalf), {.fg = 8, .bg = 0, .row = 17, .col = 19});
}

}  // namespace tw
