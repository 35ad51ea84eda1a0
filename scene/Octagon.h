#pragma once
// The octagon frame: a closed regular octagon whose vertices are computed in
// single precision and kept until the centre or the radius changes.

#include "platform/TCanvas.h"
#include "platform/TPoint.h"

#include <array>

// Pi rounded to single precision (0x40490FDB), a hair above pi.
inline constexpr float PiValue = 3.14159265358979323846f;

// The centre and radius OctagonVertices were computed for; all 0 until the
// first recompute, which a (0, 0, 0) call therefore never triggers.
extern int OctagonCacheX;
extern int OctagonCacheY;
extern int OctagonCacheRadius;

// Vertex i at angle i * pi/4 from the centre, clockwise on screen from the
// right; stored in single precision, which decides the pixels they land on.
extern std::array<TPointF, 8> OctagonVertices;

// Brings the vertices up to date for (Cx, Cy, Radius) and draws the eight
// edges from vertex 0, truncating coordinates toward zero. Does not set the
// dash phase; the pattern runs on from edge to edge.
void DrawOctagon(TCanvas &Canvas, int Cx, int Cy, int Radius);
