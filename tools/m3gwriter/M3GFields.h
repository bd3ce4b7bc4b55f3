/*
 * Each visitFields overload runs from the shared base fields out to the record's own:
 * visitTransformable starts with visitObject3D, visitNode starts with visitTransformable, and the
 * group and mesh parts build on visitNode. Fields are passed by non-const reference, so a reading
 * visitor can fill the record and a writing one can look at it through the same code. Values
 * visited early decide which later calls happen, so a reading visitor has to store a value before
 * its call returns. Arrays whose layout depends on several fields are handed over whole, through
 * stripData, vertexData and keyframeData. External references and raw objects stand outside the
 * chain of base parts.
 */
#pragma once
// The field list of every object record, in file order, written once and walked by
// each visitor: the byte encoder, the byte decoder and the two JSON converters. A
// visitor sees each field with its name, its width in the file and, for enumerations,
// the table of names the JSON description uses.
#include <initializer_list>

#include "m3gwriter/M3GDocument.h"

namespace m3gw {

// Lookups stop at the first match, so both values and names must stay unique within one array.
struct EnumName {
  int value;
  const char* name;
};
// A view that owns nothing: entries must point to an array that outlives it, as the
// namespace-scope arrays below do.
struct EnumTable {
  const EnumName* entries;
  int count;
  // Returns nullptr for a value that is not listed, e.g. 82 in kFogMode; JsonWriter then writes
  // the plain number instead.
  const char* nameOf(int value) const {
    for (int i = 0; i < count; ++i)
      if (entries[i].value == value) return entries[i].name;
    return nullptr;
  }
  // The match is exact and case-sensitive. When the name is not found, value is left untouched.
  bool valueOf(const std::string& name, int& value) const {
    for (int i = 0; i < count; ++i)
      if (name == entries[i].name) {
        value = entries[i].value;
        return true;
      }
    return false;
  }
};

namespace enums {
// Names are unique only within one table: "ALPHA" is 64 here, 96 among the image formats and 256
// among the animated properties. A field must therefore pass its own table to the visitor, or a
// name would turn into the wrong number.
inline constexpr EnumName kBlendingNames[] = {
    {64, "ALPHA"}, {65, "ALPHA_ADD"}, {66, "MODULATE"}, {67, "MODULATE_X2"}, {68, "REPLACE"}};
inline constexpr EnumName kCullingNames[] = {{160, "CULL_BACK"}, {161, "CULL_FRONT"}, {162, "CULL_NONE"}};
inline constexpr EnumName kShadingNames[] = {{164, "SHADE_FLAT"}, {165, "SHADE_SMOOTH"}};
inline constexpr EnumName kWindingNames[] = {{168, "WINDING_CCW"}, {169, "WINDING_CW"}};
inline constexpr EnumName kProjectionNames[] = {{48, "GENERIC"}, {49, "PARALLEL"}, {50, "PERSPECTIVE"}};
inline constexpr EnumName kImageFormatNames[] = {
    {96, "ALPHA"}, {97, "LUMINANCE"}, {98, "LUMINANCE_ALPHA"}, {99, "RGB"}, {100, "RGBA"}};
inline constexpr EnumName kTextureBlendingNames[] = {
    {224, "FUNC_ADD"}, {225, "FUNC_BLEND"}, {226, "FUNC_DECAL"}, {227, "FUNC_MODULATE"}, {228, "FUNC_REPLACE"}};
inline constexpr EnumName kWrappingNames[] = {{240, "WRAP_CLAMP"}, {241, "WRAP_REPEAT"}};
// Shared by levelFilter and imageFilter of a texture.
inline constexpr EnumName kFilterNames[] = {
    {208, "FILTER_BASE_LEVEL"}, {209, "FILTER_LINEAR"}, {210, "FILTER_NEAREST"}};
inline constexpr EnumName kInterpolationNames[] = {
    {176, "LINEAR"}, {177, "SLERP"}, {178, "SPLINE"}, {179, "SQUAD"}, {180, "STEP"}};
inline constexpr EnumName kRepeatNames[] = {{192, "CONSTANT"}, {193, "LOOP"}};
inline constexpr EnumName kFogModeNames[] = {{80, "EXPONENTIAL"}, {81, "LINEAR"}};
inline constexpr EnumName kComponentTypeNames[] = {
    {1, "BYTE"}, {2, "SHORT"}, {3, "FIXED"}, {4, "FLOAT"}, {5, "HALF"}};
inline constexpr EnumName kAlignmentNames[] = {
    {144, "NONE"}, {145, "ORIGIN"}, {146, "X_AXIS"}, {147, "Y_AXIS"}, {148, "Z_AXIS"}};
inline constexpr EnumName kImageModeNames[] = {{32, "BORDER"}, {33, "REPEAT"}};
// These values start at 256 and do not fit in a byte, which is why propertyId is visited with u32
// where the other enumerations use u8.
inline constexpr EnumName kPropertyNames[] = {
    {256, "ALPHA"},          {257, "AMBIENT_COLOR"}, {258, "COLOR"},         {259, "CROP"},
    {260, "DENSITY"},        {261, "DIFFUSE_COLOR"}, {262, "EMISSIVE_COLOR"}, {263, "FAR_DISTANCE"},
    {264, "FIELD_OF_VIEW"},  {265, "INTENSITY"},     {266, "MORPH_WEIGHTS"},  {267, "NEAR_DISTANCE"},
    {268, "ORIENTATION"},    {269, "PICKABILITY"},   {270, "SCALE"},          {271, "SHININESS"},
    {272, "SPECULAR_COLOR"}, {273, "SPOT_ANGLE"},    {274, "SPOT_EXPONENT"},  {275, "TRANSLATION"},
    {276, "VISIBILITY"}};

// N is deduced from the array, so the count follows when entries are added; kCullingNames gives 3.
template <size_t N>
constexpr EnumTable table(const EnumName (&e)[N]) {
  return EnumTable{e, static_cast<int>(N)};
}
inline constexpr EnumTable kBlending = table(kBlendingNames);
inline constexpr EnumTable kCulling = table(kCullingNames);
inline constexpr EnumTable kShading = table(kShadingNames);
inline constexpr EnumTable kWinding = table(kWindingNames);
inline constexpr EnumTable kProjection = table(kProjectionNames);
inline constexpr EnumTable kImageFormat = table(kImageFormatNames);
inline constexpr EnumTable kTextureBlending = table(kTextureBlendingNames);
inline constexpr EnumTable kWrapping = table(kWrappingNames);
inline constexpr EnumTable kFilter = table(kFilterNames);
inline constexpr EnumTable kInterpolation = table(kInterpolationNames);
inline constexpr EnumTable kRepeat = table(kRepeatNames);
inline constexpr EnumTable kFogMode = table(kFogModeNames);
inline constexpr EnumTable kComponentType = table(kComponentTypeNames);
inline constexpr EnumTable kAlignment = table(kAlignmentNames);
inline constexpr EnumTable kImageMode = table(kImageModeNames);
inline constexpr EnumTable kProperty = table(kPropertyNames);
}  // namespace enums

// ---- common parts ----

template <class V>
void visitObject3D(V& v, Object3DData& d) {
  v.u32("userId", d.userId);
  v.refList("animationTracks", d.animationTracks);
  // The callback must use iv, not v: for each element the JSON visitors create a nested visitor
  // bound to that element's own object, while v still stands on the enclosing record.
  v.list("userParameters", d.userParameters, [](V& iv, UserParameter& p) {
    iv.u32("id", p.id);
    iv.bytes("value", p.value);
  });
}

template <class V>
void visitTransformable(V& v, TransformableData& d) {
  visitObject3D(v, d);
  // The listed names are the keys that imply the flag when JSON leaves it out, so they must match
  // the fields visited under the condition below. With just "translation" given, the flag becomes
  // true and scale keeps its default of 1, 1, 1.
  v.flag("hasComponentTransform", d.hasComponentTransform,
         {"translation", "scale", "orientationAngle", "orientationAxis"});
  // Tested after the flag call because a reading visitor sets the value there. When it is false
  // the four fields are not visited and keep what the record already holds.
  if (d.hasComponentTransform) {
    v.vec3("translation", d.translation);
    v.vec3("scale", d.scale);
    v.f32("orientationAngle", d.orientationAngle);
    v.vec3("orientationAxis", d.orientationAxis);
  }
  v.flag("hasGeneralTransform", d.hasGeneralTransform, {"transform"});
  if (d.hasGeneralTransform) v.matrix("transform", d.transform);
}

template <class V>
void visitNode(V& v, NodeData& d) {
  visitTransformable(v, d);
  v.boolean("renderingEnabled", d.renderingEnabled);
  v.boolean("pickingEnabled", d.pickingEnabled);
  v.u8("alphaFactor", d.alphaFactor);
  v.i32("scope", d.scope);
  v.flag("hasAlignment", d.hasAlignment, {"zTarget", "yTarget", "zReference", "yReference"});
  // Without alignment the targets stay at their default 144 (NONE) and the references at kNull.
  if (d.hasAlignment) {
    v.u8("zTarget", d.zTarget, &enums::kAlignment);
    v.u8("yTarget", d.yTarget, &enums::kAlignment);
    v.ref("zReference", d.zReference);
    v.ref("yReference", d.yReference);
  }
}

template <class V>
void visitGroupPart(V& v, GroupData& d) {
  // Kept apart from visitFields so that a world can run the same group fields before adding its
  // own.
  visitNode(v, d);
  v.refList("children", d.children);
}

template <class V>
void visitMeshPart(V& v, MeshData& d) {
  // Shared by plain and skinned meshes; the skinned mesh appends its skeleton and bones after the
  // submeshes.
  visitNode(v, d);
  v.ref("vertexBuffer", d.vertexBuffer);
  v.list("submeshes", d.submeshes, [](V& iv, Submesh& s) {
    iv.ref("indexBuffer", s.indexBuffer);
    iv.ref("appearance", s.appearance);
  });
}

// ---- one function per record ----

template <class V>
void visitFields(V& v, GroupData& d) {
  visitGroupPart(v, d);
}

// WorldData derives from GroupData, so without this overload a world would still compile against
// the group one and silently lose its camera and background. The same holds for SkinnedMeshData
// and MeshData.
template <class V>
void visitFields(V& v, WorldData& d) {
  visitGroupPart(v, d);
  v.ref("activeCamera", d.activeCamera);
  v.ref("background", d.background);
}

template <class V>
void visitFields(V& v, CameraData& d) {
  visitNode(v, d);
  v.u8("projectionType", d.projectionType, &enums::kProjection);
  // Type 48 (GENERIC) carries a full matrix; any other value, even an unlisted one, takes the four
  // parameters. The names passed for the planes are "near" and "far", not the member names, and
  // these are the JSON keys.
  if (d.projectionType == 48) {
    v.matrix("projection", d.projection);
  } else {
    v.f32("fovy", d.fovy);
    v.f32("aspectRatio", d.aspectRatio);
    v.f32("near", d.nearPlane);
    v.f32("far", d.farPlane);
  }
}

template <class V>
void visitFields(V& v, MeshData& d) {
  visitMeshPart(v, d);
}

template <class V>
void visitFields(V& v, SkinnedMeshData& d) {
  visitMeshPart(v, d);
  v.ref("skeleton", d.skeleton);
  v.list("bones", d.bones, [](V& iv, BoneReference& b) {
    iv.ref("bone", b.bone);
    iv.u32("firstVertex", b.firstVertex);
    iv.u32("vertexCount", b.vertexCount);
    iv.i32("weight", b.weight);
  });
}

template <class V>
void visitFields(V& v, AppearanceData& d) {
  visitObject3D(v, d);
  v.i8("layer", d.layer);
  v.ref("compositingMode", d.compositingMode);
  v.ref("fog", d.fog);
  v.ref("polygonMode", d.polygonMode);
  v.ref("material", d.material);
  v.refList("textures", d.textures);
}

template <class V>
void visitFields(V& v, CompositingModeData& d) {
  visitObject3D(v, d);
  v.boolean("depthTestEnabled", d.depthTestEnabled);
  v.boolean("depthWriteEnabled", d.depthWriteEnabled);
  v.boolean("colorWriteEnabled", d.colorWriteEnabled);
  v.boolean("alphaWriteEnabled", d.alphaWriteEnabled);
  v.u8("blending", d.blending, &enums::kBlending);
  v.u8("alphaThreshold", d.alphaThreshold);
  v.f32("depthOffsetFactor", d.depthOffsetFactor);
  v.f32("depthOffsetUnits", d.depthOffsetUnits);
}

template <class V>
void visitFields(V& v, PolygonModeData& d) {
  visitObject3D(v, d);
  v.u8("culling", d.culling, &enums::kCulling);
  v.u8("shading", d.shading, &enums::kShading);
  v.u8("winding", d.winding, &enums::kWinding);
  v.boolean("twoSidedLightingEnabled", d.twoSidedLightingEnabled);
  v.boolean("localCameraLightingEnabled", d.localCameraLightingEnabled);
  v.boolean("perspectiveCorrectionEnabled", d.perspectiveCorrectionEnabled);
}

template <class V>
void visitFields(V& v, Image2DData& d) {
  visitObject3D(v, d);
  v.u8("format", d.format, &enums::kImageFormat);
  v.boolean("isMutable", d.isMutable);
  v.u32("width", d.width);
  v.u32("height", d.height);
  // A mutable image has just its size; palette and pixels are not visited, so a JSON description
  // that gives them for such an image has them ignored.
  if (!d.isMutable) {
    v.bytes("palette", d.palette);
    v.bytes("pixels", d.pixels);
  }
}

template <class V>
void visitFields(V& v, Texture2DData& d) {
  visitTransformable(v, d);
  v.ref("image", d.image);
  v.color3("blendColor", d.blendColor);
  v.u8("blending", d.blending, &enums::kTextureBlending);
  v.u8("wrappingS", d.wrappingS, &enums::kWrapping);
  v.u8("wrappingT", d.wrappingT, &enums::kWrapping);
  v.u8("levelFilter", d.levelFilter, &enums::kFilter);
  v.u8("imageFilter", d.imageFilter, &enums::kFilter);
}

template <class V>
void visitFields(V& v, TriangleStripArrayData& d) {
  visitObject3D(v, d);
  // The whole record is passed because the encoding decides whether a start index or an index list
  // follows.
  v.stripData(d);
}

template <class V>
void visitFields(V& v, VertexArrayData& d) {
  visitObject3D(v, d);
  // These must come before vertexData, which branches on them: the JSON reader puts values in
  // floats for type 4 and in ints otherwise.
  v.u8("componentType", d.componentType, &enums::kComponentType);
  v.u8("componentCount", d.componentCount);
  v.u8("encoding", d.encoding);
  v.vertexData(d);
}

template <class V>
void visitFields(V& v, VertexBufferData& d) {
  visitObject3D(v, d);
  v.color4("defaultColor", d.defaultColor);
  v.ref("positions", d.positions);
  v.vec3("positionBias", d.positionBias);
  v.f32("positionScale", d.positionScale);
  v.ref("normals", d.normals);
  v.ref("colors", d.colors);
  v.list("texCoords", d.texCoords, [](V& iv, TexCoordSet& t) {
    iv.ref("array", t.array);
    iv.vec3("bias", t.bias);
    iv.f32("scale", t.scale);
  });
}

template <class V>
void visitFields(V& v, KeyframeSequenceData& d) {
  visitObject3D(v, d);
  v.u8("interpolation", d.interpolation, &enums::kInterpolation);
  v.u8("repeatMode", d.repeatMode, &enums::kRepeat);
  v.u8("encoding", d.encoding);
  v.u32("duration", d.duration);
  // Both ends of the range are 64-bit in the record so that -1 can stand for the last keyframe
  // beside the full unsigned 32-bit range.
  v.u32wide("validRangeFirst", d.validRangeFirst);
  v.u32wide("validRangeLast", d.validRangeLast);
  // Visited before keyframeData, which needs it to split the values; the JSON reader takes it from
  // the first keyframe when it is still 0.
  v.u32("componentCount", d.componentCount);
  v.keyframeData(d);
}

template <class V>
void visitFields(V& v, AnimationControllerData& d) {
  visitObject3D(v, d);
  v.f32("speed", d.speed);
  v.f32("weight", d.weight);
  v.i32("activeIntervalStart", d.activeIntervalStart);
  v.i32("activeIntervalEnd", d.activeIntervalEnd);
  v.f32("referenceSequenceTime", d.referenceSequenceTime);
  v.i32("referenceWorldTime", d.referenceWorldTime);
}

template <class V>
void visitFields(V& v, AnimationTrackData& d) {
  visitObject3D(v, d);
  v.ref("keyframeSequence", d.keyframeSequence);
  v.ref("controller", d.controller);
  v.u32("propertyId", d.propertyId, &enums::kProperty);
}

template <class V>
void visitFields(V& v, BackgroundData& d) {
  visitObject3D(v, d);
  v.color4("color", d.color);
  v.ref("image", d.image);
  v.u8("imageModeX", d.imageModeX, &enums::kImageMode);
  v.u8("imageModeY", d.imageModeY, &enums::kImageMode);
  v.i32("cropX", d.cropX);
  v.i32("cropY", d.cropY);
  v.i32("cropWidth", d.cropWidth);
  v.i32("cropHeight", d.cropHeight);
  v.boolean("depthClearEnabled", d.depthClearEnabled);
  v.boolean("colorClearEnabled", d.colorClearEnabled);
}

template <class V>
void visitFields(V& v, FogData& d) {
  visitObject3D(v, d);
  v.color3("color", d.color);
  v.u8("mode", d.mode, &enums::kFogMode);
  // A mode other than 80 or 81 visits neither group of parameters, so the record ends after the
  // mode.
  if (d.mode == 80) v.f32("density", d.density);
  if (d.mode == 81) {
    v.f32("near", d.nearDistance);
    v.f32("far", d.farDistance);
  }
}

template <class V>
void visitFields(V& v, ExternalReferenceData& d) {
  // There is no visitObject3D call here, so an external reference has no user id, tracks or user
  // parameters.
  v.string("uri", d.uri);
}

template <class V>
void visitFields(V& v, RawObjectData& d) {
  // The type byte is not visited; whoever creates the record sets it beforehand, as readObject
  // does from the JSON "type".
  v.rawRest("data", d.data);
}

}  // namespace m3gw
