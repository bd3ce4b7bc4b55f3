#pragma once
// The model manager: the rendering state every 3D model of the game shares (the shared,
// person and pack appearance tables, the fog, the day and night environment maps, the
// world texture sets and their scrolling clocks, the person texture names), the object
// models, and stateless operations on scene-graph trees (bounds, projection, reflection,
// look-at, render preparation, colouring, detaching, listing).
#include <array>
#include <cstdint>
#include <vector>

#include "game/assets/GameInterface.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"
#include "runtime/VectorSE.h"

class ZibState;
class ZibWorld;

namespace midp {

class Appearance;
class Camera;
class CompositingMode;
class DLCHandler;
class Fog;
class Group;
class Image2D;
class Mesh;
class Node;
class PolygonMode;
class ResourceLoader;
class SkinnedMesh;
class Texture2D;
class Transform;

class ModelManager : public GameInterface {
 public:
  static constexpr int32_t kSharedSlots = 57;
  static constexpr int32_t kPersonSlots = 20;
  static constexpr int32_t kPackSlots = 11;
  static constexpr int32_t kTextureColumns = 11;

  // World texture sets.
  enum : int32_t {
    SET_NONE = 0,
    SET_MENU = 1,
    SET_HOUSE = 2,
    SET_HOME = 3,
    SET_TOWN_MAP = 4,
    SET_ZOOM_MAP = 5
  };

  // The one instance of the game; built on first use.
  static ModelManager* getInstance();
  // A separate manager (tests build their own so that each starts empty).
  ModelManager();
  ~ModelManager() override;
  ModelManager(const ModelManager&) = delete;
  ModelManager& operator=(const ModelManager&) = delete;

  // Where person counts, appearance values and the catalogue come from. Without a call,
  // the running engine's simulation and town (none when no engine runs).
  void setGameSources(ZibState* state, ZibWorld* world);
  // Back to the running engine's simulation and town, as without a call.
  void useEngineSources() {
    state_ = nullptr;
    world_ = nullptr;
    sourcesSet_ = false;
  }
  // The content packs whose textures go on the pack tables (null, the default: the user's
  // pack handler).
  void setPackSource(DLCHandler* packs) { packs_ = packs; }
  // The resource loader used for textures and models (default: the engine's, else one of
  // the manager's own).
  void setResourceLoader(ResourceLoader* loader) { loader_ = loader; }

  // ---- appearance tables ------------------------------------------------------------
  // Builds the shared table, the person tables, the person texture names and the fog,
  // once. The person count comes from the simulation (0 without one) unless given.
  void createAppearances();
  void createAppearances(int32_t personCount);
  // Builds or rebuilds the pack tables when the number of loaded content packs changed;
  // nothing before the shared table exists. The current world texture set's pack textures
  // are put on the tables again, so packs installed while a house shows keep their looks.
  void createPackAppearances();
  void createPackAppearances(int32_t packCount);
  int32_t getPackAppearanceCount() const { return static_cast<int32_t>(packAppearances_.size()); }
  int32_t getPersonTableCount() const { return static_cast<int32_t>(zibAppearances_.size()); }
  bool hasAppearances() const { return !appearances_.empty(); }

  // The queries build the shared tables on first use (never the pack tables). Slots and
  // indexes outside the tables give null.
  Appearance* getAppearance(int32_t slot);
  Appearance* getZibAppearance(int32_t slot, int32_t person);
  Appearance* getPackAppearance(int32_t slot, int32_t pack);
  int32_t getPackTextureClock(int32_t pack) const;

  // ---- fog and night mode --------------------------------------------------------------
  void setFogColor(int32_t rgb);
  void setFogRange(float near, float far);
  Fog* getFog() const { return fog_.get(); }
  // The environment map of the current mode, both loaded on the first call.
  Image2D* getGarageEnvMap();
  void setNightMode(bool night);
  bool isNightMode() const { return nightMode_; }

  // ---- binding and tinting --------------------------------------------------------------
  // Replaces every submesh's placeholder appearance by the table slot its user id names;
  // index is the person or pack index (-1 for neither).
  void bindAppearances(Node* tree, int32_t index);
  // The table and slot a placeholder user id binds to: table 0 shared, 1 person, 2 pack.
  static void bindingSlotOf(int32_t userId, int32_t& table, int32_t& slot);
  static void replaceAppearanceInTree(Node* tree, int32_t userId, Appearance* replacement);
  void replaceAppearance(Node* tree, int32_t fromSlot, int32_t toSlot);
  void replaceZibAppearance(Node* tree, int32_t fromSlot, int32_t toSlot, int32_t person);
  static void setAppearanceInTree(Node* tree, Appearance* appearance);
  // Colours every mesh's default vertex colour with a light colour 0xRRGGBB, keeping its
  // alpha, except meshes drawn with the additive, shadow, marker and like slots.
  static void tintTree(Node* tree, int32_t rgb);
  void tint(Node* tree, int32_t rgb);
  static void setEnvMapTexture(Node* tree, Texture2D* texture);

  // ---- tree operations (bounds are 16.16: min x, y, z, max x, y, z) -------------------
  // Widens bounds around every mesh under node, each mesh's own box with all eight corners
  // carried through its transform to root (a turned model's box stays whole). With a null
  // root the box starts at zero in node's own space; with a root it widens the caller's box,
  // so a caller wanting only the meshes starts it inverted (INT32_MAX, then INT32_MIN).
  static void computeSceneBounds(int32_t* bounds, Node* node, Node* root);
  static void computeMeshBounds(int32_t* bounds, Mesh* mesh);
  static void projectToScreen(float* out, Camera* camera, Transform* cameraPlacement, int32_t width,
                              int32_t height, float x, float y, float z);
  static void makeReflectionTransform(Transform* out, float nx, float ny, float nz, float px, float py,
                                      float pz);
  static void makeLookAtTransform(Transform* out, float ex, float ey, float ez, float tx, float ty, float tz,
                                  float ux, float uy, float uz);
  static void prepareTree(Node* node);
  static void setTreeColor(Node* node, int32_t argb);
  static void detachFromParent(Node* node);
  static void collectNodes(Node* node, VectorSE<Node>* out);

  // ---- world textures -------------------------------------------------------------------
  void loadWorldTextures(int32_t set);
  int32_t getWorldTextureSet() const { return worldTextureSet_; }
  void updatePackTextures(int32_t elapsedMs);
  void animateTextures(int32_t elapsedMs);
  int32_t getScrollClock(int32_t n) const { return scrollClocks_[static_cast<size_t>(n)]; }
  void setTextureAtlasFrame(int32_t frame, bool firstScreen);
  // A new pass over the map objects: each screen takes a frame again.
  void clearTextureAtlasFrames() { tvFrameChosen_ = {}; }
  Texture2D* createEnvMapTexture(Node* tree);
  static void setEnvMapTransform(Texture2D* texture, Transform* transform);

  // ---- person textures ------------------------------------------------------------------
  void loadZibTextures(int32_t person, bool editing, bool unclothed);
  void loadTextureFile(int32_t person, int32_t column, String* fileName, int32_t firstSlot,
                       int32_t secondSlot);
  void loadCompositeTexture(int32_t person, int32_t columnA, String* skinName, int32_t columnB,
                            String* layerName, int32_t firstSlot, int32_t secondSlot, bool compress);
  void releaseZibTextures(int32_t person);
  // The name recorded for a person's texture column (null when none).
  String* getZibTextureName(int32_t person, int32_t column) const;

  // ---- object models ---------------------------------------------------------------------
  Node* loadObjectModel(String* fileName, bool prepare, int32_t variant);
  Node* loadObjectModelById(int32_t id, bool prepare);
  Node* getObjectModel(int32_t id, bool prepare);
  Node* loadPackObjectModel(String* fileName, bool prepare);

  // ---- person models ----------------------------------------------------------------------
  void preloadZibAssets();
  SkinnedMesh* getZibModel(int32_t person, bool editing, bool unclothed);
  static SkinnedMesh* mergeSkinnedMeshes(const std::vector<SkinnedMesh*>& parts, Group* skeleton);
  static void pruneHeadAttachments(Group* skeleton);
  // The file of the car a person drives on the town map, from the game's simulation; null
  // without one.
  String* getTownMapCarModelName(int32_t person) const;

  // Releases every table slot, the environment maps, the fog, the preloaded models and
  // the person texture names.
  void releaseResources();

 private:
  ZibState* zibState() const;
  ZibWorld* zibWorld() const;
  ResourceLoader* loader();
  Texture2D* loadStandardTexture(int32_t id);
  Texture2D* loadNamedTexture(String* name, bool standardFiltering);
  void setSharedTexture(int32_t slot, Texture2D* texture);
  void clearShared(std::initializer_list<int32_t> slots);
  void clearPackSlots(std::initializer_list<int32_t> slots);
  DLCHandler* packs() const;
  // Puts the pack textures of world texture set `set` (3: A and B, 4: C) on pack table p.
  void setPackTextures(size_t p, int32_t set);
  void setPersonTexture(int32_t person, int32_t slot, Texture2D* texture);
  int32_t firstSharedSlotOf(Appearance* appearance) const;
  void bindTree(Node* node, int32_t index);
  // Picks a part's source node in a pack file or the gender model, falling back when the
  // file does not load or holds no such part.
  SkinnedMesh* findPart(Node* source, int32_t userId) const;

  std::vector<ReferenceCountedPointer<Appearance>> appearances_;
  std::vector<std::array<ReferenceCountedPointer<Appearance>, kPersonSlots>> zibAppearances_;
  std::vector<std::array<ReferenceCountedPointer<String>, kTextureColumns>> zibTextureNames_;
  // The eye texture file standing in for the eyes' own on slots 3 and 13, per person.
  std::vector<ReferenceCountedPointer<String>> eyeOverrideNames_;
  std::vector<std::array<ReferenceCountedPointer<Appearance>, kPackSlots>> packAppearances_;
  std::vector<int32_t> packTextureClocks_;
  DLCHandler* packs_ = nullptr;
  ReferenceCountedPointer<Fog> fog_;
  bool nightMode_ = false;
  ReferenceCountedPointer<Image2D> envMapDay_;
  ReferenceCountedPointer<Image2D> envMapNight_;
  bool envMapsLoaded_ = false;
  ReferenceCountedPointer<Node> objectModelCache_;
  ReferenceCountedPointer<Node> maleModel_;
  ReferenceCountedPointer<Group> maleSkeleton_;
  ReferenceCountedPointer<Node> femaleModel_;
  ReferenceCountedPointer<Group> femaleSkeleton_;
  int32_t worldTextureSet_ = SET_NONE;
  std::array<int32_t, 5> scrollClocks_{};
  std::array<bool, 2> tvFrameChosen_{};

  ZibState* state_ = nullptr;
  ZibWorld* world_ = nullptr;
  bool sourcesSet_ = false;
  ResourceLoader* loader_ = nullptr;
  ResourceLoader* ownLoader_ = nullptr;
};

}  // namespace midp
