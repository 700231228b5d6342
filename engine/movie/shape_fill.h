// Small operations on the fill styles of shapes: conversion of fill types to and from SWF fill
// style type bytes, comparison of gradient records, and recognition of a shape that is nothing
// but one bitmap drawn as a rectangle (which the PDF writer draws as an image).
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "engine/core/bin.h"
#include "engine/core/matrix.h"
#include "engine/movie/shape_bin.h"

namespace quenvar {

class MovieDictionary;

// 0x00 solid; bit 0x10 a gradient (low four bits 0 linear, else radial); anything else a
// bitmap fill chosen by the two low bits (tiled, clipped, tiled hard, clipped hard).
FillType SwfFillTypeToEngine(std::uint8_t type);
// The SWF type byte of a fill type; unknown types whose two low bits are set (other than 1)
// give the radial gradient 0x12.
std::uint8_t EngineFillTypeToSwf(FillType type);
// 1 when the first (count mod 256) records of both lists have equal colours and ratios, else
// 0 (also when either list is shorter than that).
int GradientRecordsEqual(std::uint32_t count, std::span<const GradientRecord> a,
                         std::span<const GradientRecord> b);

// The pixel size of a bitmap character: 1 with width and height set, 0 when unknown.
using BitmapSizeQuery =
    std::function<int(const Bin& bitmap, std::uint32_t& width, std::uint32_t& height)>;

// The bitmap character (kind bitmap in the dictionary) that the shape draws as one axis-
// aligned rectangle, with in `out` the matrix that places the image scaled to twips; null when
// the shape is anything else. `bitmapSize` gives the bitmap's size in pixels.
Bin* FindBitmapRectangle(const ShapeBin& shape, Matrix& out, const MovieDictionary& dictionary,
                         const BitmapSizeQuery& bitmapSize);

}  // namespace quenvar
