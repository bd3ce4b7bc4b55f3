#pragma once
// The file-level model of an M3G file as the project's writer produces it: one plain
// record per object, in file order, with references given as positions in the object
// list. It knows nothing of the runtime scene graph; the writer, the format reader and
// the JSON description all work on it.
#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace m3gw {

inline constexpr uint8_t kFileIdentifier[12] = {0xAB, 0x4A, 0x53, 0x52, 0x31, 0x38,
                                                0x34, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};

// Object type numbers of the file.
enum ObjectType : uint8_t {
  kHeader = 0,
  kAnimationController = 1,
  kAnimationTrack = 2,
  kAppearance = 3,
  kBackground = 4,
  kCamera = 5,
  kCompositingMode = 6,
  kFog = 7,
  kPolygonMode = 8,
  kGroup = 9,
  kImage2D = 10,
  kTriangleStripArray = 11,
  kLight = 12,
  kMaterial = 13,
  kMesh = 14,
  kMorphingMesh = 15,
  kSkinnedMesh = 16,
  kTexture2D = 17,
  kSprite3D = 18,
  kKeyframeSequence = 19,
  kVertexArray = 20,
  kVertexBuffer = 21,
  kWorld = 22,
  kExternalReference = 255,
};

// A reference to another object: its position in Document::objects, or kNull.
using Ref = int32_t;
inline constexpr Ref kNull = -1;

using Vec3 = std::array<float, 3>;
using Matrix = std::array<float, 16>;  // row-major
inline constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct UserParameter {
  uint32_t id = 0;
  std::vector<uint8_t> value;
  bool operator==(const UserParameter&) const = default;
};

struct Object3DData {
  uint32_t userId = 0;
  std::vector<Ref> animationTracks;
  std::vector<UserParameter> userParameters;
  bool operator==(const Object3DData&) const = default;
};

struct TransformableData : Object3DData {
  bool hasComponentTransform = false;
  Vec3 translation{0, 0, 0};
  Vec3 scale{1, 1, 1};
  float orientationAngle = 0;  // degrees
  Vec3 orientationAxis{0, 0, 1};
  bool hasGeneralTransform = false;
  Matrix transform = kIdentity;
  bool operator==(const TransformableData&) const = default;
};

struct NodeData : TransformableData {
  bool renderingEnabled = true;
  bool pickingEnabled = true;
  uint8_t alphaFactor = 255;
  int32_t scope = -1;
  bool hasAlignment = false;
  uint8_t zTarget = 144;  // NONE
  uint8_t yTarget = 144;
  Ref zReference = kNull;
  Ref yReference = kNull;
  bool operator==(const NodeData&) const = default;
};

struct GroupData : NodeData {
  static constexpr uint8_t kType = kGroup;
  std::vector<Ref> children;
  bool operator==(const GroupData&) const = default;
};

struct WorldData : GroupData {
  static constexpr uint8_t kType = kWorld;
  Ref activeCamera = kNull;
  Ref background = kNull;
  bool operator==(const WorldData&) const = default;
};

struct CameraData : NodeData {
  static constexpr uint8_t kType = kCamera;
  uint8_t projectionType = 50;  // 48 GENERIC, 49 PARALLEL, 50 PERSPECTIVE
  Matrix projection = kIdentity;  // GENERIC only
  float fovy = 60, aspectRatio = 1, nearPlane = 0.1f, farPlane = 100;  // otherwise
  bool operator==(const CameraData&) const = default;
};

struct Submesh {
  Ref indexBuffer = kNull;
  Ref appearance = kNull;
  bool operator==(const Submesh&) const = default;
};

struct MeshData : NodeData {
  static constexpr uint8_t kType = kMesh;
  Ref vertexBuffer = kNull;
  std::vector<Submesh> submeshes;
  bool operator==(const MeshData&) const = default;
};

struct BoneReference {
  Ref bone = kNull;
  uint32_t firstVertex = 0;
  uint32_t vertexCount = 0;
  int32_t weight = 0;
  bool operator==(const BoneReference&) const = default;
};

struct SkinnedMeshData : MeshData {
  static constexpr uint8_t kType = kSkinnedMesh;
  Ref skeleton = kNull;
  std::vector<BoneReference> bones;
  bool operator==(const SkinnedMeshData&) const = default;
};

struct AppearanceData : Object3DData {
  static constexpr uint8_t kType = kAppearance;
  int8_t layer = 0;
  Ref compositingMode = kNull;
  Ref fog = kNull;
  Ref polygonMode = kNull;
  Ref material = kNull;
  std::vector<Ref> textures;
  bool operator==(const AppearanceData&) const = default;
};

struct CompositingModeData : Object3DData {
  static constexpr uint8_t kType = kCompositingMode;
  bool depthTestEnabled = true;
  bool depthWriteEnabled = true;
  bool colorWriteEnabled = true;
  bool alphaWriteEnabled = true;
  uint8_t blending = 68;  // 64 ALPHA .. 68 REPLACE
  uint8_t alphaThreshold = 0;  // 0..255 for 0.0..1.0
  float depthOffsetFactor = 0;
  float depthOffsetUnits = 0;
  bool operator==(const CompositingModeData&) const = default;
};

struct PolygonModeData : Object3DData {
  static constexpr uint8_t kType = kPolygonMode;
  uint8_t culling = 160;
  uint8_t shading = 165;
  uint8_t winding = 168;
  bool twoSidedLightingEnabled = false;
  bool localCameraLightingEnabled = false;
  bool perspectiveCorrectionEnabled = false;
  bool operator==(const PolygonModeData&) const = default;
};

struct Image2DData : Object3DData {
  static constexpr uint8_t kType = kImage2D;
  uint8_t format = 99;  // 96 ALPHA .. 100 RGBA
  bool isMutable = false;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> palette;  // immutable images only
  std::vector<uint8_t> pixels;
  bool operator==(const Image2DData&) const = default;
};

struct Texture2DData : TransformableData {
  static constexpr uint8_t kType = kTexture2D;
  Ref image = kNull;
  uint32_t blendColor = 0;  // 0x00RRGGBB
  uint8_t blending = 227;   // FUNC_MODULATE
  uint8_t wrappingS = 241;  // WRAP_REPEAT
  uint8_t wrappingT = 241;
  uint8_t levelFilter = 208;  // FILTER_BASE_LEVEL
  uint8_t imageFilter = 210;  // FILTER_NEAREST
  bool operator==(const Texture2DData&) const = default;
};

// Encodings: 0, 1, 2 implicit (start index as u32, u8, u16); 128, 129, 130 explicit
// (indices as u32, u8, u16). kAutoEncoding picks the narrowest that holds the values.
struct TriangleStripArrayData : Object3DData {
  static constexpr uint8_t kType = kTriangleStripArray;
  static constexpr int kAutoEncoding = -1;
  int encoding = kAutoEncoding;
  bool explicitIndices = false;  // with kAutoEncoding: which family to pick
  uint32_t startIndex = 0;
  std::vector<uint32_t> indices;
  std::vector<uint32_t> stripLengths;
  bool operator==(const TriangleStripArrayData&) const = default;
};

// Component types as the loader takes the size byte: 1 byte, 2 short, 3 16.16 fixed,
// 4 float, 5 half (raw 16-bit). Types 1, 2, 3, 5 keep their raw integers in ints,
// type 4 its floats in floats.
struct VertexArrayData : Object3DData {
  static constexpr uint8_t kType = kVertexArray;
  uint8_t componentType = 2;
  uint8_t componentCount = 3;
  uint8_t encoding = 0;
  int32_t vertexCount = -1;  // -1: values / componentCount
  std::vector<int32_t> ints;
  std::vector<float> floats;
  bool operator==(const VertexArrayData&) const = default;
};

struct TexCoordSet {
  Ref array = kNull;
  Vec3 bias{0, 0, 0};
  float scale = 1;
  bool operator==(const TexCoordSet&) const = default;
};

struct VertexBufferData : Object3DData {
  static constexpr uint8_t kType = kVertexBuffer;
  uint32_t defaultColor = 0xFFFFFFFF;  // ARGB
  Ref positions = kNull;
  Vec3 positionBias{0, 0, 0};
  float positionScale = 1;
  Ref normals = kNull;
  Ref colors = kNull;
  std::vector<TexCoordSet> texCoords;
  bool operator==(const VertexBufferData&) const = default;
};

// Encoding 0 stores floats; 1 and 2 store values quantised to 8 or 16 bits between a
// per-component bias and bias + scale (computed from the values when left empty).
struct KeyframeSequenceData : Object3DData {
  static constexpr uint8_t kType = kKeyframeSequence;
  uint8_t interpolation = 176;  // LINEAR
  uint8_t repeatMode = 192;     // CONSTANT
  uint8_t encoding = 0;
  uint32_t duration = 0;
  int64_t validRangeFirst = 0;
  int64_t validRangeLast = -1;  // -1: the last keyframe
  uint32_t componentCount = 0;
  std::vector<uint32_t> times;
  std::vector<float> values;  // keyframe count × component count
  std::vector<float> bias;    // encodings 1 and 2
  std::vector<float> scale;
  std::vector<uint32_t> quantized;  // encodings 1 and 2, filled by the writer or the reader
  bool operator==(const KeyframeSequenceData&) const = default;
};

struct AnimationControllerData : Object3DData {
  static constexpr uint8_t kType = kAnimationController;
  float speed = 1;
  float weight = 1;
  int32_t activeIntervalStart = 0;
  int32_t activeIntervalEnd = 0;
  float referenceSequenceTime = 0;
  int32_t referenceWorldTime = 0;
  bool operator==(const AnimationControllerData&) const = default;
};

struct AnimationTrackData : Object3DData {
  static constexpr uint8_t kType = kAnimationTrack;
  Ref keyframeSequence = kNull;
  Ref controller = kNull;
  uint32_t propertyId = 0;
  bool operator==(const AnimationTrackData&) const = default;
};

struct BackgroundData : Object3DData {
  static constexpr uint8_t kType = kBackground;
  uint32_t color = 0;  // ARGB
  Ref image = kNull;
  uint8_t imageModeX = 32;  // BORDER
  uint8_t imageModeY = 32;
  int32_t cropX = 0, cropY = 0, cropWidth = 0, cropHeight = 0;
  bool depthClearEnabled = true;
  bool colorClearEnabled = true;
  bool operator==(const BackgroundData&) const = default;
};

struct FogData : Object3DData {
  static constexpr uint8_t kType = kFog;
  uint32_t color = 0;  // 0x00RRGGBB
  uint8_t mode = 81;   // 80 EXPONENTIAL, 81 LINEAR
  float density = 1;   // EXPONENTIAL only
  float nearDistance = 0, farDistance = 1;  // LINEAR only
  bool operator==(const FogData&) const = default;
};

struct ExternalReferenceData {
  static constexpr uint8_t kType = kExternalReference;
  std::string uri;
  bool operator==(const ExternalReferenceData&) const = default;
};

// Any object given as its type byte and data bytes: object types the writer has no
// record for (lights, materials, sprites, morphing meshes) and deliberately odd data.
struct RawObjectData {
  uint8_t type = 0;
  std::vector<uint8_t> data;
  bool operator==(const RawObjectData&) const = default;
};

using ObjectData =
    std::variant<AnimationControllerData, AnimationTrackData, AppearanceData, BackgroundData, CameraData,
                 CompositingModeData, FogData, PolygonModeData, GroupData, Image2DData, TriangleStripArrayData,
                 MeshData, SkinnedMeshData, Texture2DData, KeyframeSequenceData, VertexArrayData,
                 VertexBufferData, WorldData, ExternalReferenceData, RawObjectData>;

struct Record {
  std::string name;  // used by the JSON description; may be empty
  ObjectData data;
  bool operator==(const Record&) const = default;
};

uint8_t objectType(const ObjectData& data);
const char* typeName(uint8_t type);  // "Mesh", ...; "Object" for unknown types

struct HeaderData {
  uint8_t versionMajor = 1;
  uint8_t versionMinor = 0;
  // The flag and both sizes are computed by the writer unless fixedSizes is set.
  bool hasExternalReferences = false;
  uint32_t totalFileSize = 0;
  uint32_t approximateContentSize = 0;
  bool fixedSizes = false;
  std::string authoringField;
  bool operator==(const HeaderData&) const = default;
};

// Where a section starts (as a position in the object list; the header always opens
// the first section) and how its objects are stored: 0 plain, 1 zlib.
struct SectionPlan {
  size_t firstObject = 0;
  uint8_t compression = 0;
  bool operator==(const SectionPlan&) const = default;
};

struct Document {
  HeaderData header;
  std::vector<Record> objects;
  // Empty: one section with the header and the external references, one with the rest
  // (or a single section when there is nothing else).
  std::vector<SectionPlan> sections;

  template <class T>
  Ref add(T data, std::string name = {}) {
    objects.push_back(Record{std::move(name), ObjectData(std::move(data))});
    return static_cast<Ref>(objects.size() - 1);
  }
  Ref find(const std::string& name) const;
  template <class T>
  T* get(Ref r) {
    return (r >= 0 && static_cast<size_t>(r) < objects.size()) ? std::get_if<T>(&objects[r].data) : nullptr;
  }
  template <class T>
  const T* get(Ref r) const {
    return (r >= 0 && static_cast<size_t>(r) < objects.size()) ? std::get_if<T>(&objects[r].data) : nullptr;
  }
  bool operator==(const Document&) const = default;
};

// File index of an object position: the header is 1, so position 0 is index 2.
inline uint32_t fileIndexOf(Ref r) { return r < 0 ? 0u : static_cast<uint32_t>(r) + 2u; }

}  // namespace m3gw
