#pragma once
// The one wrapper through which the game shows a 3D model: a Zib, a house object, a Zib's
// town-map figure with its car, or the player's tazlet. A Model owns a root group that its
// owner hangs into its scene, fills it through the model manager, animates it with two
// players (the model and a held object) and answers questions about named nodes by user id.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/assets/GameInterface.h"
#include "runtime/Object.h"
#include "runtime/ReferenceCountedPointer.h"

namespace midp {

class AnimPlayer3D;
class AnimTable3D;
class Group;
class Node;
class Texture2D;
class Transform;

class Model : public Object, public GameInterface {
 public:
  enum : int32_t { STATE_EMPTY = 0, STATE_OBJECT = 1, STATE_ZIB = 2, STATE_MKZ = 3, STATE_MKZ_COPY = 4 };
  static constexpr int32_t kFixedIds[12] = {702, 703, 705, 704, 1100, 1101, 1107, 1108, 2001, 2002, 2003, 2004};

  // The players animate over the engine's 3D animation table (or the given one).
  Model();
  explicit Model(const AnimTable3D* table);
  ~Model() override;
  // "Model"; makes empty Models.
  Class* getClass() override;

  void clear();
  Group* getGroup() const { return root_.get(); }
  AnimPlayer3D* getBodyAnimPlayer() const { return body_.get(); }
  AnimPlayer3D* getHeldAnimPlayer() const { return held_.get(); }
  int32_t getState() const { return state_; }
  int32_t getModelId() const { return modelId_; }
  Texture2D* getEnvMapTexture() const { return envMapTexture_.get(); }

  void assembleModel(int32_t objectModelId);
  void assembleZib(int32_t zibIndex, bool editing, bool unclothed);
  void assembleZibForGame(int32_t zibIndex);
  void assembleZibForGameAlternate(int32_t zibIndex);
  void assembleZibForMKZ(Model* copy);
  void assembleMiniZib(int32_t zibIndex);
  void adoptNode(Node* node);
  void setHeldObject(int32_t objectModelId);
  int32_t getHeldObjectId() const { return heldId_; }
  Node* getHeldObject() const { return heldNode_.get(); }

  Node* getNode(int32_t userId);
  void setNodeVisible(int32_t userId, bool visible);
  void hideAccessoryNodes();
  void selectVariant(int32_t userId);

  void getNodeWorldPosition(int32_t* out, Node* node, bool relativeToParent);
  void getNodePositionById(int32_t* out, int32_t userId, bool relativeToParent);
  int32_t getUsePointCount() const { return static_cast<int32_t>(usePoints_.size()); }
  void getUsePointPosition(int32_t* out, int32_t index, bool relativeToParent);
  int32_t getSecondaryPointCount() const { return static_cast<int32_t>(secondaryPoints_.size()); }
  void getSecondaryPointPosition(int32_t* out, int32_t index);

  void setTint(int32_t rgb);
  void updateTazlet(int32_t elapsedMs, bool scrollTexture, int32_t x, int32_t y, int32_t z, float facing,
                    float viewYaw, float viewPitch);
  int32_t getTazletTimer() const { return tazletTimer_; }
  // The reflective surfaces' texture follows the model's placement and the camera (none:
  // identity).
  void updateEnvMapTransform(const Transform* camera = nullptr);

 private:
  Node* findNode(int32_t userId);
  std::vector<Node*> collectNodes(int32_t first, int32_t last);
  void buildNodeTables();

  int32_t state_ = STATE_EMPTY;
  int32_t modelId_ = -1;
  ReferenceCountedPointer<Group> root_;
  std::unique_ptr<AnimPlayer3D> body_;
  int32_t heldId_ = -1;
  ReferenceCountedPointer<Node> heldNode_;
  std::unique_ptr<AnimPlayer3D> held_;
  int32_t tazletTimer_ = 0;
  ReferenceCountedPointer<Texture2D> envMapTexture_;
  std::vector<Node*> fixedNodes_;
  std::vector<Node*> usePoints_;
  std::vector<Node*> secondaryPoints_;
  Node* searchRoot_ = nullptr;
};

}  // namespace midp
