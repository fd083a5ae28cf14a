/*
 * Numbers the transition effects, the pan-zoom presets and the timing profiles. The drawing code
 * receives an effect as one of these numbers and selects its branch by single case labels, by a
 * range test between the first and last member of a group, or by subtracting the first member to
 * get a table row or a direction. The order inside a group is therefore part of the drawing logic
 * as well as of stored data. Values are implicit and one byte wide, so each follows from its
 * position.
 */
#pragma once
// The transition effects and their timing profiles. Ordinals are stored and
// never move.

#include <cstdint>

namespace varnexa {

// An insertion or swap shifts the ordinals after it, which changes the meaning of stored values
// and the rows that drawStripEffect looks up. New effects belong at the end, and must stay within
// 255.
enum TVXTransitionType : uint8_t {
  vxttNone, vxttCrossDissolve, vxttFadeOut, vxttFadeIn, vxttFadeOutIn, vxttLeftRight1, vxttLeftRight2,
  vxttRightLeft1, vxttRightLeft2, vxttUpDown1, vxttUpDown2, vxttDownUp1, vxttDownUp2, vxttFromUpLeft,
  vxttFromUpRight, vxttFromBottomLeft, vxttFromBottomRight, vxttMoveLeftRight1, vxttMoveLeftRight2,
  vxttMoveRightLeft1, vxttMoveRightLeft2, vxttMoveUpDown1, vxttMoveUpDown2, vxttMoveDownUp1, vxttMoveDownUp2,
  vxttRandomPoints, vxttRandomBoxes, vxttCenter1, vxttCenter2, vxttCenterZoom1, vxttCenterZoom2, vxttExpandFromLeft,
  vxttExpandFromRight, vxttExpandFromTop, vxttExpandFromBottom, vxttExpandFromTopLeft, vxttExpandFromTopRight,
  vxttExpandFromBottomLeft, vxttExpandFromBottomRight, vxttExpandInFromLeft, vxttExpandInFromRight,
  vxttExpandInFromTop, vxttExpandInFromBottom, vxttExpandInToVerticalCenter, vxttExpandInToHorizon,
  vxttExpandInFromSides, vxttExpandInFromTopAndBottom, vxttExpandOutFromHorizon, vxttExpandOutFromVerticalCenter,
  vxttWipeFromTopLeft, vxttWipeFromTopRight, vxttWipeFromBottomLeft, vxttWipeFromBottomRight,
  vxttWipeInFromTopAndBottom, vxttWipeFromHorizon, vxttWipeInFromSides, vxttWipeOutFromVerticalCenter,
  vxttBuildUpFromLeft, vxttBuildUpFromRight, vxttBuildUpFromTop, vxttBuildUpFromBottom, vxttUnrollFromLeft,
  vxttUnrollFromRight, vxttUnrollFromTop, vxttUnrollFromBottom, vxttSlideInFromLeft, vxttSlideInFromRight,
  vxttSlideInFromTop, vxttSlideInFromBottom, vxttShrinkToTopLeft, vxttShrinkToTopRight, vxttShrinkToBottomLeft,
  vxttShrinkToBottomRight, vxttShrinkToCenter, vxttQuartersWipeInToCenter, vxttQuartersExpandToCenter,
  vxttQuartersSlideInToCenter, vxttCurvedWipeFromLeft, vxttCurvedWipeFromRight, vxttCurvedWipeFromTop,
  vxttCurvedWipeFromBottom, vxttCurvedWipeFromTopLeft, vxttCurvedWipeFromTopRight, vxttCurvedWipeFromBottomLeft,
  vxttCurvedWipeFromBottomRight, vxttBarsInFromLeft, vxttBarsInFromRight, vxttBarsFromTop, vxttBarsFromBottom,
  vxttBarsLeftThenRight, vxttBarsRightThenLeft, vxttBarsTopThenBottom, vxttBarsBottomThenTop, vxttBarsFromBothSides,
  // From vxttShreddedFromLeft on, 18 members run parallel to the Shred table in drawStripEffect,
  // row by row. For example, vxttShreddedToCenter is offset 13, the row with style 4 on both axes:
  // strips from both sides at once.
  vxttBarsFromTopAndBottom, vxttShreddedFromLeft, vxttShreddedFromRight, vxttShreddedFromTop, vxttShreddedFromBottom,
  vxttShreddedFromTopAndLeft, vxttShreddedFromTopAndRight, vxttShreddedFromBottomAndLeft,
  vxttShreddedFromBottomAndRight, vxttShreddedFromHorizonAndLeft, vxttShreddedFromHorizonAndRight,
  vxttShreddedFromTopAndVerticalCenter, vxttShreddedFromBottomAndVerticalCenter, vxttShreddedFromCenter,
  vxttShreddedToCenter, vxttShreddedInToHorizon, vxttShreddedInToVerticalCenter, vxttShreddedOutFromHorizon,
  vxttShreddedOutFromVerticalCenter, vxttExpandingRectangles, vxttExpandingTriangles, vxttExpandingCircles,
  // Diamonds grow twice as fast as rectangles, because a diamond must reach 2c to cover the
  // corners of a square of half side c. With a short side of 400, c is 41, and at 100 % the
  // rectangle reaches 41 and the diamond 82.
  vxttExpandingDiamonds, vxttCircularWipeFromCenter, vxttCircularWipeToCenter, vxttCrisscrossWipeFromTopLeft,
  vxttCrisscrossWipeFromTopRight, vxttCrisscrossWipeFromBottomLeft, vxttCrisscrossWipeFromBottomRight,
  vxttCrisscrossWipeBounceFromTopLeft, vxttCrisscrossWipeBounceFromTopRight, vxttCrisscrossWipeBounceFromBottomLeft,
  vxttCrisscrossWipeBounceFromBottomRight, vxttCrisscrossWipeFromLeftRightAndTop,
  vxttCrisscrossWipeFromLeftRightAndBottom, vxttCrisscrossWipeFromLeftTopAndBottom,
  vxttCrisscrossWipeFromTopLeftRightAndBottom, vxttCrisscrossWipeFromRightTopAndBottom,
  vxttCrisscrossWipeFromBottomLeftTopRight, vxttWipeDiagonalFromTopLeft, vxttWipeDiagonalFromTopRight,
  vxttWipeDiagonalFromBottomLeft, vxttWipeDiagonalFromBottomRight, vxttDiagonalSweepClockwise,
  vxttDiagonalSweepCounterClockwise, vxttSweepClockwise, vxttSweepCounterClockwise, vxttStarburstClockwiseFromCenter,
  vxttStarburstCounterClockwiseFromCenter, vxttRotationalRectangle, vxttRotationalRectangleCounterClockwise,
  // The speckled four must stay in the order left, right, top, bottom: an offset below 2 selects
  // the horizontal axis, and an odd offset starts from the far side.
  vxttRotationalStar, vxttRotationalStarCounterClockwise, vxttSpeckledWipeFromLeft, vxttSpeckledWipeFromRight,
  vxttSpeckledWipeFromTop, vxttSpeckledWipeFromBottom, vxttPushLeftAndSlideOut, vxttPushRightAndSlideOut,
  vxttPushUpAndSlideOut, vxttPushDownAndSlideOut, vxttPushAndSqueezeLeft, vxttPushAndSqueezeRight,
  vxttPushAndSqueezeUp, vxttPushAndSqueezeDown, vxttHorizontalBlinds, vxttVerticalBlinds, vxttUnevenBlindsFromLeft,
  // Left and right must precede top and bottom, since the strips count as horizontal up to
  // vxttRectanglesFromTheRight. Twelve strips take 8 % each in an order shuffled once per run: at
  // 20 % two are full and the third is half grown.
  vxttUnevenBlindsFromRight, vxttUnevenBlindsFromTop, vxttUnevenBlindsFromBottom, vxttRectanglesFromTheLeft,
  vxttRectanglesFromTheRight, vxttRectanglesFromTheTop, vxttRectanglesFromTheBottom,
  vxttSpirallingRectangleClockwise, vxttSpirallingRectangleCounterClockwise, vxttArrowWipeFromLeft,
  vxttArrowWipeFromRight, vxttArrowWipeFromTop, vxttArrowWipeFromBottom, vxttHorizontalBowTieWipe,
  vxttVerticalBowTieWipe, vxttDiagonalCrossFromCenter, vxttDiagonalCrossToCenter, vxttZigzagWipeFromHorizon,
  vxttZigzagWipeFromVerticalCenter, vxttDiamondWipeFromCenter, vxttDiamondWipeToCenter, vxttDiagonalBoxWipe,
  // For vxttRandomBigBoxes each box compares a draw of 0 to 99 with the progress. The generator
  // restarts from the run's seed at every frame, so a box keeps its draw and stays once shown.
  vxttTriangularWipe, vxttRandomBigBoxes, vxttPageFlip, vxttPageFlip2, vxttReversePageFlip, vxttReversePageFlip2,
  // The shrinking zigzags draw the growing band at 100 - P, with the target copied first and the
  // source revealed inside the band: at 30 % the band is that of 70 %.
  vxttZigzagWipeToHorizon, vxttZigzagWipeToVerticalCenter, vxttRandomHearts, vxttRandomStar5s, vxttRandomStar6s,
  vxttRandomExplosions, vxttExpandingHearts, vxttExpandingStar5, vxttExpandingStar6, vxttExpandingExplosions,
  vxttExpandingLightningBolts, vxttHeartWipeOut, vxttHeartWipeIn, vxttStar5WipeOut, vxttStar5WipeIn,
  vxttStar6WipeOut, vxttStar6WipeIn, vxttExplosionWipeOut, vxttExplosionWipeIn, vxttCrossWipeOut, vxttCrossWipeIn,
  vxttHeartWipeInAndOut, vxttStar5WipeInAndOut, vxttStar6WipeInAndOut, vxttExplosionWipeInAndOut,
  vxttCubeRotateFromLeft, vxttCubeRotateFromRight, vxttCubeRotateFromTop, vxttCubeRotateFromBottom,
  vxttSoftWipeFromLeft, vxttSoftWipeFromRight, vxttSoftWipeFromTop, vxttSoftWipeFromBottom, vxttAngledTwistIn,
  // vxttRandomPuzzlePieces takes one draw per piece whether or not the piece shows; skipping draws
  // would shift the pieces after it between frames.
  vxttAngledTwistOut, vxttMultipleAngledTwistIn, vxttMultipleAngledTwistOut, vxttRandomPuzzlePieces,
  // The seven Pacman members index a table of row count, simultaneity and direction. Rows in
  // sequence share the time: with three rows a slice is 33 %, so at 50 % the first row is finished
  // and the second is 17/33 across, running the opposite way.
  vxttPacmanFromLeft, vxttPacmanFromRight, vxttPacman3Row, vxttPacman4Row, vxttPacman2SimRow, vxttPacman4SimRow,
  vxttPacman6SimRow, vxttFullSweepClockwise, vxttExpandingSweepClockwise, vxttCubeRotateFromLeft2,
  // vxttRandomBoxesWithWord runs its box threshold from 0 to 100 twice, up to 60 % and again after
  // it; 30 % and 80 % both give 50.
  vxttCubeRotateFromRight2, vxttCubeRotateFromTop2, vxttCubeRotateFromBottom2, vxttRandomBoxesWithWord,
  // The word sweeps go through black in two halves, each a complete sweep: 30 % sweeps out at 60,
  // 75 % sweeps in at 50. vxttWordHalfSweep turns one fan through the full circle, while the two
  // after it turn two fans through half a circle each.
  vxttRandomWord, vxttExpandingWord, vxttWordWipeOut, vxttWordWipeIn, vxttWordWipeInAndOut, vxttWordHalfSweep,
  vxttWordFullSweep, vxttWordFullExpandingSweep, vxttPanZoom
};

// The preset moves of the pan-zoom effect (GetPanZoomRects).
enum TVXPanZoomType : uint8_t {
  vxpzPanTopLeftToBottomRight, vxpzPanTopRightToBottomLeft, vxpzPanBottomLeftToTopRight,
  vxpzPanBottomRightToTopLeft, vxpzPanTopLeftToCenter, vxpzPanTopRightToCenter, vxpzPanBottomLeftToCenter,
  vxpzPanBottomRightToCenter, vxpzPanCenterToTopLeft, vxpzPanCenterToTopRight, vxpzPanCenterToBottomLeft,
  vxpzPanCenterToBottomRight, vxpzPanLeftToRightOrTopToBottom, vxpzPanLeftToCenterOrTopToCenter,
  vxpzPanRightToCenterOrBottomToCenter, vxpzPanRightToLeftOrBottomToTop, vxpzPanCenterToLeftToOrCenterToTop,
  vxpzPanCenterToRightOrCenterToBottom, vxpzZoomInToTopLeft, vxpzZoomInToTopRight, vxpzZoomInToCenter,
  vxpzZoomInToBottomLeft, vxpzZoomInToBottomRight, vxpzZoomOutFromTopLeft, vxpzZoomOutFromTopRight,
  vxpzZoomOutFromCenter, vxpzZoomOutFromBottomLeft, vxpzZoomOutFromBottomRight, vxpzFullZoomInToTopLeft,
  vxpzFullZoomInToTop, vxpzFullZoomInToTopRight, vxpzFullZoomInToLeft, vxpzFullZoomInToCenter,
  vxpzFullZoomInToRight, vxpzFullZoomInToBottomLeft, vxpzFullZoomInToBottom, vxpzFullZoomInToBottomRight,
  vxpzFullZoomOutFromTopLeft, vxpzFullZoomOutFromTop, vxpzFullZoomOutFromTopRight, vxpzFullZoomOutFromLeft,
  vxpzFullZoomOutFromCenter, vxpzFullZoomOutFromRight, vxpzFullZoomOutFromBottomLeft, vxpzFullZoomOutFromBottom,
  // The last preset has ordinal 45; a new one goes after it so that the earlier numbers hold.
  vxpzFullZoomOutFromBottomRight
};

// How the time of a timed run maps to its progress.
enum TVXTransitionTiming : uint8_t { vxttLinear, vxttExponential, vxttLogarithmic };

}  // namespace varnexa
