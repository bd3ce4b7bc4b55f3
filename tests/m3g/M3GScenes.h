#pragma once
// Animated models shared by the allocation test and the benchmark: a node tree driven by
// keyframe tracks, and a skinned mesh bound to a chain of bones.
#include <cmath>
#include <vector>

#include "m3g/Animation.h"
#include "m3g/Group.h"
#include "m3g/IndexBuffer.h"
#include "m3g/SkinnedMesh.h"
#include "m3g/VertexBuffer.h"

namespace m3gscenes {

using namespace midp;

// A root with `tracks` child nodes, each animated by one looping track of `keys` keyframes;
// the tracks cycle through translation (linear), orientation (slerp) and scale (spline).
inline ReferenceCountedPointer<Group> animatedModel(int tracks, int keys) {
  ReferenceCountedPointer<Group> root(new Group());
  ReferenceCountedPointer<AnimationController> controller(new AnimationController());
  for (int i = 0; i < tracks; ++i) {
    ReferenceCountedPointer<Group> node(new Group());
    root->addChild(node);
    const int kind = i % 3;
    const int components = kind == 1 ? 4 : 3;
    ReferenceCountedPointer<KeyframeSequence> seq(new KeyframeSequence());
    seq->setSize(keys, components);
    for (int k = 0; k < keys; ++k) {
      float v[4];
      const float a = 0.3f * k + 0.1f * i;
      if (kind == 1) {
        v[0] = 0;
        v[1] = std::sin(a);
        v[2] = 0;
        v[3] = std::cos(a);
      } else {
        v[0] = 1 + std::sin(a);
        v[1] = 1 + std::cos(a);
        v[2] = 1 + 0.1f * k;
      }
      seq->setKeyframeTime(k, k * 100);
      seq->setKeyframeValue(k, v);
    }
    seq->setInterpolationType(kind == 0   ? KeyframeSequence::LINEAR
                              : kind == 1 ? KeyframeSequence::SLERP
                                          : KeyframeSequence::SPLINE);
    seq->setRepeatMode(KeyframeSequence::LOOP);
    seq->setDuration(keys * 100);
    seq->setValidRange(0, keys - 1);
    const int property = kind == 0   ? AnimationTrack::TRANSLATION
                         : kind == 1 ? AnimationTrack::ORIENTATION
                                     : AnimationTrack::SCALE;
    ReferenceCountedPointer<AnimationTrack> track(new AnimationTrack(seq.get(), property));
    track->setController(controller);
    node->addAnimationTrack(track);
  }
  return root;
}

struct SkinnedModel {
  ReferenceCountedPointer<SkinnedMesh> mesh;
  std::vector<ReferenceCountedPointer<Group>> bones;
};

// `vertices` float vertices along x, bound to a chain of `boneCount` bones one unit apart;
// each vertex weighted on the two nearest bones.
inline SkinnedModel skinnedModel(int vertices, int boneCount) {
  SkinnedModel m;
  ReferenceCountedPointer<VertexArray> pos(new VertexArray(vertices, 3, VertexArray::FLOAT));
  for (int v = 0; v < vertices; ++v) {
    const float p[3] = {static_cast<float>(v) * boneCount / vertices, 0.1f * (v % 7), 0};
    pos->setFloats(v, 1, p);
  }
  ReferenceCountedPointer<VertexBuffer> vb(new VertexBuffer());
  vb->setPositionsRaw(pos, nullptr, 1);
  ReferenceCountedPointer<Group> skeleton(new Group());
  array<IndexBuffer*> ibs(1);
  ReferenceCountedPointer<IndexBuffer> ib(new IndexBuffer(8, 0, array<int32_t>()));
  ibs[0] = ib;
  m.mesh = new SkinnedMesh(vb.get(), ibs, array<Appearance*>(), skeleton.get());
  Group* parent = skeleton;
  for (int b = 0; b < boneCount; ++b) {
    ReferenceCountedPointer<Group> bone(new Group());
    bone->setTranslation(b == 0 ? 0.0f : 1.0f, 0, 0);
    parent->addChild(bone);
    parent = bone;
    m.bones.push_back(bone);
  }
  const int per = vertices / boneCount;
  for (int b = 0; b < boneCount; ++b) {
    m.mesh->addTransform(m.bones[b], 3, b * per, per);
    if (b + 1 < boneCount) m.mesh->addTransform(m.bones[b + 1], 1, b * per, per);
  }
  return m;
}

// The CPU skinning of the renderers: palette, then each vertex blended over its bones.
inline void skinOnCpu(SkinnedMesh* mesh, const float* positions, int vertices, float* out) {
  const array<Transform*>& palette = mesh->computePalette();
  const auto* idx = static_cast<const uint8_t*>(mesh->getBoneIndices()->getDataPointer());
  const auto* w = static_cast<const float*>(mesh->getBoneWeights()->getDataPointer());
  for (int v = 0; v < vertices; ++v) {
    float r[3] = {0, 0, 0};
    const float* p = positions + v * 3;
    for (int k = 0; k < 4; ++k) {
      const float wk = w[v * 4 + k];
      if (wk == 0.0f) break;
      const float* m = palette[idx[v * 4 + k]]->getMatrix();
      for (int c = 0; c < 3; ++c)
        r[c] += wk * (m[c * 4] * p[0] + m[c * 4 + 1] * p[1] + m[c * 4 + 2] * p[2] + m[c * 4 + 3]);
    }
    out[v * 3] = r[0];
    out[v * 3 + 1] = r[1];
    out[v * 3 + 2] = r[2];
  }
}

}  // namespace m3gscenes
