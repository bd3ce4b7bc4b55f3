#pragma once
// Plain-number helpers of the scene graph: 4x4 matrix arithmetic (row-major, column
// vectors), 16.16 quaternions, keyframe interpolation kernels, strip-to-list index
// conversions, vertex element conversions and mipmap averaging. They work on raw memory
// so that the objects can share them and the hot paths stay free of allocation.
#include <cstdint>

namespace midp {

// 16.16 conversions used throughout the scene graph: float to fixed adds 0.5 and
// truncates toward zero.
int32_t m3gFloatToFixed(float v);
// Truncates toward zero, saturating at the int32 range; NaN gives 0.
int32_t m3gSaturatingInt(double v);
inline float m3gFixedToFloat(int32_t v) { return static_cast<float>(v) * 1.5258789e-5f; }

namespace mat4 {

void setIdentity(float* m);
bool isIdentity(const float* m);
// m = m × o (full 4x4 product).
void postMultiply(float* m, const float* o);
// m = m × o with both treated as affine; the bottom row of m is left alone.
void postMultiplyAffine(float* m, const float* o);
void postTranslate(float* m, float tx, float ty, float tz);
void postScale(float* m, float sx, float sy, float sz);
// Rotation matrix of a unit quaternion, zero translation.
void quaternionToMatrix(float* out, float x, float y, float z, float w);
// Angle in degrees about an axis; no change for angle 0 or axis (0, 0, 0).
void postRotate(float* m, float angle, float ax, float ay, float az);
void postRotateQuatFixed(float* m, int32_t x, int32_t y, int32_t z, int32_t w);
void invertAffine(float* m);
void transpose(float* m);
// Transforms the 4-component vectors of v (count floats) in place.
void transformVectors(const float* m, float* v, int32_t count);
void transformVectorsFixed(const float* m, int32_t* v, int32_t count);

}  // namespace mat4

// Axis and angle in 16.16 to a 16.16 quaternion (x, y, z, w); identity for a zero angle
// or a zero axis.
void axisAngleToQuaternionFixed(int32_t angle, int32_t ax, int32_t ay, int32_t az, int32_t* out);
// Scales a 16.16 quaternion to unit length in 64-bit fixed-point arithmetic.
void normalizeQuaternionFixed(const int32_t* in, int32_t* out);

namespace keyframe {

// Interpolation types and repeat modes.
enum : int32_t { LINEAR = 176, SLERP = 177, SPLINE = 178, SQUAD = 179, STEP = 180 };
enum : int32_t { CONSTANT = 192, LOOP = 193 };

// The last keyframe in [lo, hi] whose time is not after t, or lo.
int32_t findKeyframe(const int32_t* times, int32_t t, int32_t lo, int32_t hi);
// Per keyframe, the time to the next keyframe in use (see the sequence for the rules).
void computeSegmentLengths(const int32_t* times, int32_t count, int32_t first, int32_t last, int32_t duration,
                           bool loop, float* lengths);
// Outgoing and incoming tangents, 2 × components floats per keyframe.
void computeTangents(const float* values, const float* lengths, int32_t count, int32_t components,
                     int32_t first, int32_t last, bool loop, float* tangents);
// One segment's value at local parameter s; writes nothing for an unknown type.
void interpolate(int32_t type, float s, const float* a, const float* b, const float* tangentOut,
                 const float* tangentIn, int32_t components, float* out);

}  // namespace keyframe

namespace strips {

// How many leading strips lie within available index entries (explicit strips read
// their indices from an array that may be shorter than the lengths claim).
int32_t stripsWithin(const uint16_t* lengths, int32_t stripCount, int32_t available);
// Triangles of a set of strips; a strip shorter than 3 gives none.
int32_t triangleCount(const uint16_t* lengths, int32_t stripCount);
// Implicit strips from first index into a list with the first two vertices of odd
// triangles swapped. out holds 3 × triangleCount entries; returns the entries written.
int32_t implicitToList(const uint16_t* lengths, int32_t stripCount, int32_t firstIndex, uint16_t* out);
// Explicit strips, the same winding; idx holds at least the sum of the lengths.
int32_t explicitToList(const uint16_t* lengths, int32_t stripCount, const uint16_t* idx, uint16_t* out);
// The strip array's own conversion: last two vertices of odd triangles swapped, and in
// the explicit form (idx not null) triangles with a repeated vertex dropped.
int32_t stripArrayToList(const uint16_t* lengths, int32_t stripCount, int32_t firstIndex, const uint16_t* idx,
                         uint16_t* out);

}  // namespace strips

namespace vertexformat {

// Component types of vertex arrays.
enum : int32_t { BYTE = 1, SHORT = 2, FIXED = 3, FLOAT = 4, HALF = 5 };

int32_t elementSize(int32_t componentType);
// The system's own half decoding (not the IEEE rule; see the vertex array).
float decodeHalf(uint16_t h);
// Converts count components of type starting at src into floats.
void toFloats(int32_t componentType, const uint8_t* src, int32_t count, float* out);

}  // namespace vertexformat

namespace mipmap {

// Level geometry of an image format.
int32_t bitsPerPixel(int32_t formatCode);
int32_t minimumLevelSize(int32_t formatCode);
int32_t levelCountFor(int32_t width, int32_t height);
int32_t levelSize(int32_t formatCode, int32_t width, int32_t height, int32_t level);

// Averages the level-0 source (channels bytes per pixel) into one level: each output
// pixel is the truncated mean of a 2^sx × 2^sy block, sx and sy being the per-axis
// shifts carried from level to level. With pack565 the source is RGB and each pixel is
// written as one native-order 16-bit 5-6-5 value.
void averageLevel(const uint8_t* src, int32_t srcWidth, int32_t channels, int32_t levelWidth,
                  int32_t levelHeight, int32_t sx, int32_t sy, bool pack565, uint8_t* out);

}  // namespace mipmap

}  // namespace midp
