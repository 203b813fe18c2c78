// A scene as a fuzz input: records separated by NUL bytes, each a letter and
// its text, that build objects, their tree, texts and geometry through the
// host functions, as a user builds them in the modeller.
//
//   M rgb texture_index colour_high[ name]   a palette material (in palette order)
//   O[type]          a new object (HOST_OBJECT_PLAIN without a type) under the current parent
//   >  <             the last object becomes the parent of the next; back up one
//   N text  n        the last object's name; a null name
//   D text  d        its data string; null
//   U text  u        its URL text; null
//   V x y z          a vertex of the last object
//   S palette two_sided type (vertex u v)...   a surface of the last object
//   L                the last object joins the selection
//   X                the last object is the one exported (else the world)
//   P path           the file an export writes, relative to the working folder
//   T text           the preview's settings file
//
// Numbers are read as strtod and strtol read them; what does not convert is
// 0. A record without an object to act on does nothing. Every object with
// surfaces gets its normals, as the modeller keeps them.
#ifndef TESTS_FUZZ_SCENE_SCRIPT_H
#define TESTS_FUZZ_SCENE_SCRIPT_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "host.h"

namespace scene_script {

// What a script gives besides the scene.
struct Built {
    HostObject *exported = nullptr;  // the X record's object, else the world
    std::string path;                // the P record's text ("" without one)
    bool has_path = false;
    std::string settings;  // the T record's text
    bool has_settings = false;
};

// Builds the script's scene under the world of the current scene (the caller
// resets it first) and selects the L records' objects.
Built build(const uint8_t *data, size_t size);

// The script that builds the world's tree as it stands: the palette, then
// every object under the world with its texts, vertices and surfaces.
std::string describe_world();

// Everything of the world's tree that the script describes, and each
// object's visibility unless left out, as raw bytes: quick to compare.
std::string state_of_world(bool with_visibility);

// One record, for scripts made by hand.
std::string record(char letter, const std::string &text = "");

}  // namespace scene_script

#endif
