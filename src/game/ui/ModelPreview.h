#pragma once
// One 3D model shown in a screen rectangle over whatever the screen already shows: a
// catalogue object, a person of the simulation or the tazlet. The preview owns a small world
// of its own (camera and model) so that it never touches the town's scene; the camera is
// placed once, when the model is set, to frame it.
#include <cstdint>

#include "game/ui/Widget.h"
#include "runtime/ReferenceCountedPointer.h"

namespace midp {
class Camera;
class Graphics;
class Model;
class World;
}  // namespace midp

class ModelPreview : public Widget {
 public:
  static constexpr int32_t kTazletModel = 169;
  static constexpr int32_t kTazletBillboard = 705;
  // The pose a person stands in: keyframe 2262 at 40 ms per keyframe.
  static constexpr int32_t kPersonPoseMs = 2262 * 40;
  static constexpr float kFieldOfView = 38.0f;
  static constexpr float kNear = 32.0f;
  static constexpr float kFar = 2600.0f;

  ModelPreview();
  ~ModelPreview() override;
  ModelPreview(const ModelPreview&) = delete;
  ModelPreview& operator=(const ModelPreview&) = delete;

  void handleEvent(int32_t /*type*/, const midp::array<int32_t>& /*data*/) override {}
  void update(int32_t elapsedMs) override;

  // A catalogue object, framed by its bounds; the same type again rebuilds nothing.
  void setObject(int32_t objectType);
  // A person of the simulation in its standing pose.
  void setPerson(int32_t zibIndex);
  // The animated tazlet; flag bit 0 hides its billboard. The shown id is kept.
  void showTazlet(int32_t flags);
  // The same for the HUD's portrait, whose rectangle reaches above the screen's top: the
  // camera, 80 in front, looks at the model's upper middle rather than its standing point.
  void preparePortrait(int32_t flags);
  void setFixedView();
  void clear();
  // Renders the preview's world into a rectangle of logical screen pixels.
  void paint(midp::Graphics* g, int32_t x, int32_t y, int32_t width, int32_t height);
  // The screen rectangle (x, y, width, height) the model's box covers when painted into the
  // given rectangle, clipped to it; false while no model is shown or it lies outside.
  bool getDrawnBounds(int32_t x, int32_t y, int32_t width, int32_t height, int32_t out[4]);

  // The camera distance that frames a model standing on its origin, h high, w wide and
  // d deep (whole units): about three times its size, closer for tall thin pieces.
  static float framingDistance(int32_t h, int32_t w, int32_t d);
  // Places the camera by the bounds of the model now shown (as an object is framed).
  void frameModel();

  int32_t getShownId() const { return shownId; }
  bool isTazletAnimated() const { return tazletAnimation; }
  midp::Model* getModel() const { return model.get(); }
  midp::Camera* getCamera() const { return camera.get(); }
  midp::World* getWorld() const { return world.get(); }
  // How many times the model was built (objects, persons, tazlet).
  int32_t getBuildCount() const { return builds; }
  // The last framing's distance (0 before any).
  float getDistance() const { return distance; }

 private:
  void placeCamera(float ty, float yaw, float pitch, float dist);
  void setAspect(int32_t width, int32_t height);

  midp::ReferenceCountedPointer<midp::World> world;
  midp::ReferenceCountedPointer<midp::Camera> camera;
  midp::ReferenceCountedPointer<midp::Model> model;
  int32_t shownId = -1;
  bool tazletAnimation = false;
  int32_t builds = 0;
  float distance = 0;
};
