// The skin as plain data: the window's attributes, the font table and the tree of control
// descriptions, parsed from "Layout/Layout.xml" (with its Include of "font.xml") before any
// window exists. Nothing here knows of windows, drawing or controls.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "toolkit/skin_package.h"

namespace toolkit {

// One element of the layout: its name, its attributes in document order, its children.
struct SkinNode {
    std::wstring element;
    std::vector<std::pair<std::wstring, std::wstring>> attributes;
    std::vector<SkinNode> children;
    int line = 0;  // where it stands in its file, for debug lines

    const std::wstring* Find(const std::wstring& name) const;  // attribute names ignore case
};

struct FontSpec {
    int id = 0;
    std::wstring face;
    int size = 12;  // character height in pixels at 100 %
    bool bold = false;
    bool underline = false;
    bool italic = false;
    bool isDefault = false;
    bool shared = false;
};

struct SkinModel {
    SkinNode window;               // the root Window element; its children are the controls
    std::vector<FontSpec> fonts;   // in file order
};

// Limits that keep a hand-edited skin from exhausting the stack or memory.
constexpr int kMaxSkinDepth = 64;        // nesting levels of layout elements
constexpr int kMaxSkinNodes = 10000;     // elements in one layout
constexpr int kMaxIncludeDepth = 4;      // Include inside an included file

// Reads and parses layoutPath from the package. False with a reason in *error (also sent as
// a debug line) when the layout cannot give a window: missing or malformed file, no Window
// root, nesting or size beyond the limits. A missing or malformed Include is skipped with a
// debug line; unknown elements and attributes are kept as data and ignored by the builder.
bool LoadSkinModel(const SkinPackage& package, const std::string& layoutPath, SkinModel& model,
                   std::wstring* error);

}  // namespace toolkit
