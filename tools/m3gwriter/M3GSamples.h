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

// Small scenes for pictures of the renderers, each a World with an active camera looking
// down -z from (0, 0, 10) at quads around the origin (aspect 2:3, portrait). Fog and
// backgrounds are not loaded from files: the caller adds them (the scenes name the
// appearances to fog by user id 900).
enum class RenderScene {
  Textured,        // replace, modulate and decal textures, nearest and linear, clamp and repeat
  Lit,             // normals, a material and per-vertex colours (the renderers draw unlit)
  Fogged,          // quads from near to far under one appearance (user id 900)
  AlphaTested,     // an RGBA texture with holes under threshold 0.5
  Blended,         // alpha, additive and modulating blends over an opaque base, a node alpha factor
  Layered,         // layers drawing a later quad over a nearer one with depth test off
  Skinned,         // a bent strip of two animated bones (pose by animating the world)
  AnimatedCamera,  // the camera's translation keyframed over 1000 ms
};
Document renderSceneDocument(RenderScene scene);
const char* renderSceneName(RenderScene scene);

}  // namespace m3gw
