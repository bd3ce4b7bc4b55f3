/*
 * Draws the overlay's pictures in code and writes each as a PNG. Table functions here and in the
 * two included picture headers pair a file name and size with a drawing function. Building the
 * tables paints nothing: writeOverlayImages joins them into one list, then gives each entry a
 * canvas of its own, runs its function and saves the pixels. The helpers above the tables paint
 * only on the canvas they are handed and share no state beyond constants. Shapes are layered, so
 * the order of calls inside a drawing function decides what stays visible.
 */
#include "storec/OverlayImages.h"

#include "storec/PopupImages.h"
#include "storec/AccountImages.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "host/gl/FrameSink.h"
#include "host/graphics2d/Canvas.h"

namespace storec {
namespace {

using host::cg::Canvas;
using host::cg::colorFromARGB;

// One row of a table. Width and height give both the canvas size and the PNG size, and draw is
// called once, later, from the writing loop, so it must not refer to locals of the function that
// built the table.
struct OverlayPicture {
  // Not owned: the text must live until the picture is written. The tables here use string
  // literals.
  const char* name;
  int width, height;
  std::function<void(Canvas&)> draw;
};

// The button is 30 points high: a band 24 high in the middle, the left cap pointed like
// an arrow, the right cap rounded. The middle piece is one plain column, so it stretches.
constexpr int kHeight = 30;
// The band covers rows 3 to 26, which leaves 3 points free above and below it (3 + 24 + 3 = 30).
// Both caps and the middle piece take their rows from these two values, so they still line up if
// the values change.
constexpr double kTop = 3, kBand = 24;

// The fill goes first, then one-point edge lines over its first and last rows, at y 3 and y 26.
void Band(Canvas& c, double x, double w, uint32_t fill, uint32_t edge) {
  c.fillRect({x, kTop, w, kBand}, colorFromARGB(fill));
  c.fillRect({x, kTop, w, 1}, colorFromARGB(edge));
  c.fillRect({x, kTop + kBand - 1, w, 1}, colorFromARGB(edge));
}

void LeftCap(Canvas& c, uint32_t fill, uint32_t edge) {
  // Column by column: the band narrows towards the point at the left edge.
  const double mid = kTop + kBand / 2;
  // Only the topmost and bottommost point of each column gets the edge colour, and together these
  // points form the slanted outline of the cap.
  for (int x = 0; x < c.width(); ++x) {
    // The half height grows by 1.2 a column until it reaches 12: column 0 gets 1.2, column 5 gets
    // 7.2 and column 9 the full 12. In a cap 12 wide, columns 9 to 11 are therefore as high as the
    // band, and the middle piece joins without a step.
    const double half = std::min(kBand / 2, (x + 1) * (kBand / 2) / 10.0);
    c.fillRect({double(x), mid - half, 1, 2 * half}, colorFromARGB(fill));
    c.fillRect({double(x), mid - half, 1, 1}, colorFromARGB(edge));
    c.fillRect({double(x), mid + half - 1, 1, 1}, colorFromARGB(edge));
  }
}

void RightCap(Canvas& c, uint32_t fill, uint32_t edge) {
  // Starting at x -6 with radius 5 puts the left rounded corners outside the canvas, so the side
  // that meets the middle piece is straight. For a cap 8 wide the shape is 13 wide and ends at x
  // 7.
  c.fillRoundedRect({-6, kTop, c.width() + 5.0, kBand}, 5, colorFromARGB(fill));
  // The line is centred on its path, so the half-point offset and the height less 1 make it cover
  // rows 3 and 26, the same rows as the edges in Band.
  c.strokeRoundedRect({-6, kTop + 0.5, c.width() + 5.0, kBand - 1}, 5, 1, colorFromARGB(edge));
}


// A triangle filled column by column (or row by row): the canvas has no path filling.
// Columns from x0 to x1, the span at each column going linearly from (top0, bottom0) to
// (top1, bottom1).
void Wedge(Canvas& c, double x0, double x1, double top0, double bottom0, double top1, double bottom1, uint32_t fill) {
  // Both end columns are painted, so 8 to 15 gives n = 7 and eight columns. With x0 equal to x1, n
  // is 0 and one column with the first span is drawn, t being set to 0 instead of dividing by
  // zero. With x1 below x0 the columns run to the left.
  const int n = int(std::abs(x1 - x0));
  for (int i = 0; i <= n; ++i) {
    const double t = n ? double(i) / n : 0;
    const double x = x0 + (x1 > x0 ? i : -i);
    const double top = top0 + (top1 - top0) * t, bottom = bottom0 + (bottom1 - bottom0) * t;
    // A span whose bottom lies above its top is drawn with no height, not a negative one.
    c.fillRect({std::min(x, x + 1.0), top, 1, std::max(0.0, bottom - top)}, colorFromARGB(fill));
  }
}

// The same with rows from y0 to y1, spans (left, right).
void RowWedge(Canvas& c, double y0, double y1, double left0, double right0, double left1, double right1, uint32_t fill) {
  // As in Wedge, both end rows are painted. For rows 20 to 30 with left going from 13 to 2 and
  // right fixed at 14, row 25 has t = 0.5 and runs from 7.5 to 14.
  const int n = int(std::abs(y1 - y0));
  for (int i = 0; i <= n; ++i) {
    const double t = n ? double(i) / n : 0;
    const double y = y0 + (y1 > y0 ? i : -i);
    const double left = left0 + (left1 - left0) * t, right = right0 + (right1 - right0) * t;
    c.fillRect({left, y, std::max(0.0, right - left), 1}, colorFromARGB(fill));
  }
}

// A ring of 0 means no ring. Otherwise the ring colour fills the whole disc and the fill covers
// all but its outer 2 points: size 40 leaves a fill 36 across. The disc starts at the canvas's top
// left corner, so size should match the picture.
void Disc(Canvas& c, double size, uint32_t fill, uint32_t ring = 0) {
  if (ring) c.fillEllipse({0, 0, size, size}, colorFromARGB(ring));
  const double inset = ring ? 2 : 0;
  c.fillEllipse({inset, inset, size - 2 * inset, size - 2 * inset}, colorFromARGB(fill));
}

// A head and a wider body, both in proportion to size. The body starts at 0.45 and is 0.6 high, so
// the figure ends at 1.05 times size below y: 16 at y 1 reaches down to 17.8.
void Person(Canvas& c, double x, double y, double size, uint32_t colour) {
  c.fillEllipse({x + size * 0.3, y, size * 0.4, size * 0.4}, colorFromARGB(colour));
  c.fillEllipse({x + size * 0.1, y + size * 0.45, size * 0.8, size * 0.6}, colorFromARGB(colour));
}

// The logo bubble's pieces: white with a grey edge. Portrait: the arrow on the top edge,
// its tip at x 190; landscape: on the left edge, its tip at y 30.
constexpr uint32_t kBubble = 0xFFFFFFFF, kBubbleEdge = 0xFF8C96A0;

void BubbleTopPortrait(Canvas& c) {
  // The shape runs to y 36 on a canvas 24 high, so its lower corners are cut off and the sides
  // meet the middle piece straight. All the grey is laid down first and the white over it, inset
  // by a point, which leaves the edge showing.
  c.fillRoundedRect({0, 12, 220, 24}, 8, colorFromARGB(kBubbleEdge));
  c.fillRoundedRect({1, 13, 218, 24}, 7, colorFromARGB(kBubble));
  Wedge(c, 178, 190, 13, 13, 0, 13, kBubbleEdge);
  Wedge(c, 190, 202, 0, 13, 13, 13, kBubbleEdge);
  // The white arrow reaches down to y 14, one point into the white body, and so covers the grey
  // line at the arrow's foot. Without that overlap a line would cut the arrow off from the bubble.
  Wedge(c, 180, 190, 13, 14, 2, 14, kBubble);
  Wedge(c, 190, 200, 2, 14, 13, 14, kBubble);
}

void BubbleTopLandscape(Canvas& c) {
  // The body starts at x 12 to leave room for the arrow. Its height of 56 passes the picture's 44,
  // so the lower corners fall outside, as in the portrait piece.
  c.fillRoundedRect({12, 0, 220, 56}, 8, colorFromARGB(kBubbleEdge));
  c.fillRoundedRect({13, 1, 218, 56}, 7, colorFromARGB(kBubble));
  RowWedge(c, 18, 30, 13, 13, 0, 13, kBubbleEdge);
  RowWedge(c, 30, 42, 0, 13, 13, 13, kBubbleEdge);
  // The right end at 14 again overlaps the white body by a point, which opens the grey edge where
  // the arrow joins.
  RowWedge(c, 20, 30, 13, 14, 2, 14, kBubble);
  RowWedge(c, 30, 40, 2, 14, 13, 14, kBubble);
}

// One row of the bubble's sides, a grey point at each end with white between. The landscape
// picture passes left = 12, so the columns beside the arrow stay unpainted and the row lines up
// with the body of the top piece.
void BubbleMiddle(Canvas& c, double left) {
  c.fillRect({left, 0, c.width() - left, 1}, colorFromARGB(kBubbleEdge));
  c.fillRect({left + 1, 0, c.width() - left - 2, 1}, colorFromARGB(kBubble));
}

void BubbleBottom(Canvas& c, double left) {
  // Starting at y -12 keeps the upper corners off the canvas. The grey ends at y 12 and the white
  // at y 11, which leaves one row of edge along the bottom.
  c.fillRoundedRect({left, -12, c.width() - left, 24}, 8, colorFromARGB(kBubbleEdge));
  c.fillRoundedRect({left + 1, -12, c.width() - left - 2, 23}, 7, colorFromARGB(kBubble));
}

// A kind other than 0 and 1 draws the single person. The selected and unselected pictures differ
// only in the colour passed in, so their shapes match.
void CategoryIcon(Canvas& c, int kind, uint32_t colour) {
  if (kind == 0) {  // news: lines of a page
    c.fillRoundedRect({3, 1, 16, 18}, 2, colorFromARGB(colour));
    // Three lines, at y 5, 9 and 13. Their colour is fixed and does not follow the icon's.
    for (int y = 5; y < 17; y += 4) c.fillRect({6, double(y), 10, 2}, colorFromARGB(0xFF2B3440));
  } else if (kind == 1) {  // friends: two people
    Person(c, 0, 2, 12, colour);
    Person(c, 9, 2, 12, colour);
  } else {  // profile: one person
    Person(c, 3, 1, 16, colour);
  }
}

std::vector<OverlayPicture> OverlayPictures() {
  // Normal face bright orange, pressed face darker.
  const uint32_t normal = 0xFFF28C1E, normalEdge = 0xFFB55E0A;
  const uint32_t pressed = 0xFFB8600C, pressedEdge = 0xFF7A3E05;
  return {
      {"orange_back_left_reg.png", 12, kHeight, [=](Canvas& c) { LeftCap(c, normal, normalEdge); }},
      {"orange_back_repeat_reg.png", 1, kHeight, [=](Canvas& c) { Band(c, 0, 1, normal, normalEdge); }},
      {"orange_back_right_reg.png", 8, kHeight, [=](Canvas& c) { RightCap(c, normal, normalEdge); }},
      {"orange_back_left.png", 12, kHeight, [=](Canvas& c) { LeftCap(c, pressed, pressedEdge); }},
      {"orange_back_repeat.png", 1, kHeight, [=](Canvas& c) { Band(c, 0, 1, pressed, pressedEdge); }},
      {"orange_back_right.png", 8, kHeight, [=](Canvas& c) { RightCap(c, pressed, pressedEdge); }},
      {"icon_mini_contact.png", 20, 20, [](Canvas& c) { Disc(c, 20, 0xFF3DA35D); Person(c, 4, 3, 12, 0xFFFFFFFF); }},
      {"icon_mini_korva.png", 40, 40,
       [](Canvas& c) {
         // The three circles share the centre (20, 20): the ringed disc, a white circle 16 across
         // and an orange dot 8 across. Each must be painted after the larger one around it.
         Disc(c, 40, 0xFFF28C1E, 0xFFFFFFFF);
         c.fillEllipse({12, 12, 16, 16}, colorFromARGB(0xFFFFFFFF));
         c.fillEllipse({16, 16, 8, 8}, colorFromARGB(0xFFF28C1E));
       }},
      {"icon_mini_facebook.png", 20, 20,
       [](Canvas& c) {
         c.fillRoundedRect({0, 0, 20, 20}, 3, colorFromARGB(0xFF3B5998));
         c.fillRect({9, 4, 3, 14}, colorFromARGB(0xFFFFFFFF));
         c.fillRect({7, 8, 8, 2}, colorFromARGB(0xFFFFFFFF));
       }},
      {"icon_mini_twitter.png", 20, 20, [](Canvas& c) { Disc(c, 20, 0xFF4AB3F4); c.fillEllipse({5, 6, 10, 8}, colorFromARGB(0xFFFFFFFF)); }},
      {"btn_gmail.png", 20, 20,
       [](Canvas& c) {
         c.fillRoundedRect({0, 3, 20, 14}, 2, colorFromARGB(0xFFFFFFFF));
         // The half-point inset places the one-point line wholly on the envelope's outermost
         // points. The two flap lines that follow meet at (10, 11).
         c.strokeRoundedRect({0.5, 3.5, 19, 13}, 2, 1, colorFromARGB(0xFFD93025));
         c.strokeLine(1, 4, 10, 11, 2, colorFromARGB(0xFFD93025));
         c.strokeLine(19, 4, 10, 11, 2, colorFromARGB(0xFFD93025));
       }},
      {"btn_facebook.png", 120, 36, [](Canvas& c) { c.fillRoundedRect({0, 0, 120, 36}, 6, colorFromARGB(0xFF3B5998)); }},
      {"btn_contacts.png", 120, 36, [](Canvas& c) { c.fillRoundedRect({0, 0, 120, 36}, 6, colorFromARGB(0xFF3DA35D)); }},
      {"btn_sms.png", 120, 36, [](Canvas& c) { c.fillRoundedRect({0, 0, 120, 36}, 6, colorFromARGB(0xFF5B8C6E)); }},
      {"logo_back_to_game_btn.png", 30, 30,
       [](Canvas& c) {
         Disc(c, 30, 0xFF2B3440, 0xFFFFFFFF);
         // The arrow's head: columns 8 to 15, opening from no height at (8, 15) to y 8 to 22. The
         // shaft after it spans y 13 to 17, so it is centred on the tip's y of 15.
         Wedge(c, 8, 15, 15, 15, 8, 22, 0xFFFFFFFF);
         c.fillRect({15, 13, 8, 4}, colorFromARGB(0xFFFFFFFF));
       }},
      {"number_count_placeholder.png", 24, 24, [](Canvas& c) { Disc(c, 24, 0xFFD7263D, 0xFFFFFFFF); }},
      {"number_count_placeholder_orange.png", 24, 24, [](Canvas& c) { Disc(c, 24, 0xFFF28C1E, 0xFFFFFFFF); }},
      {"my_friends_no_friends.png", 60, 60,
       [](Canvas& c) {
         Disc(c, 60, 0xFFE4E9EE);
         Person(c, 10, 10, 24, 0xFF9AA5B1);
         Person(c, 26, 14, 24, 0xFF9AA5B1);
       }},
      {"no_invites_icon.png", 40, 40,
       [](Canvas& c) {
         c.fillRoundedRect({2, 8, 36, 24}, 3, colorFromARGB(0xFFE4E9EE));
         c.strokeLine(3, 9, 20, 22, 2, colorFromARGB(0xFF9AA5B1));
         c.strokeLine(37, 9, 20, 22, 2, colorFromARGB(0xFF9AA5B1));
       }},
      {"more_games.png", 70, 70,
       [](Canvas& c) {
         c.fillRoundedRect({0, 0, 70, 70}, 10, colorFromARGB(0xFF2B3440));
         const uint32_t tiles[4] = {0xFFF28C1E, 0xFF3DA35D, 0xFF4AB3F4, 0xFFD7263D};
         // The remainder picks the column and the quotient the row, at a step of 29: tile 3 lands
         // at (37, 37). Tiles 25 wide then leave a gap of 4 and a margin of 8 on every side, as 37
         // + 25 + 8 = 70.
         for (int i = 0; i < 4; ++i)
           c.fillRoundedRect({8 + (i % 2) * 29.0, 8 + (i / 2) * 29.0, 25, 25}, 5, colorFromARGB(tiles[i]));
       }},
      {"logo_msg_bkg_top.png", 220, 24, BubbleTopPortrait},
      {"logo_msg_bkg_middle.png", 220, 1, [](Canvas& c) { BubbleMiddle(c, 0); }},
      {"logo_msg_bkg_bottom.png", 220, 12, [](Canvas& c) { BubbleBottom(c, 0); }},
      {"logo_msg_land_bkg_top.png", 232, 44, BubbleTopLandscape},
      {"logo_msg_land_bkg_middle.png", 232, 1, [](Canvas& c) { BubbleMiddle(c, 12); }},
      {"logo_msg_land_bkg_bottom.png", 232, 12, [](Canvas& c) { BubbleBottom(c, 12); }},
      {"logo_msg_close.png", 18, 18,
       [](Canvas& c) {
         Disc(c, 18, 0xFF8C96A0);
         c.strokeLine(5, 5, 13, 13, 2, colorFromARGB(0xFFFFFFFF));
         c.strokeLine(13, 5, 5, 13, 2, colorFromARGB(0xFFFFFFFF));
       }},
      {"cat_bar_bg.png", 64, 320,
       [](Canvas& c) {
         c.fillRect({0, 0, 64, 320}, colorFromARGB(0xFF2B3440));
         c.fillRect({60, 0, 4, 320}, colorFromARGB(0xFFF28C1E));  // the edge towards the overlay
       }},
      {"cat_bar_portrait_bg.png", 320, 54,
       [](Canvas& c) {
         c.fillRect({0, 0, 320, 54}, colorFromARGB(0xFF2B3440));
         c.fillRect({0, 0, 320, 3}, colorFromARGB(0xFFF28C1E));  // the edge towards the screens above
       }},
      {"cat_icon_news.png", 22, 20, [](Canvas& c) { CategoryIcon(c, 0, 0xFFB8C2CC); }},
      {"cat_icon_news_sel.png", 22, 20, [](Canvas& c) { CategoryIcon(c, 0, 0xFFFFB347); }},
      {"cat_icon_friends.png", 22, 20, [](Canvas& c) { CategoryIcon(c, 1, 0xFFB8C2CC); }},
      {"cat_icon_friends_sel.png", 22, 20, [](Canvas& c) { CategoryIcon(c, 1, 0xFFFFB347); }},
      {"cat_icon_profile.png", 22, 20, [](Canvas& c) { CategoryIcon(c, 2, 0xFFB8C2CC); }},
      {"cat_icon_profile_sel.png", 22, 20, [](Canvas& c) { CategoryIcon(c, 2, 0xFFFFB347); }},
      {"nav_bar_bg.png", 320, 44,
       [](Canvas& c) {
         // The integer division darkens the bar by one level every three rows. The last row, 43,
         // takes off 14, which is less than the smallest channel start of 0x3A (58), so no channel
         // goes below zero and disturbs its neighbours in the packed colour.
         for (int y = 0; y < 44; ++y)
           c.fillRect({0, double(y), 320, 1}, colorFromARGB(0xFF000000u | uint32_t(0x3A - y / 3) << 16 |
                                                            uint32_t(0x46 - y / 3) << 8 | uint32_t(0x55 - y / 3)));
         c.fillRect({0, 0, 6, 44}, colorFromARGB(0xFFF28C1E));  // the bar's leading edge
       }},
      {"btn_orange_small.png", 80, 24, [](Canvas& c) { c.fillRoundedRect({0, 0, 80, 24}, 5, colorFromARGB(0xFFF28C1E)); }},
      {"btn_grey_small.png", 80, 24,
       [](Canvas& c) {
         c.fillRoundedRect({0, 0, 80, 24}, 5, colorFromARGB(0xFFB8C2CC));
         c.fillRoundedRect({1, 1, 78, 22}, 4, colorFromARGB(0xFFE4E9EE));
       }},
      {"cell_selected_bg.png", 320, 60, [](Canvas& c) { c.fillRect({0, 0, 320, 60}, colorFromARGB(0xFFD6E9FA)); }},
      {"cell_more_arrow.png", 12, 16,
       [](Canvas& c) {
         c.strokeLine(3, 2, 9, 8, 2.5, colorFromARGB(0xFF9AA5B1));
         c.strokeLine(9, 8, 3, 14, 2.5, colorFromARGB(0xFF9AA5B1));
       }},
      {"section_arrow.png", 16, 16, [](Canvas& c) { Wedge(c, 2, 8, 4, 5, 12, 12, 0xFF1F2A36); Wedge(c, 8, 14, 12, 12, 4, 5, 0xFF1F2A36); }},
      {"radio_off.png", 22, 22,
       [](Canvas& c) {
         Disc(c, 22, 0xFF9AA5B1);
         c.fillEllipse({2, 2, 18, 18}, colorFromARGB(0xFFFFFFFF));
       }},
      {"radio_on.png", 22, 22,
       [](Canvas& c) {
         Disc(c, 22, 0xFFF28C1E);
         // White over the orange disc leaves a ring 2 points wide. The dot that follows spans 6 to
         // 16 and so shares the centre at 11.
         c.fillEllipse({2, 2, 18, 18}, colorFromARGB(0xFFFFFFFF));
         c.fillEllipse({6, 6, 10, 10}, colorFromARGB(0xFFF28C1E));
       }},
      {"alert_icon.png", 24, 24,
       [](Canvas& c) {
         // The two halves meet in column 12, which both paint, with the peak at y 1. At its outer
         // ends the triangle is one point high.
         Wedge(c, 0, 12, 23, 24, 1, 24, 0xFFE0A800);
         Wedge(c, 12, 24, 1, 24, 23, 24, 0xFFE0A800);
         c.fillRect({11, 8, 2, 9}, colorFromARGB(0xFF1F2A36));
         c.fillRect({11, 19, 2, 2}, colorFromARGB(0xFF1F2A36));
       }},
      {"avatar_selected.png", 60, 60,
       [](Canvas& c) {
         c.fillRoundedRect({0, 0, 60, 60}, 8, colorFromARGB(0xFFF28C1E));
         // Cuts out the middle to leave a frame 4 points wide, since 60 - 2 * 4 = 52. It must
         // follow the fill, which would otherwise cover the hole again.
         c.eraseRect({4, 4, 52, 52});
       }},
      {"default_avatar_40x40.png", 40, 40,
       [](Canvas& c) {
         c.fillRect({0, 0, 40, 40}, colorFromARGB(0xFFD5DCE3));
         c.fillEllipse({13, 7, 14, 14}, colorFromARGB(0xFF8A96A3));
         // The body runs to y 49 on a canvas 40 high, so only its upper part shows, as shoulders
         // cut by the picture's edge.
         c.fillEllipse({6, 23, 28, 26}, colorFromARGB(0xFF8A96A3));
       }},
      // The profile cards' picture until (or unless) the user's own arrives.
      {"default_avatar.png", 60, 60,
       [](Canvas& c) {
         c.fillRect({0, 0, 60, 60}, colorFromARGB(0xFFD5DCE3));
         c.fillEllipse({20, 10, 20, 21}, colorFromARGB(0xFF8A96A3));
         c.fillEllipse({9, 35, 42, 39}, colorFromARGB(0xFF8A96A3));
       }},
  };
}

// The overlay root's pictures: the full backgrounds of each layout, the tablet's column
// background and header bar, and the back-to-game logo pressed.
void VerticalGradient(Canvas& c, uint32_t top, uint32_t bottom) {
  // Only the colour channels are blended. The alpha of both arguments is ignored and each row
  // comes out opaque.
  const int h = c.height();
  for (int y = 0; y < h; ++y) {
    // Dividing by h - 1 makes the last row exactly the bottom colour. A picture one row high takes
    // the top colour, which avoids a division by zero.
    const double t = h > 1 ? double(y) / (h - 1) : 0;
    uint32_t argb = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
      const double a = (top >> shift) & 0xFF, b = (bottom >> shift) & 0xFF;
      // Each channel is rounded by itself and stays between its two ends, so it fits its 8 bits.
      // Red from 0x27 (39) to 0x1B (27) over 16 rows gives 39 - 12 / 3 = 35 in row 5.
      argb |= uint32_t(std::lround(a + (b - a) * t)) << shift;
    }
    c.fillRect({0, double(y), double(c.width()), 1}, colorFromARGB(argb));
  }
}

std::vector<OverlayPicture> RootOverlayPictures() {
  return {
      {"global_bg.png", 16, 128, [](Canvas& c) { VerticalGradient(c, 0xFFE9EEF2, 0xFFC9D3DC); }},
      {"land_global_bg.png", 128, 16, [](Canvas& c) { VerticalGradient(c, 0xFF27313C, 0xFF1B232C); }},
      {"ipad_portrait_black_bg.png", 24, 32, [](Canvas& c) { VerticalGradient(c, 0xFF1A1F26, 0xFF0B0E12); }},
      {"ipad_landscape_black_bg.png", 32, 24, [](Canvas& c) { VerticalGradient(c, 0xFF1A1F26, 0xFF0B0E12); }},
      {"ipad_global_bg.png", 16, 128, [](Canvas& c) { VerticalGradient(c, 0xFFEEF2F5, 0xFFD3DBE2); }},
      {"ipad_global_top_header_bar.png", 320, 44,
       [](Canvas& c) {
         VerticalGradient(c, 0xFF44525F, 0xFF2C3641);
         c.fillRect({0, 42, 320, 2}, colorFromARGB(0xFFF28C1E));  // the bar's lower edge
       }},
      {"logo_back_to_game_pressed.png", 30, 30,
       [](Canvas& c) {
         Disc(c, 30, 0xFFF28C1E, 0xFFFFFFFF);
         // The same head and shaft as in logo_back_to_game_btn.png. Change both together, or the
         // arrow shifts when one picture replaces the other.
         Wedge(c, 8, 15, 15, 15, 8, 22, 0xFFFFFFFF);
         c.fillRect({15, 13, 8, 4}, colorFromARGB(0xFFFFFFFF));
       }},
  };
}

// The settings editors' marks (a green tick for valid, a red cross for not valid) and the
// news-posting check boxes.
std::vector<OverlayPicture> SettingsOverlayPictures() {
  // The inner square is inset by 2 points on each side, so the edge colour remains as a frame of
  // that width.
  auto box = [](Canvas& c, uint32_t edge, uint32_t fill) {
    c.fillRoundedRect({1, 1, 20, 20}, 4, colorFromARGB(edge));
    c.fillRoundedRect({3, 3, 16, 16}, 3, colorFromARGB(fill));
  };
  auto tick = [](Canvas& c, uint32_t colour) {
    // The two strokes share the point (9.5, 16), the tick's lowest corner.
    c.strokeLine(5, 11.5, 9.5, 16, 3, colorFromARGB(colour));
    c.strokeLine(9.5, 16, 17, 6, 3, colorFromARGB(colour));
  };
  return {
      {"settings_mark_valid.png", 22, 22,
       [=](Canvas& c) {
         Disc(c, 22, 0xFF2E9E4F);
         tick(c, 0xFFFFFFFF);
       }},
      {"settings_mark_invalid.png", 22, 22,
       [](Canvas& c) {
         Disc(c, 22, 0xFFD23B2F);
         c.strokeLine(7, 7, 15, 15, 3, colorFromARGB(0xFFFFFFFF));
         c.strokeLine(15, 7, 7, 15, 3, colorFromARGB(0xFFFFFFFF));
       }},
      {"settings_check_off.png", 22, 22, [=](Canvas& c) { box(c, 0xFF9AA5B1, 0xFFFFFFFF); }},
      {"settings_check_on.png", 22, 22,
       [=](Canvas& c) {
         // Edge and fill are the same colour here, which gives a solid box. The tick has to come
         // after it to be seen.
         box(c, 0xFFF28C1E, 0xFFF28C1E);
         tick(c, 0xFFFFFFFF);
       }},
  };
}

}  // namespace

// Stops at the first picture that fails. Those already renamed stay in the folder, so a return of
// 1 can leave a mixture of new and old pictures.
int writeOverlayImages(const std::string& outDir) {
  std::error_code ec;
  // The error is not looked at here: without the folder, the first write below fails and is
  // reported. The same ec serves the rename later, which clears it on success.
  std::filesystem::create_directories(outDir, ec);
  // File names have to be unique across all five lists, because a later picture of the same name
  // would replace the earlier one's file.
  std::vector<OverlayPicture> pictures = OverlayPictures();
  for (auto& picture : RootOverlayPictures()) pictures.push_back(std::move(picture));
  for (auto& picture : SettingsOverlayPictures()) pictures.push_back(std::move(picture));
  // These pictures carry a single size, used for both width and height.
  for (auto& picture : PopupPictures()) pictures.push_back({picture.name, picture.size, picture.size, picture.draw});
  for (auto& picture : AccountPictures()) pictures.push_back({picture.name, picture.width, picture.height, picture.draw});
  for (const auto& picture : pictures) {
    auto canvas = Canvas::create(picture.width, picture.height, 1);
    if (!canvas) {
      std::fprintf(stderr, "storec: cannot draw %s\n", picture.name);
      return 1;
    }
    picture.draw(*canvas);
    host::gl::FrameImage image;
    // The pixel buffer is described by the picture's own size, so the canvas must hold exactly one
    // pixel per point.
    image.width = picture.width;
    image.height = picture.height;
    // PNG stores colours that are not multiplied by their alpha. Multiplied ones would come out
    // too dark along the soft edges of round shapes.
    image.rgba = canvas->straightRGBA();
    const std::filesystem::path target = std::filesystem::path(outDir) / picture.name;
    // The temporary file sits in the same folder as the target, so the rename stays within one
    // file system and a reader finds either the old picture or the complete new one.
    const std::filesystem::path temporary = target.string() + ".tmp";
    if (!host::gl::writePng(image, temporary.string())) {
      std::fprintf(stderr, "storec: cannot write %s\n", temporary.c_str());
      return 1;
    }
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
      std::fprintf(stderr, "storec: cannot rename %s: %s\n", temporary.c_str(), ec.message().c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace storec
