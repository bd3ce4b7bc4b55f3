/*
 * Builds M3G scene graphs in memory as Document values and leaves the encoding to the writer. The
 * builders fill plain data records and pass them to Document::add, which returns a Ref that later
 * records use to point back. The writer rejects a Ref that is not earlier than the object holding
 * it, so construction runs bottom-up: arrays, images and keyframes first, then meshes and bones,
 * and the World last. The render scenes go through SceneBuilder, which gathers the world's
 * children as quads are made and gives its document away in finish.
 */
#include "m3gwriter/M3GSamples.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace m3gw {

namespace {

// Copies the characters up to the terminating zero, which is left out, so the bytes carry no
// terminator of their own. The argument must not be null.
std::vector<uint8_t> textBytes(const char* s) {
  std::vector<uint8_t> b;
  for (; *s; ++s) b.push_back(static_cast<uint8_t>(*s));
  return b;
}

}  // namespace

// Objects are added in dependency order, and the section table at the end relies on that order:
// object 0 must stay the external reference. Some records are added without keeping their Ref
// because nothing points to them; they exist to exercise the record format alone.
Document sampleSceneDocument() {
  Document doc;
  doc.header.authoringField = "zibs m3gwriter sample scene";

  ExternalReferenceData ext;
  ext.uri = "shared/textures.m3g";
  doc.add(ext, "external");

  AnimationControllerData ctrl;
  ctrl.userId = 11;
  ctrl.speed = 1.5f;
  ctrl.weight = 0.5f;
  ctrl.activeIntervalStart = 100;
  ctrl.activeIntervalEnd = 5000;
  ctrl.referenceSequenceTime = 250.0f;
  ctrl.referenceWorldTime = 40;
  const Ref rCtrl = doc.add(ctrl, "controller");

  AnimationControllerData unused;
  unused.userId = 12;
  doc.add(unused, "unusedController");

  // Encoding 0 stores the floats as they are: three keys of three components, so nine values
  // grouped key by key. The last key lies at 800 and the duration is 1000, so a looping track has
  // 200 time units to travel from the last key back to the first.
  KeyframeSequenceData kfTrans;
  kfTrans.userId = 13;
  kfTrans.interpolation = 176;  // LINEAR
  kfTrans.repeatMode = 193;     // LOOP
  kfTrans.encoding = 0;
  kfTrans.duration = 1000;
  kfTrans.componentCount = 3;
  kfTrans.times = {0, 400, 800};
  kfTrans.values = {0, 0, 0, 1, 2, 3, -4.5f, 0.25f, 8};
  kfTrans.validRangeFirst = 0;
  kfTrans.validRangeLast = 2;
  const Ref rKfTrans = doc.add(kfTrans, "translationKeys");

  KeyframeSequenceData kfAlpha;
  kfAlpha.interpolation = 180;  // STEP
  kfAlpha.repeatMode = 192;     // CONSTANT
  kfAlpha.encoding = 2;
  kfAlpha.duration = 300;
  kfAlpha.componentCount = 1;
  kfAlpha.times = {0, 100, 200};
  kfAlpha.values = {1.0f, 3.0f, 2.0f};
  // Supplying bias and scale stops the writer from deriving them. With encoding 2 a value v
  // becomes round((v - 1) / 2 * 65535), so 1, 3 and 2 are stored as 0, 65535 and 32768. The middle
  // value therefore comes back as slightly more than 2, and a round-trip comparison needs a
  // tolerance.
  kfAlpha.bias = {1.0f};
  kfAlpha.scale = {2.0f};
  const Ref rKfAlpha = doc.add(kfAlpha, "alphaKeys");

  AnimationTrackData trackTrans;
  trackTrans.userId = 14;
  trackTrans.keyframeSequence = rKfTrans;
  trackTrans.controller = rCtrl;
  trackTrans.propertyId = 275;  // TRANSLATION
  const Ref rTrackTrans = doc.add(trackTrans, "translationTrack");

  AnimationTrackData trackAlpha;
  trackAlpha.keyframeSequence = rKfAlpha;
  trackAlpha.controller = rCtrl;
  trackAlpha.propertyId = 256;  // ALPHA
  const Ref rTrackAlpha = doc.add(trackAlpha, "alphaTrack");

  VertexArrayData positions;
  positions.userId = 20;
  positions.componentType = 2;
  positions.componentCount = 3;
  // Four vertices of three shorts. The last z is the largest signed 16-bit value, so a reader that
  // narrows or misreads the sign shows up here. The other arrays joined in the vertex buffer also
  // hold four vertices and must be resized together with this one.
  positions.ints = {-100, -100, 0, 100, -100, 0, -100, 100, 0, 100, 100, 32767};
  const Ref rPositions = doc.add(positions, "positions");

  VertexArrayData normals;
  normals.componentType = 1;
  normals.componentCount = 3;
  normals.ints = {0, 0, 127, 0, 0, 127, 0, -128, 0, 1, 2, 3};
  const Ref rNormals = doc.add(normals, "normals");

  VertexArrayData colors;
  colors.componentType = 1;
  colors.componentCount = 4;
  // Components are held as signed integers and written as single bytes, so -1 is stored as 255.
  // The first vertex, -1, 0, 0, -1, is therefore opaque red, and 127 stays 127.
  colors.ints = {-1, 0, 0, -1, 0, -1, 0, -1, 0, 0, -1, -1, 127, 127, 127, 127};
  const Ref rColors = doc.add(colors, "colors");

  VertexArrayData uv0;
  uv0.componentType = 4;
  uv0.componentCount = 2;
  // Component type 4 takes its values from floats instead of ints; the writer counts and encodes
  // that vector for this type alone.
  uv0.floats = {0, 0, 1, 0, 0, 1, 1, 1.5f};
  const Ref rUv0 = doc.add(uv0, "uv0");

  VertexArrayData uv1;
  uv1.componentType = 3;
  uv1.componentCount = 2;
  // Type 3 is written with 32 bits per component, so both extremes keep their full value.
  uv1.ints = {0, 65536, 32768, -65536, 1, 2, 0x7FFFFFFF, -0x7FFFFFFF};
  const Ref rUv1 = doc.add(uv1, "uv1");

  VertexArrayData halves;
  halves.componentType = 5;
  halves.componentCount = 2;
  // Bit patterns of 16-bit floats: 1.0, -1.0, the smallest subnormal and infinity. They make two
  // vertices, not four, so this array must stay out of the vertex buffer below.
  halves.ints = {0x3C00, 0xBC00, 0x0001, 0x7C00};
  doc.add(halves, "halfValues");

  VertexBufferData vb;
  vb.userId = 21;
  vb.userParameters = {{1, textBytes("material=cloth")}, {7, {0, 1, 2, 255}}};
  vb.defaultColor = 0x280A141E;  // bytes 10, 20, 30, 40
  vb.positions = rPositions;
  // A stored position p is read as p * scale + bias. The second vertex, (100, -100, 0), becomes
  // (1.5, -2, 2).
  vb.positionBias = {0.5f, -1.0f, 2.0f};
  vb.positionScale = 0.01f;
  vb.normals = rNormals;
  vb.colors = rColors;
  // The order of the sets matters: set 0 serves the first texture of an appearance and set 1 the
  // second, as in blendedAppearance, which has two textures.
  vb.texCoords = {{rUv0, {0.25f, 0.5f, 0.0f}, 2.0f}, {rUv1, {0, 0, 0}, 1.0f}};
  const Ref rVb = doc.add(vb, "vertexBuffer");

  TriangleStripArrayData stripImplicit;
  stripImplicit.userId = 30;
  stripImplicit.startIndex = 0;
  // An implicit strip has no index list: the vertices count up from startIndex, here 0, 1, 2, 3.
  stripImplicit.stripLengths = {4};
  const Ref rStripImplicit = doc.add(stripImplicit, "implicitStrip");

  TriangleStripArrayData stripExplicit;
  // Two strips share one index list and the lengths cut it up: 0, 1, 2 and then 3, 2, 1. The
  // lengths must add up to the number of indices.
  stripExplicit.indices = {0, 1, 2, 3, 2, 1};
  stripExplicit.stripLengths = {3, 3};
  const Ref rStripExplicit = doc.add(stripExplicit, "explicitStrip");

  TriangleStripArrayData stripWide;
  // Index 40000 needs more than one byte, so automatic encoding picks 16-bit indices. The vertex
  // buffer above has only four vertices, so no mesh may use this strip.
  stripWide.indices = {0, 40000, 2, 1};
  stripWide.stripLengths = {4};
  doc.add(stripWide, "wideStrip");

  Image2DData rgb;
  rgb.userId = 40;
  rgb.format = 99;
  rgb.width = 2;
  rgb.height = 2;
  rgb.pixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 200, 100, 50};
  const Ref rRgb = doc.add(rgb, "rgbImage");

  Image2DData pal;
  pal.format = 100;
  pal.width = 4;
  pal.height = 2;
  // Two palette entries of four bytes each; the pixels are then one index per texel, 4 x 2 = 8 of
  // them, each 0 or 1.
  pal.palette = {200, 0, 0, 255, 100, 50, 0, 128};
  pal.pixels = {0, 1, 0, 1, 1, 1, 0, 0};
  const Ref rPal = doc.add(pal, "palettedImage");

  Image2DData mut;
  mut.format = 100;
  // A mutable image gets a size but no pixel data.
  mut.isMutable = true;
  mut.width = 8;
  mut.height = 8;
  doc.add(mut, "mutableImage");

  Texture2DData tex0;
  tex0.userId = 41;
  tex0.hasComponentTransform = true;
  tex0.translation = {0.5f, 0.25f, 0};
  tex0.scale = {2, 2, 1};
  tex0.orientationAngle = 90;
  tex0.orientationAxis = {0, 0, 1};
  tex0.image = rRgb;
  tex0.blendColor = 0xFF8000;
  tex0.blending = 228;  // FUNC_REPLACE
  tex0.wrappingS = 240;
  tex0.wrappingT = 241;
  tex0.levelFilter = 210;
  tex0.imageFilter = 209;
  const Ref rTex0 = doc.add(tex0, "texture0");

  Texture2DData tex1;
  tex1.image = rPal;
  const Ref rTex1 = doc.add(tex1, "texture1");

  CompositingModeData cmAlpha;
  cmAlpha.userId = 50;
  cmAlpha.depthTestEnabled = false;
  cmAlpha.depthWriteEnabled = false;
  cmAlpha.colorWriteEnabled = true;
  cmAlpha.alphaWriteEnabled = false;
  cmAlpha.blending = 64;  // ALPHA
  cmAlpha.alphaThreshold = 255;
  cmAlpha.depthOffsetFactor = -1.5f;
  cmAlpha.depthOffsetUnits = 2.0f;
  const Ref rCm = doc.add(cmAlpha, "alphaBlend");

  PolygonModeData pm;
  pm.culling = 162;  // CULL_NONE
  pm.shading = 164;  // SHADE_FLAT
  pm.winding = 169;  // WINDING_CW
  pm.twoSidedLightingEnabled = true;
  pm.localCameraLightingEnabled = false;
  pm.perspectiveCorrectionEnabled = true;
  const Ref rPm = doc.add(pm, "polygonMode");

  FogData fog;
  fog.color = 0x336699;
  fog.mode = 81;
  fog.nearDistance = 5;
  fog.farDistance = 50;
  const Ref rFog = doc.add(fog, "fog");

  // A material record (ambient, diffuse, emissive, specular colours, shininess, flag).
  RawObjectData material;
  material.type = kMaterial;
  material.data = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x33, 0x33, 0x33, 0xCC, 0xCC, 0xCC, 0xFF,
                   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const Ref rMaterial = doc.add(material, "material");

  AppearanceData appOpaque;
  appOpaque.userId = 60;
  appOpaque.layer = 0;
  appOpaque.polygonMode = rPm;
  appOpaque.textures = {rTex0};
  const Ref rAppOpaque = doc.add(appOpaque, "opaqueAppearance");

  AppearanceData appBlend;
  appBlend.layer = -2;
  appBlend.compositingMode = rCm;
  appBlend.fog = rFog;
  appBlend.polygonMode = rPm;
  appBlend.material = rMaterial;
  appBlend.textures = {rTex0, rTex1};
  const Ref rAppBlend = doc.add(appBlend, "blendedAppearance");

  MeshData mesh;
  mesh.userId = 100;
  mesh.animationTracks = {rTrackTrans, rTrackAlpha};
  mesh.hasComponentTransform = true;
  mesh.translation = {1, 2, 3};
  mesh.scale = {1, 1, 2};
  mesh.orientationAngle = 45;
  mesh.orientationAxis = {0, 1, 0};
  mesh.renderingEnabled = true;
  mesh.pickingEnabled = false;
  mesh.alphaFactor = 128;
  mesh.scope = 3;
  mesh.vertexBuffer = rVb;
  // Each submesh pairs a strip array with the appearance that draws it. Both submeshes index the
  // same vertex buffer, so their indices must stay below 4.
  mesh.submeshes = {{rStripImplicit, rAppOpaque}, {rStripExplicit, rAppBlend}};
  const Ref rMesh = doc.add(mesh, "mesh");

  // The chain is built from its tip: bone2 has to exist before bone1 can list it as a child, and
  // bone1 before the skeleton group.
  GroupData bone2;
  bone2.userId = 202;
  bone2.hasComponentTransform = true;
  bone2.translation = {0, 1, 0};
  const Ref rBone2 = doc.add(bone2, "bone2");

  GroupData bone1;
  bone1.userId = 201;
  bone1.hasComponentTransform = true;
  bone1.translation = {0, 1, 0};
  bone1.children = {rBone2};
  const Ref rBone1 = doc.add(bone1, "bone1");

  GroupData skeleton;
  skeleton.userId = 200;
  skeleton.children = {rBone1};
  const Ref rSkeleton = doc.add(skeleton, "skeleton");

  SkinnedMeshData skin;
  skin.userId = 300;
  skin.vertexBuffer = rVb;
  skin.submeshes = {{rStripImplicit, rAppOpaque}};
  skin.skeleton = rSkeleton;
  // Each entry gives the bone, first vertex, vertex count and weight. Bone 1 covers vertices 0 to
  // 2 and bone 2 covers 2 and 3, so vertex 2 is shared. Weights are relative to their sum, which
  // gives that vertex 3/4 of bone 1 and 1/4 of bone 2.
  skin.bones = {{rBone1, 0, 3, 3}, {rBone2, 2, 2, 1}};
  const Ref rSkin = doc.add(skin, "skinnedMesh");

  CameraData persp;
  persp.userId = 400;
  persp.projectionType = 50;
  persp.fovy = 60;
  persp.aspectRatio = 1.5f;
  persp.nearPlane = 0.5f;
  persp.farPlane = 200;
  persp.hasGeneralTransform = true;
  // Matrices are listed row by row, so the translation (5, 6, 7) sits at the end of the first
  // three rows.
  persp.transform = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1};
  const Ref rPersp = doc.add(persp, "camera");

  CameraData parallel;
  parallel.projectionType = 49;
  // For a parallel projection this field is the height of the view volume, not an angle, so the
  // view is 2 units high and 3 wide.
  parallel.fovy = 2;
  parallel.aspectRatio = 1.5f;
  parallel.nearPlane = 0;
  parallel.farPlane = 10;
  const Ref rParallel = doc.add(parallel, "parallelCamera");

  CameraData generic;
  generic.projectionType = 48;
  // The last row is 0, 0, -1, 0, so w becomes -z and the matrix divides by depth like a
  // perspective projection.
  generic.projection = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, -1, -2, 0, 0, -1, 0};
  const Ref rGeneric = doc.add(generic, "genericCamera");

  BackgroundData bg;
  bg.color = 0x80102030;
  bg.colorClearEnabled = false;
  const Ref rBg = doc.add(bg, "background");

  RawObjectData light;  // skipped by the loader; never referenced
  light.type = kLight;
  light.data.assign(60, 0);
  doc.add(light, "light");

  RawObjectData sprite;
  sprite.type = kSprite3D;
  sprite.data = {1, 2, 3};
  doc.add(sprite, "sprite");

  GroupData root;
  root.userId = 7;
  root.hasGeneralTransform = true;
  // A quarter turn about x: the second row gives y' = -z and the third z' = y, so the point (0, 1,
  // 0) moves to (0, 0, 1).
  root.transform = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
  root.hasAlignment = true;
  root.zTarget = 145;  // ORIGIN
  root.yTarget = 144;  // NONE
  // The alignment reference may be any earlier object. The camera is a child of the world rather
  // than of this group, and it was added before the group, so the writer accepts it. A null
  // reference is allowed as well.
  root.zReference = rPersp;
  root.yReference = kNull;
  root.children = {rMesh, rSkin, rParallel};
  const Ref rRoot = doc.add(root, "root");

  WorldData world;
  world.userId = 1;
  world.children = {rRoot, rPersp, rGeneric};
  world.activeCamera = rPersp;
  world.background = rBg;
  doc.add(world, "world");

  // Header and external reference, then two plain sections and a compressed one.
  doc.sections = {{0, 0}, {1, 0}, {static_cast<size_t>(rVb), 0}, {static_cast<size_t>(rMesh), 1}};
  return doc;
}

// Rounds the triangle count up to whole strips and gives bones at least 1. The vertex count is
// columns * 51 and the writer refuses more than 65535 vertices, so 1285 columns, or 128400
// triangles, is the largest model that can be written.
Document skinnedModelDocument(int triangles, int bones) {
  Document doc;
  doc.header.authoringField = "zibs m3gwriter skinned model";
  if (bones < 1) bones = 1;
  // A grid of columns x rows vertices gives (columns - 1) strips of 2 * rows vertices
  // each and 2 * (rows - 1) triangles per strip.
  const int rows = 51;
  // Integer division rounded up. For 250 triangles this is (250 + 99) / 100 = 3 strips, hence 4
  // columns, 204 vertices and 300 triangles. With 0 triangles one column remains and there is no
  // strip.
  const int stripsNeeded = (triangles + 2 * (rows - 1) - 1) / (2 * (rows - 1));
  const int columns = stripsNeeded + 1;

  VertexArrayData pos;
  pos.componentType = 2;
  pos.componentCount = 3;
  VertexArrayData nrm;
  nrm.componentType = 1;
  nrm.componentCount = 3;
  VertexArrayData uv;
  uv.componentType = 2;
  uv.componentCount = 2;
  for (int c = 0; c < columns; ++c)
    for (int r = 0; r < rows; ++r) {
      // Vertices are stored column by column, so vertex (c, r) has index c * rows + r; the strips
      // and the bone ranges below depend on this layout. After the 0.01 scale x is -5 + 0.1 * c,
      // so 101 columns, as for 10000 triangles, run from -5 to 5. The sine gives a ripple of at
      // most half a unit in z.
      pos.ints.insert(pos.ints.end(), {c * 10 - 500, r * 10, static_cast<int>(std::lround(std::sin(c * 0.3) * 50))});
      nrm.ints.insert(nrm.ints.end(), {0, 0, 127});
      uv.ints.insert(uv.ints.end(), {c * 100, r * 100});
    }
  const Ref rPos = doc.add(pos, "positions");
  const Ref rNrm = doc.add(nrm, "normals");
  const Ref rUv = doc.add(uv, "uv");

  VertexBufferData vb;
  vb.positions = rPos;
  vb.positionScale = 0.01f;
  vb.normals = rNrm;
  vb.texCoords = {{rUv, {0, 0, 0}, 1.0f / 4096}};
  const Ref rVb = doc.add(vb, "vertexBuffer");

  TriangleStripArrayData strips;
  for (int c = 0; c + 1 < columns; ++c) {
    for (int r = 0; r < rows; ++r) {
      // Zigzags between column c and its right neighbour: the first strip reads 0, 51, 1, 52 and
      // so on, 102 indices for 100 triangles.
      strips.indices.push_back(static_cast<uint32_t>(c * rows + r));
      strips.indices.push_back(static_cast<uint32_t>((c + 1) * rows + r));
    }
    strips.stripLengths.push_back(static_cast<uint32_t>(2 * rows));
  }
  const Ref rStrips = doc.add(strips, "strips");

  Image2DData image;
  image.format = 99;
  image.width = 64;
  image.height = 64;
  // Three bytes per texel. The first channel wraps round every 256 texels, which is every four
  // rows, while the second climbs from 0 to 255 once over the 4096 texels.
  for (int i = 0; i < 64 * 64; ++i) image.pixels.insert(image.pixels.end(), {uint8_t(i), uint8_t(i >> 4), 128});
  const Ref rImage = doc.add(image, "skin");

  Texture2DData tex;
  tex.image = rImage;
  tex.levelFilter = 210;
  tex.imageFilter = 209;
  const Ref rTex = doc.add(tex, "texture");

  CompositingModeData cm;
  const Ref rCm = doc.add(cm, "compositing");
  PolygonModeData pm;
  const Ref rPm = doc.add(pm, "polygonMode");
  AppearanceData app;
  app.compositingMode = rCm;
  app.polygonMode = rPm;
  app.textures = {rTex};
  const Ref rApp = doc.add(app, "appearance");

  AnimationControllerData ctrl;
  const Ref rCtrl = doc.add(ctrl, "controller");
  KeyframeSequenceData keys;
  keys.interpolation = 177;  // SLERP
  keys.repeatMode = 193;     // LOOP
  keys.duration = 2000;
  keys.componentCount = 4;
  keys.times = {0, 500, 1000, 1500};
  // Quaternions in x, y, z, w order about the z axis: no turn, 45 degrees, no turn, -45 degrees,
  // since 0.3826834 is the sine of 22.5 degrees. The first key is not repeated at 2000; the loop
  // interpolates from the last key back to it.
  keys.values = {0, 0, 0, 1, 0, 0, 0.3826834f, 0.9238795f, 0, 0, 0, 1, 0, 0, -0.3826834f, 0.9238795f};
  const Ref rKeys = doc.add(keys, "orientationKeys");

  // A chain of bones along the grid's columns, each animated.
  Ref child = kNull;
  std::vector<Ref> boneRefs(static_cast<size_t>(bones), kNull);
  // Runs from the last bone to the first because a parent can only list a child that has already
  // been added. The variable child carries the bone made in the previous pass and ends up as bone
  // 0, the root of the chain. boneRefs is filled by bone number, so the skinning loop need not
  // know about the reversed order.
  for (int b = bones - 1; b >= 0; --b) {
    AnimationTrackData track;
    track.keyframeSequence = rKeys;
    track.controller = rCtrl;
    track.propertyId = 268;  // ORIENTATION
    const Ref rTrack = doc.add(track);
    GroupData bone;
    bone.userId = static_cast<uint32_t>(1000 + b);
    bone.hasComponentTransform = true;
    // Bone 0 starts at x = -5, level with the first column, and each further bone is offset from
    // its parent. With 4 bones the step is 2.5, which places them at -5, -2.5, 0 and 2.5.
    bone.translation = {b == 0 ? -5.0f : 10.0f / bones, 0, 0};
    bone.animationTracks = {rTrack};
    if (child != kNull) bone.children = {child};
    child = doc.add(bone, "bone" + std::to_string(b));
    boneRefs[static_cast<size_t>(b)] = child;
  }
  GroupData skeleton;
  skeleton.children = {child};
  const Ref rSkeleton = doc.add(skeleton, "skeleton");

  SkinnedMeshData mesh;
  mesh.userId = 1;
  mesh.vertexBuffer = rVb;
  mesh.submeshes = {{rStrips, rApp}};
  mesh.skeleton = rSkeleton;
  // Bone b owns an even share of the columns and shares the last column of its band
  // with the next bone.
  for (int b = 0; b < bones; ++b) {
    const int firstColumn = b * columns / bones;
    const int lastColumn = (b + 1) * columns / bones;
    // With more bones than columns some bones get an empty share: for 2 columns and 4 bones, bone
    // 0 spans columns 0 to 0. Such a bone stays in the chain but gets no band of its own.
    if (firstColumn >= lastColumn) continue;
    mesh.bones.push_back({boneRefs[static_cast<size_t>(b)], static_cast<uint32_t>(firstColumn * rows),
                          static_cast<uint32_t>((lastColumn - firstColumn) * rows), 2});
    // The shared column has weight 2 from its own bone and 1 from the next, so it follows them two
    // thirds to one third. With 4 columns and 2 bones, bone 0 owns vertices 0 to 101 and bone 1
    // also gets vertices 51 to 101. The last bone has no successor to blend with.
    if (b + 1 < bones)
      mesh.bones.push_back({boneRefs[static_cast<size_t>(b + 1)], static_cast<uint32_t>((lastColumn - 1) * rows),
                            static_cast<uint32_t>(rows), 1});
  }
  const Ref rMesh = doc.add(mesh, "model");

  CameraData cam;
  cam.hasComponentTransform = true;
  cam.translation = {0, 2, 10};
  const Ref rCam = doc.add(cam, "camera");

  WorldData world;
  world.children = {rMesh, rCam};
  world.activeCamera = rCam;
  doc.add(world, "world");
  return doc;
}

}  // namespace m3gw

namespace m3gw {

namespace {

// Scene-building helpers: positions in hundredths of a unit (shorts, scale 0.01).
struct SceneBuilder {
  Document doc;
  // Becomes the World's child list. A node that is added to doc but not listed here, directly or
  // below a listed node, is not part of the drawn scene.
  std::vector<Ref> children;
  bool withNormals = false;  // quads get normals facing +z

  // The caller must supply pixels that fit the format and size: the scenes pass three bytes per
  // texel with format 99 and four with format 100.
  Ref image(uint8_t format, uint32_t w, uint32_t h, std::vector<uint8_t> pixels, const std::string& name) {
    Image2DData d;
    d.format = format;
    d.width = w;
    d.height = h;
    d.pixels = std::move(pixels);
    return doc.add(d, name);
  }

  // Defaults to nearest filtering and repeat wrapping; callers pass 209 and 240 for linear and
  // clamp.
  Ref texture(Ref img, uint8_t blending, uint8_t imageFilter = 210, uint8_t wrap = 241) {
    Texture2DData t;
    t.image = img;
    t.blending = blending;
    t.imageFilter = imageFilter;
    t.levelFilter = 208;
    t.wrappingS = t.wrappingT = wrap;
    return doc.add(t);
  }

  Ref appearance(std::vector<Ref> textures, Ref compositing = kNull, Ref polygon = kNull, int8_t layer = 0,
                 uint32_t userId = 0) {
    AppearanceData a;
    a.textures = std::move(textures);
    a.compositingMode = compositing;
    a.polygonMode = polygon;
    a.layer = layer;
    a.userId = userId;
    return doc.add(a);
  }

  Ref compositing(uint8_t blending, uint8_t alphaThreshold = 0, bool depthTest = true,
                  bool depthWrite = true) {
    CompositingModeData c;
    c.blending = blending;
    c.alphaThreshold = alphaThreshold;
    c.depthTestEnabled = depthTest;
    c.depthWriteEnabled = depthWrite;
    return doc.add(c);
  }

  // A quad from (x0, y0) to (x1, y1) at depth z (units), texture coordinates 0..repeat,
  // optional vertex colours (ARGB per corner) and default colour.
  Ref quad(float x0, float y0, float x1, float y1, float z, Ref app, int repeat = 1,
           std::vector<uint32_t> cornerColours = {}, uint32_t defaultColour = 0xFFFFFFFF,
           uint8_t alphaFactor = 255, bool addToWorld = true) {
    // Converts units to hundredths, rounding to nearest: 2.5 becomes 250. The result is written as
    // a signed short, so coordinates must stay within about 327 units.
    auto c = [](float v) { return static_cast<int32_t>(std::lround(v * 100)); };
    VertexArrayData pos;
    pos.componentType = 2;
    pos.componentCount = 3;
    // Corner order is bottom left, bottom right, top left, top right, provided x0 < x1 and y0 <
    // y1. As a strip this gives two triangles facing +z. Texture coordinates, normals and
    // cornerColours follow the same order.
    pos.ints = {c(x0), c(y0), c(z), c(x1), c(y0), c(z), c(x0), c(y1), c(z), c(x1), c(y1), c(z)};
    const Ref rPos = doc.add(pos);
    VertexArrayData uv;
    uv.componentType = 2;
    uv.componentCount = 2;
    // t runs down the image: the top of the quad shows the image's first row.
    uv.ints = {0, repeat, repeat, repeat, 0, 0, repeat, 0};
    const Ref rUv = doc.add(uv);
    VertexBufferData vb;
    if (withNormals) {
      VertexArrayData normals;
      normals.componentType = 1;
      normals.componentCount = 3;
      normals.ints = {0, 0, 127, 0, 0, 127, 0, 0, 127, 0, 0, 127};
      vb.normals = doc.add(normals);
    }
    vb.positions = rPos;
    vb.positionScale = 0.01f;
    vb.texCoords = {{rUv, {0, 0, 0}, 1.0f}};
    vb.defaultColor = defaultColour;
    // Needs exactly four colours when given, one per corner; they then take the place of the
    // default colour.
    if (!cornerColours.empty()) {
      VertexArrayData col;
      col.componentType = 1;
      col.componentCount = 4;
      for (uint32_t argb : cornerColours)
        col.ints.insert(col.ints.end(), {static_cast<int8_t>(argb >> 16), static_cast<int8_t>(argb >> 8),
                                         static_cast<int8_t>(argb), static_cast<int8_t>(argb >> 24)});
      vb.colors = doc.add(col);
    }
    const Ref rVb = doc.add(vb);
    TriangleStripArrayData strip;
    strip.startIndex = 0;
    strip.stripLengths = {4};
    const Ref rStrip = doc.add(strip);
    MeshData mesh;
    mesh.vertexBuffer = rVb;
    mesh.submeshes = {{rStrip, app}};
    mesh.alphaFactor = alphaFactor;
    const Ref rMesh = doc.add(mesh);
    // With addToWorld false the mesh is only returned, and the caller must attach it to a parent.
    if (addToWorld) children.push_back(rMesh);
    return rMesh;
  }

  // At distance 10 a vertical angle of 60 degrees shows about 5.77 units above and below the
  // centre and 3.85 to each side, so quads reaching 3 units at z = 0 fit. Tracks must already be
  // in the document.
  Ref camera(std::vector<Ref> tracks = {}) {
    CameraData cam;
    cam.projectionType = 50;
    cam.fovy = 60;
    cam.aspectRatio = 2.0f / 3.0f;
    cam.nearPlane = 1;
    cam.farPlane = 60;
    cam.hasComponentTransform = true;
    cam.translation = {0, 0, 10};
    cam.animationTracks = std::move(tracks);
    return doc.add(cam, "camera");
  }

  // The camera is made a child of the world as well as its active camera, because its place in the
  // scene graph sets the viewpoint. The World comes last since it refers to the other nodes. The
  // document is moved out, so the builder must not be used afterwards.
  Document finish(Ref cam) {
    children.push_back(cam);
    WorldData world;
    world.children = children;
    world.activeCamera = cam;
    doc.add(world, "world");
    return std::move(doc);
  }
};

// Texels with an odd x + y take b and the others a, row by row. Only the first channels bytes of a
// colour are copied, so 3 drops the alpha; the value must not exceed 4.
std::vector<uint8_t> checker(int w, int h, std::array<uint8_t, 4> a, std::array<uint8_t, 4> b, int channels) {
  std::vector<uint8_t> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto& c = ((x + y) & 1) ? b : a;
      px.insert(px.end(), c.begin(), c.begin() + channels);
    }
  return px;
}

}  // namespace

// The switch has no default label, which lets a compiler warn when a new enumerator lacks a name.
// A value outside the enumeration gets the general name.
const char* renderSceneName(RenderScene scene) {
  switch (scene) {
    case RenderScene::Textured:
      return "textured";
    case RenderScene::Lit:
      return "lit";
    case RenderScene::Fogged:
      return "fogged";
    case RenderScene::AlphaTested:
      return "alpha-tested";
    case RenderScene::Blended:
      return "blended";
    case RenderScene::Layered:
      return "layered";
    case RenderScene::Skinned:
      return "skinned";
    case RenderScene::AnimatedCamera:
      return "animated-camera";
  }
  return "scene";
}

Document renderSceneDocument(RenderScene scene) {
  SceneBuilder b;
  b.doc.header.authoringField = std::string("zibs m3gwriter render scene ") + renderSceneName(scene);
  switch (scene) {
    case RenderScene::Textured: {
      const Ref check =
          b.image(99, 4, 4, checker(4, 4, {255, 0, 0, 255}, {255, 255, 255, 255}, 3), "checker");
      const Ref stripes =
          b.image(100, 2, 2, {0, 0, 255, 255, 0, 0, 255, 0, 255, 255, 0, 255, 255, 255, 0, 0}, "stripes");
      b.quad(-3, 0.5f, -0.5f, 3, 0, b.appearance({b.texture(check, 228)}));  // replace, nearest
      b.quad(0.5f, 0.5f, 3, 3, 0, b.appearance({b.texture(check, 227, 209, 240)}), 1, {},
             0xFF00FF00);  // modulate
      // Texture coordinates run from 0 to 2, so the image repeats twice each way. Half of its
      // texels have alpha 0, and there decal leaves the default colour visible.
      b.quad(-3, -3, -0.5f, -0.5f, 0, b.appearance({b.texture(stripes, 226)}), 2, {},
             0xFF2040C0);  // decal, repeat
      b.quad(0.5f, -3, 3, -0.5f, 0, b.appearance({b.texture(stripes, 224)}), 1, {}, 0xFF404040);  // add
      return b.finish(b.camera());
    }
    case RenderScene::Lit: {
      // Normals and a material travel with the mesh; there is no lighting, so the vertex
      // colours carry the shading.
      RawObjectData material;
      material.type = kMaterial;
      material.data = {0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x33, 0x33, 0x33, 0xCC, 0xCC, 0xCC,
                       0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0,    0,    0};
      AppearanceData app;
      app.material = b.doc.add(material, "material");
      const Ref rApp = b.doc.add(app);
      b.withNormals = true;
      b.quad(-2.5f, -2.5f, 2.5f, 2.5f, 0, rApp, 1, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
      return b.finish(b.camera());
    }
    case RenderScene::Fogged: {
      // The three quads share one appearance, so a caller who adds fog to user id 900 fogs them
      // together. They lie 8, 20 and 40 units from the camera, within its far plane of 60.
      const Ref app = b.appearance({}, kNull, kNull, 0, 900);
      b.quad(-3, 1, 3, 3, 2, app, 1, {}, 0xFFFF4020);
      b.quad(-3, -1, 3, 1, -10, app, 1, {}, 0xFFFF4020);
      b.quad(-3, -3, 3, -1, -30, app, 1, {}, 0xFFFF4020);
      return b.finish(b.camera());
    }
    case RenderScene::AlphaTested: {
      std::vector<uint8_t> px;
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
          // The four inner texels get alpha 40 and the rim 230. Against the threshold of 128 the
          // inner ones are discarded, so the yellow quad shows through the middle.
          const uint8_t a = (x == 1 || x == 2) && (y == 1 || y == 2) ? 40 : 230;
          px.insert(px.end(), {0, 200, 255, a});
        }
      const Ref holes = b.image(100, 4, 4, px, "holes");
      b.quad(-3, -3, 3, 3, -1, b.appearance({}), 1, {}, 0xFFFFFF00);  // yellow behind
      b.quad(-2, -2, 2, 2, 0, b.appearance({b.texture(holes, 228)}, b.compositing(68, 128)));
      return b.finish(b.camera());
    }
    case RenderScene::Blended: {
      b.quad(-3, -3, 3, 3, -1, b.appearance({}), 1, {}, 0xFF303080);
      // The blended quads test depth but do not write it. Red at alpha 128 over the base (48, 48,
      // 128) gives about (152, 24, 64).
      b.quad(-2.5f, 0.5f, 0, 2.5f, 0, b.appearance({}, b.compositing(64, 0, true, false)), 1, {}, 0x80FF0000);
      b.quad(0, 0.5f, 2.5f, 2.5f, 0, b.appearance({}, b.compositing(65, 0, true, false)), 1, {}, 0xC000C000);
      b.quad(-2.5f, -2.5f, 0, -0.5f, 0, b.appearance({}, b.compositing(66, 0, true, false)), 1, {},
             0xFFFFFF40);
      // The colour here is opaque white; the transparency comes from the mesh's alpha factor, 96 /
      // 255 or about 0.38.
      b.quad(0, -2.5f, 2.5f, -0.5f, 0, b.appearance({}, b.compositing(64, 0, true, false)), 1, {}, 0xFFFFFFFF,
             96);
      return b.finish(b.camera());
    }
    case RenderScene::Layered: {
      // The red quad is nearer but in layer 0; the green one in layer 1 draws after it with
      // depth test off, so green covers red where they overlap.
      b.quad(-2, -2, 1, 1, 1, b.appearance({}, kNull, kNull, 0), 1, {}, 0xFFFF0000);
      b.quad(-1, -1, 2, 2, -2, b.appearance({}, b.compositing(68, 0, false, true), kNull, 1), 1, {},
             0xFF00FF00);
      // Added last but still hidden behind the red quad: both are in layer 0 with depth testing
      // on, and this one is further away.
      b.quad(-3, -3, 3, 3, -4, b.appearance({}), 1, {}, 0xFF202020);
      return b.finish(b.camera());
    }
    case RenderScene::Skinned: {
      // A vertical strip of 2 x 9 vertices, the lower half bound to bone 0, the upper to
      // bone 1 (a child of bone 0 one unit up); bone 1 swings about z over 2000 ms.
      VertexArrayData pos;
      pos.componentType = 2;
      pos.componentCount = 3;
      for (int r = 0; r < 9; ++r)
        pos.ints.insert(pos.ints.end(), {-50, -300 + r * 75, 0, 50, -300 + r * 75, 0});
      const Ref rPos = b.doc.add(pos);
      VertexArrayData colours;
      colours.componentType = 1;
      colours.componentCount = 3;
      for (int r = 0; r < 9; ++r)
        for (int k = 0; k < 2; ++k)
          colours.ints.insert(colours.ints.end(),
                              {static_cast<int8_t>(r * 30), static_cast<int8_t>(200 - r * 20),
                               static_cast<int8_t>(k ? 255 : 100)});
      const Ref rCol = b.doc.add(colours);
      VertexBufferData vb;
      vb.positions = rPos;
      vb.positionScale = 0.01f;
      vb.colors = rCol;
      const Ref rVb = b.doc.add(vb);
      TriangleStripArrayData strip;
      strip.startIndex = 0;
      strip.stripLengths = {18};
      const Ref rStrip = b.doc.add(strip);
      PolygonModeData pm;
      pm.culling = 162;
      const Ref rApp = b.appearance({}, kNull, b.doc.add(pm));
      AnimationControllerData ctrl;
      const Ref rCtrl = b.doc.add(ctrl);
      KeyframeSequenceData keys;
      keys.interpolation = 177;  // SLERP
      keys.repeatMode = 193;     // LOOP
      keys.duration = 2000;
      keys.componentCount = 4;
      keys.times = {0, 500, 1000, 1500};
      keys.values = {0, 0, 0, 1, 0, 0, 0.3826834f, 0.9238795f, 0, 0, 0, 1, 0, 0, -0.3826834f, 0.9238795f};
      const Ref rKeys = b.doc.add(keys);
      AnimationTrackData track;
      track.keyframeSequence = rKeys;
      track.controller = rCtrl;
      track.propertyId = 268;  // ORIENTATION
      const Ref rTrack = b.doc.add(track);
      GroupData bone1;
      bone1.userId = 1001;
      bone1.hasComponentTransform = true;
      // Both bones sit at the origin, the height of row 4, so the strip bends about its middle
      // row.
      bone1.translation = {0, 0, 0};
      bone1.animationTracks = {rTrack};
      const Ref rBone1 = b.doc.add(bone1, "bone1");
      GroupData bone0;
      bone0.userId = 1000;
      bone0.hasComponentTransform = true;
      bone0.translation = {0, 0, 0};
      bone0.children = {rBone1};
      const Ref rBone0 = b.doc.add(bone0, "bone0");
      GroupData skeleton;
      skeleton.children = {rBone0};
      const Ref rSkeleton = b.doc.add(skeleton);
      SkinnedMeshData mesh;
      mesh.vertexBuffer = rVb;
      mesh.submeshes = {{rStrip, rApp}};
      mesh.skeleton = rSkeleton;
      // The ranges are vertices 0 to 9 and 8 to 17. Vertices 8 and 9, the middle row, are in both
      // with equal weight and follow each bone by half, which smooths the bend.
      mesh.bones = {{rBone0, 0, 10, 1}, {rBone1, 8, 10, 1}};
      b.children.push_back(b.doc.add(mesh, "model"));
      return b.finish(b.camera());
    }
    case RenderScene::AnimatedCamera: {
      const Ref check =
          b.image(99, 4, 4, checker(4, 4, {40, 40, 200, 255}, {230, 230, 230, 255}, 3), "checker");
      b.quad(-3, -3, 3, 3, 0, b.appearance({b.texture(check, 228)}));
      b.quad(-1, -1, 1, 1, 1, b.appearance({}), 1, {}, 0xFFFF8000);
      AnimationControllerData ctrl;
      const Ref rCtrl = b.doc.add(ctrl);
      KeyframeSequenceData keys;
      keys.interpolation = 176;  // LINEAR
      keys.repeatMode = 192;     // CONSTANT
      keys.duration = 1000;
      keys.componentCount = 3;
      keys.times = {0, 1000};
      // The first key equals the camera's resting position, so starting the animation causes no
      // jump. Halfway, at 500, the camera is at (1, 0.5, 8), and after 1000 it stays at (2, 1, 6).
      keys.values = {0, 0, 10, 2, 1, 6};
      const Ref rKeys = b.doc.add(keys);
      AnimationTrackData track;
      track.keyframeSequence = rKeys;
      track.controller = rCtrl;
      track.propertyId = 275;  // TRANSLATION
      return b.finish(b.camera({b.doc.add(track)}));
    }
  }
  // Reached only for a value outside the enumeration; the result is a valid world holding nothing
  // but the camera.
  return b.finish(b.camera());
}

}  // namespace m3gw
