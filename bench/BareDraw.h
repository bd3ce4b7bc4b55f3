#pragma once
// A bare GL draw of the triangles a 3D frame shows: each rendering-enabled mesh's positions
// and index lists taken through the world's active camera (projection, camera and node
// transforms, the vertex buffer's scale and bias), drawn in one colour without texture or
// lighting, depth-tested, on the current context. The benchmarks that draw compare their
// frame with this one over the same triangles and camera.
#include <cstdint>
#include <vector>

#include "host/gl/GL.h"
#include "m3g/Camera.h"
#include "m3g/Group.h"
#include "m3g/IndexBuffer.h"
#include "m3g/Mesh.h"
#include "m3g/Transform.h"
#include "m3g/VertexBuffer.h"
#include "render/GLES.h"
#include "runtime/ReferenceCountedPointer.h"

namespace benchbare {

// An ES 2.0 program of the two sources, its position attribute "p" at location 0.
inline GLuint linkProgram(const char* vs, const char* fs) {
  const auto& gl = host::gl::api();
  const GLuint v = gl.glCreateShader(GL_VERTEX_SHADER), f = gl.glCreateShader(GL_FRAGMENT_SHADER);
  gl.glShaderSource(v, 1, &vs, nullptr);
  gl.glShaderSource(f, 1, &fs, nullptr);
  gl.glCompileShader(v);
  gl.glCompileShader(f);
  const GLuint program = gl.glCreateProgram();
  gl.glAttachShader(program, v);
  gl.glAttachShader(program, f);
  gl.glBindAttribLocation(program, 0, "p");
  gl.glLinkProgram(program);
  gl.glDeleteShader(v);
  gl.glDeleteShader(f);
  return program;
}

// The triangles of a shown mesh, as float positions and index lists, with the column-major
// matrix that takes them through the world's camera to clip space.
struct BareMesh {
  std::vector<float> positions;
  std::vector<std::vector<uint16_t>> lists;
  float mvp[16];
};

struct CameraMatrices {
  midp::World* world = nullptr;
  midp::Transform viewProjection;  // projection x inverse of the camera's place in the world
};

// The active camera's projection times the inverse of its place in the world; false when
// the world has no camera placed in it.
inline bool cameraMatrices(midp::World* world, CameraMatrices& out) {
  out.world = world;
  midp::Camera* active = world ? world->getActiveCamera() : nullptr;
  midp::Transform cameraToWorld;
  if (!active || !active->getTransformTo(world, &cameraToWorld)) return false;
  active->getProjection(&out.viewProjection);
  cameraToWorld.invertAffine();
  out.viewProjection.postMultiply(&cameraToWorld);
  return true;
}

inline void collectMeshes(midp::Node* node, const CameraMatrices& camera, std::vector<BareMesh>& out,
                   int64_t& triangles) {
  if (!node || !node->isRenderingEnabled()) return;
  if (midp::Mesh* mesh = midp::Mesh::cast(node)) {
    float scaleBias[4] = {1, 0, 0, 0};
    midp::VertexArray* p =
        mesh->getVertexBuffer() ? mesh->getVertexBuffer()->getPositionsRaw(scaleBias) : nullptr;
    midp::Transform toWorld;
    if (p && p->getComponentCount() == 3 && mesh->getTransformTo(camera.world, &toWorld)) {
      BareMesh m;
      m.positions.resize(static_cast<size_t>(p->getVertexCount()) * 3);
      p->getFloats(0, p->getVertexCount(), m.positions.data());
      midp::Transform mvp(camera.viewProjection);
      mvp.postMultiply(&toWorld);
      mvp.postTranslate(scaleBias[1], scaleBias[2], scaleBias[3]);
      mvp.postScale(scaleBias[0], scaleBias[0], scaleBias[0]);
      mvp.transpose();
      mvp.get(m.mvp);
      for (int32_t s = 0; s < mesh->getSubmeshCount(); ++s) {
        midp::IndexBuffer* ib = mesh->getIndexBuffer(s);
        if (!ib) continue;
        // A buffer that keeps strips gives a triangle list of its own.
        midp::ReferenceCountedPointer<midp::IndexBuffer> list(ib->toTriangleList());
        if (!list) continue;
        const auto& indices = list->getIndexArray();
        m.lists.emplace_back(indices.getData(), indices.getData() + indices.length);
        triangles += indices.length / 3;
      }
      out.push_back(std::move(m));
    }
  }
  if (midp::Group* group = midp::Group::cast(node))
    for (int32_t i = 0; i < group->getChildCount(); ++i) collectMeshes(group->getChild(i), camera, out, triangles);
}

struct BareGL {
  GLuint program = 0;
  GLint matrix = -1;

  void build(int version) {
    if (version != 2) return;
    const auto& gl = host::gl::api();
    const char* vs =
        "uniform highp mat4 m;\nattribute highp vec3 p;\nvoid main() { gl_Position = m * vec4(p, 1.0); }\n";
    const char* fs = "precision mediump float;\nvoid main() { gl_FragColor = vec4(0.8, 0.5, 0.2, 1.0); }\n";
    program = linkProgram(vs, fs);
    matrix = gl.glGetUniformLocation(program, "m");
  }

  // The device's cached states are set through it, so the game's next frame finds them as
  // they are.
  void draw(int version, GLES* device, const std::vector<BareMesh>& meshes, int width, int height) {
    const auto& gl = host::gl::api();
    device->disable(GL_SCISSOR_TEST);
    device->disable(GL_BLEND);
    device->disable(GL_CULL_FACE);
    device->enable(GL_DEPTH_TEST);
    device->depthMask(GL_TRUE);
    device->colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    device->viewport(0, 0, width, height);
    gl.glClearColor(0, 0, 0, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (version == 2) {
      auto* gles2 = static_cast<GLES2*>(device);
      gles2->useProgram(program);
      gles2->enableVertexAttribArray(0);
      for (GLuint a = 1; a < 8; ++a) gles2->disableVertexAttribArray(a);
    } else {
      auto* gles1 = static_cast<GLES1*>(device);
      gles1->matrixMode(GL_PROJECTION);
      gl.glLoadIdentity();
      gles1->matrixMode(GL_MODELVIEW);
      device->disable(GL_TEXTURE_2D);
      device->disable(GL_LIGHTING);
      device->disableClientState(GL_COLOR_ARRAY);
      device->disableClientState(GL_NORMAL_ARRAY);
      device->disableClientState(GL_TEXTURE_COORD_ARRAY);
      device->enableClientState(GL_VERTEX_ARRAY);
      gl.glColor4f(0.8f, 0.5f, 0.2f, 1.0f);
    }
    for (const BareMesh& mesh : meshes) {
      if (version == 2) {
        gl.glUniformMatrix4fv(matrix, 1, GL_FALSE, mesh.mvp);
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, mesh.positions.data());
      } else {
        gl.glLoadMatrixf(mesh.mvp);
        gl.glVertexPointer(3, GL_FLOAT, 0, mesh.positions.data());
      }
      for (const auto& list : mesh.lists)
        gl.glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(list.size()), GL_UNSIGNED_SHORT, list.data());
    }
    gl.glFinish();
  }
};

}  // namespace benchbare
