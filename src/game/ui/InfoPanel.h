#pragma once
// The in-game panel about the player's person: seven pages side by side (known persons,
// career, skills, wishes, needs and mood, lifetime wish and traits, owned items) flipped by
// dragging sideways, with arrows, page dots, a title and four edge buttons, plus two
// detail pages (a known person, a recipe) that open from the lists and freeze the paging
// until their back button. It also draws the relationship bar that the known-persons list
// and the heads-up display show.
#include <cstdint>

#include "game/ui/ScrollPanel.h"

namespace midp {
class Graphics;
}

class UiRenderer;

class InfoPanel : public ScrollPanel {
 public:
  static constexpr int32_t kPageCount = 7;
  static constexpr int32_t kPageWidth = 330;
  static constexpr int32_t kPageHeight = 190;
  // The profile page's trait names stand this far in from their box's left border.
  static constexpr int32_t kTraitsInset = 6;
  // The "Traits" heading and the names under it start this far below the box's top edge,
  // clear of its border.
  static constexpr int32_t kTraitsTop = 4;
  // The needs page's names start this far into the page: the previous-page arrow reaches
  // 12 points over the page's left edge.
  static constexpr int32_t kNeedNamesInset = 17;
  // The profile page's goal rows: the first row's centre below the page's top, and the
  // least step (rows are as tall as their check box, with a gap, when that is more).
  static constexpr int32_t kGoalsTop = 131, kGoalStep = 16;
  // The profile page's scroll bar: this far in from the page's right edge, from this far
  // below the page's top (under the next-page arrow) to the page's bottom.
  static constexpr int32_t kGoalsBarInset = 8, kGoalsBarTop = 106;
  // The page arrows' centres from the panel's middle (the page runs from 176 left of it).
  static constexpr int32_t kPreviousArrowX = -185, kNextArrowX = 163, kPageLeft = -176;
  static constexpr int32_t DETAIL_PERSON = 10;
  static constexpr int32_t DETAIL_RECIPE = 11;
  static constexpr int32_t BUTTON_ACCEPT_WISH = 16384;
  static constexpr int32_t BUTTON_BACK = 0x100000;
  static constexpr int32_t kFull = 65536;

  InfoPanel();

  void open(int32_t page);
  void setPage(int32_t page);
  void setDetailPage(int32_t kind, int32_t target);
  void paint(midp::Graphics* g);
  void drawPage(midp::Graphics* g, int32_t page, int32_t x, int32_t y, int32_t w, int32_t h);
  void handleEvent(int32_t type, const midp::array<int32_t>& data) override;
  void update(int32_t elapsedMs) override { ScrollPanel::update(elapsedMs); }
  void onPageChanged(float oldPage, float newPage) override;

  // With a renderer the bar's sprites (g, when given, clips a partial fill), without one
  // the state's name; fill is a 16.16 fraction.
  static void drawRelationshipBar(midp::Graphics* g, UiRenderer* r, int32_t x, int32_t y, int32_t width,
                                  int32_t state, int32_t fill, bool large);
  // The colour sprites (three) of a relationship state's bar.
  static int32_t relationshipColourSet(int32_t state);

  int32_t getPage() const { return page; }
  int32_t getPreviousPage() const { return previousPage; }
  int32_t getNextPage() const { return nextPage; }
  int32_t getDetailPage() const { return detailPage; }
  int32_t getDetailTarget() const { return detailTarget; }
  int32_t getTitleTextId() const { return titleTextId; }
  int32_t getPageShown() const { return pageShown; }
  int32_t getWidestNeedName() const { return widestNeedName; }
  // The step between the profile page's goal rows.
  int32_t goalRowStep() const;
  // The career page's label and value column: where the labels start and where the
  // right-aligned values end, from the page's left edge. The values end clear of the
  // next-page arrow, which reaches over the page's right edge.
  static int32_t careerLabelsLeft() { return kPageWidth / 2; }
  static int32_t careerValuesRight(UiRenderer* r);
  // The pages drawn by the last paint, in order (at most two).
  int32_t getDrawnPageCount() const { return drawnCount; }
  int32_t getDrawnPage(int32_t k) const { return drawn[k & 1]; }

 private:
  void drawListPage(midp::Graphics* g, int32_t listKind, int32_t emptyText, int32_t x, int32_t y, int32_t w, int32_t h);
  void drawCareerPage(midp::Graphics* g, int32_t x, int32_t y, int32_t w, int32_t h);
  void drawWishesPage(midp::Graphics* g, int32_t x, int32_t y, int32_t w, int32_t h);
  void drawNeedsPage(midp::Graphics* g, int32_t x, int32_t y, int32_t w, int32_t h);
  void drawProfilePage(midp::Graphics* g, int32_t x, int32_t y, int32_t w, int32_t h);
  void drawPersonDetail(midp::Graphics* g, int32_t x, int32_t y, int32_t w, int32_t h);
  void drawRecipeDetail(midp::Graphics* g, int32_t x, int32_t y, int32_t w, int32_t h);

  midp::array<int32_t> progress;
  int32_t page = -1;
  int32_t previousPage = -1, nextPage = -1;
  int32_t detailPage = -1;
  int32_t detailTarget = -1;
  int32_t titleTextId = -1;
  int32_t pageShown = -1;
  int32_t widestNeedName = 0;
  int32_t drawnCount = 0;
  int32_t drawn[2] = {-1, -1};
};
