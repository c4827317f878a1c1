// CSpriteList: the running scene's sprites in ascending priority, which is back-to-front
// drawing order, and the composition and presentation of a frame.
#pragma once

#include <framework.h>

class CKeySprite;

class CSpriteList : public CPtrList {
 public:
  CSpriteList();
  ~CSpriteList() override;

  // Sets the sprite's priority and inserts it before the first sprite of greater priority
  // (after those of equal priority). A sprite already in the list moves to that place
  // instead of standing twice.
  void AddSorted(CKeySprite* pSprite, int nPriority);
  // Moves a sprite of the list to the place of its new priority, reusing its node, so that
  // nothing is allocated. A sprite that is not in the list changes nothing.
  void ChangePriority(CKeySprite* pSprite, int nPriority);
  // Erases every sprite, renders every sprite back to front, and copies the whole canvas
  // (found through the last sprite's canvas DC) to pDC at (0, 0). An empty list draws
  // nothing and touches nothing.
  void DrawAll(CDC* pDC);
};
