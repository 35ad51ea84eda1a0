#pragma once
// The figures' vertices in window pixels, written out from their rules:
// the emblem's table scaled into the window, and the octagon around centre
// (265, 194) with radius 180 from single-precision sines and cosines.

#include "RecordingCanvas.h"

#include <vector>

// The emblem, entry 0 to entry 20 (the last is the first again).
inline const std::vector<TPoint> EmblemWindowVertices = {
    {130, 250}, {130, 280}, {400, 280}, {400, 250}, {280, 250}, {280, 190}, {340, 190},
    {340, 160}, {280, 160}, {280, 100}, {370, 100}, {370, 70},  {160, 70},  {160, 100},
    {250, 100}, {250, 250}, {220, 250}, {220, 190}, {190, 190}, {190, 250}, {130, 250}};

// The octagon's vertex pixels, clockwise from the right. Vertices 2 and 4
// are the ones double precision or a double-precision pi would get wrong:
// (264, 373) and row 194.
inline const std::vector<TPoint> OctagonVertexPixels = {{445, 194}, {392, 321}, {265, 374}, {137, 321},
                                                        {85, 193},  {137, 66},  {265, 14},  {392, 66}};
