/*
 * Holds mesh data and guards its consistency. Each setter checks its input against the lists
 * already stored and only then moves it in, so a refusal leaves the mesh as it was. Every accepted
 * change ends in Changed, which raises the version and refits the bounds. Since triangles are
 * checked against the present vertices, vertices must be set before the triangles and UVs that use
 * them. Data read from files bypasses the setters and is checked afterwards as a whole.
 */
#include "engine/render/Mesh.h"

#include <algorithm>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/MathFields.h"

namespace Engine {

namespace {
const std::vector<int> kNone;

std::string Count(size_t n, const char* what) { return Format::UInt(n) + " " + what; }

// The highest index of any sub-mesh, or -1.
int HighestIndex(const std::vector<std::vector<int>>& subMeshes) {
  // With no indices this stays -1, which is below every vertex count, so SetVertices then accepts
  // even an empty list.
  int high = -1;
  for (auto& s : subMeshes)
    for (int i : s) high = std::max(high, i);
  return high;
}
}  // namespace

const TypeInfo& Mesh::StaticType() {
  static const TypeInfo& t = TypeBuilder<Mesh>("Mesh").Done();
  return t;
}

// The version is not copied: the clone starts at its own 1, so a version number means something
// only together with its mesh.
std::shared_ptr<Mesh> Mesh::Clone() const {
  auto copy = std::make_shared<Mesh>();
  copy->SetName(GetName() + " Instance");
  copy->mVertices = mVertices;
  copy->mUV = mUV;
  copy->mColors = mColors;
  copy->mSubMeshes = mSubMeshes;
  copy->mBounds = mBounds;
  return copy;
}

// Always returns false, so a setter can log and fail in one return statement.
bool Mesh::Refuse(const std::string& what, const std::string& why) const {
  Log::Error("Mesh \"" + Log::Quote(GetName()) + "\" " + what + ": " + why + "; refused");
  return false;
}

void Mesh::Changed() {
  ++mVersion;
  RecalculateBounds();
}

bool Mesh::SetVertices(std::vector<Vector3> vertices) {
  const int high = HighestIndex(mSubMeshes);
  // Indices count from 0: a highest index of 5 needs 6 vertices, so 5 vertices are refused and 6
  // pass.
  if (high >= static_cast<int>(vertices.size()))
    return Refuse("vertices", Count(vertices.size(), "vertices") + ", but the triangles use vertex " + Format::Int(high));
  // An empty list means the mesh has none and stays empty; a filled one must keep one entry per
  // vertex.
  if (!mUV.empty()) mUV.resize(vertices.size(), Vector2(0, 0));
  if (!mColors.empty()) mColors.resize(vertices.size(), Color{});
  mVertices = std::move(vertices);
  Changed();
  return true;
}

bool Mesh::SetUVs(std::vector<Vector2> uv) {
  if (!uv.empty() && uv.size() != mVertices.size())
    return Refuse("uv", Count(uv.size(), "UVs") + " for " + Count(mVertices.size(), "vertices"));
  mUV = std::move(uv);
  Changed();
  return true;
}

bool Mesh::SetColors(std::vector<Color> colors) {
  if (!colors.empty() && colors.size() != mVertices.size())
    return Refuse("colors", Count(colors.size(), "colours") + " for " + Count(mVertices.size(), "vertices"));
  mColors = std::move(colors);
  Changed();
  return true;
}

bool Mesh::SetSubMeshCount(int count) {
  if (count < 0) return Refuse("subMeshCount", Format::Int(count) + " sub-meshes");
  mSubMeshes.resize(static_cast<size_t>(count));
  Changed();
  return true;
}

bool Mesh::SetTriangles(std::vector<int> triangles, int subMesh) {
  const std::string what = "triangles of sub-mesh " + Format::Int(subMesh);
  // The exception lets a new mesh take sub-mesh 0 without a SetSubMeshCount call. With two
  // sub-meshes, 0 and 1 pass and 2 is refused.
  if (subMesh < 0 || (subMesh >= subMeshCount() && !(subMesh == 0 && mSubMeshes.empty())))
    return Refuse(what, "the mesh has " + Count(mSubMeshes.size(), "sub-meshes"));
  if (triangles.size() % 3 != 0) return Refuse(what, Count(triangles.size(), "indices") + " do not make whole triangles");
  // All indices are checked before anything is stored, so a bad one late in the list cannot leave
  // a half-written sub-mesh.
  for (int i : triangles)
    if (i < 0 || i >= vertexCount())
      return Refuse(what, "index " + Format::Int(i) + " is outside the " + Count(mVertices.size(), "vertices"));
  if (mSubMeshes.empty()) mSubMeshes.emplace_back();
  mSubMeshes[static_cast<size_t>(subMesh)] = std::move(triangles);
  Changed();
  return true;
}

const std::vector<int>& Mesh::GetTriangles(int subMesh) const {
  // The result is a reference, so an unknown sub-mesh answers with a list that outlives the call.
  if (subMesh < 0 || subMesh >= subMeshCount()) return kNone;
  return mSubMeshes[static_cast<size_t>(subMesh)];
}

std::vector<int> Mesh::triangles() const {
  std::vector<int> all;
  for (auto& s : mSubMeshes) all.insert(all.end(), s.begin(), s.end());
  return all;
}

void Mesh::Clear() {
  mVertices.clear();
  mUV.clear();
  mColors.clear();
  mSubMeshes.clear();
  Changed();
}

void Mesh::RecalculateBounds() {
  if (mVertices.empty()) {
    mBounds = Bounds{};
    return;
  }
  // Starting from a real vertex rather than zero keeps the origin out of the bounds of a mesh that
  // lies away from it.
  Vector3 lo = mVertices[0], hi = mVertices[0];
  for (const Vector3& v : mVertices) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  mBounds = Bounds::FromMinMax(lo, hi);
}

std::string Mesh::Problem() const {
  const size_t n = mVertices.size();
  if (!mUV.empty() && mUV.size() != n) return Count(mUV.size(), "UVs") + " for " + Count(n, "vertices");
  if (!mColors.empty() && mColors.size() != n) return Count(mColors.size(), "colours") + " for " + Count(n, "vertices");
  for (size_t s = 0; s < mSubMeshes.size(); ++s) {
    const std::vector<int>& t = mSubMeshes[s];
    if (t.size() % 3 != 0)
      return "sub-mesh " + Format::UInt(s) + ": " + Count(t.size(), "indices") + " do not make whole triangles";
    for (int i : t)
      if (i < 0 || static_cast<size_t>(i) >= n)
        return "sub-mesh " + Format::UInt(s) + ": index " + Format::Int(i) + " is outside the " + Count(n, "vertices");
  }
  return "";
}

void Mesh::OnFieldsRead(const std::string& source) {
  // The fields were written straight into the members, so this is the first check they get.
  // Changed runs in both cases, because the bounds are not among the fields.
  const std::string problem = Problem();
  if (!problem.empty()) {
    Log::Error(Log::Quote(source) + ": Mesh \"" + Log::Quote(GetName()) + "\": " + problem + "; loaded empty");
    mVertices.clear();
    mUV.clear();
    mColors.clear();
    mSubMeshes.clear();
  }
  Changed();
}

}  // namespace Engine
