// JSON -> FDocument. Values of the wrong type, out-of-range indices and node
// cycles are document errors; the walk and readers then trust the indices.

#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/gltf/Reader.h"

namespace kelvo::gltf {

using str::Printf;

namespace {

using json = nlohmann::json;

// Carries a document error from the parse helper or check that finds it to a catch. It does not
// derive from std::exception, so it needs handlers of its own: ParseRoot catches it around skins
// and animations and keeps the reason in the document, while ParseJson catches it for everything
// else and turns it into a failed result.
struct FParseError {
  FString Reason;
  // Selects FailOlderVersion instead of Fail in ParseJson. Throw leaves it false; ParseRoot sets
  // it by throwing the struct directly.
  bool bOlderVersion = false;
};

// Being noreturn lets functions such as ParseComponentType and IntegerIn end in a call to it
// without a return value after it.
[[noreturn]] void Throw(FString reason) { throw FParseError{std::move(reason)}; }

// Returns a pointer into the parsed tree, valid only while the root in ParseJson lives. A
// non-object gives null, so callers may look inside a value before checking its kind. A key whose
// value is JSON null is still present: the typed getters then reject it instead of using their
// fallback.
const json* Member(const json& object, const char* key) {
  if (!object.is_object()) {
    return nullptr;
  }
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Reads an integer and throws unless it lies in lo..hi. Numbers stored as floating point are
// refused even when whole, so 3.0 is an error where 3 is accepted.
int64 IntegerIn(const json& value, const char* key, int64 lo, int64 hi) {
  // The library stores parsed non-negative integers as unsigned, so this branch must come first:
  // reading a value above the int64 maximum as int64 would change it. Comparing only with hi is
  // enough because each caller here passes a lo of zero or less. A value above hi falls through to
  // the Throw.
  if (value.is_number_unsigned()) {
    const uint64 v = value.get<uint64>();
    if (v <= uint64(hi)) {
      return int64(v);
    }
  } else if (value.is_number_integer()) {
    const int64 v = value.get<int64>();
    if (v >= lo && v <= hi) {
      return v;
    }
  }
  Throw(Printf("\"%s\" is not an integer in range", key));
}

// The fallback applies only when the key is absent; a wrong type or a value outside int32 throws.
// Negative numbers pass here, so an index such as -5 is caught later by CheckIndex, which accepts
// no negative value but -1.
int32 GetInt(const json& object, const char* key, int32 fallback) {
  const json* v = Member(object, key);
  return v ? int32(IntegerIn(*v, key, std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max())) : fallback;
}

// The upper limit is the int64 maximum, not the uint64 one, because IntegerIn returns int64.
// Offsets and lengths read here are therefore below 2^63, and the sum of two of them still fits in
// uint64.
uint64 GetUInt(const json& object, const char* key, uint64 fallback) {
  const json* v = Member(object, key);
  return v ? uint64(IntegerIn(*v, key, 0, std::numeric_limits<int64>::max())) : fallback;
}

// Integers count as numbers here, so both 1 and 1.0 are accepted for a factor.
double GetNumber(const json& object, const char* key, double fallback) {
  const json* v = Member(object, key);
  if (!v) {
    return fallback;
  }
  if (!v->is_number()) {
    Throw(Printf("\"%s\" is not a number", key));
  }
  return v->get<double>();
}

bool GetBool(const json& object, const char* key, bool fallback) {
  const json* v = Member(object, key);
  if (!v) {
    return fallback;
  }
  if (!v->is_boolean()) {
    Throw(Printf("\"%s\" is not a boolean", key));
  }
  return v->get<bool>();
}

// An absent key and an empty string give the same result. Callers rely on this: ParseAlphaMode
// takes empty as the default mode, while ParseAccessorType rejects it, which makes an accessor's
// "type" mandatory.
FString GetString(const json& object, const char* key) {
  const json* v = Member(object, key);
  if (!v) {
    return {};
  }
  if (!v->is_string()) {
    Throw(Printf("\"%s\" is not a string", key));
  }
  return v->get<FString>();
}

// Takes all N numbers or the whole fallback; an array of any other length throws, so a short array
// is never padded with default values.
template <std::size_t N>
std::array<double, N> GetNumbers(const json& object, const char* key, std::array<double, N> fallback) {
  const json* v = Member(object, key);
  if (!v) {
    return fallback;
  }
  if (!v->is_array() || v->size() != N) {
    Throw(Printf("\"%s\" must be an array of %zu numbers", key, N));
  }
  std::array<double, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    if (!(*v)[i].is_number()) {
      Throw(Printf("\"%s\" must be an array of %zu numbers", key, N));
    }
    out[i] = (*v)[i].get<double>();
  }
  return out;
}

// For accessor "min" and "max", where absent gives an empty list. The limit of 16 is the component
// count of the largest accessor type, a 4x4 matrix; the length is not compared with the accessor's
// own type here.
std::vector<double> GetNumberList(const json& object, const char* key) {
  std::vector<double> out;
  const json* v = Member(object, key);
  if (!v) {
    return out;
  }
  if (!v->is_array() || v->size() > 16) {
    Throw(Printf("\"%s\" must be an array of at most 16 numbers", key));
  }
  for (const json& e : *v) {
    if (!e.is_number()) {
      Throw(Printf("\"%s\" must hold numbers", key));
    }
    out.push_back(e.get<double>());
  }
  return out;
}

// The array under `key`; null when absent, an error when it is something else.
const json* ArrayMember(const json& object, const char* key) {
  const json* v = Member(object, key);
  if (v && !v->is_array()) {
    Throw(Printf("\"%s\" is not an array", key));
  }
  return v;
}

// Elements must be zero or more, so -1 cannot stand for an absent entry inside a list. The upper
// bound depends on arrays that may not be parsed yet, so Validate and ValidateSkinsAndAnimations
// test it afterwards.
std::vector<int32> GetIndexList(const json& object, const char* key) {
  std::vector<int32> out;
  const json* v = ArrayMember(object, key);
  if (!v) {
    return out;
  }
  out.reserve(v->size());
  for (const json& e : *v) {
    out.push_back(int32(IntegerIn(e, key, 0, std::numeric_limits<int32>::max())));
  }
  return out;
}

std::vector<FString> GetStringList(const json& object, const char* key) {
  std::vector<FString> out;
  const json* v = ArrayMember(object, key);
  if (!v) {
    return out;
  }
  for (const json& e : *v) {
    if (!e.is_string()) {
      Throw(Printf("an element of \"%s\" is not a string", key));
    }
    out.push_back(e.get<FString>());
  }
  return out;
}

// Calls parse(element) for each object of the top-level array `key`.
template <class T, class F>
std::vector<T> ParseArray(const json& root, const char* key, F&& parse) {
  // Element i of the result comes from element i of the JSON array. A bad element throws instead
  // of being skipped, because dropping one would shift every later element and make indices
  // elsewhere in the document point at the wrong entry.
  std::vector<T> out;
  const json* v = ArrayMember(root, key);
  if (!v) {
    return out;
  }
  out.reserve(v->size());
  for (const json& e : *v) {
    if (!e.is_object()) {
      Throw(Printf("an element of \"%s\" is not an object", key));
    }
    out.push_back(parse(e));
  }
  return out;
}

// Looks up an extension by name without regard to case, which is why it walks the keys instead of
// calling find. Entries that are not objects are passed over, so a malformed extension is treated
// as absent, not as an error.
const json* FindExtension(const json& object, std::string_view name) {
  const json* extensions = Member(object, "extensions");
  if (!extensions || !extensions->is_object()) {
    return nullptr;
  }
  for (auto it = extensions->begin(); it != extensions->end(); ++it) {
    if (str::EqualsIgnoreCase(it.key(), name) && it.value().is_object()) {
      return &it.value();
    }
  }
  return nullptr;
}

// An absent reference returns the default with Index -1, which CheckTextureInfo later accepts as
// unset. A reference that is present must name a texture, so a missing or negative "index" throws.
// scaleKey is the name of the multiplier to read, or null for textures that have none, which keep
// a Scale of 1.
FTextureInfo ParseTextureInfo(const json& owner, const char* key, const char* scaleKey) {
  FTextureInfo info;
  const json* v = Member(owner, key);
  if (!v) {
    return info;
  }
  if (!v->is_object()) {
    Throw(Printf("\"%s\" is not an object", key));
  }
  info.Index = GetInt(*v, "index", -1);
  if (info.Index < 0) {
    Throw(Printf("\"%s\" needs a texture index", key));
  }
  info.TexCoord = GetInt(*v, "texCoord", 0);
  if (scaleKey) {
    info.Scale = GetNumber(*v, scaleKey, 1);
  }
  if (const json* t = FindExtension(*v, "KHR_texture_transform")) {
    FTextureTransform transform;
    transform.Offset = GetNumbers<2>(*t, "offset", transform.Offset);
    transform.Rotation = GetNumber(*t, "rotation", 0);
    transform.Scale = GetNumbers<2>(*t, "scale", transform.Scale);
    // Kept beside info.TexCoord instead of overwriting it, so a reader can tell an override from
    // the reference's own set: with "texCoord" 0 outside and 1 in the extension, info.TexCoord is
    // 0 and the transform's TexCoord is 1.
    transform.TexCoord = GetInt(*t, "texCoord", -1);
    info.Transform = transform;
  }
  return info;
}

EAccessorType ParseAccessorType(const FString& type) {
  static constexpr std::pair<std::string_view, EAccessorType> Types[] = {
      {"SCALAR", EAccessorType::Scalar}, {"VEC2", EAccessorType::Vec2}, {"VEC3", EAccessorType::Vec3},
      {"VEC4", EAccessorType::Vec4},     {"MAT2", EAccessorType::Mat2}, {"MAT3", EAccessorType::Mat3},
      {"MAT4", EAccessorType::Mat4}};
  for (const auto& [text, value] : Types) {
    if (type == text) {
      return value;
    }
  }
  Throw(Printf("unknown accessor type \"%s\"", type.c_str()));
}

// The accepted values have a gap at 5124, so they are listed instead of tested as a range. The
// cast alone would accept any int32; this switch is what ensures that the result is a named
// enumerator. Callers pass 0 for a missing key, which ends in the error.
EComponentType ParseComponentType(int32 type) {
  switch (type) {
    case 5120:
    case 5121:
    case 5122:
    case 5123:
    case 5125:
    case 5126:
      return EComponentType(type);
    default:
      Throw(Printf("unknown accessor componentType %d", type));
  }
}

FNode ParseNode(const json& j) {
  FNode node;
  node.Name = GetString(j, "name");
  node.Children = GetIndexList(j, "children");
  node.Mesh = GetInt(j, "mesh", -1);
  node.Camera = GetInt(j, "camera", -1);
  node.Skin = GetInt(j, "skin", -1);
  // Presence is recorded separately because an absent matrix is stored as identity, just like an
  // explicit identity matrix. Translation, rotation and scale are read in either case, and the
  // flag tells which form the document gave.
  node.bHasMatrix = Member(j, "matrix") != nullptr;
  node.Matrix = GetNumbers<16>(j, "matrix", IdentityMatrix4);
  node.Translation = GetNumbers<3>(j, "translation", node.Translation);
  node.Rotation = GetNumbers<4>(j, "rotation", node.Rotation);
  node.Scale = GetNumbers<3>(j, "scale", node.Scale);
  return node;
}

FPrimitive ParsePrimitive(const json& j) {
  FPrimitive primitive;
  const json* attributes = Member(j, "attributes");
  if (!attributes || !attributes->is_object()) {
    Throw("a mesh primitive has no \"attributes\" object");
  }
  for (auto it = attributes->begin(); it != attributes->end(); ++it) {
    // Repeats the index rule of GetIndexList for an object's values: zero or more here, with the
    // upper bound checked against the accessors in ValidateStructure.
    primitive.Attributes[it.key()] = int32(IntegerIn(it.value(), "attributes", 0, std::numeric_limits<int32>::max()));
  }
  primitive.Indices = GetInt(j, "indices", -1);
  primitive.Material = GetInt(j, "material", -1);
  const int32 mode = GetInt(j, "mode", 4);
  // The modes run from 0 to 6 without a gap, so a range test is enough to make the cast below
  // yield a named enumerator. An absent mode reads as 4, Triangles.
  if (mode < 0 || mode > 6) {
    Throw(Printf("unknown primitive mode %d", mode));
  }
  primitive.Mode = EPrimitiveMode(mode);
  return primitive;
}

FMesh ParseMesh(const json& j) {
  FMesh mesh;
  mesh.Name = GetString(j, "name");
  // A mesh without "primitives" becomes a mesh with an empty list, not an error.
  mesh.Primitives = ParseArray<FPrimitive>(j, "primitives", ParsePrimitive);
  return mesh;
}

FAccessor ParseAccessor(const json& j) {
  FAccessor accessor;
  accessor.Name = GetString(j, "name");
  accessor.BufferView = GetInt(j, "bufferView", -1);
  accessor.ByteOffset = GetUInt(j, "byteOffset", 0);
  // The fallback 0 is not a valid component type, so leaving out "componentType" is an error and
  // not a silent default.
  accessor.ComponentType = ParseComponentType(GetInt(j, "componentType", 0));
  accessor.bNormalized = GetBool(j, "normalized", false);
  accessor.Count = GetUInt(j, "count", 0);
  accessor.Type = ParseAccessorType(GetString(j, "type"));
  accessor.Min = GetNumberList(j, "min");
  accessor.Max = GetNumberList(j, "max");
  if (const json* sparse = Member(j, "sparse")) {
    const json* indices = Member(*sparse, "indices");
    const json* values = Member(*sparse, "values");
    // The two lookups above run before this test, which works because Member returns null for a
    // non-object. The test has to pass before indices and values are dereferenced below.
    if (!sparse->is_object() || !indices || !indices->is_object() || !values || !values->is_object()) {
      Throw("an accessor's \"sparse\" needs \"indices\" and \"values\" objects");
    }
    accessor.bSparse = true;
    accessor.Sparse.Count = GetUInt(*sparse, "count", 0);
    accessor.Sparse.IndicesBufferView = GetInt(*indices, "bufferView", -1);
    accessor.Sparse.IndicesByteOffset = GetUInt(*indices, "byteOffset", 0);
    accessor.Sparse.IndicesComponentType = ParseComponentType(GetInt(*indices, "componentType", 0));
    accessor.Sparse.ValuesBufferView = GetInt(*values, "bufferView", -1);
    accessor.Sparse.ValuesByteOffset = GetUInt(*values, "byteOffset", 0);
    // Sparse entries replace existing elements, so there can be no more of them than the accessor
    // holds: with a count of 10, sparse counts 1 to 10 pass, and 0 or 11 throw. accessor.Count
    // must already be read at this point.
    if (accessor.Sparse.Count == 0 || accessor.Sparse.Count > accessor.Count) {
      Throw("an accessor's sparse count is outside 1..count");
    }
  }
  return accessor;
}

FBufferView ParseBufferView(const json& j) {
  FBufferView view;
  view.Name = GetString(j, "name");
  view.Buffer = GetInt(j, "buffer", -1);
  view.ByteOffset = GetUInt(j, "byteOffset", 0);
  view.ByteLength = GetUInt(j, "byteLength", 0);
  // Kept in 64 bits until the range test has passed. Narrowed first, 4294967300 would become 4 and
  // be accepted. Zero skips the test because it stands for tightly packed data.
  const uint64 stride = GetUInt(j, "byteStride", 0);
  if (stride != 0 && (stride < 4 || stride > 252)) {
    Throw(Printf("bufferView byteStride %llu outside 4..252", static_cast<unsigned long long>(stride)));
  }
  view.ByteStride = uint32(stride);
  view.Target = GetInt(j, "target", 0);
  return view;
}

// Fills in only the description. Data and InPlace stay empty, so Bytes() returns nothing until the
// contents are loaded, and ByteLength is the declared length that ValidateStructure measures
// buffer views against.
FBuffer ParseBuffer(const json& j) {
  FBuffer buffer;
  buffer.Name = GetString(j, "name");
  buffer.Uri = GetString(j, "uri");
  buffer.ByteLength = GetUInt(j, "byteLength", 0);
  return buffer;
}

FImage ParseImage(const json& j) {
  FImage image;
  image.Name = GetString(j, "name");
  image.Uri = GetString(j, "uri");
  image.MimeType = GetString(j, "mimeType");
  image.BufferView = GetInt(j, "bufferView", -1);
  return image;
}

FSampler ParseSampler(const json& j) {
  FSampler sampler;
  sampler.Name = GetString(j, "name");
  sampler.MagFilter = GetInt(j, "magFilter", 0);
  sampler.MinFilter = GetInt(j, "minFilter", 0);
  sampler.WrapS = GetInt(j, "wrapS", 10497);
  sampler.WrapT = GetInt(j, "wrapT", 10497);
  return sampler;
}

FTexture ParseTexture(const json& j) {
  FTexture texture;
  texture.Name = GetString(j, "name");
  texture.Sampler = GetInt(j, "sampler", -1);
  texture.Source = GetInt(j, "source", -1);
  return texture;
}

// The match is case-sensitive, and an unknown mode fails the whole document instead of falling
// back to opaque.
EAlphaMode ParseAlphaMode(const FString& mode) {
  if (mode.empty() || mode == "OPAQUE") {
    return EAlphaMode::Opaque;
  }
  if (mode == "MASK") {
    return EAlphaMode::Mask;
  }
  if (mode == "BLEND") {
    return EAlphaMode::Blend;
  }
  Throw(Printf("unknown alphaMode \"%s\"", mode.c_str()));
}

FMaterial ParseMaterial(const json& j) {
  FMaterial material;
  material.Name = GetString(j, "name");
  // If this value is not an object, each lookup inside it finds nothing and the defaults stay in
  // place.
  if (const json* pbr = Member(j, "pbrMetallicRoughness")) {
    FPbrMetallicRoughness& out = material.PbrMetallicRoughness;
    out.BaseColorFactor = GetNumbers<4>(*pbr, "baseColorFactor", out.BaseColorFactor);
    out.BaseColorTexture = ParseTextureInfo(*pbr, "baseColorTexture", nullptr);
    out.MetallicFactor = GetNumber(*pbr, "metallicFactor", 1);
    out.RoughnessFactor = GetNumber(*pbr, "roughnessFactor", 1);
    out.MetallicRoughnessTexture = ParseTextureInfo(*pbr, "metallicRoughnessTexture", nullptr);
  }
  material.NormalTexture = ParseTextureInfo(j, "normalTexture", "scale");
  material.OcclusionTexture = ParseTextureInfo(j, "occlusionTexture", "strength");
  material.EmissiveTexture = ParseTextureInfo(j, "emissiveTexture", nullptr);
  material.EmissiveFactor = GetNumbers<3>(j, "emissiveFactor", material.EmissiveFactor);
  material.AlphaMode = ParseAlphaMode(GetString(j, "alphaMode"));
  material.AlphaCutoff = GetNumber(j, "alphaCutoff", 0.5);
  material.bDoubleSided = GetBool(j, "doubleSided", false);
  if (const json* extensions = Member(j, "extensions"); extensions && extensions->is_object()) {
    for (auto it = extensions->begin(); it != extensions->end(); ++it) {
      // Names are kept as the document spells them, including extensions not interpreted here. The
      // sorted order promised in the struct comes from nlohmann::json, whose default object type
      // is an ordered map.
      material.ExtensionNames.push_back(it.key());
    }
  }
  if (const json* sg = FindExtension(j, "KHR_materials_pbrSpecularGlossiness")) {
    FPbrSpecularGlossiness out;
    out.DiffuseFactor = GetNumbers<4>(*sg, "diffuseFactor", out.DiffuseFactor);
    out.DiffuseTexture = ParseTextureInfo(*sg, "diffuseTexture", nullptr);
    out.SpecularFactor = GetNumbers<3>(*sg, "specularFactor", out.SpecularFactor);
    out.GlossinessFactor = GetNumber(*sg, "glossinessFactor", 1);
    out.SpecularGlossinessTexture = ParseTextureInfo(*sg, "specularGlossinessTexture", nullptr);
    material.SpecularGlossiness = out;
  }
  if (const json* reflection = FindExtension(j, "CLO_materials_reflection_intensity")) {
    // Tested separately so that the optional stays empty when the extension is there without a
    // factor; otherwise the fallback 0 would look like a factor the document had set.
    if (Member(*reflection, "reflectionFactor")) {
      material.ReflectionFactor = GetNumber(*reflection, "reflectionFactor", 0);
    }
  }
  return material;
}

FSkin ParseSkin(const json& j) {
  FSkin skin;
  skin.Name = GetString(j, "name");
  skin.InverseBindMatrices = GetInt(j, "inverseBindMatrices", -1);
  skin.Skeleton = GetInt(j, "skeleton", -1);
  skin.Joints = GetIndexList(j, "joints");
  // Throws like the other parsers, but ParseSkin runs inside the try block of ParseRoot, so an
  // empty skin costs the document its skins and animations, not the whole load.
  if (skin.Joints.empty()) {
    Throw("a skin has no joints");
  }
  return skin;
}

// An unknown or missing path becomes Other instead of an error, so a channel that animates
// something else does not discard the rest of the animations. An unknown interpolation, by
// contrast, throws in ParseAnimation.
EAnimationPath ParseAnimationPath(const FString& path) {
  if (path == "translation") return EAnimationPath::Translation;
  if (path == "rotation") return EAnimationPath::Rotation;
  if (path == "scale") return EAnimationPath::Scale;
  if (path == "weights") return EAnimationPath::Weights;
  return EAnimationPath::Other;
}

FAnimation ParseAnimation(const json& j) {
  FAnimation animation;
  animation.Name = GetString(j, "name");
  animation.Samplers = ParseArray<FAnimationSampler>(j, "samplers", [](const json& s) {
    FAnimationSampler sampler;
    sampler.Input = GetInt(s, "input", -1);
    sampler.Output = GetInt(s, "output", -1);
    const FString interpolation = GetString(s, "interpolation");
    if (interpolation.empty() || interpolation == "LINEAR") {
      sampler.Interpolation = EInterpolation::Linear;
    } else if (interpolation == "STEP") {
      sampler.Interpolation = EInterpolation::Step;
    } else if (interpolation == "CUBICSPLINE") {
      sampler.Interpolation = EInterpolation::CubicSpline;
    } else {
      Throw(Printf("unknown animation interpolation \"%s\"", interpolation.c_str()));
    }
    return sampler;
  });
  animation.Channels = ParseArray<FAnimationChannel>(j, "channels", [](const json& c) {
    FAnimationChannel channel;
    channel.Sampler = GetInt(c, "sampler", -1);
    const json* target = Member(c, "target");
    if (!target || !target->is_object()) {
      Throw("an animation channel has no \"target\" object");
    }
    channel.Node = GetInt(*target, "node", -1);
    channel.Path = ParseAnimationPath(GetString(*target, "path"));
    return channel;
  });
  return animation;
}

// Accepts 0 to size-1, and -1 only when the reference is optional. With size 3, indices 0 to 2
// pass, 3 and -2 throw, and -1 depends on the flag. The sign is tested before the cast because a
// negative value would turn into a huge unsigned one.
void CheckIndex(int32 index, std::size_t size, const char* what, bool optional = true) {
  if ((optional && index == -1) || (index >= 0 && std::size_t(index) < size)) {
    return;
  }
  Throw(Printf("Invalid %s index %d", what, index));
}

void CheckTextureInfo(const FTextureInfo& info, std::size_t textures) { CheckIndex(info.Index, textures, "texture"); }

// Iterative depth-first search over children; grey nodes on the stack mean a cycle.
void CheckNoCycles(const std::vector<FNode>& nodes) {
  enum class EMark : uint8 { White, Grey, Black };
  std::vector<EMark> marks(nodes.size(), EMark::White);
  std::vector<std::pair<int32, std::size_t>> stack;
  for (std::size_t start = 0; start < nodes.size(); ++start) {
    if (marks[start] != EMark::White) {
      continue;
    }
    stack.emplace_back(int32(start), 0);
    marks[start] = EMark::Grey;
    while (!stack.empty()) {
      // References into the top stack entry. They must not be used after the emplace_back below,
      // which may reallocate the stack; next is therefore advanced before the push, so the search
      // resumes at the following child when this node is on top again.
      auto& [node, next] = stack.back();
      const std::vector<int32>& children = nodes[std::size_t(node)].Children;
      if (next == children.size()) {
        marks[std::size_t(node)] = EMark::Black;
        stack.pop_back();
        continue;
      }
      const int32 child = children[next++];
      if (marks[std::size_t(child)] == EMark::Grey) {
        Throw(Printf("node cycle through node %d", child));
      }
      if (marks[std::size_t(child)] == EMark::White) {
        marks[std::size_t(child)] = EMark::Grey;
        stack.emplace_back(child, 0);
      }
    }
  }
}

// Checks scene, child and mesh indices. It has to run before ValidateStructure, whose cycle search
// subscripts with the child indices.
void Validate(const FDocument& d) {
  CheckIndex(d.Scene, d.Scenes.size(), "scene");
  for (const FScene& scene : d.Scenes) {
    for (int32 n : scene.Nodes) CheckIndex(n, d.Nodes.size(), "node", false);
  }
  for (const FNode& node : d.Nodes) {
    for (int32 n : node.Children) CheckIndex(n, d.Nodes.size(), "node", false);
    CheckIndex(node.Mesh, d.Meshes.size(), "mesh");
  }
}

// Skins and animations are checked apart: a model whose skinning is broken
// still opens as a static model, and only the readers of skins refuse it.
void ValidateSkinsAndAnimations(const FDocument& d) {
  for (const FNode& node : d.Nodes) CheckIndex(node.Skin, d.Skins.size(), "skin");
  for (const FSkin& skin : d.Skins) {
    CheckIndex(skin.InverseBindMatrices, d.Accessors.size(), "accessor");
    CheckIndex(skin.Skeleton, d.Nodes.size(), "node");
    for (int32 n : skin.Joints) CheckIndex(n, d.Nodes.size(), "node", false);
  }
  for (const FAnimation& animation : d.Animations) {
    for (const FAnimationSampler& sampler : animation.Samplers) {
      CheckIndex(sampler.Input, d.Accessors.size(), "accessor", false);
      CheckIndex(sampler.Output, d.Accessors.size(), "accessor", false);
    }
    for (const FAnimationChannel& channel : animation.Channels) {
      // Channels index the samplers of their own animation, not the texture samplers in
      // d.Samplers.
      CheckIndex(channel.Sampler, animation.Samplers.size(), "animation sampler", false);
      CheckIndex(channel.Node, d.Nodes.size(), "node");
    }
  }
}

// Checks the node graph and the links from meshes down to buffers, and from materials down to
// images. A failure here rejects the document, unlike one in ValidateSkinsAndAnimations.
void ValidateStructure(const FDocument& d) {
  CheckNoCycles(d.Nodes);
  for (const FMesh& mesh : d.Meshes) {
    for (const FPrimitive& p : mesh.Primitives) {
      for (const auto& [name, accessor] : p.Attributes) CheckIndex(accessor, d.Accessors.size(), "accessor", false);
      CheckIndex(p.Indices, d.Accessors.size(), "accessor");
      CheckIndex(p.Material, d.Materials.size(), "material");
    }
  }
  for (const FAccessor& a : d.Accessors) {
    CheckIndex(a.BufferView, d.BufferViews.size(), "bufferView");
    if (a.bSparse) {
      CheckIndex(a.Sparse.IndicesBufferView, d.BufferViews.size(), "bufferView", false);
      CheckIndex(a.Sparse.ValuesBufferView, d.BufferViews.size(), "bufferView", false);
    }
  }
  for (const FBufferView& v : d.BufferViews) {
    CheckIndex(v.Buffer, d.Buffers.size(), "buffer", false);
    const FBuffer& buffer = d.Buffers[std::size_t(v.Buffer)];
    // Written as a subtraction so that it cannot overflow; the first test ensures that the
    // subtraction does not wrap below zero. For a buffer of 100 bytes and an offset of 60, a
    // length of 40 passes and 50 throws. An empty view at offset 100 passes.
    if (v.ByteOffset > buffer.ByteLength || v.ByteLength > buffer.ByteLength - v.ByteOffset) {
      Throw("bufferView range exceeds its buffer");
    }
  }
  for (const FImage& i : d.Images) CheckIndex(i.BufferView, d.BufferViews.size(), "bufferView");
  for (const FTexture& t : d.Textures) {
    CheckIndex(t.Source, d.Images.size(), "image");
    CheckIndex(t.Sampler, d.Samplers.size(), "sampler");
  }
  for (const FMaterial& m : d.Materials) {
    CheckTextureInfo(m.PbrMetallicRoughness.BaseColorTexture, d.Textures.size());
    CheckTextureInfo(m.PbrMetallicRoughness.MetallicRoughnessTexture, d.Textures.size());
    CheckTextureInfo(m.NormalTexture, d.Textures.size());
    CheckTextureInfo(m.OcclusionTexture, d.Textures.size());
    CheckTextureInfo(m.EmissiveTexture, d.Textures.size());
    if (m.SpecularGlossiness) {
      CheckTextureInfo(m.SpecularGlossiness->DiffuseTexture, d.Textures.size());
      CheckTextureInfo(m.SpecularGlossiness->SpecularGlossinessTexture, d.Textures.size());
    }
  }
}

// Parses all arrays first and checks indices afterwards, because elements may refer to arrays read
// later, as nodes do to meshes. Skins and animations come last, once the rest of the document has
// been accepted.
FDocument ParseRoot(const json& root, const FReadOptions& options) {
  if (!root.is_object()) {
    Throw("the document is not a JSON object");
  }
  FDocument d;
  const json* asset = Member(root, "asset");
  if (!asset || !asset->is_object()) {
    Throw("the document has no \"asset\" object");
  }
  // glTF 1.0 wrote the version as a number or as "1.0", "1.0.2"...
  if (const json* version = Member(*asset, "version");
      version && (version->is_number() || (version->is_string() && version->get<std::string>().starts_with("1")))) {
    throw FParseError{Printf("it is a glTF %s document; this reader reads glTF 2.0",
                             version->is_number() ? "1.0" : version->get<std::string>().c_str()),
                      true};
  }
  d.Asset.Version = GetString(*asset, "version");
  d.Asset.MinVersion = GetString(*asset, "minVersion");
  d.Asset.Generator = GetString(*asset, "generator");
  d.Asset.Copyright = GetString(*asset, "copyright");
  // Tested before any array is converted, so a document over the limit is refused early. A
  // "buffers" value that is not an array passes here and is reported by ParseArray.
  if (const json* buffers = Member(root, "buffers");
      buffers && buffers->is_array() && buffers->size() > options.MaxBuffers) {
    Throw("Quota exceeded : buffers > MaxBufferCount");
  }
  d.Scene = GetInt(root, "scene", -1);
  d.Scenes = ParseArray<FScene>(root, "scenes", [](const json& j) {
    return FScene{GetString(j, "name"), GetIndexList(j, "nodes")};
  });
  d.Nodes = ParseArray<FNode>(root, "nodes", ParseNode);
  d.Meshes = ParseArray<FMesh>(root, "meshes", ParseMesh);
  d.Accessors = ParseArray<FAccessor>(root, "accessors", ParseAccessor);
  d.BufferViews = ParseArray<FBufferView>(root, "bufferViews", ParseBufferView);
  d.Buffers = ParseArray<FBuffer>(root, "buffers", ParseBuffer);
  d.Images = ParseArray<FImage>(root, "images", ParseImage);
  d.Samplers = ParseArray<FSampler>(root, "samplers", ParseSampler);
  d.Textures = ParseArray<FTexture>(root, "textures", ParseTexture);
  d.Materials = ParseArray<FMaterial>(root, "materials", ParseMaterial);
  d.ExtensionsUsed = GetStringList(root, "extensionsUsed");
  d.ExtensionsRequired = GetStringList(root, "extensionsRequired");
  Validate(d);
  ValidateStructure(d);
  // Only document errors are absorbed here; running out of memory still reaches ParseJson. Both
  // lists are cleared together, so a bad animation also removes valid skins. The Skin values in
  // the nodes stay as parsed, so code that follows them must first look at SkinningError or at the
  // size of Skins.
  try {
    d.Skins = ParseArray<FSkin>(root, "skins", ParseSkin);
    d.Animations = ParseArray<FAnimation>(root, "animations", ParseAnimation);
    ValidateSkinsAndAnimations(d);
  } catch (const FParseError& error) {
    d.Skins.clear();
    d.Animations.clear();
    d.SkinningError = error.Reason;
  }
  return d;
}

}  // namespace

TGltfResult<FDocument> ParseJson(std::string_view text, const FReadOptions& options) {
  try {
    // The last argument turns off parse exceptions, so malformed text yields a discarded value,
    // which is tested next.
    const json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded()) {
      return Fail("Invalid JSON: the document text does not parse");
    }
    return ParseRoot(root, options);
  } catch (const FParseError& e) {
    // The handlers below depend on their order: std::bad_alloc derives from std::exception and
    // must be caught before it to get its own message.
    return e.bOlderVersion ? FailOlderVersion(e.Reason) : Fail(e.Reason);
  } catch (const std::bad_alloc&) {
    return Fail("out of memory while parsing the document");
  } catch (const std::exception& e) {
    return Fail(Printf("Invalid document: %s", e.what()));
  }
}

}  // namespace kelvo::gltf
