/*
 * Reads a model through Assimp into plain ModelData and later builds engine nodes from that data.
 * LoadModelFile flattens the node tree with AddNodes and converts the meshes with ReadMesh in
 * scene order, so the mesh numbers kept in a node index ModelData::meshes directly. The importer
 * owns the scene, so what is needed is copied out before loading returns. InstantiateModel relies
 * on parents standing before their children in the list and joins bones to nodes by name.
 */
#include "platform/render/model_file.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>

#include "platform/engine/engine.h"
#include "platform/render/renderers.h"

namespace cr {
namespace {

// The translation a4, b4, c4 lands in column 3, where AddNodes reads the position.
glm::mat4 ToGlm(const aiMatrix4x4& m) {
  // aiMatrix4x4 is row-major, glm column-major.
  return glm::mat4(m.a1, m.b1, m.c1, m.d1, m.a2, m.b2, m.c2, m.d2, m.a3, m.b3, m.c3, m.d3, m.a4,
                   m.b4, m.c4, m.d4);
}

// Appends the node before descending, so a parent's index is always lower than its children's.
void AddNodes(const aiNode* node, int parent, ModelData& out) {
  ModelData::NodeData data;
  data.name = node->mName.C_Str();
  data.parent = parent;
  // Position, scale and rotation of an affine transform without skew.
  const glm::mat4 m = ToGlm(node->mTransformation);
  data.position = glm::vec3(m[3]);
  glm::mat3 axes(m);
  for (int c = 0; c < 3; ++c) {
    data.scale[c] = glm::length(axes[c]);
    // An axis of length zero is left undivided, which would otherwise give NaN.
    if (data.scale[c] > 0) axes[c] /= data.scale[c];
  }
  // For example, a flip of z alone has lengths (1, 1, 1) and determinant -1; the scale becomes
  // (-1, 1, 1) and the axes a half turn about y, whose product is the flip again. A quaternion
  // cannot hold the mirroring itself.
  if (glm::determinant(axes) < 0) {  // a mirroring: carried by the scale
    data.scale.x = -data.scale.x;
    axes[0] = -axes[0];
  }
  data.rotation = glm::normalize(glm::quat_cast(axes));
  for (unsigned i = 0; i < node->mNumMeshes; ++i)
    data.meshes.push_back(static_cast<int>(node->mMeshes[i]));
  // Children get an index and not a pointer, because the recursion grows the vector and may move
  // its elements.
  const int self = static_cast<int>(out.nodes.size());
  out.nodes.push_back(std::move(data));
  for (unsigned i = 0; i < node->mNumChildren; ++i) AddNodes(node->mChildren[i], self, out);
}

// Keeps the source's vertex order, since both the face indices and the bone weights refer to
// vertices by number.
ModelData::MeshData ReadMesh(const aiMesh& src, const std::string& file) {
  ModelData::MeshData out;
  out.mesh = std::make_shared<Mesh>(src.mName.length > 0 ? src.mName.C_Str() : "ModelMesh");
  const size_t n = src.mNumVertices;
  std::vector<glm::vec3> vertices(n), normals(n);
  std::vector<glm::vec2> uv(n, glm::vec2(0));
  for (size_t i = 0; i < n; ++i) {
    vertices[i] = {src.mVertices[i].x, src.mVertices[i].y, src.mVertices[i].z};
    if (src.mNormals != nullptr)
      normals[i] = {src.mNormals[i].x, src.mNormals[i].y, src.mNormals[i].z};
    if (src.mTextureCoords[0] != nullptr)
      uv[i] = {src.mTextureCoords[0][i].x, src.mTextureCoords[0][i].y};
  }
  std::vector<uint32_t> indices;
  indices.reserve(static_cast<size_t>(src.mNumFaces) * 3);
  for (unsigned f = 0; f < src.mNumFaces; ++f) {
    const aiFace& face = src.mFaces[f];
    if (face.mNumIndices != 3) continue;  // points and lines left by the triangulation
    indices.insert(indices.end(), face.mIndices, face.mIndices + 3);
  }
  // Vertices go in first: SetIndices refuses indices that name no existing vertex.
  out.mesh->SetVertices(std::move(vertices));
  out.mesh->SetNormals(std::move(normals));
  out.mesh->SetUV(std::move(uv));
  out.mesh->SetIndices(std::move(indices));
  if (src.mNormals == nullptr) out.mesh->RecalculateNormals();

  // A mesh without bones leaves with no bind poses or bone names, so it counts as unskinned.
  if (src.mNumBones == 0) return out;
  // SetBindPoses would refuse a longer list; throwing here abandons the whole load with a message
  // naming the mesh.
  if (src.mNumBones > Mesh::kMaxBones) {
    throw ModelFileError(file + ": mesh '" + src.mName.C_Str() + "' has " +
                         std::to_string(src.mNumBones) + " bones, at most " +
                         std::to_string(Mesh::kMaxBones) + " are drawn");
  }
  std::vector<glm::mat4> poses;
  std::vector<glm::uvec4> boneIndices(n, glm::uvec4(0));
  std::vector<glm::vec4> weights(n, glm::vec4(0));
  std::vector<int> used(n, 0);
  for (unsigned b = 0; b < src.mNumBones; ++b) {
    const aiBone& bone = *src.mBones[b];
    out.boneNames.emplace_back(bone.mName.C_Str());
    poses.push_back(ToGlm(bone.mOffsetMatrix));
    for (unsigned w = 0; w < bone.mNumWeights; ++w) {
      const aiVertexWeight& vw = bone.mWeights[w];
      // The used count is the vertex's next free slot, and stopping at four keeps k inside the
      // vec4.
      if (vw.mVertexId >= n || used[vw.mVertexId] >= 4) continue;
      const int k = used[vw.mVertexId]++;
      boneIndices[vw.mVertexId][k] = b;
      weights[vw.mVertexId][k] = vw.mWeight;
    }
  }
  // Scales the weights to sum to 1: 0.6 and 0.2 become 0.75 and 0.25. A vertex that no bone claims
  // follows bone 0 fully, as its indices are still zero.
  for (glm::vec4& w : weights) {
    const float sum = w.x + w.y + w.z + w.w;
    w = sum > 0 ? w / sum : glm::vec4(1, 0, 0, 0);
  }
  // Poses precede weights because SetBoneWeights checks the bone indices against the number of
  // poses.
  out.mesh->SetBindPoses(std::move(poses));
  out.mesh->SetBoneWeights(std::move(boneIndices), std::move(weights));
  return out;
}

}  // namespace

// With duplicate names the first in list order wins, as in InstantiateModel's name map.
int ModelData::FindNode(const std::string& name) const {
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

ModelData LoadModelFile(const std::string& path) {
  if (!std::filesystem::is_regular_file(path)) throw ModelFileError(path + ": no such file");
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(
      path, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_LimitBoneWeights |
                aiProcess_ConvertToLeftHanded | aiProcess_ValidateDataStructure);
  if (scene == nullptr || scene->mRootNode == nullptr) {
    throw ModelFileError(path + ": cannot read the model (" + importer.GetErrorString() + ")");
  }
  if (scene->mNumMeshes == 0) throw ModelFileError(path + ": the file holds no mesh");
  ModelData out;
  out.file = path;
  AddNodes(scene->mRootNode, -1, out);
  for (unsigned m = 0; m < scene->mNumMeshes; ++m)
    out.meshes.push_back(ReadMesh(*scene->mMeshes[m], path));
  return out;
}

// Works in two passes because a bone's node may come later in the list than the node holding the
// mesh. The model needs at least one node, since the first is returned. Instances share the
// model's meshes.
Node& InstantiateModel(Engine& engine, const ModelData& model, MaterialPtr material, Node* parent) {
  std::vector<Node*> nodes(model.nodes.size(), nullptr);
  std::map<std::string, Node*> byName;
  for (size_t i = 0; i < model.nodes.size(); ++i) {
    const ModelData::NodeData& d = model.nodes[i];
    // The parent's slot is already filled, as parents come first; the model's root hangs under the
    // caller's parent, which may be null.
    Node* up = d.parent >= 0 ? nodes[static_cast<size_t>(d.parent)] : parent;
    Node& n = engine.CreateNode(d.name, up);
    n.transform().SetLocalPosition(d.position);
    n.transform().SetLocalRotation(d.rotation);
    n.transform().SetLocalScale(d.scale);
    nodes[i] = &n;
    byName.emplace(d.name, &n);
  }
  for (size_t i = 0; i < model.nodes.size(); ++i) {
    for (int m : model.nodes[i].meshes) {
      const ModelData::MeshData& mesh = model.meshes[static_cast<size_t>(m)];
      auto& renderer = nodes[i]->AddComponent<SkinnedMeshRenderer>(mesh.mesh, material);
      for (const std::string& bone : mesh.boneNames) {
        auto it = byName.find(bone);
        // An unknown bone still takes an empty entry, so bones[i] stays matched to bind pose i.
        renderer.bones.push_back(it != byName.end() ? Ref<Node>(it->second) : Ref<Node>());
      }
    }
  }
  return *nodes.front();
}

}  // namespace cr
