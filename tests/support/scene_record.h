// A scene as the QX exchange must give it back: its models (model name, data
// string, place in the hierarchy) and their meshes (corner positions,
// surfaces and what their materials carry into an LOD mesh file), and the
// texts of its holders. Two records of the same scene, one taken before an
// export and one after importing what it wrote, must not differ. Shared by
// the round-trip property tests and the export fuzz targets, which have no
// GoogleTest.
#ifndef TESTS_SUPPORT_SCENE_RECORD_H
#define TESTS_SUPPORT_SCENE_RECORD_H

#include <string>
#include <vector>

#include "standin_host.h"

namespace robustness {

// What an LOD mesh file keeps of a plain surface with corners and of its
// palette material: the colour's high nibbles, the texture index, the aux
// value and flags of the material name (without the two-sided and axis
// bits), the two-sided state.
struct SurfaceRecord {
    int corners = 0;
    bool two_sided = false;
    unsigned int colour = 0;
    int texture_index = 0;
    int aux_value = 0;
    unsigned int flags = 0;
};

struct MeshRecord {
    std::string name;                 // for the messages only
    std::vector<HostVertex> corners;  // positions of every corner, surface by surface
    std::vector<SurfaceRecord> surfaces;
    size_t children = 0;  // a mesh's children do not travel
    // The largest magnitude of any vertex's coordinate, corner or not: the
    // export moves the mesh into a frame at the centre of all its vertices.
    double scale = 0;
};

struct ModelRecord {
    std::string name;  // the model name: the object's name behind its first ']'
    std::string data;
    std::vector<MeshRecord> meshes;
    std::vector<ModelRecord> parts;
};

struct SceneRecord {
    std::vector<ModelRecord> models;
    std::vector<MeshRecord> loose_meshes;  // meshes outside any model
    std::vector<std::string> headers;      // holder texts of header records, in tree order
    std::string textures;                  // holder texts of texture records, in tree order
    std::vector<std::string> other_holder_texts;
};

// The record of the world's tree, by the conventions of the QX data: an
// object with vertices is a mesh; one without, with children, a model; one
// without either a holder when named "[FileHeader]" or "[TextureFile]", or
// unnamed with a data string that begins with one of them; nothing when
// unnamed without a data string; else a model.
SceneRecord record_scene(HostObject *world);
// The record of a tree whose world held object alone: what an export of
// object must give back.
SceneRecord record_object(HostObject *object);

// Empty when after gives back everything of before; else the first
// difference. Data strings compare line by line, a DOF line by its keyword,
// its numbers within float precision and the text behind them. Header texts
// compare when before has any (an import makes one of any file).
std::string scene_differences(const SceneRecord &before, const SceneRecord &after);

// Float precision at the scene's size: turning a mesh back into its frame
// divides by the URL matrix's pivots, and a small one costs digits. scale:
// the largest magnitude the numbers were computed with (0: expected's own).
bool close_enough(double expected, double actual, double scale = 0);

// Empty when the QX file text and the mesh files in its folder keep the
// export's promises: no two [LOD:n] lines name one file, every mesh file
// there (a file named by the base path's file name, a number and ".lod")
// is named by an [LOD:n] line, every level slot names a file that an
// [LOD:n] line names, and no two [Model] records name one file.
std::string mesh_file_faults(const std::string &qx_text, const std::string &folder,
                             const std::string &base_path);

// Whether one of the dialogs names an object of the tree (its name between
// quotes, "(no name)" or "(null)" for one without) or names the file.
bool a_dialog_names_an_object(const std::vector<std::string> &dialogs, HostObject *world,
                              const std::string &path);

}  // namespace robustness

#endif
