#pragma once
// Documents built in code: a scene that uses every record the writer knows (the round
// trip fixture of the writer and the loader, and a fuzzing seed), and a skinned model
// of a chosen size for load-time measurements.
#include "m3gwriter/M3GDocument.h"

namespace m3gw {

// Every object type, all fields away from their defaults where the loader reads them,
// several sections. Objects are named; look them up with Document::find.
Document sampleSceneDocument();

// A skinned mesh of at least `triangles` triangles in strips over a grid of vertices,
// with a chain of `bones` bones, each bound to a band of vertices, plus appearance,
// texture and a looping orientation animation on every bone.
Document skinnedModelDocument(int triangles, int bones);

}  // namespace m3gw
